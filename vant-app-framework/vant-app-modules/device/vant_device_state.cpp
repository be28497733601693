// Device state report: processor load over half a second, memory and storage use, local time and
// running time.
#include "vant_device_state.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_time.h"
#include "vant_log.h"
#include "vant_shell.h"

namespace {

// Half a second between the two /proc/stat samples; the act blocks for this whole gap before it
// measures anything else.
constexpr useconds_t kCpuSampleGapUs = 500000;

// The total is a uint32_t, so the difference of two totals stays correct across a wrap, because
// unsigned subtraction is modulo 2^32. Example: user 4294967290 then a total of 4+10=14 gives
// 14-4294967290 = 20.
uint32_t sample_total(const vant_device_cpu_sample &s)
{
  return s.user + s.nice + s.system + s.idle;  // counters wrap as unsigned 32-bit numbers
}

// MemTotal and MemFree, the first two lines of "/proc/meminfo". false when it cannot be opened.
bool read_meminfo(unsigned long *total, unsigned long *free_kb)
{
  // The "e" in the mode is the glibc flag that opens the file close-on-exec, so a shell started
  // later by popen does not inherit it.
  FILE *f = fopen("/proc/meminfo", "re");
  if (!f) {
    VANT_LOG(VANT_LOG_ERR, "Get mem error!\n");
    return false;
  }
  char line[128];
  char name[32], unit[16];
  // Only the first two lines are read, in the order MemTotal then MemFree. A line that does not
  // parse leaves its output as the caller set it. true still comes back, so the caller's zero
  // total turns into a 0% figure.
  if (fgets(line, sizeof line, f))
    sscanf(line, "%31s %lu %15s", name, total, unit);
  if (fgets(line, sizeof line, f))
    sscanf(line, "%31s %lu %15s", name, free_kb, unit);
  fclose(f);
  return true;
}

// Seconds since boot, from "/proc/uptime". false when it cannot be read.
bool read_uptime(int32_t *seconds)
{
  FILE *f = fopen("/proc/uptime", "re");
  if (!f) {
    VANT_LOG(VANT_LOG_ERR, "Open /proc/uptime failed: (%d) %s\n", errno, strerror(errno));
    return false;
  }
  // Zeroed, and read at most one byte short of its size, so sscanf always finds a terminator.
  char buf[32] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  // errno is saved before fclose, which may change it.
  int err = errno;
  fclose(f);
  if (n == 0) {
    VANT_LOG(VANT_LOG_ERR, "Read /proc/uptime failed: (%d) %s\n", err, strerror(err));
    return false;
  }
  double up = 0;  // a float would round away whole seconds after some months
  // A failed parse leaves up at 0. The cast drops the fraction, so "12345.67" gives 12345.
  sscanf(buf, "%lf", &up);
  *seconds = static_cast<int32_t>(up);
  VANT_LOG(VANT_LOG_DEBUG, "run times: %ds\n", *seconds);
  return true;
}

// One element of the answer, kept until all measurements are done.
struct measure {
  // The element id of this measure; is_text picks which of text or number is sent.
  uint32_t id;
  bool is_text;
  std::string text;
  int32_t number;
};

// Formats into a fixed buffer, then copies the text into the measure's std::string.
void add_percent(std::vector<measure> *out, uint32_t id, float percent)
{
  char text[VANT_DEVICE_PERCENT_SIZE];
  vant_device_format_percent(percent, text);
  out->push_back({id, true, text, 0});
}

}  // namespace

// Reads only the first line, the aggregate one; %19s fits name[20]. 0 comes back even when the
// line does not parse.
int vant_device_get_cpuoccupy(vant_device_cpu_sample *sample)
{
  FILE *f = fopen("/proc/stat", "re");
  if (!f)
    return 4;
  char line[256] = {};
  if (fgets(line, sizeof line, f))
    sscanf(line, "%19s %u %u %u %u", sample->name, &sample->user, &sample->nice, &sample->system,
           &sample->idle);
  VANT_LOG(VANT_LOG_DEBUG, "%s %u %u %u %u\n", sample->name, sample->user, sample->nice,
           sample->system, sample->idle);
  fclose(f);
  return 0;
}

int vant_device_partition_state(const char *pattern, uint32_t *used, uint32_t *total)
{
  char cmd[128];
  snprintf(cmd, sizeof cmd, "df| grep '%s'", pattern);
  char out[130];
  if (vant_popen_call(cmd, out, sizeof out) != 0) {
    VANT_LOG(VANT_LOG_ERR, "popon cmd:\"%s\" failed\n", cmd);
    return -1;
  }
  // %*s skips the device name, then the total and used 1K blocks are read. "/dev/root 4000 3000
  // ..." gives total 4000 and used 3000. The parse count is only logged, so a line that does not
  // match still returns 0.
  int parsed = sscanf(out, "%*s %u %u %*s", total, used);
  VANT_LOG(VANT_LOG_DEBUG, "%s:%s, ret:%d\n", cmd, out, parsed);
  VANT_LOG(VANT_LOG_DEBUG, "space_total: %u, space_used: %u\n", *total, *used);
  return 0;
}

float vant_device_cpu_load(const vant_device_cpu_sample &first, const vant_device_cpu_sample &second)
{
  // elapsed counts user, nice, system and idle, but busy counts only user and system, so nice time
  // counts as idle. Example: totals 1007 and 1207 give 200, busy (150+100)-(100+50) gives 100,
  // which is 50%.
  uint32_t elapsed = sample_total(second) - sample_total(first);
  if (elapsed == 0)
    return 0;
  uint32_t busy = (second.user + second.system) - (first.user + first.system);
  return static_cast<float>(100.0 * busy) / static_cast<float>(elapsed);
}

float vant_device_mem_usage(unsigned long total_kb, unsigned long free_kb)
{
  if (total_kb == 0)
    return 0;
  // Example: total 1000 and free 250 give (1-0.25)*100 = 75.
  return static_cast<float>((1.0 - static_cast<double>(free_kb) / static_cast<double>(total_kb)) * 100.0);
}

float vant_device_storage_usage(uint32_t root_used, uint32_t root_total, uint32_t data_used,
                                uint32_t data_total)
{
  // Summed as floats, so two large block counts cannot overflow uint32_t. The figure is the
  // combined share, not an average of the two: 3000+1000 of 4000+4000 is 50%.
  float used = static_cast<float>(root_used) + static_cast<float>(data_used);
  float total = static_cast<float>(root_total) + static_cast<float>(data_total);
  if (total == 0)
    return 0;
  return used * 100 / total;
}

void vant_device_format_percent(float percent, char *out)
{
  // NaN and infinities print as 0.00%, never as "nan" or "inf".
  if (!std::isfinite(percent))
    percent = 0;
  snprintf(out, VANT_DEVICE_PERCENT_SIZE, "%.2f%%", static_cast<double>(percent));
}

// Each figure that cannot be measured is logged and left out of the answer. Storage is the
// exception: it is always added, as 0% when neither partition could be read.
int vant_device_act_get_dev_state(vant_act_ctx *ctx)
{
  std::vector<measure> found;

  vant_device_cpu_sample first = {}, second = {};
  // The second sample is taken only when the first succeeded, so the load is never computed from
  // one stale sample.
  bool cpu_ok = vant_device_get_cpuoccupy(&first) == 0;
  if (cpu_ok) {
    usleep(kCpuSampleGapUs);
    cpu_ok = vant_device_get_cpuoccupy(&second) == 0;
  }
  if (!cpu_ok) {
    VANT_LOG(VANT_LOG_ERR, "Get CPU state failed.\n");
  } else {
    // Log only: cpu_load itself returns 0 for this case.
    if (sample_total(first) == sample_total(second))
      VANT_LOG(VANT_LOG_DEBUG, "No cpu occuppied.\n");
    float load = vant_device_cpu_load(first, second);
    VANT_LOG(VANT_LOG_DEBUG, "cpu usage:%.2f\n", static_cast<double>(load));
    add_percent(&found, E_DEVICE_CPU_USAGE, load);
  }

  // Zeroed so that lines that fail to parse give a total of 0, and so a 0% figure.
  unsigned long mem_total = 0, mem_free = 0;
  if (read_meminfo(&mem_total, &mem_free)) {
    float use = vant_device_mem_usage(mem_total, mem_free);
    VANT_LOG(VANT_LOG_DEBUG, "Memory usage:%.2f\n", static_cast<double>(use));
    add_percent(&found, E_DEVICE_MEM_USAGE, use);
  } else {
    VANT_LOG(VANT_LOG_ERR, "Get Memory state failed.\n");
  }

  // A partition that fails is reset to 0 of 0, so it adds nothing to the combined share.
  uint32_t data_used = 0, data_total = 0, root_used = 0, root_total = 0;
  if (vant_device_partition_state(".*/data$", &data_used, &data_total) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get user data storage state failed.\n");
    data_used = data_total = 0;
  }
  if (vant_device_partition_state(".*/$", &root_used, &root_total) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get system storage state failed.\n");
    root_used = root_total = 0;
  }
  float storage = vant_device_storage_usage(root_used, root_total, data_used, data_total);
  VANT_LOG(VANT_LOG_DEBUG, "Storage used: %.2f\n", static_cast<double>(storage));
  add_percent(&found, E_DEVICE_STORAGE_USAGE, storage);

  vant_device_local_time now = {};
  if (vant_device_get_local_time(&now) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get Local time failed.\n");
  } else {
    char text[64];
    // Gives "YYYY-MM-DD hh:mm:ss" followed by the zone text.
    snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d %s", now.year, now.month, now.day,
             now.hour, now.minute, now.second, now.zone);
    VANT_LOG(VANT_LOG_DEBUG, "loc_time_output: %s\n", text);
    found.push_back({E_DEVICE_LOCAL_TIME, true, text, 0});
  }

  int32_t uptime = 0;
  if (read_uptime(&uptime))
    found.push_back({E_DEVICE_UPTIME, false, "", uptime});
  else
    VANT_LOG(VANT_LOG_ERR, "Get system running time failed.\n");

  // The answer holds exactly what was measured: a slot left empty could not be sent.
  if (found.empty())
    return 0;
  // Capacity is exactly the number of measures found.
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, static_cast<int32_t>(found.size()));
  if (!rsp)
    return 1;
  // The first element that fails stops the loop and its code is returned. ctx->rsp stays set,
  // holding the elements added so far.
  for (const measure &m : found) {
    int rc = m.is_text ? vant_add_act_data_ele_str(rsp, 0, m.id, m.text.c_str())
                       : vant_add_act_data_ele_int32(rsp, 0, m.id, m.number);
    if (rc != 0)
      return rc;
  }
  return 0;
}
