// Typed data: the objects, arrays and elements that carry act arguments and results.
//
// An object has a fixed number of slots, each empty or holding an element, an object or an array;
// an array holds members of one kind. Every operation on values goes through the per-type table
// vant_data_value_ops and every operation on items through the per-kind table vant_data_kind_ops,
// so nested items are handled by recursion through the kind table. Containers own what they point
// to; destroying the outer record frees the whole tree. All blocks come from malloc.
//
// Searching and typed getters: vant_data_find.h. Byte form between threads: vant_tlv.h.
#pragma once

#include <cstdint>

// Kind of an item, stored as a signed 32-bit integer.
enum vant_data_kind {
  VANT_DATA_KIND_FREE = -1,  // free object slot: empty and untyped
  VANT_DATA_KIND_ELE = 0,
  VANT_DATA_KIND_OBJECT = 1,
  VANT_DATA_KIND_ARRAY = 2,
};

// Value type of an element, stored as a signed 32-bit integer.
enum vant_data_value_type {
  VANT_DATA_INT8 = 0,
  VANT_DATA_INT16 = 1,
  VANT_DATA_INT32 = 2,
  VANT_DATA_DOUBLE = 3,
  VANT_DATA_STRING = 4,       // NUL-terminated text
  VANT_DATA_STR_ARRAY = 5,    // vant_data_str_array
  VANT_DATA_INT32_ARRAY = 6,  // vant_data_int32_array
  VANT_DATA_TYPE_COUNT = 7,
};

struct vant_data_ele {
  uint32_t id;   // by convention module id << 16 | number
  int32_t type;  // vant_data_value_type
  void *value;   // value block, may be empty
};

struct vant_data_object {
  int32_t capacity;  // number of slots, fixed at creation
  int32_t *kinds;    // one vant_data_kind per slot
  void **items;      // one item per slot, empty = null
};

struct vant_data_array {
  int32_t kind;    // kind of every member, 0 to 2
  int32_t count;   // number of member positions, fixed at creation
  void **members;  // empty = null
};

struct vant_data_str_array {
  int32_t count;
  char **strs;
};

struct vant_data_int32_array {
  int32_t count;
  int32_t *values;
};

// One row per value type, indexed by its code.
struct vant_data_value_op_row {
  int32_t type;
  void *(*from_string)(const char *text);
  char *(*to_string)(const void *value);
  int (*text_len)(const void *value);
  void *(*clone)(const void *value);
  int (*compare)(const void *a, const void *b);
  void (*release)(void *value);
  int (*serialize)(const void *value, uint8_t *out, uint32_t room, uint32_t *used);
  void *(*deserialize)(const uint8_t *in, uint32_t room, uint32_t *used);
};

// One row per kind, indexed by its code. Every entry accepts an empty item.
struct vant_data_kind_op_row {
  int32_t kind;
  void (*destroy)(void *item);
  void *(*get_item_byid)(void *item, uint32_t id);
  int (*get_item_num_byid)(void *item, uint32_t id);
  void *(*get_item_byidindex)(void *item, uint32_t id, int *index);
  int (*get_all_items_byid)(void *item, uint32_t id, void **table, int max);
  int (*get_item_int32_byid)(void *item, uint32_t id, int32_t *out);
  char *(*get_item_str_byid)(void *item, uint32_t id);
  int (*get_item_double_byid)(void *item, uint32_t id, double *out);
  vant_data_str_array *(*get_item_str_array_byid)(void *item, uint32_t id);
  vant_data_int32_array *(*get_item_int32_array_byid)(void *item, uint32_t id);
  int (*get_ele_items_num)(void *item);
  int (*serialize)(const void *item, uint8_t *out, uint32_t room, uint32_t *used);
  void *(*deserialize)(const uint8_t *in, uint32_t room, uint32_t *used);
};

extern const vant_data_value_op_row vant_data_value_ops[VANT_DATA_TYPE_COUNT];
extern const vant_data_kind_op_row vant_data_kind_ops[3];

// Creation. An object with a capacity below 1 or a kind list entry outside 0..2 is refused without
// a log; an array with a bad kind or a count below 1 logs "invalid paramter". Without a kind list
// every slot is free (-1).
vant_data_object *vant_new_data_object(int32_t capacity, const int32_t *kinds);
vant_data_array *new_vant_data_array(int32_t kind, int32_t count);

// Destroys an item of the kind with everything it owns; an empty item is accepted.
void vant_data_destroy(int32_t kind, void *item);

// Whole items: taken over on success (0), left with the caller on failure.
// 3 bad arguments (also a kind outside 0..2), -1 slot or object full / typed differently.
int vant_data_object_set_item(vant_data_object *object, int32_t index, int32_t kind, void *item);
int vant_data_object_add_item(vant_data_object *object, int32_t kind, void *item);

// Elements from values: the value is copied. 0, -1 no fitting slot, 3 bad arguments (also a type
// outside 0..6).
int vant_data_object_add_item_common(vant_data_object *object, uint32_t id, int32_t type,
                                     const void *value);
int vant_data_object_add_item_int8(vant_data_object *object, uint32_t id, int8_t value);
int vant_data_object_add_item_int16(vant_data_object *object, uint32_t id, int16_t value);
int vant_data_object_add_item_int32(vant_data_object *object, uint32_t id, int32_t value);
int vant_data_object_add_item_double(vant_data_object *object, uint32_t id, double value);
int vant_data_object_add_item_str(vant_data_object *object, uint32_t id, const char *text);
// Copies count texts (a missing entry stays missing) / count values; -1 for a missing object or
// table or a count below 1.
int vant_data_object_add_item_str_array(vant_data_object *object, uint32_t id,
                                        const char *const *texts, int32_t count);
int vant_data_object_add_item_int32_array(vant_data_object *object, uint32_t id,
                                          const int32_t *values, int32_t count);
// Into an empty slot already typed 0; value none leaves the element without value.
int vant_data_object_set_item_common(vant_data_object *object, int32_t index, uint32_t id,
                                     int32_t type, const void *value);
int vant_data_object_set_item_int32(vant_data_object *object, int32_t index, uint32_t id,
                                    int32_t value);
int vant_data_object_set_item_str(vant_data_object *object, int32_t index, uint32_t id,
                                  const char *text);

// Arrays. The item must be of the array's member kind.
int vant_data_array_set_item(vant_data_array *array, int32_t index, void *item);
int vant_data_array_add_item(vant_data_array *array, void *item);
// Elements from values, for arrays of elements only.
int vant_data_array_set_item_common(vant_data_array *array, int32_t index, uint32_t id, int32_t type,
                                    const void *value);
int vant_data_array_set_item_int8(vant_data_array *array, int32_t index, uint32_t id, int8_t value);
int vant_data_array_set_item_int16(vant_data_array *array, int32_t index, uint32_t id, int16_t value);
int vant_data_array_set_item_int32(vant_data_array *array, int32_t index, uint32_t id, int32_t value);
int vant_data_array_set_item_str(vant_data_array *array, int32_t index, uint32_t id, const char *text);
int vant_data_array_add_item_common(vant_data_array *array, uint32_t id, int32_t type,
                                    const void *value);
int vant_data_array_add_item_int8(vant_data_array *array, uint32_t id, int8_t value);
int vant_data_array_add_item_int16(vant_data_array *array, uint32_t id, int16_t value);
int vant_data_array_add_item_int32(vant_data_array *array, uint32_t id, int32_t value);
int vant_data_array_add_item_str(vant_data_array *array, uint32_t id, const char *text);

// Fills dst with src's id and type and a copy of its value (empty for a bad type or empty value).
void vant_data_ele_clone(vant_data_ele *dst, const vant_data_ele *src);

// Value operations by type; a type outside 0..6 gives none (compare: 1).
void *vant_data_value_from_string(int32_t type, const char *text);
char *vant_data_value_to_string(int32_t type, const void *value);  // caller frees
void *vant_data_value_clone(int32_t type, const void *value);
// 0 equal; 0 when both are empty, 1 when one is.
int vant_data_value_compare(int32_t type, const void *a, const void *b);
