// Our own UTF-8 codec: no process locale and no shared buffers, so any thread may convert.
#include "sms_utf8.h"

#include "vant_log.h"

namespace {

// Decodes the character at s into *cp; its length in bytes, or 0 for invalid UTF-8 (overlong
// forms, surrogates, values above U+10FFFF, a character cut short).
int utf8_decode(const unsigned char *s, uint32_t *cp)
{
  unsigned char b = s[0];
  int n;
  uint32_t min;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2, min = 0x80, *cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, min = 0x800, *cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, *cp = b & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < n; i++) {
    if ((s[i] & 0xC0) != 0x80)  // the terminator stops here too
      return 0;
    *cp = (*cp << 6) | (s[i] & 0x3F);
  }
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF))
    return 0;
  return n;
}

bool is_high_surrogate(uint32_t unit)
{
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(uint32_t unit)
{
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

uint32_t unit_at(const uint8_t *ucs2, int32_t i)
{
  return static_cast<uint32_t>(ucs2[2 * i] << 8 | ucs2[2 * i + 1]);
}

// The code point that starts at unit i of count units, and how many units it takes (a surrogate
// pair two). A surrogate without its partner has no form of its own, and a zero unit would end the
// text: either reads as U+FFFD, the replacement character, and the text around it is kept (a
// sender may split a pair across parts).
int next_code_point(const uint8_t *ucs2, int32_t i, int32_t count, uint32_t *cp)
{
  uint32_t unit = unit_at(ucs2, i);
  if (is_high_surrogate(unit) && i + 1 < count && is_low_surrogate(unit_at(ucs2, i + 1))) {
    *cp = 0x10000 + ((unit - 0xD800) << 10) + (unit_at(ucs2, i + 1) - 0xDC00);
    return 2;
  }
  *cp = unit == 0 || is_high_surrogate(unit) || is_low_surrogate(unit) ? 0xFFFD : unit;
  return 1;
}

int utf8_length(uint32_t cp)
{
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

unsigned char *put_utf8(uint32_t cp, unsigned char *out)
{
  if (cp < 0x80) {
    *out++ = static_cast<unsigned char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | cp >> 6);
    *out++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<unsigned char>(0xE0 | cp >> 12);
    *out++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<unsigned char>(0xF0 | cp >> 18);
    *out++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void put_unit(uint32_t unit, uint8_t *out)
{
  out[0] = static_cast<uint8_t>(unit >> 8);
  out[1] = static_cast<uint8_t>(unit);
}

// Characters of a UTF-8 text, or the 16-bit units they take; -1 when it is not valid UTF-8.
int32_t count_utf8(const char *utf8, bool units)
{
  if (!utf8)
    return -1;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
  int32_t count = 0;
  while (*s) {
    uint32_t cp;
    int n = utf8_decode(s, &cp);
    if (n == 0)
      return -1;
    s += n;
    count += units && cp > 0xFFFF ? 2 : 1;
  }
  return count;
}

}  // namespace

int32_t vant_utf8_char_count(const char *utf8)
{
  return count_utf8(utf8, false);
}

int32_t vant_utf8_utf16_units(const char *utf8)
{
  return count_utf8(utf8, true);
}

int vant_utf8_cvt2_ucs2(const char *utf8, uint8_t *ucs2, int32_t *len)
{
  if (!utf8 || !ucs2 || !len)
    return 1;
  int32_t n = vant_utf8_utf16_units(utf8);
  if (n < 0 || n > SMS_UTF8_MAX_CHARS || *len < 2 * n) {
    VANT_LOG(VANT_LOG_DEBUG, "sms vant_utf8_cvt2_ucs2 ucs2_buflen too short<%d>,need:%d \n", *len,
             n);
    return 1;
  }
  if (n == 0)
    return 1;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
  for (int32_t i = 0; i < n;) {
    uint32_t cp;
    s += utf8_decode(s, &cp);
    if (cp > 0xFFFF) {  // beyond the Basic Multilingual Plane: a surrogate pair
      cp -= 0x10000;
      put_unit(0xD800 | cp >> 10, ucs2 + 2 * i++);
      put_unit(0xDC00 | (cp & 0x3FF), ucs2 + 2 * i++);
    } else {
      put_unit(cp, ucs2 + 2 * i++);
    }
  }
  *len = 2 * n;
  return 0;
}

int sms_ucs2_cvt2_utf8(const uint8_t *ucs2, int32_t ucs2_len, char *utf8, int32_t *utf8_len)
{
  if (!ucs2 || !utf8 || !utf8_len)
    return 1;
  int32_t units = ucs2_len / 2;
  if (units < 0 || units >= SMS_UTF8_MAX_CHARS)
    return 1;
  int32_t need = 0;
  for (int32_t i = 0; i < units;) {
    uint32_t cp;
    i += next_code_point(ucs2, i, units, &cp);
    need += utf8_length(cp);
  }
  if (need > *utf8_len) {
    VANT_LOG(VANT_LOG_DEBUG, "sms sms_ucs2_cvt2_utf8 utf8_buf_len too short<%d>,need:%d \n",
             *utf8_len, need);
    return 1;
  }
  if (need <= 0) {
    VANT_LOG(VANT_LOG_DEBUG, "sms sms_ucs2_cvt2_utf8 fail at end");
    return 1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "sms sms_ucs2_cvt2_utf8 size=%d\n", need);
  unsigned char *out = reinterpret_cast<unsigned char *>(utf8);
  for (int32_t i = 0; i < units;) {
    uint32_t cp = 0;
    i += next_code_point(ucs2, i, units, &cp);
    out = put_utf8(cp, out);
  }
  *out = '\0';
  *utf8_len = need;
  VANT_LOG(VANT_LOG_DEBUG, "sms sms_ucs2_cvt2_utf8 success at end");
  return 0;
}
