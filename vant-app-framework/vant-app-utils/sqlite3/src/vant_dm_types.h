// The records shared by the data-manager front end and its backends: item ids and types, the
// default-item row, the item locator and the backend's operation table.
#pragma once

#include <cstdint>

// (group << 16) | n, n counted from 1 within the group. The group names a storage table.
typedef uint32_t vant_dm_item_id;

enum vant_dm_item_type {
  VANT_DM_TYPE_NONE = 0,
  VANT_DM_TYPE_INT8 = 1,
  VANT_DM_TYPE_INT16 = 2,
  VANT_DM_TYPE_INT32 = 3,
  VANT_DM_TYPE_UINT32 = 4,
  VANT_DM_TYPE_STRING = 5,  // its length is the string length, without the NUL
  VANT_DM_TYPE_BLOB = 6,
};

enum {
  VANT_DM_NAME_SIZE = 32,  // table and key fields, with their NUL
  VANT_DM_KIND_SQLITE = 1,  // the only backend kind
};

// Where an item lives in a backend: its table, its key there, and the type stored with it.
struct vant_dm_item_locator {
  char item_table[VANT_DM_NAME_SIZE];
  char item_key[VANT_DM_NAME_SIZE];
  int32_t type;  // working type: the default type, or the type the default database holds
};

// The default of a row: the number itself for types 1 to 4 (the low byte for type 1, the low 16
// bits for type 2), the text for type 5, the bytes for type 6.
struct vant_dm_def_value {
  uint32_t number;
  const void *pointer;

  constexpr vant_dm_def_value() : number(0), pointer(nullptr) {}
  constexpr vant_dm_def_value(int32_t n) : number(static_cast<uint32_t>(n)), pointer(nullptr) {}
  constexpr vant_dm_def_value(uint32_t n) : number(n), pointer(nullptr) {}
  constexpr vant_dm_def_value(const char *text) : number(0), pointer(text) {}
  constexpr vant_dm_def_value(const void *bytes) : number(0), pointer(bytes) {}
};

// One default-item row of a module. Tables end with the row whose id is -1; they stay the
// module's static, writable storage (the data manager keeps pointers to them and updates the
// working type).
//
//   static vant_dm_def_item g_items[] = {
//       {0x20005, {"DEVICE", "DST", 0}, 0, VANT_DM_TYPE_INT32, 4},
//       {0x20004, {"DEVICE", "TIMEZONE", 0}, "UTC+8", VANT_DM_TYPE_STRING, 0},
//       {0x20006, {"DEVICE", "NTP_CFG", 0}, 0, VANT_DM_TYPE_NONE, -1},
//       VANT_DM_DEF_ITEM_END,
//   };
struct vant_dm_def_item {
  int32_t id;
  vant_dm_item_locator loc;
  vant_dm_def_value def_value;
  int32_t def_type;  // VANT_DM_TYPE_NONE for an item without a default
  int32_t def_len;   // -1 without a default; the byte count for types 1 to 4 and 6; 0 for text
};

// The row that ends a table.
#define VANT_DM_DEF_ITEM_END {-1, {"", "", 0}, 0, VANT_DM_TYPE_NONE, -1}

// One item of a write of several: the item, where it lives and its new bytes.
struct vant_dm_item_value {
  vant_dm_item_id id;
  vant_dm_item_locator *loc;
  const void *data;
  int32_t length;
};

// The operations of one backend kind, in this order.
struct vant_dm_ops {
  // 0 done; negative failure.
  int (*write)(vant_dm_item_id id, vant_dm_item_locator *loc, const void *data, int32_t length);
  // Bytes delivered (> 0); -1 no value; -100 no table; -101 cannot open; -102 check value wrong.
  int (*read)(vant_dm_item_id id, vant_dm_item_locator *loc, void *buffer, int32_t size);
  // 0 done; -1 failure. A non-zero flag first keeps a numbered copy of the store.
  int (*clean)(int backup);
  // Writes a default into the default-item database.
  int (*def_write)(vant_dm_item_id id, vant_dm_item_locator *loc, const vant_dm_def_value *value,
                   int32_t length);
  // Reads a default from the default-item database; stores the type read into loc.
  int (*def_read)(vant_dm_item_id id, vant_dm_item_locator *loc, void *buffer, int32_t size);
  // The 4-byte version row of the store, and of the default-item database.
  int (*ver_read)(void *buffer);
  int (*def_ver_read)(void *buffer);
  // Writes count items together: a failure or a crash leaves them all old or all new. 0 done;
  // negative failure.
  int (*write_items)(const vant_dm_item_value *items, int32_t count);
};

struct vant_dm_handle {
  int32_t kind;
  vant_dm_ops ops;
};
