// The GPIO character device, opened per request through the device-node layer.
#include <fcntl.h>

#include <cstring>

#include "vant_dev.h"
#include "vant_log.h"
#include "vant_misc_pal.h"

namespace {

constexpr char kGpioDev[] = "/dev/vant_gpio_ctl";

// Opens the device for this one request and closes it before the result is checked, so no
// descriptor outlives a call. Open and ioctl failures both give 3.
int gpio_ioctl(unsigned long request, vant_gpio_ctl_arg *arg, const char *fail_text)
{
  int fd = vant_dev_open(kGpioDev, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Open Path Error!\n");
    return 3;
  }
  int rc = vant_dev_ioctl(fd, request, arg);
  vant_dev_close(fd);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "%s\n", fail_text);
    return 3;
  }
  return 0;
}

}  // namespace

int vant_gpio_pal_get(int32_t gpio, int32_t *level)
{
  vant_gpio_ctl_arg arg = {gpio, 0, 0};
  int rc = gpio_ioctl(VANT_GPIO_IOC_GET, &arg, "ioctl get gpio value fail");
  // The level is copied out only on success; on failure *level is left untouched.
  if (rc == 0)
    *level = arg.value;
  return rc;
}

int vant_gpio_pal_set(int32_t gpio, int32_t mode, int32_t value)
{
  vant_gpio_ctl_arg arg = {gpio, mode, value};
  return gpio_ioctl(VANT_GPIO_IOC_SET, &arg, "ioctl set gpio value fail");
}

int vant_gpio_pal_test(char *buf, size_t size)
{
  // Zeroing the whole buffer and reading at most size - 1 bytes leaves a terminator after whatever
  // the device returns.
  memset(buf, 0, size);
  int fd = vant_dev_open(kGpioDev, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Open Path Error!\n");
    // An open failure returns 0 with buf left empty, unlike a read failure, which returns 3.
    return 0;
  }
  ssize_t n = vant_dev_read(fd, buf, size - 1);
  vant_dev_close(fd);
  if (n < 0) {
    VANT_LOG(VANT_LOG_ERR, "read pin fail\n");
    return 3;
  }
  return 0;
}
