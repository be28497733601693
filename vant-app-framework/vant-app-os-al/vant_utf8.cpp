/*
 * Sizes UTF-8 characters by their lead byte and copies strings a whole character at a time, so a
 * cut never lands inside one.
 */
#include "vant_utf8.h"

#include "vant_abort.h"

int vant_utf8_char_len(unsigned char lead)
{
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0;
}

int vant_utf8_safe_copy(char *dst, const char *src, size_t size, size_t *copied)
{
  if (!dst || !src || size == 0)
    vant_abort_no_memory(__FILE__, __LINE__);

  size_t pos = 0;
  int rc = 0;
  while (src[pos] != '\0') {
    size_t n = static_cast<size_t>(vant_utf8_char_len(static_cast<unsigned char>(src[pos])));
    if (n == 0) {
      pos = 0;
      break;
    }
    // A character cut short by the terminator is dropped: never read past the end of src.
    size_t have = 1;
    while (have < n && src[pos + have] != '\0')
      have++;
    if (have < n)
      break;
    // pos + n must stay below size to leave a byte for the terminator: "a\xC3\xA9" with size 3
    // stops after "a" and returns -1.
    if (pos + n >= size) {
      rc = -1;
      break;
    }
    for (size_t i = 0; i < n; i++)
      dst[pos + i] = src[pos + i];
    pos += n;
  }
  dst[pos] = '\0';
  if (copied)
    *copied = pos;
  return rc;
}
