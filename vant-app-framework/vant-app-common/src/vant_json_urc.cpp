/*
 * Wraps a data object in a holder that callers build with a capacity, fill with 32-bit integer and
 * string elements by id, and then release, which destroys the object before freeing the holder.
 */
#include "vant_json_urc.h"

#include <cstdlib>

#include "vant_abort.h"
#include "vant_log.h"

json_urc_msg *vant_build_json_urc_msg(int32_t capacity)
{
  if (capacity <= 0)
    return nullptr;
  auto *msg = static_cast<json_urc_msg *>(calloc(1, sizeof(json_urc_msg)));
  VANT_CHECK_ALLOC(msg);
  msg->obj = vant_new_data_object(capacity, nullptr);
  VANT_CHECK_ALLOC(msg->obj);
  return msg;
}

int vant_add_json_urc_data_ele_int32(json_urc_msg *msg, uint32_t id, int32_t value)
{
  // The data model's result code passes through unchanged; only a missing holder or object is
  // caught here.
  if (!msg || !msg->obj) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  return vant_data_object_add_item_int32(msg->obj, id, value);
}

int vant_add_json_urc_data_ele_str(json_urc_msg *msg, uint32_t id, const char *text)
{
  if (!msg || !msg->obj) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  return vant_data_object_add_item_str(msg->obj, id, text);
}

void vant_free_json_urc_msg(json_urc_msg *msg)
{
  // Accepting none lets release follow a failed build without a check.
  if (!msg)
    return;
  vant_data_destroy(1, msg->obj);
  free(msg);
}
