/*
 * Copies a file so that the target is either replaced whole or not touched. The bytes go through a
 * ".partial" file beside dst, which is synced and closed and then renamed over dst. On any failure
 * the partial file is removed and errno is set back to the first step that failed.
 */
#include "vant_dm_file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

bool write_all(int fd, const char *data, size_t size)
{
  while (size > 0) {
    // Short writes move on by the count written; EINTR retries the same chunk.
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool copy_contents(int in, int out)
{
  char buf[16384];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    // A read of 0 is end of file (success); a negative read is an error.
    if (n <= 0)
      return n == 0;
    if (!write_all(out, buf, static_cast<size_t>(n)))
      return false;
  }
}

}  // namespace

bool dm_copy_file(const char *src, const char *dst)
{
  if (!src || !dst) {
    errno = EINVAL;
    return false;
  }
  int in = open(src, O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  const std::string partial = std::string(dst) + ".partial";
  int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = out >= 0 && copy_contents(in, out) && fsync(out) == 0;
  // errno is saved here because close and unlink below may overwrite it.
  int error = errno;
  // A close error only counts when every step before it succeeded.
  if (out >= 0 && close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  close(in);
  if (ok && rename(partial.c_str(), dst) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(partial.c_str());
    errno = error;
  }
  return ok;
}
