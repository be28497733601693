// Elements: creation, copy, destruction and the element's answers to the searches.
#include <cstdlib>

#include "vant_abort.h"
#include "vant_data_ops.h"

namespace {

// Types outside 0..VANT_DATA_TYPE_COUNT-1 have no entry in vant_data_value_ops, so destroy skips
// their release instead of indexing past the table.
bool valid_type(int32_t type) { return type >= 0 && type < VANT_DATA_TYPE_COUNT; }

vant_data_ele *as_ele(void *item) { return static_cast<vant_data_ele *>(item); }

// A null item never matches, and the id is the only test, so the search answers below ignore the
// element's type and value.
bool matches(void *item, uint32_t id) { return item && as_ele(item)->id == id; }

// The element's value when it has the id and the type and holds a value.
void *typed_value(void *item, uint32_t id, int32_t type)
{
  vant_data_ele *e = as_ele(item);
  // Null unless both id and type match; a matching element whose value is null also yields null,
  // which the typed getters turn into -1 or none.
  return (e && e->id == id && e->type == type) ? e->value : nullptr;
}

}  // namespace

vant_data_ele *vant_data_new_ele(uint32_t id, int32_t type, void *value)
{
  // The value pointer is stored as given, and destroy later releases it through the type's entry.
  auto *e = static_cast<vant_data_ele *>(malloc(sizeof(vant_data_ele)));
  VANT_CHECK_ALLOC(e);
  e->id = id;
  e->type = type;
  e->value = value;
  return e;
}

void vant_data_ele_clone(vant_data_ele *dst, const vant_data_ele *src)
{
  if (!dst || !src)
    return;
  dst->id = src->id;
  dst->type = src->type;
  // The id and type are assigned directly, but the value goes through vant_data_value_clone for
  // src's type instead of being assigned.
  dst->value = vant_data_value_clone(src->type, src->value);
}

void vant_data_ele_destroy(void *item)
{
  vant_data_ele *e = as_ele(item);
  if (!e)
    return;
  // The value is released only when the type is in range and a value is present; the element
  // itself is freed in every non-null case.
  if (valid_type(e->type) && e->value)
    vant_data_value_ops[e->type].release(e->value);
  free(e);
}

void *vant_data_ele_get_item_byid(void *item, uint32_t id)
{
  return matches(item, id) ? item : nullptr;
}

int vant_data_ele_get_item_num_byid(void *item, uint32_t id) { return matches(item, id) ? 1 : 0; }

// A match met while *index is above 0 uses up one count and answers none, so a container walk
// returns the match met at 0; a null index gives none.
void *vant_data_ele_get_item_byidindex(void *item, uint32_t id, int *index)
{
  if (!matches(item, id) || !index)
    return nullptr;
  if (*index <= 0)
    return item;
  (*index)--;
  return nullptr;
}

int vant_data_ele_get_all_items_byid(void *item, uint32_t id, void **table, int max)
{
  if (!matches(item, id))
    return 0;
  // Without a table the element only counts itself and ignores max; with a table but no room it
  // reports 0.
  if (!table)
    return 1;
  if (max <= 0)
    return 0;
  table[0] = item;
  return 1;
}

int vant_data_ele_get_item_int32_byid(void *item, uint32_t id, int32_t *out)
{
  // A null item or output gives 3 before the id is checked; a wrong id, a wrong type or a missing
  // value gives -1.
  if (!item || !out)
    return 3;
  void *v = typed_value(item, id, VANT_DATA_INT32);
  if (!v)
    return -1;
  *out = *static_cast<int32_t *>(v);
  return 0;
}

int vant_data_ele_get_item_double_byid(void *item, uint32_t id, double *out)
{
  if (!item || !out)
    return 3;
  void *v = typed_value(item, id, VANT_DATA_DOUBLE);
  if (!v)
    return -1;
  *out = *static_cast<double *>(v);
  return 0;
}

char *vant_data_ele_get_item_str_byid(void *item, uint32_t id)
{
  return static_cast<char *>(typed_value(item, id, VANT_DATA_STRING));
}

vant_data_str_array *vant_data_ele_get_item_str_array_byid(void *item, uint32_t id)
{
  return static_cast<vant_data_str_array *>(typed_value(item, id, VANT_DATA_STR_ARRAY));
}

vant_data_int32_array *vant_data_ele_get_item_int32_array_byid(void *item, uint32_t id)
{
  return static_cast<vant_data_int32_array *>(typed_value(item, id, VANT_DATA_INT32_ARRAY));
}

// Counts 1 for a non-null value of any type, 0 for an element without a value.
int vant_data_ele_get_ele_items_num(void *item) { return item && as_ele(item)->value ? 1 : 0; }
