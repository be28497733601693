// Fuzz target of the TLV decoder: any input is decoded without reading or writing outside it, and
// what decodes survives an encode-decode round trip unchanged.
//
// Strings on the wire need not end in their NUL or may hold one inside; the decoder keeps the text
// up to the first NUL, so only input without texts must come back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vant_log.h"
#include "vant_tlv.h"

namespace {

void check(bool ok)
{
  if (!ok)
    abort();
}

vant_tlv_buf encode(int32_t kind, const void *tree)
{
  if (kind == VANT_DATA_KIND_OBJECT)
    return vant_serialize_data_object(static_cast<const vant_data_object *>(tree));
  return vant_serialize_data_array(static_cast<const vant_data_array *>(tree));
}

bool same_value(int32_t type, const void *a, const void *b)
{
  switch (type) {
  case VANT_DATA_INT8:
    return memcmp(a, b, 1) == 0;
  case VANT_DATA_INT16:
    return memcmp(a, b, 2) == 0;
  case VANT_DATA_INT32:
    return memcmp(a, b, 4) == 0;
  case VANT_DATA_DOUBLE:
    return memcmp(a, b, 8) == 0;
  case VANT_DATA_STRING:
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
  case VANT_DATA_STR_ARRAY: {
    auto *x = static_cast<const vant_data_str_array *>(a);
    auto *y = static_cast<const vant_data_str_array *>(b);
    if (x->count != y->count)
      return false;
    for (int32_t i = 0; i < x->count; i++)
      if (strcmp(x->strs[i], y->strs[i]) != 0)
        return false;
    return true;
  }
  case VANT_DATA_INT32_ARRAY: {
    auto *x = static_cast<const vant_data_int32_array *>(a);
    auto *y = static_cast<const vant_data_int32_array *>(b);
    return x->count == y->count &&
           (x->count == 0 || memcmp(x->values, y->values, 4 * size_t(x->count)) == 0);
  }
  default:
    return false;
  }
}

// Two decoded trees hold the same items; *texts tells whether any element carries text.
bool same_tree(int32_t kind, const void *a, const void *b, bool *texts)
{
  if (!a || !b)
    return false;
  if (kind == VANT_DATA_KIND_ELE) {
    auto *x = static_cast<const vant_data_ele *>(a);
    auto *y = static_cast<const vant_data_ele *>(b);
    if (x->type == VANT_DATA_STRING || x->type == VANT_DATA_STR_ARRAY)
      *texts = true;
    return x->id == y->id && x->type == y->type && x->value && y->value &&
           same_value(x->type, x->value, y->value);
  }
  if (kind == VANT_DATA_KIND_OBJECT) {
    auto *x = static_cast<const vant_data_object *>(a);
    auto *y = static_cast<const vant_data_object *>(b);
    if (x->capacity != y->capacity)
      return false;
    for (int32_t i = 0; i < x->capacity; i++)
      if (x->kinds[i] != y->kinds[i] || !same_tree(x->kinds[i], x->items[i], y->items[i], texts))
        return false;
    return true;
  }
  auto *x = static_cast<const vant_data_array *>(a);
  auto *y = static_cast<const vant_data_array *>(b);
  if (x->kind != y->kind || x->count != y->count)
    return false;
  for (int32_t i = 0; i < x->count; i++)
    if (!same_tree(x->kind, x->members[i], y->members[i], texts))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const bool quiet = (vant_log_set_level(4), true);
  (void)quiet;
  if (size > UINT32_MAX)
    return 0;

  int32_t kind = 0;
  void *tree = vant_deserialize_tlv_data(data, static_cast<uint32_t>(size), &kind);
  if (!tree)
    return 0;
  check(kind == VANT_DATA_KIND_OBJECT || kind == VANT_DATA_KIND_ARRAY);

  // A decoded tree re-encodes, unless texts that lacked their NUL now overflow a length field,
  // which takes values of tens of kilobytes.
  vant_tlv_buf bytes = encode(kind, tree);
  check(bytes.buf != nullptr || size > 32768);
  if (bytes.buf) {
    int32_t kind2 = 0;
    void *again = vant_deserialize_tlv_data(bytes.buf, bytes.len, &kind2);
    check(again != nullptr && kind2 == kind);
    bool texts = false;
    check(same_tree(kind, tree, again, &texts));
    if (!texts)
      check(bytes.len == size && memcmp(bytes.buf, data, size) == 0);
    vant_tlv_buf twice = encode(kind, again);
    check(twice.len == bytes.len && memcmp(twice.buf, bytes.buf, bytes.len) == 0);
    free(twice.buf);
    vant_data_destroy(kind, again);
    free(bytes.buf);
  }
  vant_data_destroy(kind, tree);
  return 0;
}
