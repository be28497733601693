// The SQLite backend of the data manager (kind 1): the operations of a handle, and the one-time
// start of the backend, which checks the schema version of the store and repairs an interrupted
// double write. Every store access of the process runs under the backend mutex.
#pragma once

#include <cstdint>
#include <mutex>

#include "vant_dm_types.h"

enum {
  DM_SQLITE_VERSION = 0x00010001,  // schema version of the store and the default-item database
  DM_SQLITE_VER_ID = 65537,
};
#define DM_SQLITE_VER_TABLE "SQL_VER_TAB"
#define DM_SQLITE_VER_KEY "SQL_VER_KEY"

// Fills the operation table. The first call of the process also starts the backend: it restores a
// copy that is no sound database from the other, replaces such a journal by a new one, reads the
// version row, writes it on a first start (no version table in either copy) and, when it matches,
// runs the journal repair. A file another process holds locked is waited for, up to
// kDmStartBusyWaitMs for the whole start (logged); one still busy then is neither replaced nor
// removed. When it kept the version read or the journal repair from being done, both are done
// before the next write (dm_sqlite_write, dm_sqlite_write_items), which is refused (-1) while a
// file still keeps them from it.
void sqlite_reg(vant_dm_ops *ops);

// The operations, each under the backend mutex.
int dm_sqlite_write(vant_dm_item_id id, vant_dm_item_locator *loc, const void *data,
                    int32_t length);
int dm_sqlite_read(vant_dm_item_id id, vant_dm_item_locator *loc, void *buffer, int32_t size);
// The items through one journaled double write (dm_pal_write_rows). 0, or -1.
int dm_sqlite_write_items(const vant_dm_item_value *items, int32_t count);
// The store's version row (4 bytes). Bytes delivered, negative as dm_pal_read; -1 no buffer.
int dm_sqlite_ver_read(void *buffer);

// 0 when both copies of the store exist; -1 otherwise.
int dm_pal_check_db_exist(void);

// Serialises every store access, the clean and the version comparison. Never held with another
// data-manager lock.
std::mutex &dm_sqlite_mutex(void);
// The locator of the version row; the default-database version read stores its type here.
vant_dm_item_locator *dm_sqlite_ver_locator(void);
