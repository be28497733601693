// Copies, comparison and release of element values, per value type.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_data_ops.h"

namespace {

// The caller owns the malloc'ed copy of size bytes; vant_data_block_release frees it.
void *copy_block(const void *value, size_t size)
{
  void *p = malloc(size);
  VANT_CHECK_ALLOC(p);
  memcpy(p, value, size);
  return p;
}

template <typename T>
int compare_plain(const void *a, const void *b)
{
  // 1 means the values differ and 0 means they are equal. These comparisons test equality only and
  // give no order.
  return *static_cast<const T *>(a) != *static_cast<const T *>(b) ? 1 : 0;
}

// Truncation toward zero as the module's FPU does it: saturating, NaN to 0, never undefined.
int32_t truncate_to_int32(double d)
{
  // Example: 2147483647.5 gives INT32_MAX, -3.7 gives -3 and NaN gives 0. The range checks run
  // before the cast, which is undefined outside the int32 range.
  if (std::isnan(d))
    return 0;
  if (d >= 2147483647.0)
    return INT32_MAX;
  if (d <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(d);
}

// The shared rule of the two array types up to the per-entry test.
template <typename Rec>
int compare_heads(const Rec *a, const Rec *b, const void *ta, const void *tb, bool *decided)
{
  *decided = true;
  // decided stays true on every early return, and the caller walks the entries only when it comes
  // back false.
  if (!a && !b)
    return 0;
  if (!a || !b || a->count != b->count)
    return 1;
  // With equal counts, the data pointers decide next: both missing counts as equal and one missing
  // as different. Example: two count-2 records that both lack data compare equal.
  if (!ta)
    return tb ? 1 : 0;
  if (!tb)
    return 1;
  // A zero or negative count with data on both sides is equal without any walk.
  if (a->count < 1)
    return 0;
  *decided = false;
  return 0;
}

}  // namespace

void *vant_data_int8_clone(const void *value) { return copy_block(value, sizeof(int8_t)); }
void *vant_data_int16_clone(const void *value) { return copy_block(value, sizeof(int16_t)); }
void *vant_data_int32_clone(const void *value) { return copy_block(value, sizeof(int32_t)); }
void *vant_data_double_clone(const void *value) { return copy_block(value, sizeof(double)); }

void *vant_data_string_clone(const void *value)
{
  const char *s = static_cast<const char *>(value);
  return copy_block(s, strlen(s) + 1);
}

void *vant_data_str_array_clone(const void *value)
{
  const auto *src = static_cast<const vant_data_str_array *>(value);
  if (!src || !src->strs || src->count < 1)
    return nullptr;
  // An empty array, a missing table or any absent entry gives no copy at all rather than a partial
  // one.
  for (int32_t i = 0; i < src->count; i++)
    if (!src->strs[i])
      return nullptr;
  auto *dst = static_cast<vant_data_str_array *>(malloc(sizeof(vant_data_str_array)));
  VANT_CHECK_ALLOC(dst);
  dst->count = src->count;
  // calloc zeroes the table before each entry gets its own copy of its string.
  dst->strs = static_cast<char **>(calloc(src->count, sizeof(char *)));
  VANT_CHECK_ALLOC(dst->strs);
  for (int32_t i = 0; i < src->count; i++)
    dst->strs[i] = static_cast<char *>(vant_data_string_clone(src->strs[i]));
  return dst;
}

void *vant_data_int32_array_clone(const void *value)
{
  const auto *src = static_cast<const vant_data_int32_array *>(value);
  if (!src || !src->values || src->count < 1)
    return nullptr;
  auto *dst = static_cast<vant_data_int32_array *>(malloc(sizeof(vant_data_int32_array)));
  VANT_CHECK_ALLOC(dst);
  dst->count = src->count;
  dst->values = static_cast<int32_t *>(calloc(src->count, sizeof(int32_t)));
  VANT_CHECK_ALLOC(dst->values);
  // One memcpy copies every entry, since int32 entries hold no pointers.
  memcpy(dst->values, src->values, src->count * sizeof(int32_t));
  return dst;
}

int vant_data_int8_compare(const void *a, const void *b) { return compare_plain<int8_t>(a, b); }
int vant_data_int16_compare(const void *a, const void *b) { return compare_plain<int16_t>(a, b); }
int vant_data_int32_compare(const void *a, const void *b) { return compare_plain<int32_t>(a, b); }

// Doubles compare by their integer parts: 2.9 and 2.1 are equal.
int vant_data_double_compare(const void *a, const void *b)
{
  // Example: -0.5 and 0.4 both truncate to 0 and are equal. 1e10 and 3e9 both saturate to
  // INT32_MAX and are equal too.
  return truncate_to_int32(*static_cast<const double *>(a)) !=
                 truncate_to_int32(*static_cast<const double *>(b))
             ? 1
             : 0;
}

int vant_data_string_compare(const void *a, const void *b)
{
  // Unlike the other types, this returns strcmp's signed result, so any nonzero value means
  // different.
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

int vant_data_str_array_compare(const void *a, const void *b)
{
  const auto *x = static_cast<const vant_data_str_array *>(a);
  const auto *y = static_cast<const vant_data_str_array *>(b);
  bool decided;
  int rc = compare_heads(x, y, x ? x->strs : nullptr, y ? y->strs : nullptr, &decided);
  if (decided)
    return rc;
  // At this point the counts match and both tables exist, so using x's count to index y stays
  // inside y.
  for (int32_t i = 0; i < x->count; i++) {
    const char *s = x->strs[i];
    const char *t = y->strs[i];
    // Two absent entries at the same index count as equal.
    if (!s && !t)
      continue;
    if (!s || !t || strcmp(s, t) != 0)
      return 1;
  }
  return 0;
}

int vant_data_int32_array_compare(const void *a, const void *b)
{
  const auto *x = static_cast<const vant_data_int32_array *>(a);
  const auto *y = static_cast<const vant_data_int32_array *>(b);
  bool decided;
  int rc = compare_heads(x, y, x ? x->values : nullptr, y ? y->values : nullptr, &decided);
  if (decided)
    return rc;
  for (int32_t i = 0; i < x->count; i++)
    if (x->values[i] != y->values[i])
      return 1;
  return 0;
}

// Fits any value that is a single malloc block, such as those made by copy_block.
void vant_data_block_release(void *value) { free(value); }

void vant_data_str_array_release(void *value)
{
  auto *a = static_cast<vant_data_str_array *>(value);
  if (!a)
    return;
  // Entries are freed only when the table exists; free ignores the null ones.
  if (a->strs)
    for (int32_t i = 0; i < a->count; i++)
      free(a->strs[i]);
  free(a->strs);
  free(a);
}

void vant_data_int32_array_release(void *value)
{
  auto *a = static_cast<vant_data_int32_array *>(value);
  if (!a)
    return;
  free(a->values);
  free(a);
}
