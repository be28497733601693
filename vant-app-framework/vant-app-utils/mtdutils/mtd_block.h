// Single erase blocks by index; each call opens and closes its own descriptor. No bad-block
// handling: the caller picks the block.
#pragma once

#include <cstdint>

#include "mtd_partition.h"

// 0; -1 open failed; -2 ECC counters unreadable; -3 seek failed; -4 short read;
// -5 the block lies past the partition's end.
int mtd_read_block_at_index(const mtd_part *part, uint32_t index, void *dst);
// Erases (one retry) and writes the block, without read-back. 0; -1 open failed; -2 seek failed;
// -3 write failed; -4 past the partition's end or the erase failed twice.
int mtd_write_block_at_index(const mtd_part *part, uint32_t index, const void *data);
