// The functions behind the two operation tables of the typed data (vant_data.h). Callers use the
// dispatchers; only the tables and the tests name these directly.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Per value type: text forms (vant_data_text.cpp).
void *vant_data_int8_from_string(const char *text);
void *vant_data_int16_from_string(const char *text);
void *vant_data_int32_from_string(const char *text);
void *vant_data_double_from_string(const char *text);
void *vant_data_string_from_string(const char *text);
void *vant_data_no_from_string(const char *text);  // arrays have no text input
char *vant_data_int8_to_string(const void *value);
char *vant_data_int16_to_string(const void *value);
char *vant_data_int32_to_string(const void *value);
char *vant_data_double_to_string(const void *value);
char *vant_data_string_to_string(const void *value);
char *vant_data_str_array_to_string(const void *value);
char *vant_data_int32_array_to_string(const void *value);
int vant_data_int8_text_len(const void *value);
int vant_data_int16_text_len(const void *value);
int vant_data_int32_text_len(const void *value);
int vant_data_double_text_len(const void *value);
int vant_data_string_text_len(const void *value);
int vant_data_str_array_text_len(const void *value);
int vant_data_int32_array_text_len(const void *value);

// Per value type: copies, comparison, release (vant_data_value.cpp).
void *vant_data_int8_clone(const void *value);
void *vant_data_int16_clone(const void *value);
void *vant_data_int32_clone(const void *value);
void *vant_data_double_clone(const void *value);
void *vant_data_string_clone(const void *value);
void *vant_data_str_array_clone(const void *value);
void *vant_data_int32_array_clone(const void *value);
int vant_data_int8_compare(const void *a, const void *b);
int vant_data_int16_compare(const void *a, const void *b);
int vant_data_int32_compare(const void *a, const void *b);
int vant_data_double_compare(const void *a, const void *b);
int vant_data_string_compare(const void *a, const void *b);
int vant_data_str_array_compare(const void *a, const void *b);
int vant_data_int32_array_compare(const void *a, const void *b);
void vant_data_block_release(void *value);  // one plain block
void vant_data_str_array_release(void *value);
void vant_data_int32_array_release(void *value);

// Per kind: destroy (vant_data_ele.cpp, vant_data_object.cpp, vant_data_array.cpp).
void vant_data_ele_destroy(void *item);
void vant_data_object_destroy(void *item);
void vant_data_array_destroy(void *item);

// Per kind: search (vant_data_ele.cpp for elements, vant_data_find.cpp for objects and arrays).
void *vant_data_ele_get_item_byid(void *item, uint32_t id);
int vant_data_ele_get_item_num_byid(void *item, uint32_t id);
void *vant_data_ele_get_item_byidindex(void *item, uint32_t id, int *index);
int vant_data_ele_get_all_items_byid(void *item, uint32_t id, void **table, int max);
int vant_data_ele_get_item_int32_byid(void *item, uint32_t id, int32_t *out);
char *vant_data_ele_get_item_str_byid(void *item, uint32_t id);
int vant_data_ele_get_item_double_byid(void *item, uint32_t id, double *out);
vant_data_str_array *vant_data_ele_get_item_str_array_byid(void *item, uint32_t id);
vant_data_int32_array *vant_data_ele_get_item_int32_array_byid(void *item, uint32_t id);
int vant_data_ele_get_ele_items_num(void *item);

void *vant_data_object_get_item_byid(void *item, uint32_t id);
int vant_data_object_get_item_num_byid(void *item, uint32_t id);
void *vant_data_object_get_item_byidindex(void *item, uint32_t id, int *index);
int vant_data_object_get_all_items_byid(void *item, uint32_t id, void **table, int max);
int vant_data_object_get_ele_items_num(void *item);

void *vant_data_array_get_item_byid(void *item, uint32_t id);
int vant_data_array_get_item_num_byid(void *item, uint32_t id);
void *vant_data_array_get_item_byidindex(void *item, uint32_t id, int *index);
int vant_data_array_get_all_items_byid(void *item, uint32_t id, void **table, int max);
int vant_data_array_get_ele_items_num(void *item);

// A new element record {id, type, value}; aborts when memory is short.
vant_data_ele *vant_data_new_ele(uint32_t id, int32_t type, void *value);
