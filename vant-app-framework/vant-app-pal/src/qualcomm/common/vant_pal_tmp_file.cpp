#include "vant_pal_tmp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vant_log.h"

int vant_pal_write_tmp_file(const char *path, const void *data, size_t len)
{
  // Other processes read these files at any time: the new content goes to a file of its own and
  // then replaces the old one whole, so no reader sees it cut short and a failed write leaves the
  // old one. /tmp is everyone's: the private name is made exclusively, and a link planted at the
  // path is replaced, never followed.
  std::string tmp = std::string(path) + ".XXXXXX";
  int fd = mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", path);
    return -1;
  }
  const char *p = static_cast<const char *>(data);
  size_t done = 0;
  bool ok = fchmod(fd, 0644) == 0;
  while (ok && done < len) {
    ssize_t n = write(fd, p + done, len - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  ok = close(fd) == 0 && ok && done == len && rename(tmp.c_str(), path) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", path);
    return -1;
  }
  return 0;
}
