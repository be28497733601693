// Conversions between bytes and hex text, and hex numbers.
#pragma once

#include <cstdint>

// '0'-'9' for 0-9, 'A'-'F' for 10-15, 0 above 15.
char vant_hex_digit_char(unsigned value);

// Writes count bytes as 2 x count upper-case hex digits and a terminator into str (size bytes,
// at least 2 x count + 1). Returns 2 x count, or -1 when str is too small or a pointer is absent.
// The two differ only in that the second logs a buffer that is too small.
int vant_bin_to_hexstr(const uint8_t *bin, unsigned count, char *str, unsigned size);
int vant_hex_BinaryToString(const uint8_t *bin, unsigned count, char *str, unsigned size);

// Reads length hex digits (either case, length even) from str into bin (size bytes). Returns the
// number of bytes written, or -1 on an odd length, a small buffer or a character that is not a
// hex digit (bytes written before it stay).
int vant_hex_StringToBinary(const char *str, unsigned length, uint8_t *bin, unsigned size);

// Value of a hex number of either case, 0 for the empty text; -1 on any other character, on a
// value beyond 0x7FFFFFFF or for an absent text.
int vant_hexstr_to_int(const char *str);
