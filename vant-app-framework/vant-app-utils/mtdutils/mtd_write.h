// Buffered writing of an MTD partition: every erase block is erased, written and read back, with
// one retry; bad blocks and blocks that fail twice are skipped and their offsets remembered.
// Problems are reported as "mtd: ..." lines on standard error. Data is on flash once a whole
// block was written, or after a flush or close.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "mtd_partition.h"

struct mtd_write_ctx {
  const mtd_part *part;
  unsigned char *buffer;  // one erase block
  uint32_t stored;        // bytes waiting in the buffer
  int fd;                 // "/dev/mtdN", read-write
  std::vector<uint32_t> bad_offsets;  // blocks skipped so far, in increasing order
};

mtd_write_ctx *mtd_open_write_ctx(const mtd_part *part);
// Takes length bytes; whole blocks go to flash at once, a partial one waits. The length, or -1.
ssize_t mtd_write_blocks(mtd_write_ctx *ctx, const void *data, ssize_t length);
// Writes out a waiting partial block padded with zeros, then erases count blocks from there
// (below 0: up to the partition's end). The offset after the erased range, or -1.
int64_t mtd_flush_and_erase(mtd_write_ctx *ctx, int count);
// Moves to an absolute offset; a waiting partial block is written where the writer then stands.
int64_t mtd_ctx_seek(mtd_write_ctx *ctx, uint32_t offset);
// Flushes a waiting partial block and closes; the context is released in every case. 0, or -1.
int mtd_close_write_ctx(mtd_write_ctx *ctx);
// The first offset at or after the given one that is not a skipped block.
uint32_t mtd_skip_bad_offsets(const mtd_write_ctx *ctx, uint32_t offset);

// Writes one erase block at the first good block from the descriptor's position. 0 with the
// descriptor just after it; -1 on failure (errno ENOSPC at the partition's end); 1 when the
// position cannot be taken.
int mtd_write_good_block(mtd_write_ctx *ctx, const void *data);
