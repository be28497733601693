// Text forms of element values and of whole objects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_abort.h"
#include "vant_data_find.h"
#include "vant_data_ops.h"

namespace {

// Texts printed for absent values. The int text also serves doubles, and the number text_len
// functions take their lengths from sizeof minus the NUL.
const char kNullInt[] = "NULL dec int";
const char kNullString[] = "\"NULL string\"";
const char kNullStrArray[] = "NULL string array";
const char kNullInt32Array[] = "NULL int32 array";

// The copy goes through VANT_CHECK_ALLOC like every other allocation here, and the caller frees
// it.
char *dup_text(const char *s)
{
  char *p = strdup(s);
  VANT_CHECK_ALLOC(p);
  return p;
}

// The "%d" conversion: leading blanks skipped, reading stops at the first character that cannot
// continue the number. Out-of-range numbers keep the low bits of the saturated 64-bit value.
bool parse_int(const char *text, uint32_t *bits)
{
  if (!text)
    return false;
  // end marks where strtoll stopped. When end equals text, no digit was read, so "abc" and "" fail
  // while "12abc" gives 12.
  char *end = nullptr;
  // Example: "300" gives v = 300, and int_from_string<int8_t> keeps its low byte, 44. "-1" gives
  // bits 0xFFFFFFFF, which narrows back to -1 at every width.
  long long v = strtoll(text, &end, 10);
  if (end == text)
    return false;
  *bits = static_cast<uint32_t>(static_cast<unsigned long long>(v));
  return true;
}

template <typename T>
void *int_from_string(const char *text)
{
  uint32_t bits;
  if (!parse_int(text, &bits))
    return nullptr;
  // One malloc'ed T per parsed value, owned by the caller and released with free.
  T *p = static_cast<T *>(malloc(sizeof(T)));
  VANT_CHECK_ALLOC(p);
  *p = static_cast<T>(bits);  // keeps the low 8, 16 or 32 bits
  return p;
}

char *int_text(int v)
{
  // 32 bytes hold any int in %d form; the longest, "-2147483648", needs 12 with its NUL.
  char *p = static_cast<char *>(malloc(32));
  VANT_CHECK_ALLOC(p);
  snprintf(p, 32, "%d", v);
  return p;
}

// With no buffer, snprintf still returns the length the text would have, without the NUL:
// int_len(-42) is 3.
int int_len(int v) { return snprintf(nullptr, 0, "%d", v); }

// The count member texts text(i) joined by commas, in a malloc'ed buffer of size bytes (the
// array's text length, its NUL included).
template <typename Text>
char *joined_text(int32_t count, int size, Text text)
{
  // Example: values {7, -12} join to "7,-12", 5 characters. int32_array_text_len gives count 2 +
  // digits 1 + 3 = 6, which leaves room for the NUL.
  std::string joined;
  for (int32_t i = 0; i < count; i++) {
    if (i > 0)
      joined += ',';
    joined += text(i);
  }
  // The memcpy below writes joined.size() + 1 bytes, so size must be at least that. The array
  // text_len functions give exactly that for arrays whose entries are all present.
  char *p = static_cast<char *>(malloc(size));
  VANT_CHECK_ALLOC(p);
  memcpy(p, joined.c_str(), joined.size() + 1);
  return p;
}

}  // namespace

void *vant_data_int8_from_string(const char *text) { return int_from_string<int8_t>(text); }
void *vant_data_int16_from_string(const char *text) { return int_from_string<int16_t>(text); }
void *vant_data_int32_from_string(const char *text) { return int_from_string<int32_t>(text); }

void *vant_data_double_from_string(const char *text)
{
  if (!text)
    return nullptr;
  char *end = nullptr;
  // As in parse_int, text with no leading number gives none, while "2.5x" gives 2.5.
  double v = strtod(text, &end);
  if (end == text)
    return nullptr;
  double *p = static_cast<double *>(malloc(sizeof(double)));
  VANT_CHECK_ALLOC(p);
  *p = v;
  return p;
}

// A copy of the text; an empty text, or no memory for the copy, gives none.
void *vant_data_string_from_string(const char *text)
{
  if (!text || !*text)
    return nullptr;
  return strdup(text);
}

// For value types that are not read from text; every input gives none.
void *vant_data_no_from_string(const char *) { return nullptr; }

char *vant_data_int8_to_string(const void *value)
{
  return value ? int_text(*static_cast<const int8_t *>(value)) : dup_text(kNullInt);
}

char *vant_data_int16_to_string(const void *value)
{
  return value ? int_text(*static_cast<const int16_t *>(value)) : dup_text(kNullInt);
}

char *vant_data_int32_to_string(const void *value)
{
  return value ? int_text(*static_cast<const int32_t *>(value)) : dup_text(kNullInt);
}

char *vant_data_double_to_string(const void *value)
{
  if (!value)
    return dup_text(kNullInt);
  // Two decimals, rounded rather than cut: 3.14159 prints "3.14" and 2.999 prints "3.00".
  char *p = static_cast<char *>(malloc(32));
  VANT_CHECK_ALLOC(p);
  snprintf(p, 32, "%.2lf", *static_cast<const double *>(value));
  return p;
}

char *vant_data_string_to_string(const void *value)
{
  if (!value)
    return dup_text(kNullString);
  const char *s = static_cast<const char *>(value);
  // Room for the two quotes and the NUL, plus two spare bytes.
  size_t size = strlen(s) + 5;
  char *p = static_cast<char *>(malloc(size));
  VANT_CHECK_ALLOC(p);
  snprintf(p, size, "\"%s\"", s);
  return p;
}

char *vant_data_str_array_to_string(const void *value)
{
  const auto *a = static_cast<const vant_data_str_array *>(value);
  if (!a)
    return dup_text(kNullStrArray);
  // A zero length covers empty arrays, arrays without a table and arrays with a missing entry.
  // Those give no text at all; only a null pointer gets the NULL text.
  int size = vant_data_str_array_text_len(a);
  if (size == 0)
    return nullptr;
  return joined_text(a->count, size, [a](int32_t i) { return std::string(a->strs[i]); });
}

char *vant_data_int32_array_to_string(const void *value)
{
  const auto *a = static_cast<const vant_data_int32_array *>(value);
  if (!a)
    return dup_text(kNullInt32Array);
  int size = vant_data_int32_array_text_len(a);
  if (size == 0)
    return nullptr;
  return joined_text(a->count, size, [a](int32_t i) { return std::to_string(a->values[i]); });
}

// An empty number has the room of its "NULL dec int" text.
int vant_data_int8_text_len(const void *value)
{
  return value ? int_len(*static_cast<const int8_t *>(value)) : int(sizeof kNullInt - 1);
}

int vant_data_int16_text_len(const void *value)
{
  return value ? int_len(*static_cast<const int16_t *>(value)) : int(sizeof kNullInt - 1);
}

int vant_data_int32_text_len(const void *value)
{
  return value ? int_len(*static_cast<const int32_t *>(value)) : int(sizeof kNullInt - 1);
}

int vant_data_double_text_len(const void *value)
{
  if (!value)
    return int(sizeof kNullInt - 1);
  return snprintf(nullptr, 0, "%.2lf", *static_cast<const double *>(value));
}

int vant_data_string_text_len(const void *value)
{
  return value ? static_cast<int>(strlen(static_cast<const char *>(value))) + 5 : 14;
}

int vant_data_str_array_text_len(const void *value)
{
  const auto *a = static_cast<const vant_data_str_array *>(value);
  // The result counts the NUL: entry lengths, count - 1 commas and one NUL add up to count +
  // total. Example: {"ab", "c"} gives 2 + 3 = 5 for "ab,c".
  if (!a || !a->strs || a->count < 1)
    return 0;
  size_t total = 0;
  for (int32_t i = 0; i < a->count; i++) {
    // One absent entry makes the whole array unprintable, so joined_text is never handed a null
    // string.
    if (!a->strs[i])
      return 0;
    total += strlen(a->strs[i]);
  }
  return static_cast<int>(a->count + total);
}

int vant_data_int32_array_text_len(const void *value)
{
  const auto *a = static_cast<const vant_data_int32_array *>(value);
  if (!a || !a->values || a->count < 1)
    return 0;
  // Same count + digits sum as the string arrays; int_len includes any minus sign.
  int total = 0;
  for (int32_t i = 0; i < a->count; i++)
    total += int_len(a->values[i]);
  return a->count + total;
}

// Sized from the texts themselves: the empty array values print more than their text_len.
char *vant_data_object_to_string(const vant_data_object *object)
{
  if (!object || object->capacity < 1 || !object->kinds || !object->items)
    return nullptr;
  std::string joined;
  bool first = true;
  // Every slot up to capacity is visited. Slots that hold no element, carry a type outside the
  // range or print nothing are skipped without leaving an empty field between commas.
  for (int32_t i = 0; i < object->capacity; i++) {
    const auto *ele = static_cast<const vant_data_ele *>(object->items[i]);
    if (object->kinds[i] != VANT_DATA_KIND_ELE || !ele)
      continue;
    if (ele->type < 0 || ele->type >= VANT_DATA_TYPE_COUNT)
      continue;
    // The range check above keeps types at or past VANT_DATA_TYPE_COUNT away from this call. Each
    // returned text is freed once it has been appended.
    char *text = vant_data_value_to_string(ele->type, ele->value);
    if (!text)
      continue;
    if (!first)
      joined += ',';
    joined += text;
    first = false;
    free(text);
  }
  // A capacity with no printable element still yields an empty string, not none.
  char *p = static_cast<char *>(malloc(joined.size() + 1));
  VANT_CHECK_ALLOC(p);
  memcpy(p, joined.c_str(), joined.size() + 1);
  return p;
}
