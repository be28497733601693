// Reading typed data: search by element id, typed getters, getters by position, element counts and
// the text forms of whole objects.
//
// Search is depth first in position order; nested objects and arrays are searched in place. The
// first element whose id matches decides: a wrong type or a missing value there means not found.
// By-index forms count matches from 0 in the same order. Pointers returned stay owned by the tree.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Kind dispatchers; a kind outside 0..2 logs and gives the neutral answer (none, 0 or 3).
void *vant_data_get_item_byid(int32_t kind, void *item, uint32_t id);
int vant_data_get_item_num_byid(int32_t kind, void *item, uint32_t id);
// *index counts down over the matches; the match met at 0 or less is the answer.
void *vant_data_get_item_byidindex(int32_t kind, void *item, uint32_t id, int *index);
// Without a table: the number of matches. With one: stores at most max matches, answers how many.
int vant_data_get_all_items_byid(int32_t kind, void *item, uint32_t id, void **table, int max);
int vant_data_get_item_int32_byid(int32_t kind, void *item, uint32_t id, int32_t *out);
char *vant_data_get_item_str_byid(int32_t kind, void *item, uint32_t id);
int vant_data_get_item_double_byid(int32_t kind, void *item, uint32_t id, double *out);
vant_data_str_array *vant_data_get_item_str_array_byid(int32_t kind, void *item, uint32_t id);
vant_data_int32_array *vant_data_get_item_int32_array_byid(int32_t kind, void *item, uint32_t id);
// Elements holding a value; an array of elements counts all its positions.
int vant_data_get_ele_items_num(int32_t kind, void *item);

// Typed getters by id: 0 and the value, -1 not found, 3 a missing output.
int vant_data_object_get_item_int32_byid(vant_data_object *object, uint32_t id, int32_t *out);
int vant_data_object_get_item_double_byid(vant_data_object *object, uint32_t id, double *out);
int vant_data_object_get_item_int16_byid(vant_data_object *object, uint32_t id, int16_t *out);
int vant_data_object_get_item_int8_byid(vant_data_object *object, uint32_t id, int8_t *out);
char *vant_data_object_get_item_str_byid(vant_data_object *object, uint32_t id);
vant_data_str_array *vant_data_object_get_item_str_array_byid(vant_data_object *object, uint32_t id);
vant_data_int32_array *vant_data_object_get_item_int32_array_byid(vant_data_object *object,
                                                                  uint32_t id);
int vant_data_object_get_item_int32_byidindex(vant_data_object *object, uint32_t id, int index,
                                              int32_t *out);
int vant_data_object_get_item_double_byidindex(vant_data_object *object, uint32_t id, int index,
                                               double *out);
char *vant_data_object_get_item_str_byidindex(vant_data_object *object, uint32_t id, int index);
vant_data_str_array *vant_data_object_get_item_str_array_byidindex(vant_data_object *object,
                                                                   uint32_t id, int index);
vant_data_int32_array *vant_data_object_get_item_int32_array_byidindex(vant_data_object *object,
                                                                       uint32_t id, int index);

int vant_data_array_get_item_int32_byid(vant_data_array *array, uint32_t id, int32_t *out);
int vant_data_array_get_item_double_byid(vant_data_array *array, uint32_t id, double *out);
int vant_data_array_get_item_int16_byid(vant_data_array *array, uint32_t id, int16_t *out);
int vant_data_array_get_item_int8_byid(vant_data_array *array, uint32_t id, int8_t *out);
char *vant_data_array_get_item_str_byid(vant_data_array *array, uint32_t id);
vant_data_str_array *vant_data_array_get_item_str_array_byid(vant_data_array *array, uint32_t id);
vant_data_int32_array *vant_data_array_get_item_int32_array_byid(vant_data_array *array,
                                                                 uint32_t id);
int vant_data_array_get_item_int32_byidindex(vant_data_array *array, uint32_t id, int index,
                                             int32_t *out);
char *vant_data_array_get_item_str_byidindex(vant_data_array *array, uint32_t id, int index);
vant_data_str_array *vant_data_array_get_item_str_array_byidindex(vant_data_array *array, uint32_t id,
                                                                  int index);

// By position.
void *vant_data_object_get_item(vant_data_object *object, int index);
int vant_data_object_get_item_int32(vant_data_object *object, int index, int32_t *out);
char *vant_data_object_get_item_str(vant_data_object *object, int index);
void *vant_data_array_get_item(vant_data_array *array, int index);
int vant_data_array_get_item_int32(vant_data_array *array, int index, int32_t *out);
int vant_data_array_get_item_int16(vant_data_array *array, int index, int16_t *out);
int vant_data_array_get_item_int8(vant_data_array *array, int index, int8_t *out);
char *vant_data_array_get_item_str(vant_data_array *array, int index);

// By position, requiring the element's id and type too.
void *vant_data_array_get_item_by_id_index_common(vant_data_array *array, int index, uint32_t id,
                                                  int32_t type);
int vant_data_array_get_item_int32_by_id_index(vant_data_array *array, int index, uint32_t id,
                                               int32_t *out);
int vant_data_array_get_item_int16_by_id_index(vant_data_array *array, int index, uint32_t id,
                                               int16_t *out);
int vant_data_array_get_item_int8_by_id_index(vant_data_array *array, int index, uint32_t id,
                                              int8_t *out);
char *vant_data_array_get_item_str_by_id_index(vant_data_array *array, int index, uint32_t id);

// The text forms of the object's elements joined by ","; a new text the caller frees, or none.
// Slots without an element contribute nothing.
char *vant_data_object_to_string(const vant_data_object *object);
