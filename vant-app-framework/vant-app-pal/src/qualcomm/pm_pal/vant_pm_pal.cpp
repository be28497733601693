// The pm adapter: one ioctl or one file access per operation.
#include "vant_pm_pal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vant_dev.h"
#include "vant_file_ops.h"
#include "vant_log.h"

namespace {

// The configuration device that every ioctl wrapper goes through; pm_ioctl opens it, issues one
// request and closes it on each call, so no descriptor is held between operations.
constexpr char kPmDev[] = "/dev/vant_pm_config";
constexpr char kWakeLock[] = "/sys/power/wake_lock";
constexpr char kWakeUnlock[] = "/sys/power/wake_unlock";
constexpr char kAutosleep[] = "/sys/power/autosleep";
constexpr char kUsbMode[] = "/sys/devices/platform/8a00000.ssusb/mode";
constexpr char kTcpipReport[] = "/sys/module/ipam/parameters/vant_gtwake_status";
constexpr char kUsbReport[] = "/sys/module/dwc3_msm/parameters/vant_gtwake_status";

// Set to 1 only by vant_pm_pal_set_ready; nothing in this file reads it.
int g_pm_pal_ready;
// Set when type 1 has written "1" to both reports and not yet cleared; types 2, 3 and 8 write "0"
// only while it is set.
int g_pm_pal_host_notified;

// As vant_ioctl_file, through the device-node layer.
int pm_ioctl(int request, void *arg)
{
  // An open failure returns VANT_FILE_OPEN_FAILED unlogged, which is the 4 the missing-device test
  // expects.
  int fd = vant_dev_open(kPmDev, O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return VANT_FILE_OPEN_FAILED;
  int rc = vant_dev_ioctl(fd, static_cast<unsigned int>(request), arg);
  vant_dev_close(fd);
  // Any nonzero ioctl result becomes -1 and is logged with the request number, so callers can tell
  // an open failure from an ioctl failure.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "ioctl cmd %ld failed.\n", static_cast<long>(request));
    return -1;
  }
  return 0;
}

int write_text(const char *path, const char *text)
{
  // The length comes from strlen, so no terminator is written; per the held-lock test, the file is
  // written from its start and not truncated.
  return vant_write_file(path, text, static_cast<int>(strlen(text)));
}

void report(const char *path, const char *value, const char *name)
{
  // For example, value "1" and name "USB_REPORT_NAME" give the kernel-log mark "vant:write 1 to
  // USB_REPORT_NAME OK" on success and only a log line on failure.
  std::string what = std::string("write ") + value + " to " + name;
  if (write_text(path, value) == 0)
    vant_pm_pal_kmsg_mark((what + " OK").c_str());
  else
    VANT_LOG(VANT_LOG_ERR, "%s failed\n", what.c_str());
}

}  // namespace

int vant_pm_pal_set_ready(void)
{
  g_pm_pal_ready = 1;
  return 0;
}

// The callback is ignored; no setup is needed because each operation opens its own file.
int vant_pm_pal_init(vant_pm_pal_event_cb)
{
  return 0;
}

int vant_pm_pal_set_sleep_config(int request, vant_pm_mode_level *arg)
{
  return pm_ioctl(request, arg);
}

int vant_pm_pal_get_gpio_level(int request, vant_pm_mode_level *arg)
{
  return pm_ioctl(request, arg);
}

int vant_pm_pal_set_wake_host_config(int request, vant_pm_mode_level *arg)
{
  return pm_ioctl(request, arg);
}

int vant_pm_pal_set_ap_ready_config(int request, vant_pm_ap_ready_arg *arg)
{
  return pm_ioctl(request, arg);
}

int vant_pm_pal_get_ap_ready_level(int request, int32_t *level)
{
  return pm_ioctl(request, level);
}

int vant_pm_pal_config_cmd2(int request, void *arg)
{
  return pm_ioctl(request, arg);
}

int vant_pm_pal_stub_ok(void)
{
  return 0;
}

int vant_pm_pal_stub_ok2(void)
{
  return 0;
}

long long vant_pm_pal_timeval_diff_us(const vant_pm_timeval *a, const vant_pm_timeval *b)
{
  // The seconds are widened before the multiply, and a negative microsecond difference is absorbed
  // by them: a = {5, 900000}, b = {7, 100000} gives 2000000 - 800000 = 1200000.
  return (static_cast<long long>(b->sec) - a->sec) * 1000000 + (b->usec - a->usec);
}

int vant_pm_pal_wake_lock(const char *name)
{
  return write_text(kWakeLock, name);
}

int vant_pm_pal_wake_unlock(const char *name)
{
  return write_text(kWakeUnlock, name);
}

int vant_pm_pal_get_wake_lock_name(char *buf, int size)
{
  // buf's last byte is never passed to the read, so a caller that zero-fills buf, as the test
  // does, gets a terminated string.
  return vant_read_file(kWakeLock, buf, size - 1);
}

int vant_pm_pal_autosleep_set(int flag)
{
  // Any nonzero flag selects "mem", for example 7 in the test; only zero selects "off".
  return write_text(kAutosleep, flag ? "mem" : "off");
}

int vant_pm_pal_ft_sleep_enter(void)
{
  // Autosleep is written first; if that fails, the function returns at once and the USB mode is
  // left untouched.
  int rc = write_text(kAutosleep, "mem");
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "write mem to power_sysname failed\n");
    return rc;
  }
  rc = write_text(kUsbMode, "none");
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "write none to usb_sysname failed\n");
  // The result is that of the USB mode write, since autosleep has already succeeded.
  return rc;
}

void vant_pm_al_notify_wakeup_host_state(int type)
{
  // Type 1 sets both reports; 2, 3 and 8 clear both only after a set, then drop the flag; 7 clears
  // only the TCPIP report and leaves the flag; other types write nothing.
  switch (type) {
    case 1:
      g_pm_pal_host_notified = 1;
      report(kTcpipReport, "1", "TCPIP_REPORT_NAME");
      report(kUsbReport, "1", "USB_REPORT_NAME");
      break;
    case 2:
    case 3:
    case 8:
      if (!g_pm_pal_host_notified)
        break;
      report(kTcpipReport, "0", "TCPIP_REPORT_NAME");
      report(kUsbReport, "0", "USB_REPORT_NAME");
      g_pm_pal_host_notified = 0;
      break;
    case 7:
      report(kTcpipReport, "0", "TCPIP_REPORT_NAME");
      break;
    default:
      break;
  }
}

void vant_pm_pal_kmsg_mark(const char *text)
{
  // Non-blocking, so a kernel log without a reader never stalls the caller.
  int fd = open("/dev/kmsg", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // If the kernel log can't be opened, the mark is dropped without a log line.
  if (fd < 0)
    return;
  // The trailing newline ends the record, so each call adds one "vant:"-prefixed line.
  std::string line = std::string("vant:") + text + "\n";
  if (write(fd, line.data(), line.size()) < 0)
    VANT_LOG(VANT_LOG_ERR, "kernel log mark %s not written\n", text);
  close(fd);
}
