// The data manager: the persistent settings of the service modules as typed items, read and
// written by their 32-bit id. A module registers its table of default-item rows once, takes a
// handle of backend kind 1 (SQLite) and keeps a copy of it:
//
//   static vant_dm_handle g_dm;
//   vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);  // the first also checks the files
//   g_dm = *h;
//   vant_dm_ops_free(h);
//   vant_dm_reg_def_items(g_items);
//   int32_t level = 0;
//   if (vant_dm_read(&g_dm, 0x20007, &level, sizeof level) > 0) ...
//
// A read answers from the process-wide cache first, then from the store, then with the item's
// default: the default-item database's when its version matches the store's, else the row's
// compiled-in one. Defaults are never cached, except as the earlier value of a setting whose
// put-back the store refused: the cache holds what is in effect while that put-back waits to be
// stored (vant_dm_setting.h). Values are the raw bytes of the caller's buffer.
// Every call runs on the calling thread; the backend serialises the store accesses.
#pragma once

#include <cstdint>

#include "vant_dm_types.h"

// A new handle whose operations are those of the backend kind (none for an unknown kind). The
// first handle of kind 1 in the process starts the backend. Stops the process when memory is
// exhausted.
vant_dm_handle *vant_dm_ops_new(int kind);
// 0; -1 without handle.
int vant_dm_ops_free(vant_dm_handle *handle);

// Registers the rows up to the one whose id is -1, each with its working type set to its default
// type. 0; -3 no table; -4 the registry cannot be opened. Registering a table again replaces its
// registry entries.
int vant_dm_reg_def_items(vant_dm_def_item *rows);

// Bytes delivered (> 0, at most size); -3 bad argument or an id neither registered nor cached;
// otherwise the default's result (bytes >= 0, or negative when there is no default).
int vant_dm_read(const vant_dm_handle *handle, vant_dm_item_id id, void *buffer, int32_t size);
// 0 written, or skipped because the item already holds exactly these bytes, or (after a factory
// clean) kept in the cache only; -3 bad argument or unregistered id; the backend's negative result
// when the store refuses (the cache is then left as it was; an unattended write is also kept to be
// written again, see vant_dm_unattended.h).
int vant_dm_write(const vant_dm_handle *handle, vant_dm_item_id id, const void *data,
                  int32_t length);
// One item of vant_dm_write_items.
struct vant_dm_write_item {
  vant_dm_item_id id;
  const void *data;
  int32_t length;
};
// Writes the items of one setting together: after a failure or a crash they read all as before
// or all as written. Items that already hold exactly their bytes are left out; with one item left
// this is vant_dm_write. 0 written or nothing to change; -3 bad argument or an unregistered id
// (nothing written); the backend's negative result (the cache is then left as it was).
int vant_dm_write_items(const vant_dm_handle *handle, const vant_dm_write_item *items,
                        int32_t count);
// Deletes the databases (a non-zero flag first keeps a numbered copy of the store) and puts the
// process in the factory-clean state: reads skip the store, writes reach the cache only. The
// clean's result; 0 when the handle has no clean operation or a clean already ran.
int vant_dm_clean_database(const vant_dm_handle *handle, int backup);
// The item's default: bytes delivered (>= 0, at most size); -1 no default; a negative default
// database result when that database is used.
int vant_dm_try_read_def_value(const vant_dm_handle *handle, vant_dm_item_id id, void *buffer,
                               int32_t size);

// The cache alone; nothing reaches the store. The length; -3 data absent or length <= 0.
int vant_dm_cache_write(vant_dm_item_id id, const void *data, int32_t length);
// Bytes delivered (min(size, cached length)); -1 not cached; -3 buffer absent or size <= 0.
int vant_dm_cache_read(vant_dm_item_id id, void *buffer, int32_t size);

// Kind 1: a primary directory of at most 50 characters ending in "/" moves the primary and journal
// files there, and a backup directory likewise the backup copy.
void vant_dm_set_db_path(int kind, const char *primary_dir, const char *backup_dir);
void vant_dm_set_db_path_by_kind(int kind, const char *primary_dir, const char *backup_dir);

// Single defaults in the default-item database through a handle. -3 bad argument; 0 after a
// factory clean; otherwise the def_write / def_read result.
int vant_dm_def_items_write(const vant_dm_handle *handle, vant_dm_item_id id,
                            vant_dm_item_locator *loc, const vant_dm_def_value *value,
                            int32_t length);
int vant_dm_def_items_read(const vant_dm_handle *handle, vant_dm_item_id id,
                           vant_dm_item_locator *loc, void *buffer, int32_t size);
// Writes the default of every registered row that has one into the default-item database. 0; -1
// when no row is registered.
int vant_dm_construct_def_database(int kind);
// Sets *match to 1 when the default-item database's version matches the store's, 0 when not;
// leaves it when a version cannot be read (kind 1 only).
void vant_dm_chk_db_ver_match(int kind, uint8_t *match);
void vant_dm_chk_db_ver_match_by_kind(int kind, uint8_t *match);
