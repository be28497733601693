/*
 * Implements the header's one-call helpers on POSIX descriptors. Each public function opens the
 * path through open_path, which sets close-on-exec and retries when a signal interrupts it. It
 * then does its one read, write loop or ioctl, and closes the descriptor before returning. Both
 * writers share write_file and differ only in O_DSYNC. Failures are logged with the path and
 * mapped to the header's result codes.
 */
#include "vant_file_ops.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "vant_log.h"

namespace {

const char *shown(const char *path)
{
  // Keeps the log's %s from getting a null pointer when the caller passed no path.
  return path ? path : "(null)";
}

// Descriptor 0 is a valid descriptor: a daemon that closed its standard input gets it back from
// the first open.
int open_path(const char *path, int flags)
{
  if (!path) {
    // A null path fails like an unopenable one, so callers report VANT_FILE_OPEN_FAILED without
    // calling open.
    errno = EFAULT;
    return -1;
  }
  int fd;
  do
    fd = open(path, flags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// One write call even for len 0, then more until everything is written.
bool write_all(int fd, const char *data, size_t len)
{
  size_t done = 0;
  do {
    // With len 0 the first pass writes 0 bytes and the loop ends because done equals len. A 0
    // return while bytes remain counts as failure, so the loop cannot spin.
    ssize_t n = write(fd, data + done, len - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 || (n == 0 && len > done))
      return false;
    done += static_cast<size_t>(n);
  } while (done < len);
  return true;
}

int write_file(const char *path, const void *data, int len, int flags)
{
  int fd = open_path(path, flags);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", shown(path));
    return VANT_FILE_OPEN_FAILED;
  }
  // A negative len, or null data with bytes to write, fails as a write error after the open,
  // leaving the file as it was.
  bool ok = len >= 0 && (data || len == 0) &&
            write_all(fd, static_cast<const char *>(data), static_cast<size_t>(len));
  close(fd);
  if (!ok) {
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", path);
    return VANT_FILE_WRITE_FAILED;
  }
  return VANT_FILE_OK;
}

}  // namespace

int vant_read_file(const char *path, void *buf, int len)
{
  int fd = open_path(path, O_RDONLY);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", shown(path));
    return VANT_FILE_OPEN_FAILED;
  }
  ssize_t n = -1;
  // A bad len or buf leaves n at -1, so it is reported as VANT_FILE_READ_FAILED.
  if (len >= 0 && (buf || len == 0)) {
    do
      n = read(fd, buf, static_cast<size_t>(len));
    while (n < 0 && errno == EINTR);
  }
  close(fd);
  if (n < 0) {
    VANT_LOG(VANT_LOG_ERR, "read %s failed.\n", path);
    return VANT_FILE_READ_FAILED;
  }
  return VANT_FILE_OK;
}

int vant_write_file(const char *path, const void *data, int len)
{
  return write_file(path, data, len, O_WRONLY);
}

int vant_write_file_sync(const char *path, const void *data, int len)
{
  return write_file(path, data, len, O_WRONLY | O_DSYNC);
}

int vant_ioctl_file(const char *path, int request, void *arg)
{
  int fd = open_path(path, O_RDWR);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", shown(path));
    return VANT_FILE_OPEN_FAILED;
  }
  // The kernel takes the request as a 32-bit number: no sign extension on the way.
  int rc = ioctl(fd, static_cast<unsigned long>(static_cast<unsigned int>(request)), arg);
  close(fd);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "ioctl cmd %ld failed.\n", static_cast<long>(request));
    return -1;
  }
  return VANT_FILE_OK;
}
