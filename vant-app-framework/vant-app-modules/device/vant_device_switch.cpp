// Switch words of the module, the one-time SYSCMD override file and the diag thread of start-up.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "vant_device_internal.h"
#include "vant_device_pal.h"
#include "vant_device_switch.h"
#include "vant_dm_setting.h"
#include "vant_file_ops.h"
#include "vant_log.h"
#include "vant_string.h"

int32_t g_device_diag_switch = 0;
int32_t g_device_adb_switch = 0;
int32_t g_device_syscmd_switch = 0;
int32_t g_device_diag_save_type = 0;
bool g_device_syscmden_done = false;

namespace {

const char kOverrideFile[] = "/data/enable_syscmd.cfg";
const char kNoOverride[] = "55";
constexpr int kOverrideReadLen = 8;

// The whole text as a decimal int32, white space around it allowed.
bool parse_switch(const char *text, int32_t *value)
{
  errno = 0;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
    return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Leaves exactly "55" in the file, so that the override acts once.
void mark_override_done()
{
  int fd = open(kOverrideFile, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || write(fd, kNoOverride, sizeof kNoOverride - 1) != sizeof kNoOverride - 1)
    VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", kOverrideFile);
  if (fd >= 0)
    close(fd);
}

}  // namespace

int vant_device_oem_set_syscmden(void)
{
  g_device_syscmden_done = true;
  char buf[kOverrideReadLen + 1] = {};
  int rc = vant_read_file(kOverrideFile, buf, kOverrideReadLen);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_INFO, "get oem syscmden fail.\n");
    return rc;
  }
  const char *text = vant_str_trim(buf);
  if (strcasecmp(text, kNoOverride) == 0)
    return 0;
  int32_t value = 0;
  if (!parse_switch(text, &value)) {
    VANT_LOG(VANT_LOG_ERR, "invalid syscmd switch in %s: %s\n", kOverrideFile, text);
    return 0;
  }
  VANT_LOG(VANT_LOG_INFO, "syscmd switch %d from %s\n", value, kOverrideFile);
  const vant_dm_write_item items[] = {{DEVICE_DATA_SYSCMD_SWITCH_ID, &value, sizeof value}};
  if (vant_dm_write_setting(&g_device_dm, items, 1, [&] {
        mark_override_done();
        g_device_syscmd_switch = value;
        return 0;
      }) != 0) {
    // The file keeps the number for the next start, which tries again; until then the stored
    // switch stays in force.
    VANT_LOG(VANT_LOG_ERR, "Save syscmd switch failed.\n");
  }
  return 0;
}

void *vant_device_set_diagen_thread(void *arg)
{
  int32_t value = arg ? *static_cast<int32_t *>(arg) : 0;
  if (vant_device_pal_set_diagen(value) != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_device_pal_set_diagen failed\n");
  return arg;
}
