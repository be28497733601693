// The module's Linux switches (download mode, diagnostics, adb), the download-mode reboots and the
// reboot of +CFUN=15.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qmi_dms_v01.h"
#include "vant_device_pal.h"
#include "vant_file_ops.h"
#include "vant_log.h"
#include "vant_shell.h"

namespace {

const char kDownloadModeNode[] = "/sys/module/msm_poweroff/parameters/download_mode";
const char kDiagFifo[] = "/tmp/diagen.fifo";

struct dl_mode_row {
  const char *name;
  const char *cmd;
};

const dl_mode_row k_dl_modes[] = {
    {"edl", "sys_reboot edl &"},
    {"recovery", "sys_reboot recovery &"},
    {"fastboot", "sys_reboot bootloader &"},
    {nullptr, nullptr},
};

// Shell commands whose outcome nobody waits for: a failure is only logged.
void run(const char *cmd)
{
  int rc = vant_shell_run(cmd);
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "\"%s\" ended with %d\n", cmd, rc);
}

bool is_root_fifo(const struct stat &st)
{
  return S_ISFIFO(st.st_mode) && st.st_uid == 0;
}

void *reboot_thread(void *)
{
  usleep(500000);
  run("echo none > /sys/devices/platform/8a00000.ssusb/mode");  // USB controller off first
  run("sys_reboot");
  return nullptr;
}

}  // namespace

int vant_device_pal_set_dumpen(int value)
{
  char text[16];
  int n = snprintf(text, sizeof text, "%d", value);
  return vant_write_file(kDownloadModeNode, text, n);
}

int vant_device_pal_set_diagen(int value)
{
  char text[16];
  int n = snprintf(text, sizeof text, "%d", value);

  if (mkfifo(kDiagFifo, 0664) != 0 && errno != EEXIST) {
    VANT_LOG(VANT_LOG_ERR, "fifo create failed!\n");
    return -1;
  }
  // Only our own FIFO in the shared /tmp: no link, no file or node someone else placed there.
  // Non-blocking, so that a missing reader fails the call instead of holding the device module.
  struct stat st;
  if (lstat(kDiagFifo, &st) != 0 || !is_root_fifo(st)) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", kDiagFifo);
    return VANT_FILE_OPEN_FAILED;
  }
  int fd = open(kDiagFifo, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0 || !is_root_fifo(st)) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", kDiagFifo);
    if (fd >= 0)
      close(fd);
    return VANT_FILE_OPEN_FAILED;
  }
  ssize_t w;
  do
    w = write(fd, text, static_cast<size_t>(n));
  while (w < 0 && errno == EINTR);
  close(fd);
  if (w != n) {
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", kDiagFifo);
    return VANT_FILE_WRITE_FAILED;
  }
  return VANT_FILE_OK;
}

int vant_device_set_adben(int flag)
{
  const char *cmd = flag ? "touch /data/adbdlock" : "rm -rf /data/adbdlock";
  int rc = vant_shell_run(cmd);
  if (rc != 0) {
    // The switch then stands as it was: a caller must not record a lock that is not there.
    VANT_LOG(VANT_LOG_ERR, "\"%s\" ended with %d\n", cmd, rc);
    return -1;
  }
  return 0;
}

int vant_device_pal_set_gtdlmode(const char *mode)
{
  if (!mode)
    return 3;
  size_t len = strlen(mode);
  const dl_mode_row *row = k_dl_modes;
  while (row->name && strncmp(row->name, mode, len) != 0)
    row++;
  VANT_LOG(VANT_LOG_WARN, "%s=%s\n", "vant_device_pal_set_gtdlmode", mode);
  if (!row->name)
    return 3;
  run(row->cmd);
  return 0;
}

int vant_device_pal_reboot(void)
{
  run("echo off > /sys/power/autosleep");
  if (vant_qmi_dms_set_operationg_mode(DMS_OP_MODE_LOW_POWER_V01) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, dms set operation mode \r\n");
  sync();
  pthread_t tid;
  if (pthread_create(&tid, nullptr, reboot_thread, nullptr) == 0) {
    pthread_detach(tid);  // nobody waits for it: it ends the system
    run("echo \"cread cfun thread ok\" > /dev/kmsg");
  } else {
    run("echo \"cread cfun thread err\" > /dev/kmsg");
  }
  return 0;
}

int vant_device_pal_stub_ok(void)
{
  return 0;
}

int vant_device_pal_get_dev_info_stub(char *buf)
{
  (void)buf;
  return 0;
}
