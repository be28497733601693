#include "mtd_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mtd_ctx.h"
#include "mtd_dev.h"

namespace {

bool ecc_stats(int fd, mtd_ecc_stats *stats)
{
  if (mtd_dev_ioctl(fd, ECCGETSTATS, stats) == 0)
    return true;
  fprintf(stderr, "mtd: ECCGETSTATS error (%s)\n", strerror(errno));
  return false;
}

bool past_end(uint64_t offset, uint32_t erase_size, uint32_t part_size)
{
  if (offset + erase_size <= part_size)
    return false;
  errno = ENOSPC;
  return true;
}

}  // namespace

int mtd_read_good_block(uint32_t part_size, uint32_t erase_size, int fd, void *dst)
{
  mtd_ecc_stats before{};
  if (!ecc_stats(fd, &before))
    return -1;
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0)
    return -1;
  uint64_t offset = static_cast<uint64_t>(at);
  if (past_end(offset, erase_size, part_size))
    return -1;
  for (;;) {
    off_t pos = static_cast<off_t>(offset);
    if (lseek(fd, pos, SEEK_SET) != pos ||
        read(fd, dst, erase_size) != static_cast<ssize_t>(erase_size)) {
      fprintf(stderr, "mtd: read error at 0x%08lx (%s)\n", static_cast<unsigned long>(offset),
              strerror(errno));
    } else {
      mtd_ecc_stats after{};
      if (!ecc_stats(fd, &after))
        return -1;
      if (after.failed > before.failed) {
        fprintf(stderr, "mtd: ECC errors (%d soft, %d hard) at 0x%08lx\n",
                static_cast<int>(after.corrected - before.corrected),
                static_cast<int>(after.failed - before.failed), static_cast<unsigned long>(offset));
        before = after;
      } else {
        loff_t probe = static_cast<loff_t>(offset);
        int bad = mtd_dev_ioctl(fd, MEMGETBADBLOCK, &probe);
        if (bad == 0)
          return 0;
        fprintf(stderr, "mtd: MEMGETBADBLOCK returned %d at 0x%08lx (errno=%d)\n", bad,
                static_cast<unsigned long>(offset), errno);
      }
    }
    offset += erase_size;
    if (past_end(offset, erase_size, part_size))
      return -1;
  }
}

mtd_read_ctx *mtd_open_read_ctx(const mtd_part *part)
{
  mtd_read_ctx *ctx = mtd_new_ctx<mtd_read_ctx>(part, O_RDONLY | O_CLOEXEC);
  if (ctx)
    ctx->consumed = part->erase_size;  // the buffer starts empty
  return ctx;
}

ssize_t mtd_read_blocks(mtd_read_ctx *ctx, void *dst, ssize_t length)
{
  if (length <= 0)
    return 0;
  if (!ctx || !dst)
    return -1;
  const uint32_t erase = ctx->part->erase_size;
  auto *out = static_cast<unsigned char *>(dst);
  ssize_t done = 0;
  while (done < length) {
    if (ctx->consumed < erase) {
      size_t n = static_cast<size_t>(
          std::min<ssize_t>(static_cast<ssize_t>(erase - ctx->consumed), length - done));
      memcpy(out + done, ctx->buffer + ctx->consumed, n);
      ctx->consumed += static_cast<uint32_t>(n);
      done += static_cast<ssize_t>(n);
      continue;
    }
    while (length - done >= static_cast<ssize_t>(erase)) {
      if (mtd_read_good_block(ctx->part->size, erase, ctx->fd, out + done) != 0)
        return -1;
      done += erase;
    }
    if (done < length) {
      if (mtd_read_good_block(ctx->part->size, erase, ctx->fd, ctx->buffer) != 0)
        return -1;
      ctx->consumed = 0;
    }
  }
  return length;
}

int64_t mtd_ctx_seek(mtd_read_ctx *ctx, uint32_t offset)
{
  if (!ctx)
    return -1;
  off_t at = lseek(ctx->fd, static_cast<off_t>(offset), SEEK_SET);
  if (at < 0)
    return -1;
  // Buffered bytes belong to the old position.
  ctx->consumed = ctx->part->erase_size;
  return at;
}

void mtd_close_read_ctx(mtd_read_ctx *ctx)
{
  if (!ctx)
    return;
  close(ctx->fd);
  delete[] ctx->buffer;
  delete ctx;
}
