/*
 * Helpers for AT-command text: stripping quotes from a parameter, looking a token up in a list of
 * fixed-width entries, writing and reading unsigned numbers in a radix, ASCII case-insensitive
 * comparison and UCS2 length. dsatutil_srch_list first unquotes the token through
 * dsatutil_strip_quotes_out. It then tests each entry with token_matches, which compares numbers
 * when both sides read as decimal and otherwise uses vant_sms_strcasecmp, so "01" matches "1" and
 * "text" matches "TEXT".
 */
#include <cstring>

#include "sms_chset.h"
#include "sms_codec_log.h"

// Copies the text between a leading quote and the closing quote, e.g. "\"ab\"" gives ab. Returns 0
// when the input is unquoted, the closing quote is missing, anything follows it, or the text and
// its terminator do not fit out_size.
int dsatutil_strip_quotes_out(const char *in_str, char *out_str, uint16_t out_size)
{
  if (!in_str || in_str[0] != '"') {
    SMS_CODEC_LOG("The in_str must be quoted");
    return 0;
  }
  uint16_t copied = 0;
  for (const char *p = in_str + 1;; p++) {
    if (*p == '"' && out_size > 0) {
      if (p[1] != '\0') {
        SMS_CODEC_LOG("String is not terminated after end quote found");
        return 0;
      }
      out_str[copied] = '\0';
      return 1;
    }
    // Room is kept for the terminator.
    if (*p == '\0' || copied + 1 >= out_size) {
      SMS_CODEC_LOG("The in_str has opened quotes, or out_str is small: %u", out_size);
      return 0;
    }
    out_str[copied++] = *p;
  }
}

namespace {

// A decimal number of digits and blanks, at least one digit, within 32 bits.
bool decimal_value(const char *s, uint32_t *value)
{
  // The 64-bit accumulator lets the check after each digit catch anything above 32 bits. Blanks
  // anywhere are skipped, so "1 2" reads as 12.
  uint64_t v = 0;
  bool digit = false;
  for (; *s; s++) {
    if (*s == ' ' || *s == '\t')
      continue;
    if (*s < '0' || *s > '9')
      return false;
    v = v * 10 + static_cast<unsigned>(*s - '0');
    if (v > UINT32_MAX)
      return false;
    digit = true;
  }
  *value = static_cast<uint32_t>(v);
  return digit;
}

bool token_matches(const char *token, const char *entry)
{
  uint32_t a = 0;
  uint32_t b = 0;
  if (decimal_value(token, &a) && decimal_value(entry, &b))
    return a == b;
  return vant_sms_strcasecmp(token, entry) == 0;
}

}  // namespace

int dsatutil_srch_list(uint32_t *index, const char (*list)[DSAT_LIST_ENTRY], const char *token,
                       int mode)
{
  // Returns 1 on a match and sets *index if given, 0 for no match or bad quoting, and 2 for an
  // empty token or an empty quoted string. Mode 1 requires quotes, mode 0 strips them only when
  // present, and mode 2 takes the token as it is.
  if (!token || token[0] == '\0')
    return 2;
  if (mode != 0 && mode != 1 && mode != 2) {
    SMS_CODEC_LOG("No such case: %d", mode);
    mode = 2;
  }
  char unquoted[256];
  if (mode == 1 || (mode == 0 && token[0] == '"')) {
    if (!dsatutil_strip_quotes_out(token, unquoted, sizeof(unquoted)))
      return 0;
    if (unquoted[0] == '\0')
      return 2;
    token = unquoted;
  }
  if (!list)
    return 0;
  // The list ends at the first entry whose first character is NUL.
  for (uint32_t i = 0; list[i][0] != '\0'; i++) {
    if (token_matches(token, list[i])) {
      if (index)
        *index = i;
      return 1;
    }
  }
  return 0;
}

// Writes digits most significant first, with uppercase letters above 9, e.g. 255 in radix 16 gives
// "FF". Returns the terminator's address, so calls can be chained. Radix 2 needs up to 32 digits
// plus the NUL.
char *psutil_itoa(uint32_t value, char *out, uint16_t radix)
{
  if (radix < 2 || radix > 36) {  // no digits in such a radix
    out[0] = '\0';
    return out;
  }
  char digits[32];
  int n = 0;
  do {
    unsigned d = value % radix;
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value /= radix;
  } while (value != 0);
  for (int i = 0; i < n; i++)
    out[i] = digits[n - 1 - i];
  out[n] = '\0';
  return out + n;
}

// Reads digits in any radix from 2 to 36. Returns 0 on success, 1 for null or empty input or no
// digits, and 2 for a bad character, a digit outside the radix or overflow. *result is updated as
// digits are read, so after a 2 it holds the value before the bad character.
int vant_sms_hex_to_bin(uint32_t *result, const char *text, uint16_t radix)
{
  if (!result || !text || text[0] == '\0')
    return 1;
  uint32_t value = 0;
  bool digit = false;
  for (const char *p = text; *p; p++) {
    char c = *p;
    if (c == ' ' || c == '\t') {
      *result = value;
      continue;
    }
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (static_cast<unsigned char>(c) >= 'A')
      d = static_cast<unsigned>(static_cast<unsigned char>(c) - 'A' + 10);
    else
      return 2;
    // value * radix + d fits in 32 bits exactly when value <= (UINT32_MAX - d) / radix, so
    // overflow is caught before the multiply.
    if (d >= radix || value > (UINT32_MAX - d) / radix)
      return 2;
    value = value * radix + d;
    *result = value;
    digit = true;
  }
  return digit ? 0 : 1;
}

int vant_sms_strcasecmp(const char *a, const char *b)
{
  for (;; a++, b++) {
    // Only a–z are folded; other bytes compare as unsigned. The sign of the result follows strcmp.
    int ca = (*a >= 'a' && *a <= 'z') ? *a - 'a' + 'A' : static_cast<unsigned char>(*a);
    int cb = (*b >= 'a' && *b <= 'z') ? *b - 'a' + 'A' : static_cast<unsigned char>(*b);
    if (ca != cb || ca == 0)
      return ca - cb;
  }
}

// Counts 16-bit units up to the first all-zero pair, which the input must contain.
int vant_sms_ucs2_strlen(const uint8_t *ucs2)
{
  int n = 0;
  while (ucs2[2 * n] != 0 || ucs2[2 * n + 1] != 0)
    n++;
  return n;
}
