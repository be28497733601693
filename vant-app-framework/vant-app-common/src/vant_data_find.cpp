// Search of objects and arrays by element id, typed getters, getters by position, counts.
#include "vant_data_find.h"

#include "vant_data_ops.h"
#include "vant_log.h"

namespace {

vant_data_object *as_object(void *item) { return static_cast<vant_data_object *>(item); }
vant_data_array *as_array(void *item) { return static_cast<vant_data_array *>(item); }

// Positions of an object or array, each with the kind it dispatches on.
struct Positions {
  // Number of positions to visit; it stays 0 for a null or incomplete container, so every search
  // over that container finds nothing.
  int32_t n = 0;
  const int32_t *kinds = nullptr;  // per slot (objects)
  int32_t kind = 0;                // for every member (arrays)
  void **items = nullptr;
  // Objects keep one kind per slot and arrays one kind for all members; kind_at hides the
  // difference so the walkers below serve both.
  int32_t kind_at(int32_t i) const { return kinds ? kinds[i] : kind; }
};

Positions object_positions(void *item)
{
  Positions p;
  vant_data_object *o = as_object(item);
  // An object visits all capacity slots, empty ones included, and each slot's kind is passed to
  // the dispatcher as stored.
  if (o && o->kinds && o->items && o->capacity > 0) {
    p.n = o->capacity;
    p.kinds = o->kinds;
    p.items = o->items;
  }
  return p;
}

Positions array_positions(void *item)
{
  Positions p;
  vant_data_array *a = as_array(item);
  // An array visits its count members, all under the array's single kind.
  if (a && a->members && a->count > 0) {
    p.n = a->count;
    p.kind = a->kind;
    p.items = a->members;
  }
  return p;
}

void *first_byid(const Positions &p, uint32_t id)
{
  // Depth first: a nested object or array at position i is searched completely before position
  // i+1, so the first match in position order wins; its type is not checked here.
  for (int32_t i = 0; i < p.n; i++)
    if (void *r = vant_data_get_item_byid(p.kind_at(i), p.items[i], id))
      return r;
  return nullptr;
}

int count_byid(const Positions &p, uint32_t id)
{
  int sum = 0;
  // Matches of any type are counted, so the count can exceed what a typed getter can reach.
  for (int32_t i = 0; i < p.n; i++)
    sum += vant_data_get_item_num_byid(p.kind_at(i), p.items[i], id);
  return sum;
}

void *walk_byidindex(const Positions &p, uint32_t id, int *index)
{
  // The index is one counter shared across positions and nesting levels. Example: *index 1 with
  // matches A=1 then A=2: A=1 takes it to 0, and A=2 is returned.
  for (int32_t i = 0; i < p.n; i++)
    if (void *r = vant_data_get_item_byidindex(p.kind_at(i), p.items[i], id, index))
      return r;
  return nullptr;
}

int collect_byid(const Positions &p, uint32_t id, void **table, int max)
{
  int total = 0;
  for (int32_t i = 0; i < p.n; i++) {
    // Without a table, max is passed on but elements do not apply it, so every match is counted;
    // in the nested test tree max 1 still gives 4.
    if (!table) {
      total += vant_data_get_all_items_byid(p.kind_at(i), p.items[i], id, nullptr, max);
      continue;
    }
    // Each position writes after the entries already stored and gets only the room left, so the
    // table never receives more than max entries.
    int d = vant_data_get_all_items_byid(p.kind_at(i), p.items[i], id, table + total, max - total);
    // Only a positive answer advances total.
    if (d > 0)
      total += d;
    // Stopping once full keeps later positions from being searched; with max 0 the first position
    // stores nothing and the loop ends with 0.
    if (max - total <= 0)
      break;
  }
  return total;
}

// The value of a found element when it has the type and holds a value.
void *value_of(void *found, int32_t type)
{
  // The id is not checked again: the caller passes an element already matched by id, or null.
  auto *e = static_cast<vant_data_ele *>(found);
  return (e && e->type == type) ? e->value : nullptr;
}

template <typename T>
int store(void *value, T *out)
{
  // A single -1 covers not found, a match of another type and a match without a value.
  if (!value)
    return -1;
  *out = *static_cast<T *>(value);
  return 0;
}

// 0 and the value, -1 not found, 3 no output; the public object forms log a miss themselves.
template <typename T>
int object_number(vant_data_object *object, uint32_t id, int32_t type, T *out)
{
  // A missing output answers 3 before any search, so it wins even when the id is absent.
  if (!out)
    return 3;
  // A null object reaches the search with no positions and so gives -1.
  return store(value_of(vant_data_object_get_item_byid(object, id), type), out);
}

template <typename T>
int object_number_at(vant_data_object *object, uint32_t id, int index, int32_t type, T *out)
{
  if (!out)
    return 3;
  // The caller's index is copied because the walk counts it down; index k selects the (k+1)th
  // match of the id in search order, whatever its type.
  int left = index;
  return store(value_of(vant_data_object_get_item_byidindex(object, id, &left), type), out);
}

template <typename T>
int array_number(vant_data_array *array, uint32_t id, int32_t type, T *out)
{
  // Same codes as the object form, but the array forms never log a miss.
  if (!out)
    return 3;
  return store(value_of(vant_data_array_get_item_byid(array, id), type), out);
}

void *object_value_at(vant_data_object *object, uint32_t id, int index, int32_t type)
{
  int left = index;
  return value_of(vant_data_object_get_item_byidindex(object, id, &left), type);
}

void *array_value_at(vant_data_array *array, uint32_t id, int index, int32_t type)
{
  int left = index;
  return value_of(vant_data_array_get_item_byidindex(array, id, &left), type);
}

}  // namespace

// Search operations of the kind table.

void *vant_data_object_get_item_byid(void *item, uint32_t id)
{
  return first_byid(object_positions(item), id);
}

int vant_data_object_get_item_num_byid(void *item, uint32_t id)
{
  return count_byid(object_positions(item), id);
}

void *vant_data_object_get_item_byidindex(void *item, uint32_t id, int *index)
{
  return walk_byidindex(object_positions(item), id, index);
}

int vant_data_object_get_all_items_byid(void *item, uint32_t id, void **table, int max)
{
  return collect_byid(object_positions(item), id, table, max);
}

int vant_data_object_get_ele_items_num(void *item)
{
  Positions p = object_positions(item);
  int sum = 0;
  // Sums every slot under its own kind, so nested containers add their own counts and empty slots
  // add 0.
  for (int32_t i = 0; i < p.n; i++)
    sum += vant_data_get_ele_items_num(p.kinds[i], p.items[i]);
  return sum;
}

void *vant_data_array_get_item_byid(void *item, uint32_t id)
{
  return first_byid(array_positions(item), id);
}

int vant_data_array_get_item_num_byid(void *item, uint32_t id)
{
  return count_byid(array_positions(item), id);
}

void *vant_data_array_get_item_byidindex(void *item, uint32_t id, int *index)
{
  return walk_byidindex(array_positions(item), id, index);
}

int vant_data_array_get_all_items_byid(void *item, uint32_t id, void **table, int max)
{
  return collect_byid(array_positions(item), id, table, max);
}

// An array of elements counts all its positions, empty ones included.
int vant_data_array_get_ele_items_num(void *item)
{
  vant_data_array *a = as_array(item);
  if (!a)
    return 0;
  // An array of elements answers its count of positions; an array of another kind sums its
  // members' counts.
  if (a->kind == VANT_DATA_KIND_ELE)
    return a->count;
  Positions p = array_positions(item);
  int sum = 0;
  for (int32_t i = 0; i < p.n; i++)
    sum += vant_data_get_ele_items_num(p.kind, p.items[i]);
  return sum;
}

// Typed getters by id.

int vant_data_object_get_item_int32_byid(vant_data_object *object, uint32_t id, int32_t *out)
{
  // Only the not-found result is logged; a missing output returns 3 quietly, as in the other
  // object forms.
  int rc = object_number(object, id, VANT_DATA_INT32, out);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "no find iterm:%d\n", static_cast<int>(id));
  return rc;
}

int vant_data_object_get_item_double_byid(vant_data_object *object, uint32_t id, double *out)
{
  int rc = object_number(object, id, VANT_DATA_DOUBLE, out);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "no find iterm:%d\n", static_cast<int>(id));
  return rc;
}

int vant_data_object_get_item_int16_byid(vant_data_object *object, uint32_t id, int16_t *out)
{
  int rc = object_number(object, id, VANT_DATA_INT16, out);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "no find iterm:%d\n", static_cast<int>(id));
  return rc;
}

int vant_data_object_get_item_int8_byid(vant_data_object *object, uint32_t id, int8_t *out)
{
  int rc = object_number(object, id, VANT_DATA_INT8, out);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "no find iterm:%d\n", static_cast<int>(id));
  return rc;
}

char *vant_data_object_get_item_str_byid(vant_data_object *object, uint32_t id)
{
  // The first match by id decides, so an element of another type under the same id gives null even
  // if a later one holds a string.
  return static_cast<char *>(value_of(vant_data_object_get_item_byid(object, id), VANT_DATA_STRING));
}

vant_data_str_array *vant_data_object_get_item_str_array_byid(vant_data_object *object, uint32_t id)
{
  return static_cast<vant_data_str_array *>(
      value_of(vant_data_object_get_item_byid(object, id), VANT_DATA_STR_ARRAY));
}

vant_data_int32_array *vant_data_object_get_item_int32_array_byid(vant_data_object *object,
                                                                  uint32_t id)
{
  return static_cast<vant_data_int32_array *>(
      value_of(vant_data_object_get_item_byid(object, id), VANT_DATA_INT32_ARRAY));
}

int vant_data_object_get_item_int32_byidindex(vant_data_object *object, uint32_t id, int index,
                                              int32_t *out)
{
  // The index counts matches of the id regardless of type, so an int32 placed after a string with
  // the same id is index 1.
  int rc = object_number_at(object, id, index, VANT_DATA_INT32, out);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "no find iterm:%d,%d \n", static_cast<int>(id), index);
  return rc;
}

int vant_data_object_get_item_double_byidindex(vant_data_object *object, uint32_t id, int index,
                                               double *out)
{
  int rc = object_number_at(object, id, index, VANT_DATA_DOUBLE, out);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "no find iterm:%d,%d \n", static_cast<int>(id), index);
  return rc;
}

char *vant_data_object_get_item_str_byidindex(vant_data_object *object, uint32_t id, int index)
{
  return static_cast<char *>(object_value_at(object, id, index, VANT_DATA_STRING));
}

vant_data_str_array *vant_data_object_get_item_str_array_byidindex(vant_data_object *object,
                                                                   uint32_t id, int index)
{
  return static_cast<vant_data_str_array *>(
      object_value_at(object, id, index, VANT_DATA_STR_ARRAY));
}

vant_data_int32_array *vant_data_object_get_item_int32_array_byidindex(vant_data_object *object,
                                                                       uint32_t id, int index)
{
  return static_cast<vant_data_int32_array *>(
      object_value_at(object, id, index, VANT_DATA_INT32_ARRAY));
}

int vant_data_array_get_item_int32_byid(vant_data_array *array, uint32_t id, int32_t *out)
{
  return array_number(array, id, VANT_DATA_INT32, out);
}

int vant_data_array_get_item_double_byid(vant_data_array *array, uint32_t id, double *out)
{
  return array_number(array, id, VANT_DATA_DOUBLE, out);
}

int vant_data_array_get_item_int16_byid(vant_data_array *array, uint32_t id, int16_t *out)
{
  return array_number(array, id, VANT_DATA_INT16, out);
}

int vant_data_array_get_item_int8_byid(vant_data_array *array, uint32_t id, int8_t *out)
{
  return array_number(array, id, VANT_DATA_INT8, out);
}

char *vant_data_array_get_item_str_byid(vant_data_array *array, uint32_t id)
{
  return static_cast<char *>(value_of(vant_data_array_get_item_byid(array, id), VANT_DATA_STRING));
}

vant_data_str_array *vant_data_array_get_item_str_array_byid(vant_data_array *array, uint32_t id)
{
  return static_cast<vant_data_str_array *>(
      value_of(vant_data_array_get_item_byid(array, id), VANT_DATA_STR_ARRAY));
}

vant_data_int32_array *vant_data_array_get_item_int32_array_byid(vant_data_array *array,
                                                                 uint32_t id)
{
  return static_cast<vant_data_int32_array *>(
      value_of(vant_data_array_get_item_byid(array, id), VANT_DATA_INT32_ARRAY));
}

int vant_data_array_get_item_int32_byidindex(vant_data_array *array, uint32_t id, int index,
                                             int32_t *out)
{
  // Returns the same codes as the object form, but logs nothing.
  if (!out)
    return 3;
  return store(array_value_at(array, id, index, VANT_DATA_INT32), out);
}

char *vant_data_array_get_item_str_byidindex(vant_data_array *array, uint32_t id, int index)
{
  return static_cast<char *>(array_value_at(array, id, index, VANT_DATA_STRING));
}

vant_data_str_array *vant_data_array_get_item_str_array_byidindex(vant_data_array *array, uint32_t id,
                                                                  int index)
{
  return static_cast<vant_data_str_array *>(array_value_at(array, id, index, VANT_DATA_STR_ARRAY));
}

// By position.

void *vant_data_object_get_item(vant_data_object *object, int index)
{
  // Bounds use capacity; the slot's pointer is returned whatever its kind, and for an empty slot
  // it is whatever the slot holds.
  if (!object || !object->items || index < 0 || index >= object->capacity) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return nullptr;
  }
  return object->items[index];
}

// The element in slot index when the slot is typed for elements; logs a bad request.
static vant_data_ele *vant_data_object_get_item_common(vant_data_object *object, int index)
{
  // Besides the bounds, the slot must be typed for elements, so a nested object or array is
  // refused as a bad request with a debug log.
  if (!object || !object->kinds || !object->items || index < 0 || index >= object->capacity ||
      object->kinds[index] != VANT_DATA_KIND_ELE) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return nullptr;
  }
  return static_cast<vant_data_ele *>(object->items[index]);
}

int vant_data_object_get_item_int32(vant_data_object *object, int index, int32_t *out)
{
  vant_data_ele *e = vant_data_object_get_item_common(object, index);
  // A bad request, a wrong type, a missing value and a null output all end in the miss log and -1,
  // so a bad request leaves two log lines.
  if (out && store(value_of(e, VANT_DATA_INT32), out) == 0)
    return 0;
  VANT_LOG(VANT_LOG_ERR, "no find iterm:%d\n", index);
  return -1;
}

char *vant_data_object_get_item_str(vant_data_object *object, int index)
{
  return static_cast<char *>(value_of(vant_data_object_get_item_common(object, index),
                                      VANT_DATA_STRING));
}

void *vant_data_array_get_item(vant_data_array *array, int index)
{
  // Bounds use count; the member is returned as stored, of the array's kind.
  if (!array || !array->members || index < 0 || index >= array->count) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return nullptr;
  }
  return array->members[index];
}

// The member at index of an array of elements; logs a bad request.
static vant_data_ele *vant_data_array_get_item_common(vant_data_array *array, int index)
{
  // Refuses arrays whose kind is not elements, as well as positions out of range.
  if (!array || !array->members || index < 0 || index >= array->count ||
      array->kind != VANT_DATA_KIND_ELE) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return nullptr;
  }
  return static_cast<vant_data_ele *>(array->members[index]);
}

int vant_data_array_get_item_int32(vant_data_array *array, int index, int32_t *out)
{
  vant_data_ele *e = vant_data_array_get_item_common(array, index);
  // Neither a miss nor a null output is logged here, and a null output gives -1 rather than 3;
  // only a bad request logs, from the helper.
  return out ? store(value_of(e, VANT_DATA_INT32), out) : -1;
}

int vant_data_array_get_item_int16(vant_data_array *array, int index, int16_t *out)
{
  vant_data_ele *e = vant_data_array_get_item_common(array, index);
  return out ? store(value_of(e, VANT_DATA_INT16), out) : -1;
}

int vant_data_array_get_item_int8(vant_data_array *array, int index, int8_t *out)
{
  vant_data_ele *e = vant_data_array_get_item_common(array, index);
  return out ? store(value_of(e, VANT_DATA_INT8), out) : -1;
}

char *vant_data_array_get_item_str(vant_data_array *array, int index)
{
  return static_cast<char *>(value_of(vant_data_array_get_item_common(array, index),
                                      VANT_DATA_STRING));
}

void *vant_data_array_get_item_by_id_index_common(vant_data_array *array, int index, uint32_t id,
                                                  int32_t type)
{
  // Same position checks as vant_data_array_get_item_common; after them the element must also
  // carry this id and type and hold a value.
  if (!array || !array->members || index < 0 || index >= array->count ||
      array->kind != VANT_DATA_KIND_ELE) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid paramter \n");
    return nullptr;
  }
  auto *e = static_cast<vant_data_ele *>(array->members[index]);
  // An empty position, an element without a value, and an id or type mismatch all share this one
  // debug message.
  if (!e || !e->value || e->id != id || e->type != type) {
    VANT_LOG(VANT_LOG_DEBUG, "value type id not consistent \n");
    return nullptr;
  }
  return e->value;
}

namespace {

template <typename T>
int array_number_by_id_index(vant_data_array *array, int index, uint32_t id, int32_t type, T *out)
{
  // The output is checked only after the lookup, so a bad request still writes the helper's log
  // before -1.
  void *v = vant_data_array_get_item_by_id_index_common(array, index, id, type);
  if (!v || !out)
    return -1;
  *out = *static_cast<T *>(v);
  return 0;
}

}  // namespace

int vant_data_array_get_item_int32_by_id_index(vant_data_array *array, int index, uint32_t id,
                                               int32_t *out)
{
  // Any failure adds this second debug line after the helper's own, so an id mismatch logs twice.
  if (array_number_by_id_index(array, index, id, VANT_DATA_INT32, out) == 0)
    return 0;
  VANT_LOG(VANT_LOG_DEBUG, "no ele value\n");
  return -1;
}

int vant_data_array_get_item_int16_by_id_index(vant_data_array *array, int index, uint32_t id,
                                               int16_t *out)
{
  if (array_number_by_id_index(array, index, id, VANT_DATA_INT16, out) == 0)
    return 0;
  VANT_LOG(VANT_LOG_DEBUG, "no ele value\n");
  return -1;
}

int vant_data_array_get_item_int8_by_id_index(vant_data_array *array, int index, uint32_t id,
                                              int8_t *out)
{
  if (array_number_by_id_index(array, index, id, VANT_DATA_INT8, out) == 0)
    return 0;
  VANT_LOG(VANT_LOG_DEBUG, "no ele value\n");
  return -1;
}

char *vant_data_array_get_item_str_by_id_index(vant_data_array *array, int index, uint32_t id)
{
  // The string form adds no log of its own; only the helper's message appears.
  return static_cast<char *>(
      vant_data_array_get_item_by_id_index_common(array, index, id, VANT_DATA_STRING));
}
