// Device state: processor load, memory use, storage use, local time and running time, measured
// from "/proc" files and the df tool.
#pragma once

#include <cstdint>

struct vant_act_ctx;

enum { VANT_DEVICE_PERCENT_SIZE = 48 };  // "%.2f%%" of any float fits, with room to spare

// First line of "/proc/stat": name, then user, nice, system and idle time.
struct vant_device_cpu_sample {
  char name[20];
  uint32_t user;
  uint32_t nice;
  uint32_t system;
  uint32_t idle;
};

// Fills the sample from "/proc/stat" (fields that do not parse stay as they were). 0; 4 when the
// file cannot be opened.
int vant_device_get_cpuoccupy(vant_device_cpu_sample *sample);
// Runs "df" for the mount points matching the grep pattern and takes the first line's total and
// used 1K blocks (values that do not parse stay as they were). 0; -1 when df cannot be started.
int vant_device_partition_state(const char *pattern, uint32_t *used, uint32_t *total);

// The figures, as percentages.
// Busy share of the time between two samples; 0 when no time passed.
float vant_device_cpu_load(const vant_device_cpu_sample &first, const vant_device_cpu_sample &second);
// Share of memory in use from MemTotal and MemFree (kB); 0 without a total.
float vant_device_mem_usage(unsigned long total_kb, unsigned long free_kb);
// Share of the root and data partitions in use together; 0 when both totals are 0.
float vant_device_storage_usage(uint32_t root_used, uint32_t root_total, uint32_t data_used,
                                uint32_t data_total);
// "%.2f%%" into out (VANT_DEVICE_PERCENT_SIZE bytes); a value that is not a number prints 0.00%.
void vant_device_format_percent(float percent, char *out);

// Act 0x9000c (API front end only).
int vant_device_act_get_dev_state(vant_act_ctx *ctx);
