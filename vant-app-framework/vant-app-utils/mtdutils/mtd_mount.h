// Mounting a partition's block device "/dev/mtdblockN".
#pragma once

#include "mtd_partition.h"

// Mounts read-write unless read_only is set, falling back to read-only; then makes sure the
// mount point is searchable by all. 0, or the failing call's negative result.
int mtd_mount_partition(const mtd_part *part, const char *mount_point, const char *fs_type,
                        int read_only);
