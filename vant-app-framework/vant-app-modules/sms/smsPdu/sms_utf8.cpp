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

// UTF-8 bytes of one UCS2 unit, 0 for a surrogate (no form of its own).
int utf8_length(uint32_t unit)
{
  if (unit >= 0xD800 && unit <= 0xDFFF)
    return 0;
  return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

}  // namespace

int32_t vant_utf8_char_count(const char *utf8)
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
    count++;
  }
  return count;
}

int vant_utf8_cvt2_ucs2(const char *utf8, uint8_t *ucs2, int32_t *len)
{
  if (!utf8 || !ucs2 || !len)
    return 1;
  int32_t n = vant_utf8_char_count(utf8);
  if (n < 0 || n > SMS_UTF8_MAX_CHARS || *len < 2 * n) {
    VANT_LOG(VANT_LOG_DEBUG, "sms vant_utf8_cvt2_ucs2 ucs2_buflen too short<%d>,need:%d \n", *len,
             n);
    return 1;
  }
  if (n == 0)
    return 1;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
  for (int32_t i = 0; i < n; i++) {
    uint32_t cp;
    s += utf8_decode(s, &cp);
    // One unit a character: beyond the Basic Multilingual Plane only the low 16 bits are kept.
    ucs2[2 * i] = static_cast<uint8_t>(cp >> 8);
    ucs2[2 * i + 1] = static_cast<uint8_t>(cp);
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
  // The text ends at the first zero unit, as a wide string would.
  int32_t need = 0;
  int32_t used = 0;
  for (; used < units; used++) {
    uint32_t unit = static_cast<uint32_t>(ucs2[2 * used] << 8 | ucs2[2 * used + 1]);
    if (unit == 0)
      break;
    int n = utf8_length(unit);
    if (n == 0) {
      need = -1;
      break;
    }
    need += n;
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
  for (int32_t i = 0; i < used; i++) {
    uint32_t unit = static_cast<uint32_t>(ucs2[2 * i] << 8 | ucs2[2 * i + 1]);
    if (unit < 0x80) {
      *out++ = static_cast<unsigned char>(unit);
    } else if (unit < 0x800) {
      *out++ = static_cast<unsigned char>(0xC0 | unit >> 6);
      *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    } else {
      *out++ = static_cast<unsigned char>(0xE0 | unit >> 12);
      *out++ = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    }
  }
  *out = '\0';
  *utf8_len = need;
  VANT_LOG(VANT_LOG_DEBUG, "sms sms_ucs2_cvt2_utf8 success at end");
  return 0;
}
