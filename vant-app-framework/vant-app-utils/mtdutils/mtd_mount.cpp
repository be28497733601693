#include "mtd_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "mtd_dev.h"
#include "vant_log.h"

int mtd_mount_partition(const mtd_part *part, const char *mount_point, const char *fs_type,
                        int read_only)
{
  if (!part || !mount_point || !fs_type) {
    errno = EINVAL;
    return -1;
  }
  char device[64];
  mtd_block_device_path(part, device, sizeof device);
  const unsigned long flags = MS_NOATIME | MS_NODIRATIME | MS_NODEV;
  int rc = -1;
  if (!read_only)
    rc = mtd_dev_mount(device, mount_point, fs_type, flags, nullptr);
  if (read_only || rc < 0) {
    rc = mtd_dev_mount(device, mount_point, fs_type, flags | MS_RDONLY, nullptr);
    if (rc < 0) {
      VANT_LOG(VANT_LOG_ERR, "Failed to mount %s on %s: %s\n", device, mount_point,
               strerror(errno));
      return rc;
    }
    VANT_LOG(VANT_LOG_INFO, "Mount %s on %s read-only\n", device, mount_point);
  }
  struct stat st;
  rc = stat(mount_point, &st);
  if (rc < 0)
    return rc;
  if ((st.st_mode & 0111) != 0111) {
    VANT_LOG(VANT_LOG_INFO, "Fixing execute permissions for %s\n", mount_point);
    rc = chmod(mount_point, (st.st_mode & 07777) | 0111);
    if (rc < 0) {
      VANT_LOG(VANT_LOG_ERR, "Couldn't fix permissions for %s: %s\n", mount_point,
               strerror(errno));
      return rc;
    }
  }
  return 0;
}
