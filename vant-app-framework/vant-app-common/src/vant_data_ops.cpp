// The two operation tables of the typed data and the dispatchers that index them.
#include "vant_abort.h"
#include "vant_data_find.h"
#include "vant_data_ops.h"
#include "vant_log.h"
#include "vant_tlv.h"

namespace {

// Lets the capture-free lambdas in the kind table turn the void* they receive into the typed
// pointer that the object and array getters expect.
template <typename T>
T *as(void *item)
{
  return static_cast<T *>(item);
}

// Returns nullptr for any type outside the table, so each value dispatcher can reject it before
// indexing.
const vant_data_value_op_row *value_row(int32_t type)
{
  return (type >= 0 && type < VANT_DATA_TYPE_COUNT) ? &vant_data_value_ops[type] : nullptr;
}

// The kind table's rows run element, object, array from index 0, so a kind indexes the table
// directly. The free marker, or any other value, falls outside and gives nullptr.
const vant_data_kind_op_row *kind_row(int32_t kind)
{
  return (kind >= VANT_DATA_KIND_ELE && kind <= VANT_DATA_KIND_ARRAY) ? &vant_data_kind_ops[kind]
                                                                       : nullptr;
}

}  // namespace

// Indexed by value type. Each row restates its type, and the row order must match the type
// numbering because value_row indexes by position. Arrays take no text input. Only the two array
// types have their own release; the others free one plain block.
const vant_data_value_op_row vant_data_value_ops[VANT_DATA_TYPE_COUNT] = {
    {VANT_DATA_INT8, vant_data_int8_from_string, vant_data_int8_to_string, vant_data_int8_text_len,
     vant_data_int8_clone, vant_data_int8_compare, vant_data_block_release,
     vant_data_ele_int8_val_serialize, vant_data_ele_int8_val_deserialize},
    {VANT_DATA_INT16, vant_data_int16_from_string, vant_data_int16_to_string,
     vant_data_int16_text_len, vant_data_int16_clone, vant_data_int16_compare,
     vant_data_block_release, vant_data_ele_int16_val_serialize, vant_data_ele_int16_val_deserialize},
    {VANT_DATA_INT32, vant_data_int32_from_string, vant_data_int32_to_string,
     vant_data_int32_text_len, vant_data_int32_clone, vant_data_int32_compare,
     vant_data_block_release, vant_data_ele_int32_val_serialize, vant_data_ele_int32_val_deserialize},
    {VANT_DATA_DOUBLE, vant_data_double_from_string, vant_data_double_to_string,
     vant_data_double_text_len, vant_data_double_clone, vant_data_double_compare,
     vant_data_block_release, vant_data_ele_double_val_serialize,
     vant_data_ele_double_val_deserialize},
    {VANT_DATA_STRING, vant_data_string_from_string, vant_data_string_to_string,
     vant_data_string_text_len, vant_data_string_clone, vant_data_string_compare,
     vant_data_block_release, vant_data_ele_string_val_serialize,
     vant_data_ele_string_val_deserialize},
    {VANT_DATA_STR_ARRAY, vant_data_no_from_string, vant_data_str_array_to_string,
     vant_data_str_array_text_len, vant_data_str_array_clone, vant_data_str_array_compare,
     vant_data_str_array_release, vant_data_ele_string_array_val_serialize,
     vant_data_ele_string_array_val_deserialize},
    {VANT_DATA_INT32_ARRAY, vant_data_no_from_string, vant_data_int32_array_to_string,
     vant_data_int32_array_text_len, vant_data_int32_array_clone, vant_data_int32_array_compare,
     vant_data_int32_array_release, vant_data_ele_int32_array_val_serialize,
     vant_data_ele_int32_array_val_deserialize},
};

// Indexed by kind. Element functions take void* throughout, but the object and array typed getters
// take typed pointers. Capture-free lambdas, which convert to plain function pointers, adapt those
// getters to the row's signatures.
const vant_data_kind_op_row vant_data_kind_ops[3] = {
    {VANT_DATA_KIND_ELE, vant_data_ele_destroy, vant_data_ele_get_item_byid,
     vant_data_ele_get_item_num_byid, vant_data_ele_get_item_byidindex,
     vant_data_ele_get_all_items_byid, vant_data_ele_get_item_int32_byid,
     vant_data_ele_get_item_str_byid, vant_data_ele_get_item_double_byid,
     vant_data_ele_get_item_str_array_byid, vant_data_ele_get_item_int32_array_byid,
     vant_data_ele_get_ele_items_num, vant_data_ele_serialize, vant_data_ele_deserialize},
    {VANT_DATA_KIND_OBJECT, vant_data_object_destroy, vant_data_object_get_item_byid,
     vant_data_object_get_item_num_byid, vant_data_object_get_item_byidindex,
     vant_data_object_get_all_items_byid,
     [](void *i, uint32_t id, int32_t *out) {
       return vant_data_object_get_item_int32_byid(as<vant_data_object>(i), id, out);
     },
     [](void *i, uint32_t id) {
       return vant_data_object_get_item_str_byid(as<vant_data_object>(i), id);
     },
     [](void *i, uint32_t id, double *out) {
       return vant_data_object_get_item_double_byid(as<vant_data_object>(i), id, out);
     },
     [](void *i, uint32_t id) {
       return vant_data_object_get_item_str_array_byid(as<vant_data_object>(i), id);
     },
     [](void *i, uint32_t id) {
       return vant_data_object_get_item_int32_array_byid(as<vant_data_object>(i), id);
     },
     vant_data_object_get_ele_items_num, vant_data_object_serialize, vant_data_object_deserialize},
    {VANT_DATA_KIND_ARRAY, vant_data_array_destroy, vant_data_array_get_item_byid,
     vant_data_array_get_item_num_byid, vant_data_array_get_item_byidindex,
     vant_data_array_get_all_items_byid,
     [](void *i, uint32_t id, int32_t *out) {
       return vant_data_array_get_item_int32_byid(as<vant_data_array>(i), id, out);
     },
     [](void *i, uint32_t id) {
       return vant_data_array_get_item_str_byid(as<vant_data_array>(i), id);
     },
     [](void *i, uint32_t id, double *out) {
       return vant_data_array_get_item_double_byid(as<vant_data_array>(i), id, out);
     },
     [](void *i, uint32_t id) {
       return vant_data_array_get_item_str_array_byid(as<vant_data_array>(i), id);
     },
     [](void *i, uint32_t id) {
       return vant_data_array_get_item_int32_array_byid(as<vant_data_array>(i), id);
     },
     vant_data_array_get_ele_items_num, vant_data_array_serialize, vant_data_array_deserialize},
};

// Looks up the kind's entry: a bad kind logs under the caller's name and returns the neutral answer;
// an empty entry stops the process.
#define KIND_ENTRY(row, kind, op, neutral)                                  \
  const vant_data_kind_op_row *row = kind_row(kind);                       \
  if (!row) {                                                              \
    VANT_LOG(VANT_LOG_ERR, "invalid data type error:%d\n", (int)(kind));   \
    return neutral;                                                        \
  }                                                                        \
  VANT_CHECK_ALLOC(row->op)

// A null item still reaches the kind's destroy. A bad kind, including the free marker of an empty
// object slot, only logs and returns.
void vant_data_destroy(int32_t kind, void *item)
{
  KIND_ENTRY(row, kind, destroy, );
  row->destroy(item);
}

void *vant_data_get_item_byid(int32_t kind, void *item, uint32_t id)
{
  KIND_ENTRY(row, kind, get_item_byid, nullptr);
  return row->get_item_byid(item, id);
}

// A bad kind gives 0, so a caller counting matches sees none.
int vant_data_get_item_num_byid(int32_t kind, void *item, uint32_t id)
{
  KIND_ENTRY(row, kind, get_item_num_byid, 0);
  return row->get_item_num_byid(item, id);
}

// index goes to the kind's function unchanged; a bad kind returns nullptr without touching it.
void *vant_data_get_item_byidindex(int32_t kind, void *item, uint32_t id, int *index)
{
  KIND_ENTRY(row, kind, get_item_byidindex, nullptr);
  return row->get_item_byidindex(item, id, index);
}

// A bad kind gives 0 and leaves table unwritten.
int vant_data_get_all_items_byid(int32_t kind, void *item, uint32_t id, void **table, int max)
{
  KIND_ENTRY(row, kind, get_all_items_byid, 0);
  return row->get_all_items_byid(item, id, table, max);
}

// A bad kind gives 3, the same code the placing functions use for bad arguments, and *out is left
// unwritten.
int vant_data_get_item_int32_byid(int32_t kind, void *item, uint32_t id, int32_t *out)
{
  KIND_ENTRY(row, kind, get_item_int32_byid, 3);
  return row->get_item_int32_byid(item, id, out);
}

char *vant_data_get_item_str_byid(int32_t kind, void *item, uint32_t id)
{
  KIND_ENTRY(row, kind, get_item_str_byid, nullptr);
  return row->get_item_str_byid(item, id);
}

// Same bad-kind answer as the int32 getter: 3, with *out unwritten.
int vant_data_get_item_double_byid(int32_t kind, void *item, uint32_t id, double *out)
{
  KIND_ENTRY(row, kind, get_item_double_byid, 3);
  return row->get_item_double_byid(item, id, out);
}

vant_data_str_array *vant_data_get_item_str_array_byid(int32_t kind, void *item, uint32_t id)
{
  KIND_ENTRY(row, kind, get_item_str_array_byid, nullptr);
  return row->get_item_str_array_byid(item, id);
}

vant_data_int32_array *vant_data_get_item_int32_array_byid(int32_t kind, void *item, uint32_t id)
{
  KIND_ENTRY(row, kind, get_item_int32_array_byid, nullptr);
  return row->get_item_int32_array_byid(item, id);
}

// 0 for a bad kind, the same neutral count as the search dispatchers.
int vant_data_get_ele_items_num(int32_t kind, void *item)
{
  KIND_ENTRY(row, kind, get_ele_items_num, 0);
  return row->get_ele_items_num(item);
}

// A bad kind gives 3 here, whereas vant_data_value_serialize below gives -1 for a bad type or a
// null value.
int vant_data_serialize(int32_t kind, const void *item, uint8_t *out, uint32_t room, uint32_t *used)
{
  KIND_ENTRY(row, kind, serialize, 3);
  return row->serialize(item, out, room, used);
}

// A bad kind gives nullptr and leaves *used unwritten.
void *vant_data_deserialize(int32_t kind, const uint8_t *in, uint32_t room, uint32_t *used)
{
  KIND_ENTRY(row, kind, deserialize, nullptr);
  return row->deserialize(in, room, used);
}

// Only the type is checked; text goes to the row unchanged.
void *vant_data_value_from_string(int32_t type, const char *text)
{
  const vant_data_value_op_row *row = value_row(type);
  if (!row)
    return nullptr;
  VANT_CHECK_ALLOC(row->from_string);
  return row->from_string(text);
}

char *vant_data_value_to_string(int32_t type, const void *value)
{
  const vant_data_value_op_row *row = value_row(type);
  if (!row)
    return nullptr;
  VANT_CHECK_ALLOC(row->to_string);
  return row->to_string(value);
}

// A bad type or a null value gives nullptr without calling the row.
void *vant_data_value_clone(int32_t type, const void *value)
{
  const vant_data_value_op_row *row = value_row(type);
  if (!row || !value)
    return nullptr;
  VANT_CHECK_ALLOC(row->clone);
  return row->clone(value);
}

// Zero means equal. A bad type gives 1, two nulls count as equal, and exactly one null side gives
// 1, all without calling the row. Example: comparing int32 1 with nullptr gives 1 before any row
// is reached.
int vant_data_value_compare(int32_t type, const void *a, const void *b)
{
  const vant_data_value_op_row *row = value_row(type);
  if (!row)
    return 1;
  if (!a && !b)
    return 0;
  if (!a || !b)
    return 1;
  VANT_CHECK_ALLOC(row->compare);
  return row->compare(a, b);
}

// Returns -1 for a bad type or a null value; otherwise out, room and used are passed to the row
// unchecked.
int vant_data_value_serialize(int32_t type, const void *value, uint8_t *out, uint32_t room,
                              uint32_t *used)
{
  const vant_data_value_op_row *row = value_row(type);
  if (!row || !value)
    return -1;
  VANT_CHECK_ALLOC(row->serialize);
  return row->serialize(value, out, room, used);
}

// A bad type gives nullptr; in, room and used are passed to the row unchecked.
void *vant_data_value_deserialize(int32_t type, const uint8_t *in, uint32_t room, uint32_t *used)
{
  const vant_data_value_op_row *row = value_row(type);
  if (!row)
    return nullptr;
  VANT_CHECK_ALLOC(row->deserialize);
  return row->deserialize(in, room, used);
}
