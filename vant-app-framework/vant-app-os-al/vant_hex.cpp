/*
 * Converts between bytes and upper-case hex text, and parses hex numbers. Both byte-to-text entry
 * points run the same checks and then share write_hex, which emits the high nibble before the low
 * one through vant_hex_digit_char. Text-to-bytes and the number parser both turn characters into
 * values with digit_value, which accepts either case.
 */
#include "vant_hex.h"

#include <cctype>
#include <cstring>

#include "vant_log.h"

namespace {

const char k_digits[] = "0123456789ABCDEF";

// Value of one hex digit of either case, -1 for anything else (the terminator included).
int digit_value(char c)
{
  // The terminator is rejected here because strchr would otherwise find the terminating null of
  // k_digits and return 16.
  unsigned char u = static_cast<unsigned char>(toupper(static_cast<unsigned char>(c)));
  if (u == '\0')
    return -1;
  const char *hit = strchr(k_digits, u);
  return hit ? static_cast<int>(hit - k_digits) : -1;
}

bool fits(unsigned count, unsigned size)
{
  // Computed in 64 bits so that a huge count cannot wrap; for example, count 2 needs size 5
  // ("01AB" and the terminator), so size 4 fails.
  return 2ull * count + 1 <= size;
}

int write_hex(const uint8_t *bin, unsigned count, char *str)
{
  for (unsigned i = 0; i < count; i++) {
    str[2 * i] = vant_hex_digit_char(bin[i] >> 4);
    str[2 * i + 1] = vant_hex_digit_char(bin[i] & 0x0F);
  }
  str[2 * count] = '\0';
  return static_cast<int>(2 * count);
}

}  // namespace

char vant_hex_digit_char(unsigned value)
{
  return value < 16 ? k_digits[value] : '\0';
}

int vant_bin_to_hexstr(const uint8_t *bin, unsigned count, char *str, unsigned size)
{
  // The 0x3FFFFFFF limit keeps 2 x count within the int that is returned.
  if (!str || (!bin && count > 0) || !fits(count, size) || count > 0x3FFFFFFF)
    return -1;
  return write_hex(bin, count, str);
}

int vant_hex_BinaryToString(const uint8_t *bin, unsigned count, char *str, unsigned size)
{
  if (!str || (!bin && count > 0) || count > 0x3FFFFFFF)
    return -1;
  if (!fits(count, size)) {
    VANT_LOG(VANT_LOG_ERR, "Hex string array (%u) is too small to convert (%u) bytes\n", size, count);
    return -1;
  }
  return write_hex(bin, count, str);
}

int vant_hex_StringToBinary(const char *str, unsigned length, uint8_t *bin, unsigned size)
{
  if (length % 2 != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "The input stringLength=%u is not a multiple of 2\n", length);
    return -1;
  }
  // These checks come before the pointer check, so an empty conversion returns 0 even when str or
  // bin is null.
  if (size < length / 2) {
    VANT_LOG(VANT_LOG_DEBUG, "The stringLength (%u) is too long to convert into a byte array of length (%u)\n",
             length, size);
    return -1;
  }
  if (length == 0)
    return 0;
  if (!str || !bin)
    return -1;
  for (unsigned i = 0; i < length; i += 2) {
    int high = digit_value(str[i]);
    // When the high digit is bad, including a terminator, the next character is not read. Bytes
    // already stored stay in bin.
    int low = high < 0 ? -1 : digit_value(str[i + 1]);
    if (low < 0) {
      // The text need not be terminated within length, so it is printed bounded.
      VANT_LOG(VANT_LOG_DEBUG, "Invalid string to convert (%.*s)\n", static_cast<int>(length), str);
      return -1;
    }
    bin[i / 2] = static_cast<uint8_t>(high * 16 + low);
  }
  return static_cast<int>(length / 2);
}

int vant_hexstr_to_int(const char *str)
{
  if (!str)
    return -1;
  int value = 0;
  for (const char *p = str; *p; p++) {
    if (!isxdigit(static_cast<unsigned char>(*p)))
      return -1;
    // Example: after seven digits, 0x7FFFFFF times 16 plus 15 is still 0x7FFFFFFF, but 0x8000000
    // ("80000000") is refused.
    if (value > 0x7FFFFFF)  // one more digit would pass 0x7FFFFFFF
      return -1;
    value = value * 16 + digit_value(*p);
  }
  return value;
}
