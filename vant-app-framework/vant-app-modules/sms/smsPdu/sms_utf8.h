// UTF-8 text and big-endian UCS2 units (one unit a character, no surrogate pairing).
#pragma once

#include <cstdint>

enum {
  SMS_UTF8_MAX_CHARS = 512,  // characters or units one conversion takes
};

// Characters in a NUL-terminated UTF-8 text, or -1 when it is not valid UTF-8.
int32_t vant_utf8_char_count(const char *utf8);
// *len: capacity of ucs2 in bytes on entry, bytes written on success (no terminator). 0 or 1.
int vant_utf8_cvt2_ucs2(const char *utf8, uint8_t *ucs2, int32_t *len);
// *utf8_len: capacity without the terminator on entry (utf8 holds one byte more), bytes written
// on success; the output is terminated. 0 or 1.
int sms_ucs2_cvt2_utf8(const uint8_t *ucs2, int32_t ucs2_len, char *utf8, int32_t *utf8_len);
