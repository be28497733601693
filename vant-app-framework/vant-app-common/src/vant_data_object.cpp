// Data objects: creation, placing items and elements into slots, destruction.
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_data_ops.h"
#include "vant_log.h"

namespace {

// Accepts only the three placeable kinds, element through array. The free marker lies outside this
// range, so it can never be given as the kind of a new item.
bool valid_kind(int32_t kind) { return kind >= VANT_DATA_KIND_ELE && kind <= VANT_DATA_KIND_ARRAY; }
// Value types index the value operation table directly, so a type must lie in [0,
// VANT_DATA_TYPE_COUNT).
bool valid_type(int32_t type) { return type >= 0 && type < VANT_DATA_TYPE_COUNT; }

// Every placing function checks this first. It also rejects objects whose kind or item arrays were
// never allocated.
bool usable(const vant_data_object *object)
{
  return object && object->capacity >= 1 && object->kinds && object->items;
}

}  // namespace

// Every slot starts empty. With kinds given, slot i is reserved for kinds[i]; the list must hold
// capacity entries, each a placeable kind, or nothing is allocated and nullptr comes back. Without
// kinds, every slot is marked free and takes the kind of its first item. Allocation failures stop
// the process instead of returning.
vant_data_object *vant_new_data_object(int32_t capacity, const int32_t *kinds)
{
  if (capacity < 1)
    return nullptr;
  if (kinds)
    for (int32_t i = 0; i < capacity; i++)
      if (!valid_kind(kinds[i]))
        return nullptr;
  auto *object = static_cast<vant_data_object *>(malloc(sizeof(vant_data_object)));
  VANT_CHECK_ALLOC(object);
  object->capacity = capacity;
  // calloc leaves every item pointer null, which the placing functions read as an empty slot.
  object->kinds = static_cast<int32_t *>(calloc(capacity, sizeof(int32_t)));
  VANT_CHECK_ALLOC(object->kinds);
  object->items = static_cast<void **>(calloc(capacity, sizeof(void *)));
  VANT_CHECK_ALLOC(object->items);
  for (int32_t i = 0; i < capacity; i++)
    object->kinds[i] = kinds ? kinds[i] : VANT_DATA_KIND_FREE;
  return object;
}

// Takes void* so that it can serve as the object row's destroy in the kind table. Each slot goes
// through the kind dispatcher with its own kind, so nested objects are torn down by the same path.
// A free slot hits the dispatcher's bad-kind branch and logs once.
void vant_data_object_destroy(void *item)
{
  auto *object = static_cast<vant_data_object *>(item);
  if (!object)
    return;
  if (object->kinds && object->items)
    for (int32_t i = 0; i < object->capacity; i++)
      vant_data_destroy(object->kinds[i], object->items[i]);
  free(object->kinds);
  free(object->items);
  free(object);
}

// Places a caller-built item at a chosen slot. On success the object owns the item and frees it on
// destroy; on any failure the caller still owns it. 3 means a bad argument; -1 means a taken slot
// or a slot reserved for another kind.
int vant_data_object_set_item(vant_data_object *object, int32_t index, int32_t kind, void *item)
{
  if (!usable(object) || !item || index < 0 || index >= object->capacity || !valid_kind(kind)) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  if (object->items[index]) {
    VANT_LOG(VANT_LOG_DEBUG, "item already exist \n");
    return -1;
  }
  // Example: with kinds {1, 0}, an element (kind 0) at index 0 is refused here as "1,0". A free
  // slot accepts any kind and is retyped by it.
  if (object->kinds[index] != kind && object->kinds[index] != VANT_DATA_KIND_FREE) {
    VANT_LOG(VANT_LOG_DEBUG, "type inconsistent:%d,%d \n", object->kinds[index], kind);
    return -1;
  }
  object->kinds[index] = kind;
  object->items[index] = item;
  return 0;
}

// Scans every slot rather than stopping at the first empty one, because an empty slot reserved for
// another kind must be passed over. Returns -1 only when no empty slot fits.
int vant_data_object_add_item(vant_data_object *object, int32_t kind, void *item)
{
  if (!usable(object) || !item || !valid_kind(kind)) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  for (int32_t i = 0; i < object->capacity; i++) {
    if (object->items[i])
      continue;
    if (object->kinds[i] == kind || object->kinds[i] == VANT_DATA_KIND_FREE) {
      object->kinds[i] = kind;
      object->items[i] = item;
      return 0;
    }
  }
  VANT_LOG(VANT_LOG_DEBUG, "full data object \n");
  return -1;
}

// Stores a copy of *value, so the wrappers below may pass the address of their own parameter.
// Example: with kinds {1, 0}, slot 0 is skipped and the element lands in slot 1.
int vant_data_object_add_item_common(vant_data_object *object, uint32_t id, int32_t type,
                                     const void *value)
{
  if (!usable(object) || !value || !valid_type(type)) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  for (int32_t i = 0; i < object->capacity; i++) {
    if (object->items[i])
      continue;
    // Only element or free slots may hold a wrapped value, and a free slot becomes an element
    // slot.
    if (object->kinds[i] == VANT_DATA_KIND_ELE || object->kinds[i] == VANT_DATA_KIND_FREE) {
      object->items[i] = vant_data_new_ele(id, type, vant_data_value_clone(type, value));
      object->kinds[i] = VANT_DATA_KIND_ELE;
      return 0;
    }
  }
  VANT_LOG(VANT_LOG_ERR, "full data object:cnt=%d,id=%d,type=%d \n", object->capacity,
           static_cast<int>(id), type);
  return -1;
}

int vant_data_object_add_item_int8(vant_data_object *object, uint32_t id, int8_t value)
{
  return vant_data_object_add_item_common(object, id, VANT_DATA_INT8, &value);
}

int vant_data_object_add_item_int16(vant_data_object *object, uint32_t id, int16_t value)
{
  return vant_data_object_add_item_common(object, id, VANT_DATA_INT16, &value);
}

int vant_data_object_add_item_int32(vant_data_object *object, uint32_t id, int32_t value)
{
  return vant_data_object_add_item_common(object, id, VANT_DATA_INT32, &value);
}

int vant_data_object_add_item_double(vant_data_object *object, uint32_t id, double value)
{
  return vant_data_object_add_item_common(object, id, VANT_DATA_DOUBLE, &value);
}

// A null text fails the null check above and yields 3.
int vant_data_object_add_item_str(vant_data_object *object, uint32_t id, const char *text)
{
  return vant_data_object_add_item_common(object, id, VANT_DATA_STRING, text);
}

// Unlike the scalar adders, bad arguments here give -1, not 3. Each string is copied, and null
// entries stay null because calloc zeroed the table; the caller's texts are left untouched.
int vant_data_object_add_item_str_array(vant_data_object *object, uint32_t id,
                                        const char *const *texts, int32_t count)
{
  if (!object || !texts || count < 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid paramter \n");
    return -1;
  }
  auto *copy = static_cast<vant_data_str_array *>(malloc(sizeof(vant_data_str_array)));
  VANT_CHECK_ALLOC(copy);
  copy->count = count;
  copy->strs = static_cast<char **>(calloc(count, sizeof(char *)));
  VANT_CHECK_ALLOC(copy->strs);
  for (int32_t i = 0; i < count; i++)
    if (texts[i])
      copy->strs[i] = static_cast<char *>(vant_data_string_clone(texts[i]));
  vant_data_ele *ele = vant_data_new_ele(id, VANT_DATA_STR_ARRAY, copy);
  int rc = vant_data_object_add_item(object, VANT_DATA_KIND_ELE, ele);
  // On failure the element built here is destroyed, since the caller never received it. rc is then
  // -1 for a full object, or 3 from add_item's checks.
  if (rc != 0)
    vant_data_ele_destroy(ele);
  return rc;
}

// Copies count values into a fresh buffer and wraps it like the string array adder. It gives the
// same -1 on bad arguments and does the same cleanup when placement fails.
int vant_data_object_add_item_int32_array(vant_data_object *object, uint32_t id,
                                          const int32_t *values, int32_t count)
{
  if (!object || !values || count < 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid paramter \n");
    return -1;
  }
  auto *copy = static_cast<vant_data_int32_array *>(malloc(sizeof(vant_data_int32_array)));
  VANT_CHECK_ALLOC(copy);
  copy->count = count;
  copy->values = static_cast<int32_t *>(calloc(count, sizeof(int32_t)));
  VANT_CHECK_ALLOC(copy->values);
  memcpy(copy->values, values, count * sizeof(int32_t));
  vant_data_ele *ele = vant_data_new_ele(id, VANT_DATA_INT32_ARRAY, copy);
  int rc = vant_data_object_add_item(object, VANT_DATA_KIND_ELE, ele);
  if (rc != 0)
    vant_data_ele_destroy(ele);
  return rc;
}

// Unlike vant_data_object_set_item, this accepts only a slot already typed as element. A free slot
// is refused with 3, so objects built without kinds cannot be filled this way.
int vant_data_object_set_item_common(vant_data_object *object, int32_t index, uint32_t id,
                                     int32_t type, const void *value)
{
  if (!usable(object) || index < 0 || index >= object->capacity ||
      object->kinds[index] != VANT_DATA_KIND_ELE || !valid_type(type)) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return 3;
  }
  if (object->items[index]) {
    VANT_LOG(VANT_LOG_DEBUG, "item already exist \n");
    return -1;
  }
  object->items[index] = vant_data_new_ele(id, type, vant_data_value_clone(type, value));
  return 0;
}

int vant_data_object_set_item_int32(vant_data_object *object, int32_t index, uint32_t id,
                                    int32_t value)
{
  return vant_data_object_set_item_common(object, index, id, VANT_DATA_INT32, &value);
}

int vant_data_object_set_item_str(vant_data_object *object, int32_t index, uint32_t id,
                                  const char *text)
{
  return vant_data_object_set_item_common(object, index, id, VANT_DATA_STRING, text);
}
