// The MTD partition table of "/proc/mtd": one process-wide table of 64 entries indexed by device
// number, read once and kept. Not locked: one caller at a time (the start-up thread).
#pragma once

#include <cstdint>

enum { MTD_MAX_PARTITIONS = 64 };

struct mtd_part {
  int device;           // N of "/dev/mtdN"; -1 marks an empty entry
  uint32_t size;        // partition size in bytes
  uint32_t erase_size;  // erase-block size in bytes
  char *name;           // "appsbl" is kept as "aboot", "apps" as "boot"
};

// Reads "/proc/mtd" unless an earlier call already found partitions. Returns the number of
// partitions (0 when the file holds none), or -1 (errno ENOMEM when memory ran out).
int mtd_parse_proc_mtd(void);

const mtd_part *mtd_partition_by_name(const char *name);
// By "/dev/mtdblockN" path.
const mtd_part *mtd_partition_by_block_path(const char *path);

// MEMGETINFO of the partition's device; each output may be null. 0, or -1.
int mtd_query_geometry(const mtd_part *part, uint32_t *size, uint32_t *erase_size,
                       uint32_t *write_size);

// "/dev/mtdN" and "/dev/mtdblockN" of a partition.
void mtd_device_path(const mtd_part *part, char *out, unsigned size);
void mtd_block_device_path(const mtd_part *part, char *out, unsigned size);
