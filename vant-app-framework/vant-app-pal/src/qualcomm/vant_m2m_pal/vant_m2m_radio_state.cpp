// Reader of the software radio state for the adapter's start. The auxiliary services own the
// reader; this weak one stands in when they are not linked and does the same.
#include <fcntl.h>
#include <unistd.h>

#include "vant_log.h"
#include "vant_m2m_pal_internal.h"

__attribute__((weak)) int get_radio_state_info(void)
{
  static const char kPath[] = "/data/mbimd/0/radio_state";
  int fd = open(kPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", kPath);
    return -1;
  }
  char buf[2] = {0, 0};
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) {
    VANT_LOG(VANT_LOG_ERR, "read %s failed.\n", kPath);
    return -1;
  }
  return buf[0] & 0x0f;
}
