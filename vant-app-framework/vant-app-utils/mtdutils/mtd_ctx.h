// Opening of the read and write contexts, which both buffer one erase block.
#pragma once

#include <fcntl.h>

#include <new>

#include "mtd_partition.h"

// A new context (mtd_read_ctx or mtd_write_ctx, its other fields zero) with an erase-block buffer
// and the partition's device opened with flags. Null when memory or the device cannot be had.
template <typename Ctx>
Ctx *mtd_new_ctx(const mtd_part *part, int flags)
{
  if (!part || part->erase_size == 0)
    return nullptr;
  auto *ctx = new (std::nothrow) Ctx{};
  if (!ctx)
    return nullptr;
  ctx->part = part;
  ctx->fd = -1;
  ctx->buffer = new (std::nothrow) unsigned char[part->erase_size];
  char path[64];
  mtd_device_path(part, path, sizeof path);
  if (ctx->buffer)
    ctx->fd = open(path, flags);
  if (ctx->fd < 0) {
    delete[] ctx->buffer;
    delete ctx;
    return nullptr;
  }
  return ctx;
}
