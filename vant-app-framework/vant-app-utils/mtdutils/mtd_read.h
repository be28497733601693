// Buffered reading of an MTD partition that skips bad blocks and blocks showing new uncorrectable
// ECC errors. Problems are reported as "mtd: ..." lines on standard error.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "mtd_partition.h"

struct mtd_read_ctx {
  const mtd_part *part;
  unsigned char *buffer;  // one erase block
  uint32_t consumed;      // bytes of the buffer handed out; erase size when it is empty
  int fd;                 // "/dev/mtdN", read-only
};

// Null when memory or the device cannot be had.
mtd_read_ctx *mtd_open_read_ctx(const mtd_part *part);
// Delivers length bytes from the current position, or -1; 0 for a length of 0 or less.
ssize_t mtd_read_blocks(mtd_read_ctx *ctx, void *dst, ssize_t length);
// Moves to an absolute offset and drops bytes still buffered from the old position.
// The new position, or -1.
int64_t mtd_ctx_seek(mtd_read_ctx *ctx, uint32_t offset);
void mtd_close_read_ctx(mtd_read_ctx *ctx);

// Reads the first good block at or after the descriptor's position into dst (one erase block).
// 0, with the descriptor just after that block; -1 (errno ENOSPC at the partition's end).
int mtd_read_good_block(uint32_t part_size, uint32_t erase_size, int fd, void *dst);
