// Files the adapter writes for other processes under /tmp.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "vant_device_pal_internal.h"
#include "vant_log.h"

int vant_device_pal_write_tmp_file(const char *path, const void *data, size_t len)
{
  // /tmp is everyone's: a link planted at the path is refused, not followed.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", path);
    return -1;
  }
  const char *p = static_cast<const char *>(data);
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, p + done, len - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != len) {
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", path);
    return -1;
  }
  return 0;
}
