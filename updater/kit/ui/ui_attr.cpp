/*
 * Reads attribute strings from skins. It compares texts ignoring the case of ASCII letters and
 * reads decimal, hexadecimal colour, rectangle and size values. The rectangle and size readers are
 * built on ParseInt, which reports where it stopped so callers can step over separators.
 */
#include "ui_attr.h"

#include <climits>

namespace ui {

namespace {

wchar_t Lower(wchar_t c) { return c >= 'A' && c <= 'Z' ? static_cast<wchar_t>(c - 'A' + 'a') : c; }

int HexDigit(wchar_t c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

bool EqualsNoCase(const wchar_t *a, const wchar_t *b)
{
  // Two nulls compare equal; a null and a text never do.
  if (!a || !b)
    return a == b;
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b))
      return false;
  return *a == *b;
}

bool StartsWithNoCase(const wchar_t *text, const wchar_t *prefix)
{
  for (; *prefix; ++text, ++prefix)
    if (!*text || Lower(*text) != Lower(*prefix))
      return false;
  return true;
}

int ParseInt(const wchar_t *text, const wchar_t **end)
{
  const wchar_t *p = text ? text : L"";
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  long long v = 0;
  const wchar_t *digits = p;
  // Once the value passes INT_MAX it stops growing, so the long long cannot overflow, yet the
  // remaining digits are still consumed.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= INT_MAX)
      v = v * 10 + (*p - '0');
  // With no digit, end points back at the very start, before any blanks or sign: "  -x" gives 0
  // with end at text.
  if (p == digits)
    p = text ? text : L"";
  if (end)
    *end = p;
  v = negative ? -v : v;
  return static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

uint32_t ParseColor(const wchar_t *text)
{
  const wchar_t *p = text ? text : L"";
  if (*p == '#')
    ++p;
  uint32_t v = 0;
  // More than eight hex digits wrap around in 32 bits, which keeps the last eight.
  for (int d; (d = HexDigit(*p)) >= 0; ++p)
    v = v * 16 + static_cast<uint32_t>(d);
  return v;
}

KRect ParseRect(const wchar_t *text)
{
  int v[4] = {0, 0, 0, 0};
  const wchar_t *p = text ? text : L"";
  int n = 0;
  while (n < 4 && *p) {
    const wchar_t *end;
    v[n++] = ParseInt(p, &end);
    // An element without digits still counts, as 0. "1,2" gives {1,2,0,0}, and "5" gives 5 on all
    // sides.
    if (end == p || !*end)
      break;
    p = end + 1;
  }
  if (n == 1)
    v[1] = v[2] = v[3] = v[0];
  return KRect{v[0], v[1], v[2], v[3]};
}

KSize ParseSize(const wchar_t *text)
{
  const wchar_t *end;
  KSize s;
  s.cx = ParseInt(text, &end);
  if (*end)
    s.cy = ParseInt(end + 1);
  return s;
}

}  // namespace ui
