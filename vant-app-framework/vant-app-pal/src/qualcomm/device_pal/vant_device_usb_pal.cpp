#include "vant_device_usb_pal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ini_reader.h"
#include "vant_device_usb_pal_list.h"
#include "vant_file_ops.h"
#include "vant_log.h"
#include "vant_shell.h"
#include "vant_timer.h"

const char VANT_USB_COMPOSITION_SCRIPT[] = "/sbin/usb/compositions/vantrel";
const char VANT_USB_MODE_FILE[] = "/data/usbmode.cfg";
const char VANT_USB_MODE_BACKUP_FILE[] = "/databak/usbmode.cfg";

namespace {

const char kNoList[] = "dummy";

// The set runs on the device module's thread and the restart on the timer thread: both touch the
// timer record, so each does it under this lock.
std::mutex g_restart_mutex;
vant_timer g_restart_timer;

void restart_timer_handler(void *)
{
  vant_device_usb_pal_restart_composition_cb();
}

void run(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));  // the outcome is not looked at
}

bool write_all(int fd, const char *data, size_t len)
{
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, data + done, len - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces the content of an existing mode file: the new text over the start, then the file cut
// to it, so that a shorter mode leaves no digits of the old one behind. 0, 4 or 7.
int write_mode_file(const char *path, const char *text, size_t len)
{
  int fd;
  do
    fd = open(path, O_WRONLY | O_DSYNC | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", path);
    return VANT_FILE_OPEN_FAILED;
  }
  bool ok = write_all(fd, text, len) && ftruncate(fd, static_cast<off_t>(len)) == 0 && fdatasync(fd) == 0;
  close(fd);
  if (!ok) {
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", path);
    return VANT_FILE_WRITE_FAILED;
  }
  return VANT_FILE_OK;
}

// (Re)arms the one-shot restart: a set within the second moves it to one second after the last.
void schedule_restart()
{
  std::lock_guard<std::mutex> lock(g_restart_mutex);
  g_restart_timer.it_value = {1, 0};
  g_restart_timer.it_interval = {0, 0};
  g_restart_timer.cb = {restart_timer_handler, nullptr};
  if (g_restart_timer.state == VANT_TIMER_NONE)
    vant_timer_create(&g_restart_timer);
  vant_timer_start(&g_restart_timer);
}

}  // namespace

int vant_device_usb_pal_get_usb_mode(char *buf)
{
  if (!buf)
    return 3;
  ini_gets("", "usb_mode", kNoList, buf, VANT_USB_MODE_LIST_SIZE, VANT_USB_COMPOSITION_SCRIPT);
  return strcmp(buf, kNoList) == 0 ? VANT_USB_MODE_ERR_NO_LIST : 0;
}

int vant_device_usb_pal_read_usb_mode_cfg(int32_t *mode)
{
  if (!mode)
    return 3;
  // Room for any 32-bit decimal text, so that every mode a set writes reads back whole.
  char text[12] = {0};
  int rc = vant_read_file(VANT_USB_MODE_FILE, text, sizeof text - 1);
  if (rc != VANT_FILE_OK)
    return rc;
  errno = 0;
  long value = strtol(text, nullptr, 10);
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    VANT_LOG(VANT_LOG_ERR, "bad usb mode <%s> in %s\n", text, VANT_USB_MODE_FILE);
    return VANT_FILE_READ_FAILED;
  }
  *mode = static_cast<int32_t>(value);
  return VANT_FILE_OK;
}

int vant_device_pal_set_usb_mode(int32_t mode)
{
  char list[VANT_USB_MODE_LIST_SIZE];
  int rc = vant_device_usb_pal_get_usb_mode(list);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "get_usb_mode_array err:%d\n", rc);
    return rc;
  }
  if (!vant_usb_mode_list_accepts(list, mode)) {
    VANT_LOG(VANT_LOG_ERR, "not support %d\n", mode);
    return VANT_USB_MODE_ERR_UNSUPPORTED;
  }

  char text[16];
  int len = snprintf(text, sizeof text, "%d", mode);
  rc = write_mode_file(VANT_USB_MODE_FILE, text, static_cast<size_t>(len));
  VANT_LOG(VANT_LOG_INFO, "write <%s> to %s\n", text, VANT_USB_MODE_FILE);
  if (rc != VANT_FILE_OK)
    return rc;
  write_mode_file(VANT_USB_MODE_BACKUP_FILE, text, static_cast<size_t>(len));
  schedule_restart();
  return 0;
}

int vant_device_usb_pal_restart_composition_cb(void)
{
  // The timer goes first: a set that comes while the composition is being applied arms a new
  // restart instead of being dropped with this one.
  {
    std::lock_guard<std::mutex> lock(g_restart_mutex);
    if (g_restart_timer.state == VANT_TIMER_RUNNING)
      vant_timer_stop(&g_restart_timer);
    if (g_restart_timer.state != VANT_TIMER_NONE)
      vant_timer_delete(&g_restart_timer);
  }
  run("systemctl stop vant-at-client.service");
  run("usb_composition vantrel n y y y >&2");
  usleep(500000);
  run("systemctl start vant-at-client.service");
  return 0;
}
