/*
 * Reads or writes one erase block of an MTD partition, chosen by index. The byte offset is index
 * times the erase size, computed in 64 bits. Each call opens the path from mtd_device_path, and Fd
 * closes it on every return. A write erases the block, trying the erase twice at most, then seeks
 * and writes the whole block.
 */
#include "mtd_block.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mtd_dev.h"

namespace {

// Closes the descriptor on every return.
struct Fd {
  int fd;
  ~Fd()
  {
    if (fd >= 0)
      close(fd);
  }
};

int open_device(const mtd_part *part, int flags)
{
  char path[64];
  mtd_device_path(part, path, sizeof path);
  return open(path, flags | O_CLOEXEC);
}

bool seek_to(int fd, uint64_t offset)
{
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

}  // namespace

int mtd_read_block_at_index(const mtd_part *part, uint32_t index, void *dst)
{
  if (!part || !dst)
    return -1;
  // For example, index 3 with an erase size of 0x20000 gives offset 0x60000.
  const uint64_t offset = static_cast<uint64_t>(index) * part->erase_size;
  Fd dev{open_device(part, O_RDONLY)};
  if (dev.fd < 0)
    return -1;
  mtd_ecc_stats stats{};
  if (mtd_dev_ioctl(dev.fd, ECCGETSTATS, &stats) != 0) {
    fprintf(stderr, "mtd: ECCGETSTATS error (%s)\n", strerror(errno));
    return -2;
  }
  if (!seek_to(dev.fd, offset))
    return -3;
  // The block must end inside the partition. This check runs after the seek, so a seek failure
  // returns -3 before it.
  if (offset + part->erase_size > part->size)
    return -5;
  if (read(dev.fd, dst, part->erase_size) != static_cast<ssize_t>(part->erase_size))
    return -4;
  return 0;
}

int mtd_write_block_at_index(const mtd_part *part, uint32_t index, const void *data)
{
  if (!part || !data)
    return -1;
  const uint64_t offset = static_cast<uint64_t>(index) * part->erase_size;
  Fd dev{open_device(part, O_RDWR)};
  if (dev.fd < 0)
    return -1;
  if (!seek_to(dev.fd, offset))
    return -2;
  if (offset + part->erase_size > part->size)
    return -4;
  erase_info_user range{static_cast<uint32_t>(offset), part->erase_size};
  int retries = 0;
  while (mtd_dev_ioctl(dev.fd, MEMERASE, &range) != 0) {
    fprintf(stderr, "mtd: erase failure at 0x%08lx (%s)\n", static_cast<unsigned long>(offset),
            strerror(errno));
    // After a second failed erase the call returns -4, the same code as a block past the end.
    if (++retries == 2)
      return -4;
  }
  if (!seek_to(dev.fd, offset) ||
      write(dev.fd, data, part->erase_size) != static_cast<ssize_t>(part->erase_size))
    return -3;
  // retries can only be 1 here, meaning the first erase failed and the second succeeded.
  if (retries > 0)
    fprintf(stderr, "mtd: wrote block after %d retries\n", retries);
  return 0;
}
