#include "mtd_partition.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mtd_dev.h"

namespace {

mtd_part *g_parts = nullptr;
int g_count = -1;

void clear_table()
{
  for (int i = 0; i < MTD_MAX_PARTITIONS; i++) {
    free(g_parts[i].name);
    g_parts[i] = mtd_part{-1, 0, 0, nullptr};
  }
}

// The whole file, however long: a large partition table must not lose its last lines.
bool read_proc_mtd(std::string *text)
{
  int fd = open("/proc/mtd", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char buf[1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      errno = err;
      return false;
    }
    if (n == 0)
      break;
    text->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

const char *recorded_name(const char *name)
{
  if (strcmp(name, "appsbl") == 0)
    return "aboot";
  if (strcmp(name, "apps") == 0)
    return "boot";
  return name;
}

// Fills the entry of one "mtdN: size erasesize "name"" line. False when memory ran out.
bool parse_line(const std::string &line)
{
  int dev = -1;
  unsigned size = 0, erase_size = 0;
  char name[64] = {0};
  if (sscanf(line.c_str(), "mtd%d: %x %x \"%63[^\"]", &dev, &size, &erase_size, name) != 4)
    return true;
  if (dev < 0 || dev >= MTD_MAX_PARTITIONS)
    return true;
  char *copy = strdup(recorded_name(name));
  if (!copy)
    return false;
  mtd_part &part = g_parts[dev];
  if (part.device < 0)
    g_count++;
  free(part.name);
  part = mtd_part{dev, size, erase_size, copy};
  return true;
}

template <typename Match>
const mtd_part *find(Match match)
{
  if (!g_parts)
    return nullptr;
  for (int i = 0; i < MTD_MAX_PARTITIONS; i++) {
    const mtd_part &part = g_parts[i];
    if (part.device >= 0 && part.name && match(part))
      return &part;
  }
  return nullptr;
}

}  // namespace

int mtd_parse_proc_mtd(void)
{
  if (!g_parts) {
    g_parts = static_cast<mtd_part *>(calloc(MTD_MAX_PARTITIONS, sizeof(mtd_part)));
    if (!g_parts) {
      errno = ENOMEM;
      return -1;
    }
    for (int i = 0; i < MTD_MAX_PARTITIONS; i++)
      g_parts[i].device = -1;
  }
  if (g_count > 0)
    return g_count;

  clear_table();
  g_count = 0;
  std::string text;
  if (!read_proc_mtd(&text)) {
    g_count = -1;
    return -1;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    if (!parse_line(text.substr(start, end - start))) {
      errno = ENOMEM;
      g_count = -1;
      return -1;
    }
    start = end + 1;
  }
  return g_count;
}

const mtd_part *mtd_partition_by_name(const char *name)
{
  if (!name)
    return nullptr;
  return find([name](const mtd_part &p) { return strcmp(p.name, name) == 0; });
}

const mtd_part *mtd_partition_by_block_path(const char *path)
{
  if (!path)
    return nullptr;
  return find([path](const mtd_part &p) {
    char own[64];
    mtd_block_device_path(&p, own, sizeof own);
    return strcmp(own, path) == 0;
  });
}

void mtd_device_path(const mtd_part *part, char *out, unsigned size)
{
  snprintf(out, size, "/dev/mtd%d", part->device);
}

void mtd_block_device_path(const mtd_part *part, char *out, unsigned size)
{
  snprintf(out, size, "/dev/mtdblock%d", part->device);
}

int mtd_query_geometry(const mtd_part *part, uint32_t *size, uint32_t *erase_size,
                       uint32_t *write_size)
{
  if (!part)
    return -1;
  char path[64];
  mtd_device_path(part, path, sizeof path);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  mtd_info_user info{};
  int rc = mtd_dev_ioctl(fd, MEMGETINFO, &info);
  close(fd);
  if (rc != 0)
    return -1;
  if (size)
    *size = info.size;
  if (erase_size)
    *erase_size = info.erasesize;
  if (write_size)
    *write_size = info.writesize;
  return 0;
}
