// The SMS store layer: a dispatch over four store back-ends, each a row of nine operations.
// Only type 3 (an SQLite database on the application processor) has operations. No message path
// of the module selects the store yet; the modem storages serve every act.
#pragma once

#include <cstdint>

#include "vant_sms_pal.h"  // vant_sms_store_info {used, total}

// Back-end types: 0, 1 and 2 have no operations.
enum vant_sms_store_type {
  VANT_SMS_STORE_TYPE_SQLITE = 3,
  VANT_SMS_STORE_TYPE_COUNT = 4,
};

// Result codes of the store operations.
enum {
  VANT_SMS_STORE_OK = 0,
  VANT_SMS_STORE_NOT_ALLOWED = 1,    // status or status change not allowed
  VANT_SMS_STORE_NO_OP = 2,          // the back-end has no such operation
  VANT_SMS_STORE_DB_ERROR = 3,       // the database cannot be opened or a statement fails
  VANT_SMS_STORE_BAD_HANDLE = 4,     // a handle that is not the store's
  VANT_SMS_STORE_BAD_STATUS = 5,     // the stored status is not valid for the operation
  VANT_SMS_STORE_BAD_PDU_LEN = 6,    // a PDU length outside 0..256 or not matching its blob
  VANT_SMS_STORE_NO_MSG = 9,         // no message at the index
  VANT_SMS_STORE_FULL = 10,
};

enum {
  VANT_SMS_STORE_PDU_MAX = 256,
  VANT_SMS_STORE_DA_MAX = 300,    // extra destination text, NUL included
  VANT_SMS_STORE_TIME_MAX = 40,   // extra time text, NUL included
  VANT_SMS_STORE_FILTER_ALL = 4,  // list filters 0..3 are the adapter's message tags
};

// Bit 0 of slots[i] set: index i holds a message. size = count + 1 (the last byte is unused).
struct vant_sms_store_used_info {
  uint8_t *slots;
  int32_t size;
};

struct vant_sms_store {
  int32_t type;   // back-end type, the row of the dispatch table
  int32_t count;  // capacity: valid indexes are 0..count-1
  vant_sms_store_used_info *used;
};

struct vant_sms_store_msg {
  int32_t format;   // 0 CDMA, 1 GW point-to-point, 2 GW broadcast, 3 MWI
  int32_t status;   // 0 REC UNREAD, 1 REC READ, 2 STO UNSENT, 3 STO SENT
  int32_t pdu_len;  // bytes in pdu, at most 256
  uint8_t pdu[VANT_SMS_STORE_PDU_MAX];
  char extra_da[VANT_SMS_STORE_DA_MAX];
  char extra_time[VANT_SMS_STORE_TIME_MAX];
};

struct vant_sms_store_list_pair {
  int32_t index;
  int32_t status;
};

// One row of the dispatch table; an empty slot is NULL.
struct vant_sms_store_op_row {
  int32_t (*used_info)(vant_sms_store *store, vant_sms_store_info *out);
  int32_t (*read)(vant_sms_store *store, int32_t index, vant_sms_store_msg *out);
  int32_t (*del)(vant_sms_store *store, int32_t index);
  int32_t (*modify_msg)(vant_sms_store *store, int32_t index, const vant_sms_store_msg *msg);
  int32_t (*write)(vant_sms_store *store, const vant_sms_store_msg *msg, int32_t *out_index);
  int32_t (*modify)(vant_sms_store *store, int32_t index, int32_t status);
  // Number of matching messages stored in pairs (at most capacity), or counted when pairs is
  // NULL or capacity is 0.
  int32_t (*list)(vant_sms_store *store, int32_t filter, vant_sms_store_list_pair *pairs,
                  int32_t capacity);
  vant_sms_store *(*init)(int32_t capacity);
  int32_t (*deinit)(vant_sms_store *store);
};

extern const vant_sms_store_op_row vant_sms_store_ops[VANT_SMS_STORE_TYPE_COUNT];

// Dispatch by the handle's type; 2 when the back-end has no such operation, 4 for a NULL handle.
// A type above 3 stops the process.
int32_t vant_sms_store_read(vant_sms_store *store, int32_t index, vant_sms_store_msg *out);
int32_t vant_sms_store_delete(vant_sms_store *store, int32_t index);
int32_t vant_sms_store_modify_msg(vant_sms_store *store, int32_t index,
                                  const vant_sms_store_msg *msg);
int32_t vant_sms_store_write(vant_sms_store *store, const vant_sms_store_msg *msg,
                             int32_t *out_index);
int32_t vant_sms_store_modify(vant_sms_store *store, int32_t index, int32_t status);
int32_t vant_sms_store_list(vant_sms_store *store, int32_t filter, vant_sms_store_list_pair *pairs,
                            int32_t capacity);
int32_t vant_sms_store_deinit(vant_sms_store *store);
// The back-end's handle, or NULL when the type has no init.
vant_sms_store *vant_sms_store_init(int32_t type, int32_t capacity);
[[noreturn]] void vant_sms_store_bad_type(int line);

// The SQLite back-end ("/data/sms_msg.db", table "sms_db"). One handle per process; every
// operation opens and closes the database under the store mutex.
int32_t vant_sms_store_sqlite_used_info(vant_sms_store *store, vant_sms_store_info *out);
int32_t vant_sms_store_sqlite_read(vant_sms_store *store, int32_t index, vant_sms_store_msg *out);
int32_t vant_sms_store_sqlite_delete(vant_sms_store *store, int32_t index);
int32_t vant_sms_store_sqlite_modify_msg(vant_sms_store *store, int32_t index,
                                         const vant_sms_store_msg *msg);
int32_t vant_sms_store_sqlite_write(vant_sms_store *store, const vant_sms_store_msg *msg,
                                    int32_t *out_index);
int32_t vant_sms_store_sqlite_modify(vant_sms_store *store, int32_t index, int32_t status);
int32_t vant_sms_store_sqlite_list(vant_sms_store *store, int32_t filter,
                                   vant_sms_store_list_pair *pairs, int32_t capacity);
vant_sms_store *vant_sms_store_sqlite_init(int32_t capacity);
int32_t vant_sms_store_sqlite_deinit(vant_sms_store *store);
