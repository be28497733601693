// The dispatch over the store back-ends: the handle's type selects the row.
#include "vant_sms_store.h"

#include "vant_abort.h"

// Indexed by the handle's type: rows 0 to 2 are empty, so every operation on them returns 2 and
// init returns NULL; row 3 lists the SQLite functions in the field order of vant_sms_store_op_row.
const vant_sms_store_op_row vant_sms_store_ops[VANT_SMS_STORE_TYPE_COUNT] = {
    {},
    {},
    {},
    {
        vant_sms_store_sqlite_used_info,
        vant_sms_store_sqlite_read,
        vant_sms_store_sqlite_delete,
        vant_sms_store_sqlite_modify_msg,
        vant_sms_store_sqlite_write,
        vant_sms_store_sqlite_modify,
        vant_sms_store_sqlite_list,
        vant_sms_store_sqlite_init,
        vant_sms_store_sqlite_deinit,
    },
};

// Stops the process through the no-memory abort, with this source name and the caller's line, so
// no bad type returns to its caller.
void vant_sms_store_bad_type(int line)
{
  vant_abort_no_memory("vant-app-modules/sms/vant_sms_store", line);
}

namespace {

const vant_sms_store_op_row &row_of(int32_t type, int line)
{
  // The unsigned cast also catches negative types: -1 becomes 4294967295, which is above the
  // count.
  if (uint32_t(type) >= VANT_SMS_STORE_TYPE_COUNT)
    vant_sms_store_bad_type(line);
  return vant_sms_store_ops[type];
}

// Calls slot op of the handle's row with the rest of the arguments; 2 when the slot is empty.
template <typename Op, typename... Args>
int32_t dispatch(vant_sms_store *store, Op vant_sms_store_op_row::*slot, int line, Args... args)
{
  // A NULL handle is answered with 4 before its type is read.
  if (!store)
    return VANT_SMS_STORE_BAD_HANDLE;
  // The pointer to member picks the operation from the row, so each wrapper below only names its
  // slot.
  Op op = row_of(store->type, line).*slot;
  return op ? op(store, args...) : VANT_SMS_STORE_NO_OP;
}

}  // namespace

int32_t vant_sms_store_read(vant_sms_store *store, int32_t index, vant_sms_store_msg *out)
{
  // __LINE__ is passed so an abort for a bad type reports the wrapper that met it.
  return dispatch(store, &vant_sms_store_op_row::read, __LINE__, index, out);
}

int32_t vant_sms_store_delete(vant_sms_store *store, int32_t index)
{
  return dispatch(store, &vant_sms_store_op_row::del, __LINE__, index);
}

int32_t vant_sms_store_modify_msg(vant_sms_store *store, int32_t index,
                                  const vant_sms_store_msg *msg)
{
  return dispatch(store, &vant_sms_store_op_row::modify_msg, __LINE__, index, msg);
}

int32_t vant_sms_store_write(vant_sms_store *store, const vant_sms_store_msg *msg,
                             int32_t *out_index)
{
  return dispatch(store, &vant_sms_store_op_row::write, __LINE__, msg, out_index);
}

int32_t vant_sms_store_modify(vant_sms_store *store, int32_t index, int32_t status)
{
  return dispatch(store, &vant_sms_store_op_row::modify, __LINE__, index, status);
}

int32_t vant_sms_store_list(vant_sms_store *store, int32_t filter, vant_sms_store_list_pair *pairs,
                            int32_t capacity)
{
  return dispatch(store, &vant_sms_store_op_row::list, __LINE__, filter, pairs, capacity);
}

int32_t vant_sms_store_deinit(vant_sms_store *store)
{
  return dispatch(store, &vant_sms_store_op_row::deinit, __LINE__);
}

vant_sms_store *vant_sms_store_init(int32_t type, int32_t capacity)
{
  // There is no handle yet, so the type is checked directly and no NULL check applies.
  auto init = row_of(type, __LINE__).init;
  return init ? init(capacity) : nullptr;
}
