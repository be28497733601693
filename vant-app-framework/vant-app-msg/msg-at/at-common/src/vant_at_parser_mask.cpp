// Keeps PINs, PUKs, passwords and the factory-access answer out of the log.
#include <cstdio>
#include <cstring>

#include "vant_at_parser.h"

namespace {

// Longest first, so that "+CPINR" is not taken for "+CPIN". +GTLWMCONF may carry LwM2M server
// credentials.
const char *const kSecretNames[] = {"+GTFTIDAUTH", "+GTLWMCONF", "+CPINR", "+CPIN", "+CPWD",
                                    "+CLCK",       "+GTSN"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks and quotes inside a name: the parser drops the blanks, and a name whose quotes are taken
// away is still the secret command it spells (or a refused spelling of it).
bool is_ignored(char c) { return is_blank(c) || c == '"'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches name at text[i], ignoring case, blanks and quotes; the end of the match, with the quotes
// that close it, in *end.
bool match_at(const char *text, size_t i, const char *name, size_t *end)
{
  for (const char *n = name; *n; n++, i++) {
    while (n != name && is_ignored(text[i]))
      i++;
    if (upper(text[i]) != *n)
      return false;
  }
  while (text[i] == '"')
    i++;
  *end = i;
  return true;
}

// Index just after the first secret command name in text, or 0 when there is none.
size_t secret_end(const char *text)
{
  for (size_t i = 0; text[i]; i++) {
    if (text[i] != '+')
      continue;
    size_t end;
    for (const char *name : kSecretNames)
      if (match_at(text, i, name, &end))
        return end;
  }
  return 0;
}

}  // namespace

int vant_at_is_secret(const char *text) { return text && secret_end(text) > 0 ? 1 : 0; }

const char *vant_at_log_mask(const char *text, char *buf, size_t size)
{
  if (!text)
    return "";
  size_t end = secret_end(text);
  if (end == 0)
    return text;
  // What follows the name: nothing to hide when it is only a form suffix.
  char rest[4] = {};
  size_t n = 0;
  for (size_t i = end; text[i] && n < 3; i++)
    if (!is_blank(text[i]))
      rest[n++] = text[i];
  if (n == 0 || strcmp(rest, "?") == 0 || strcmp(rest, "=") == 0 || strcmp(rest, "=?") == 0)
    return text;
  if (!buf || size == 0)
    return "***";
  snprintf(buf, size, "%.*s%s***", static_cast<int>(end), text, rest[0] == '=' ? "=" : "");
  return buf;
}
