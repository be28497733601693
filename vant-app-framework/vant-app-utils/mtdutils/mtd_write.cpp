#include "mtd_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mtd_ctx.h"
#include "mtd_dev.h"

namespace {

unsigned long hex(uint64_t offset)
{
  return static_cast<unsigned long>(offset);
}

int erase_block(int fd, uint64_t offset, uint32_t erase_size)
{
  erase_info_user range{static_cast<uint32_t>(offset), erase_size};
  return mtd_dev_ioctl(fd, MEMERASE, &range);
}

// One erase, write and read-back of the block at offset; true when the flash holds the data.
bool attempt(mtd_write_ctx *ctx, uint64_t offset, const void *data, unsigned char *verify)
{
  const uint32_t erase = ctx->part->erase_size;
  const off_t pos = static_cast<off_t>(offset);
  if (erase_block(ctx->fd, offset, erase) != 0) {
    fprintf(stderr, "mtd: erase failure at 0x%08lx (%s)\n", hex(offset), strerror(errno));
    return false;
  }
  if (lseek(ctx->fd, pos, SEEK_SET) != pos ||
      write(ctx->fd, data, erase) != static_cast<ssize_t>(erase))
    fprintf(stderr, "mtd: write error at 0x%08lx (%s)\n", hex(offset), strerror(errno));
  if (lseek(ctx->fd, pos, SEEK_SET) != pos ||
      read(ctx->fd, verify, erase) != static_cast<ssize_t>(erase)) {
    fprintf(stderr, "mtd: re-read error at 0x%08lx (%s)\n", hex(offset), strerror(errno));
    return false;
  }
  if (memcmp(data, verify, erase) != 0) {
    fprintf(stderr, "mtd: verification error at 0x%08lx (%s)\n", hex(offset), strerror(EIO));
    return false;
  }
  return true;
}

}  // namespace

int mtd_write_good_block(mtd_write_ctx *ctx, const void *data)
{
  const uint32_t erase = ctx->part->erase_size;
  off_t at = lseek(ctx->fd, 0, SEEK_CUR);
  if (at < 0)
    return 1;
  std::unique_ptr<unsigned char[]> verify(new (std::nothrow) unsigned char[erase]);
  if (!verify) {
    printf("malloc failed");
    return -1;
  }
  for (uint64_t offset = static_cast<uint64_t>(at);; offset += erase) {
    if (offset + erase > ctx->part->size) {
      errno = ENOSPC;
      return -1;
    }
    loff_t probe = static_cast<loff_t>(offset);
    int bad = mtd_dev_ioctl(ctx->fd, MEMGETBADBLOCK, &probe);
    if (bad != 0 && !(bad == -1 && errno == EOPNOTSUPP)) {
      ctx->bad_offsets.push_back(static_cast<uint32_t>(offset));
      fprintf(stderr, "mtd: not writing bad block at 0x%08lx (ret %d errno %d)\n", hex(offset), bad,
              errno);
      continue;
    }
    for (int retry = 0; retry < 2; retry++) {
      if (attempt(ctx, offset, data, verify.get())) {
        if (retry > 0)
          fprintf(stderr, "mtd: wrote block after %d retries\n", retry);
        return 0;
      }
    }
    ctx->bad_offsets.push_back(static_cast<uint32_t>(offset));
    fprintf(stderr, "mtd: skipping write block at 0x%08lx\n", hex(offset));
    erase_block(ctx->fd, offset, erase);
  }
}

mtd_write_ctx *mtd_open_write_ctx(const mtd_part *part)
{
  return mtd_new_ctx<mtd_write_ctx>(part, O_RDWR | O_CLOEXEC);
}

ssize_t mtd_write_blocks(mtd_write_ctx *ctx, const void *data, ssize_t length)
{
  if (length <= 0)
    return 0;
  if (!ctx || !data)
    return -1;
  const uint32_t erase = ctx->part->erase_size;
  auto *in = static_cast<const unsigned char *>(data);
  ssize_t done = 0;
  while (done < length) {
    if (ctx->stored == 0 && length - done >= static_cast<ssize_t>(erase)) {
      if (mtd_write_good_block(ctx, in + done) != 0)
        return -1;
      done += erase;
      continue;
    }
    size_t n = static_cast<size_t>(
        std::min<ssize_t>(static_cast<ssize_t>(erase - ctx->stored), length - done));
    memcpy(ctx->buffer + ctx->stored, in + done, n);
    ctx->stored += static_cast<uint32_t>(n);
    done += static_cast<ssize_t>(n);
    if (ctx->stored == erase) {
      if (mtd_write_good_block(ctx, ctx->buffer) != 0)
        return -1;
      ctx->stored = 0;
    }
  }
  return length;
}

int64_t mtd_flush_and_erase(mtd_write_ctx *ctx, int count)
{
  if (!ctx)
    return -1;
  const uint32_t erase = ctx->part->erase_size;
  if (ctx->stored > 0) {
    memset(ctx->buffer + ctx->stored, 0, erase - ctx->stored);
    if (mtd_write_good_block(ctx, ctx->buffer) != 0)
      return -1;
    ctx->stored = 0;
  }
  off_t at = lseek(ctx->fd, 0, SEEK_CUR);
  if (at < 0)
    return -1;
  uint64_t pos = static_cast<uint64_t>(at);
  uint64_t available = pos < ctx->part->size ? (ctx->part->size - pos) / erase : 0;
  uint64_t blocks = count < 0 ? available : static_cast<uint64_t>(count);
  if (blocks > available) {
    errno = ENOSPC;
    return -1;
  }
  uint64_t offset = pos;
  for (uint64_t i = 0; i < blocks; i++, offset += erase) {
    loff_t probe = static_cast<loff_t>(offset);
    if (mtd_dev_ioctl(ctx->fd, MEMGETBADBLOCK, &probe) > 0)
      fprintf(stderr, "mtd: not erasing bad block at 0x%08lx\n", hex(offset));
    else if (erase_block(ctx->fd, offset, erase) != 0)
      fprintf(stderr, "mtd: erase failure at 0x%08lx\n", hex(offset));
  }
  return static_cast<int64_t>(offset);
}

int64_t mtd_ctx_seek(mtd_write_ctx *ctx, uint32_t offset)
{
  if (!ctx)
    return -1;
  off_t at = lseek(ctx->fd, static_cast<off_t>(offset), SEEK_SET);
  return at < 0 ? -1 : at;
}

int mtd_close_write_ctx(mtd_write_ctx *ctx)
{
  if (!ctx)
    return -1;
  int rc = mtd_flush_and_erase(ctx, 0) < 0 ? -1 : 0;
  if (close(ctx->fd) != 0)
    rc = -1;
  delete[] ctx->buffer;
  delete ctx;
  return rc;
}

uint32_t mtd_skip_bad_offsets(const mtd_write_ctx *ctx, uint32_t offset)
{
  if (!ctx)
    return offset;
  for (uint32_t bad : ctx->bad_offsets) {
    if (bad == offset)
      offset += ctx->part->erase_size;
    else if (bad > offset)
      break;
  }
  return offset;
}
