// Bounded copying that never cuts a UTF-8 character in two.
#pragma once

#include <cstddef>

// Length of the character that starts with this byte: 1 to 4, or 0 for a byte that cannot start
// one (a continuation byte, or 0xF8-0xFF).
int vant_utf8_char_len(unsigned char lead);

// Copies src into dst (size bytes) whole characters at a time and terminates it; *copied (when
// given) receives the bytes copied. 0 when src was copied whole; -1 when it was cut short at a
// character boundary. A byte that cannot start a character empties dst and returns 0. An absent
// pointer or a size of 0 is a programming error and aborts the process.
int vant_utf8_safe_copy(char *dst, const char *src, size_t size, size_t *copied);
