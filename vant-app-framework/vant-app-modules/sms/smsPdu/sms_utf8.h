// UTF-8 text and big-endian 16-bit units (UCS2 as messages carry it): a character beyond U+FFFF
// takes two units, a UTF-16 surrogate pair.
#pragma once

#include <cstdint>

enum {
  SMS_UTF8_MAX_CHARS = 512,  // 16-bit units one conversion takes
};

// Characters in a NUL-terminated UTF-8 text, or -1 when it is not valid UTF-8.
int32_t vant_utf8_char_count(const char *utf8);
// 16-bit units the text takes (two for a character beyond U+FFFF), or -1 when it is not valid UTF-8.
int32_t vant_utf8_utf16_units(const char *utf8);
// *len: capacity of ucs2 in bytes on entry, bytes written on success (no terminator). 0 or 1.
int vant_utf8_cvt2_ucs2(const char *utf8, uint8_t *ucs2, int32_t *len);
// *utf8_len: capacity without the terminator on entry (utf8 holds one byte more), bytes written
// on success; the output is terminated. A surrogate without its partner, or a zero unit, becomes
// U+FFFD. 0 or 1.
int sms_ucs2_cvt2_utf8(const uint8_t *ucs2, int32_t ucs2_len, char *utf8, int32_t *utf8_len);
