/*
 * Decides whether a composition script's list of USB modes, such as "[1,3-5,9]", accepts a mode,
 * by splitting the text between its first and last characters at commas and matching each entry as
 * a single number or an inclusive range.
 */
#include "vant_device_usb_pal_list.h"

#include <cstring>
#include <string>

namespace {

bool is_blank(char c)
{
  return c == ' ' || c == '\t';
}

// A decimal number of 32 bits with blanks around it, nothing else.
bool parse_number(const std::string &text, int64_t *out)
{
  size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b]))
    b++;
  while (e > b && is_blank(text[e - 1]))
    e--;
  if (b == e)
    return false;
  int64_t n = 0;
  for (size_t i = b; i < e; i++) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    n = n * 10 + (text[i] - '0');
    // Checked at each digit, so "4294967297" is refused instead of wrapping.
    if (n > INT32_MAX)
      return false;
  }
  *out = n;
  return true;
}

bool entry_accepts(const std::string &entry, int32_t mode)
{
  // Only the first dash splits: "-1" and "1-2-3" leave an empty or unparsable side.
  size_t dash = entry.find('-');
  int64_t low, high;
  if (dash == std::string::npos)
    return parse_number(entry, &low) && low == mode;
  return parse_number(entry.substr(0, dash), &low) && parse_number(entry.substr(dash + 1), &high) &&
         low <= mode && mode <= high;
}

}  // namespace

bool vant_usb_mode_list_accepts(const char *value, int32_t mode)
{
  size_t len = value ? strlen(value) : 0;
  if (len < 2)
    return false;
  const std::string inner(value + 1, len - 2);
  size_t start = 0;
  for (;;) {
    size_t comma = inner.find(',', start);
    if (entry_accepts(inner.substr(start, comma - start), mode))
      return true;
    if (comma == std::string::npos)
      return false;
    start = comma + 1;
  }
}
