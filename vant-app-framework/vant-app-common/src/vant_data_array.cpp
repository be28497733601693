// Data arrays: creation, placing members, destruction.
#include <cstdlib>

#include "vant_abort.h"
#include "vant_data_ops.h"
#include "vant_log.h"

namespace {

// Value type codes run from 0 to 6; VANT_DATA_TYPE_COUNT is one past the last.
bool valid_type(int32_t type) { return type >= 0 && type < VANT_DATA_TYPE_COUNT; }

// Every placing function checks this first: at least one position and a members table.
bool usable(const vant_data_array *array) { return array && array->count >= 1 && array->members; }

}  // namespace

vant_data_array *new_vant_data_array(int32_t kind, int32_t count)
{
  // Only kinds 0..2 are accepted; the free kind -1 belongs to object slots and is refused for
  // arrays.
  if (kind < VANT_DATA_KIND_ELE || kind > VANT_DATA_KIND_ARRAY || count < 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid paramter \n");
    return nullptr;
  }
  auto *array = static_cast<vant_data_array *>(malloc(sizeof(vant_data_array)));
  VANT_CHECK_ALLOC(array);
  array->kind = kind;
  array->count = count;
  // calloc starts every position empty (null), which the add functions treat as free.
  array->members = static_cast<void **>(calloc(count, sizeof(void *)));
  VANT_CHECK_ALLOC(array->members);
  return array;
}

void vant_data_array_destroy(void *item)
{
  auto *array = static_cast<vant_data_array *>(item);
  if (!array)
    return;
  // Destroying each member through the array's kind frees nested objects and arrays recursively;
  // empty positions are passed on as empty items.
  if (array->members)
    for (int32_t i = 0; i < array->count; i++)
      vant_data_destroy(array->kind, array->members[i]);
  free(array->members);
  free(array);
}

// The item is taken over only on 0; on 3 or -1 the caller keeps it. Because item is untyped, the
// caller must pass an item of array->kind.
int vant_data_array_set_item(vant_data_array *array, int32_t index, void *item)
{
  if (!usable(array) || !item || index < 0 || index >= array->count) {
    VANT_LOG(VANT_LOG_ERR, "invalid paramter \n");
    return 3;
  }
  // An occupied position is never overwritten, so its member is neither leaked nor freed here.
  if (array->members[index]) {
    VANT_LOG(VANT_LOG_ERR, "already register \n");
    return -1;
  }
  array->members[index] = item;
  return 0;
}

int vant_data_array_add_item(vant_data_array *array, void *item)
{
  if (!usable(array) || !item) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  // The first empty position wins; e.g. with members {x, null, y} the item lands at index 1. The
  // result is -1 when every position is occupied.
  for (int32_t i = 0; i < array->count; i++) {
    if (!array->members[i]) {
      array->members[i] = item;
      return 0;
    }
  }
  return -1;
}

int vant_data_array_set_item_common(vant_data_array *array, int32_t index, uint32_t id, int32_t type,
                                    const void *value)
{
  // Only arrays of elements take values. Unlike add, set does not refuse a missing value.
  if (!usable(array) || index < 0 || index >= array->count ||
      array->kind != VANT_DATA_KIND_ELE || !valid_type(type)) {
    VANT_LOG(VANT_LOG_ERR, "invalid paramter \n");
    return 3;
  }
  if (array->members[index]) {
    VANT_LOG(VANT_LOG_ERR, "item already exist:%d \n", index);
    return -1;
  }
  // The value goes through the type's clone entry, so the caller keeps its own value.
  array->members[index] = vant_data_new_ele(id, type, vant_data_value_clone(type, value));
  return 0;
}

int vant_data_array_set_item_int8(vant_data_array *array, int32_t index, uint32_t id, int8_t value)
{
  // Passing the parameter's address works because the common function clones the value before it
  // returns.
  return vant_data_array_set_item_common(array, index, id, VANT_DATA_INT8, &value);
}

int vant_data_array_set_item_int16(vant_data_array *array, int32_t index, uint32_t id, int16_t value)
{
  return vant_data_array_set_item_common(array, index, id, VANT_DATA_INT16, &value);
}

int vant_data_array_set_item_int32(vant_data_array *array, int32_t index, uint32_t id, int32_t value)
{
  return vant_data_array_set_item_common(array, index, id, VANT_DATA_INT32, &value);
}

int vant_data_array_set_item_str(vant_data_array *array, int32_t index, uint32_t id, const char *text)
{
  // For VANT_DATA_STRING the text itself is the value block that gets cloned.
  return vant_data_array_set_item_common(array, index, id, VANT_DATA_STRING, text);
}

int vant_data_array_add_item_common(vant_data_array *array, uint32_t id, int32_t type,
                                    const void *value)
{
  if (!usable(array) || !value || array->kind != VANT_DATA_KIND_ELE || !valid_type(type)) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  // Like vant_data_array_add_item, this fills the first empty position and returns -1 when every
  // position is occupied.
  for (int32_t i = 0; i < array->count; i++) {
    if (!array->members[i]) {
      array->members[i] = vant_data_new_ele(id, type, vant_data_value_clone(type, value));
      return 0;
    }
  }
  return -1;
}

int vant_data_array_add_item_int8(vant_data_array *array, uint32_t id, int8_t value)
{
  return vant_data_array_add_item_common(array, id, VANT_DATA_INT8, &value);
}

int vant_data_array_add_item_int16(vant_data_array *array, uint32_t id, int16_t value)
{
  return vant_data_array_add_item_common(array, id, VANT_DATA_INT16, &value);
}

int vant_data_array_add_item_int32(vant_data_array *array, uint32_t id, int32_t value)
{
  return vant_data_array_add_item_common(array, id, VANT_DATA_INT32, &value);
}

int vant_data_array_add_item_str(vant_data_array *array, uint32_t id, const char *text)
{
  return vant_data_array_add_item_common(array, id, VANT_DATA_STRING, text);
}
