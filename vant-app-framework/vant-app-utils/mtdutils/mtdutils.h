// MTD partition access: the partition table, the buffered reader and writer, single blocks by
// index and mounting.
#pragma once

#include "mtd_block.h"
#include "mtd_mount.h"
#include "mtd_partition.h"
#include "mtd_read.h"
#include "mtd_write.h"
