/*
 * Bounded copy and append in the manner of strlcpy and strlcat, plus in-place edits of caller
 * buffers: quote stripping, trimming, prefix and suffix tests, splitting and one replacement. None
 * of them allocates; each reports an absent pointer through its return value.
 */
#include "vant_string.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "vant_log.h"

size_t vant_strlcpy(char *dst, const char *src, size_t size)
{
  if (!dst || !src)
    return 0;
  size_t len = strlen(src);
  if (size > 0) {
    // One byte is kept for the terminator: src "abc" with size 3 copies "ab" and still returns 3,
    // so a result of size or more means the copy was cut.
    size_t n = len < size - 1 ? len : size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
  }
  return len;
}

size_t vant_strlcat(char *dst, const char *src, size_t size)
{
  if (!dst || !src)
    return 0;
  size_t src_len = strlen(src);
  const char *end = static_cast<const char *>(memchr(dst, '\0', size));
  if (!end)  // no terminator within size (or size 0): nothing to append to
    return size + src_len;
  size_t dst_len = static_cast<size_t>(end - dst);
  size_t room = size - dst_len - 1;
  size_t n = src_len < room ? src_len : room;
  memcpy(dst + dst_len, src, n);
  dst[dst_len + n] = '\0';
  return dst_len + src_len;
}

int vant_strip_quotes_out(const char *in, char *out, int out_size)
{
  if (!in || !out || in[0] != '"') {
    VANT_LOG(VANT_LOG_ERR, "The in_str must be quoted\n");
    return 0;
  }
  int n = 0;
  for (const char *p = in + 1; *p; p++) {
    if (*p == '"') {
      if (p[1] != '\0') {
        VANT_LOG(VANT_LOG_ERR, "String is not terminated after end quote found\n");
        return 0;
      }
      if (n >= out_size)  // no room for the terminator
        break;
      out[n] = '\0';
      return 1;
    }
    if (n >= out_size - 1)
      break;
    out[n++] = *p;
  }
  VANT_LOG(VANT_LOG_ERR, "The in_str has opened quotes, or out_str is small: %d\n", out_size);
  return 0;
}

char *vant_str_trim(char *str)
{
  if (!str)
    return nullptr;
  char *p = str;
  while (*p && isspace(static_cast<unsigned char>(*p)))
    p++;
  size_t len = strlen(p);
  // The text after the leading space moves to the start, terminator included, so the returned
  // pointer is str itself.
  memmove(str, p, len + 1);
  while (len > 0 && isspace(static_cast<unsigned char>(str[len - 1])))
    len--;
  str[len] = '\0';
  return str;
}

int vant_str_starts_with(const char *str, const char *prefix, int ignore_case)
{
  if (!str || !prefix)
    return 0;
  size_t n = strlen(prefix);
  return (ignore_case ? strncasecmp(str, prefix, n) : strncmp(str, prefix, n)) == 0;
}

int vant_str_ends_with(const char *str, const char *suffix, int ignore_case)
{
  if (!str || !suffix)
    return 0;
  size_t len = strlen(str);
  size_t n = strlen(suffix);
  if (len < n)
    return 0;
  const char *tail = str + len - n;
  return (ignore_case ? strncasecmp(tail, suffix, n) : strncmp(tail, suffix, n)) == 0;
}

int vant_str_split(char *str, const char *delim, char **array, int skip_empty)
{
  if (!str || !delim || !array)
    return -1;
  int count = 0;
  char *rest = str;
  while (rest) {
    char *field = strsep(&rest, delim);
    // strsep gives an empty field between two neighbouring delimiters and one empty field for an
    // empty str, and sets rest to null after the last field, which ends the loop.
    if ((skip_empty & 1) && *field == '\0')
      continue;
    array[count++] = field;
  }
  return count;
}

int vant_str_replace(char *str, const char *find, const char *rep)
{
  enum { WORK_SIZE = 1024 };
  if (!str || !find || !rep)
    return -1;
  const char *hit = strstr(str, find);
  if (!hit)
    return -1;
  size_t head = static_cast<size_t>(hit - str);
  if (head >= WORK_SIZE)
    return -1;

  char work[WORK_SIZE];
  memcpy(work, str, head);
  size_t len = head;
  auto append = [&](const char *text) {
    size_t n = strlen(text);
    // Each piece is capped at the space before the last byte, so the text after rep is cut first
    // when rep is long; len stays below WORK_SIZE, leaving room for the terminator.
    if (n > WORK_SIZE - 1 - len)
      n = WORK_SIZE - 1 - len;
    memcpy(work + len, text, n);
    len += n;
  };
  append(rep);
  append(hit + strlen(find));
  work[len] = '\0';
  memcpy(str, work, len + 1);
  return 0;
}
