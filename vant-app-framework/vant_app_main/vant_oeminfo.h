// The oeminfo record: the first 68 bytes of the first good erase block of the MTD partition
// "oeminfo". The daemon reads its boot count, reports it to the kernel log and clears it once
// per start; the rest of the record and of the block is kept as it is.
#pragma once

#include <cstdint>

enum { VANT_OEMINFO_RECORD_SIZE = 68 };

struct vant_oeminfo_record {
  unsigned char reserved[64];  // not interpreted: written back unchanged
  int32_t OEMINFO;             // boot count, processor byte order
};
static_assert(sizeof(vant_oeminfo_record) == VANT_OEMINFO_RECORD_SIZE, "record layout");

// 0 when all 68 bytes were read; -1 otherwise.
int odm_read_oeminfo(vant_oeminfo_record *p_oeminfo);
// Rewrites the record in its erase block, keeping the block's other bytes. 0 when the block is on
// flash; -1 otherwise.
int odm_write_oeminfo(const vant_oeminfo_record *p_oeminfo);
// Start-up step: reports the boot count in the kernel log and clears it when it is not 0.
// 0 when the count was read and, where needed, cleared; non-zero otherwise.
int get_set_boot_times(void);
