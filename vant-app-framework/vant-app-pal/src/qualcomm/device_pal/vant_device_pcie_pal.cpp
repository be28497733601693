/*
 * Reads PCIe state by running fixed commands through popen (cat of two sysfs nodes, and lspci) and
 * copying their output into the caller's buffer, or by opening the root-complex folder. The
 * loopback, clock and lspci calls share capture, and the loopback value builds on a four-byte
 * loopback read.
 */
#include "vant_device_pcie_pal.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "vant_log.h"

namespace {

const char kLoopbackCmd[] = "cat /sys/devices/platform/80000.qcom,pcie/debug/pcie_loopback_function";
const char kClockTestCmd[] = "cat /sys/devices/platform/1c00000.qcom,pcie/ft_pcie_clk_test";
const char kRootComplexDir[] = "/sys/devices/platform/1c00000.qcom,pcie";

// Runs a fixed command and reads at most size - 1 bytes of its output into the cleared buf.
// The count read; -1 when the command cannot be started.
int capture(const char *cmd, char *buf, int size, bool log_stream)
{
  FILE *f = popen(cmd, "re");
  if (log_stream)
    VANT_LOG(VANT_LOG_WARN, "popen = %d\n", f ? fileno(f) : 0);
  if (!f)
    return -1;
  // Clearing first and reading at most size - 1 keeps the text NUL-terminated: size 4 with the
  // output "123456" leaves "123".
  memset(buf, 0, static_cast<size_t>(size));
  size_t n = fread(buf, 1, static_cast<size_t>(size - 1), f);
  // The exit status is dropped: a cat of a missing node reads 0 bytes and still counts as success.
  pclose(f);
  return static_cast<int>(n);
}

}  // namespace

int vant_system_gtpcie_loopback_get(char *buf, int size)
{
  if (!buf || size < 1)
    return -1;
  if (capture(kLoopbackCmd, buf, size, true) < 0)
    return -1;
  VANT_LOG(VANT_LOG_WARN, "buf = %s\n", buf);
  return 0;
}

int vant_pcie_pal_loopback_function_vol(char *buf)
{
  int value = 2;
  if (buf && vant_system_gtpcie_loopback_get(buf, 4) == 0) {
    if (buf[0] == '0')
      value = 0;
    else if (buf[0] == '1')
      value = 1;
  }
  VANT_LOG(VANT_LOG_WARN, "loopback value = %d\n", value);
  return value;
}

int vant_pcie_pal_is_present(void)
{
  DIR *d = opendir(kRootComplexDir);
  if (!d)
    return -1;
  closedir(d);
  return 0;
}

int vant_pcie_clk_get(void)
{
  char buf[50];
  int n = capture(kClockTestCmd, buf, sizeof buf, false);
  if (n < 0)
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "ret=%d\n", n);
  // Empty output leaves buf[0] at 0, so it fails too.
  return buf[0] == 'C' ? 0 : -1;
}

int vant_pcie_get_lspci(char *buf, int size)
{
  if (!buf || size < 1)
    return -1;
  int n = capture("lspci", buf, size, false);
  if (n < 0)
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "ret=%d\n", n);
  return 0;
}
