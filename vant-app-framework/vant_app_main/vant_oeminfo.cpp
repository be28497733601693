#include "vant_oeminfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mtdutils.h"
#include "vant_log.h"
#include "vant_shell.h"

namespace {

const char kPartition[] = "oeminfo";
constexpr size_t kCountOffset = 64;

// The whole erase blocks that hold the record: clearing the count must not wipe the rest.
using Area = std::vector<unsigned char>;

const mtd_part *find_partition()
{
  if (mtd_parse_proc_mtd() <= 0) {
    VANT_LOG(VANT_LOG_ERR, "scan mtd_part failed.\n");
    return nullptr;
  }
  const mtd_part *part = mtd_partition_by_name(kPartition);
  if (!part)
    VANT_LOG(VANT_LOG_ERR, "Can't find mtd_part.(%s).\n", strerror(errno));
  return part;
}

size_t area_size(const mtd_part *part)
{
  size_t erase = part->erase_size ? part->erase_size : 1;
  return (VANT_OEMINFO_RECORD_SIZE + erase - 1) / erase * erase;
}

// The area as the reader finds it: bad blocks and blocks with new ECC errors skipped.
int load(const mtd_part *part, Area *area, const char *open_error)
{
  mtd_read_ctx *ctx = mtd_open_read_ctx(part);
  if (!ctx) {
    VANT_LOG(VANT_LOG_ERR, open_error, part->name, strerror(errno));
    return -1;
  }
  area->assign(area_size(part), 0);
  ssize_t n = mtd_read_blocks(ctx, area->data(), static_cast<ssize_t>(area->size()));
  if (n != static_cast<ssize_t>(area->size()))
    VANT_LOG(VANT_LOG_ERR, "Can't read %s.\n(%s)\n", part->name, strerror(errno));
  mtd_close_read_ctx(ctx);
  return n == static_cast<ssize_t>(area->size()) ? 0 : -1;
}

// Erases, writes and verifies the area's blocks; the writer skips bad blocks as the reader does.
int store(const mtd_part *part, const Area &area)
{
  mtd_write_ctx *ctx = mtd_open_write_ctx(part);
  if (!ctx) {
    VANT_LOG(VANT_LOG_ERR, "Can't open %s\n(%s)\n", part->name, strerror(errno));
    return -1;
  }
  ssize_t n = mtd_write_blocks(ctx, area.data(), static_cast<ssize_t>(area.size()));
  bool written = n == static_cast<ssize_t>(area.size());
  if (!written)
    VANT_LOG(VANT_LOG_ERR, "Can't write %s\n(%s)\n", part->name, strerror(errno));
  bool closed = mtd_close_write_ctx(ctx) == 0;
  return written && closed ? 0 : -1;
}

void kmsg(const char *command)
{
  // The mark is all that matters; its status is not.
  if (vant_shell_run(command) == -1)
    VANT_LOG(VANT_LOG_ERR, "system failed: %s\n", strerror(errno));
}

int32_t boot_count(const Area &area)
{
  int32_t count = 0;
  memcpy(&count, area.data() + kCountOffset, sizeof count);
  return count;
}

}  // namespace

int odm_read_oeminfo(vant_oeminfo_record *p_oeminfo)
{
  if (!p_oeminfo) {
    VANT_LOG(VANT_LOG_ERR, "ERROR: p_oeminfo is NULL.\n");
    return -1;
  }
  const mtd_part *part = find_partition();
  Area area;
  if (!part || load(part, &area, "Can't open %s.\n(%s)\n") != 0)
    return -1;
  memcpy(p_oeminfo, area.data(), VANT_OEMINFO_RECORD_SIZE);
  return 0;
}

int odm_write_oeminfo(const vant_oeminfo_record *p_oeminfo)
{
  if (!p_oeminfo) {
    VANT_LOG(VANT_LOG_ERR, "ERROR: p_oeminfo is NULL.\n");
    return -1;
  }
  const mtd_part *part = find_partition();
  Area area;
  if (!part || load(part, &area, "Can't open %s\n(%s)\n") != 0)
    return -1;
  memcpy(area.data(), p_oeminfo, VANT_OEMINFO_RECORD_SIZE);
  return store(part, area);
}

int get_set_boot_times(void)
{
  // One read of the block and, when the count must be cleared, one write of the same block.
  const mtd_part *part = find_partition();
  Area area;
  if (!part || load(part, &area, "Can't open %s.\n(%s)\n") != 0) {
    kmsg("echo \"odm_read_oeminfo error\" > /dev/kmsg");
    VANT_LOG(VANT_LOG_ERR, "odm_read_oeminfo OEMINFO:%d\n", 0);
    return -1;
  }
  int32_t count = boot_count(area);
  char command[300];
  snprintf(command, sizeof command, "echo ok odm_read_oeminfo OEMINFO:%d > /dev/kmsg",
           static_cast<int>(count));
  kmsg(command);
  if (count == 0)
    return 0;

  count = 0;
  memcpy(area.data() + kCountOffset, &count, sizeof count);
  int rc = store(part, area);
  if (rc == 0) {
    kmsg("echo \"odm_write_oeminfo ok\" > /dev/kmsg");
    return 0;
  }
  kmsg("echo \"odm_write_oeminfo error\" > /dev/kmsg");
  VANT_LOG(VANT_LOG_ERR, "odm_write_oeminfo OEMINFO :%d\n", static_cast<int>(count));
  return rc;
}
