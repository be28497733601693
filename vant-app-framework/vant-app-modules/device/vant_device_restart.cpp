// Daily restart: the settings record, the decision and the 300 s timer that checks it.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vant_device_internal.h"
#include "vant_device_restart.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_shell.h"
#include "vant_string.h"
#include "vant_timer.h"

namespace {

constexpr int32_t kCheckPeriodSec = 300;

// The settings are replaced by the set act (module thread) and read and updated by the timer
// handler (timer thread).
std::mutex g_restart_mutex;
vant_restart_cfg g_restart_cfg;

std::mutex g_restart_timer_mutex;
vant_timer vant_restart_timer;

void terminate_texts(vant_restart_cfg *cfg)
{
  cfg->begin[VANT_RESTART_TIME_LEN - 1] = '\0';
  cfg->end[VANT_RESTART_TIME_LEN - 1] = '\0';
}

// "HH:MM"; parts that do not parse stay 0.
void parse_hh_mm(const char *text, uint32_t *hour, uint32_t *minute)
{
  *hour = 0;
  *minute = 0;
  sscanf(text, "%u:%u", hour, minute);
}

}  // namespace

vant_restart_cfg vant_device_restart_cfg_get(void)
{
  std::lock_guard<std::mutex> lock(g_restart_mutex);
  return g_restart_cfg;
}

void vant_device_restart_cfg_put(const vant_restart_cfg &cfg)
{
  std::lock_guard<std::mutex> lock(g_restart_mutex);
  g_restart_cfg = cfg;
  terminate_texts(&g_restart_cfg);
}

int vant_device_restart_timer_start(void)
{
  std::lock_guard<std::mutex> lock(g_restart_timer_mutex);
  if (vant_timer_is_already_start(&vant_restart_timer))
    vant_timer_stop(&vant_restart_timer);
  vant_restart_timer.it_value = {kCheckPeriodSec, 0};
  vant_restart_timer.it_interval = {0, 0};
  if (vant_timer_start(&vant_restart_timer) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Start Time Restart timer failed.\n");
    return -1;
  }
  return 0;
}

int vant_device_restart_timer_stop(void)
{
  std::lock_guard<std::mutex> lock(g_restart_timer_mutex);
  if (vant_timer_stop(&vant_restart_timer) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Stop restart timer failed.\n");
    return -1;
  }
  return 0;
}

bool vant_device_restart_due(const vant_restart_cfg &cfg, const vant_device_local_time &now)
{
  uint32_t begin_hour, begin_minute, end_hour, end_minute;
  parse_hh_mm(cfg.begin, &begin_hour, &begin_minute);
  parse_hh_mm(cfg.end, &end_hour, &end_minute);
  // Unsigned throughout: in a new month the day difference wraps and always counts as enough.
  uint32_t day = static_cast<uint32_t>(now.day);
  uint32_t hour = static_cast<uint32_t>(now.hour);
  uint32_t minute = static_cast<uint32_t>(now.minute);
  if (day - static_cast<uint32_t>(cfg.last_reset_day) < static_cast<uint32_t>(cfg.interval))
    return false;
  if (hour < begin_hour || hour > end_hour)
    return false;
  if (hour == begin_hour && minute <= begin_minute)
    return false;
  if (hour == end_hour && minute >= end_minute)
    return false;
  return true;
}

int vant_device_restart_check(const vant_device_local_time &now)
{
  {
    std::lock_guard<std::mutex> lock(g_restart_mutex);
    VANT_LOG(VANT_LOG_DEBUG, "last_reset_day %d begin time %s endtime %s .\n",
             g_restart_cfg.last_reset_day, g_restart_cfg.begin, g_restart_cfg.end);
    VANT_LOG(VANT_LOG_DEBUG, "cur day %d %d %d .\n", now.day, now.hour, now.minute);
    // An expiry already on its way when the feature was switched off restarts nothing.
    if (g_restart_cfg.status != 1 || !vant_device_restart_due(g_restart_cfg, now))
      return 0;
    // Saved before the reboot, so that the next start does not restart again today. Refused, the
    // day stays as stored and the next check tries again.
    vant_restart_cfg cfg = g_restart_cfg;
    cfg.last_reset_day = now.day;
    const vant_dm_write_item items[] = {{DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg}};
    if (vant_dm_write_setting(&g_device_dm, items, 1, [&] {
          g_restart_cfg.last_reset_day = now.day;
          return 0;
        }) != 0) {
      VANT_LOG(VANT_LOG_ERR, "Save time restart cfg setting failed.\n");
      return -1;
    }
  }
  static const char cmd[] = "reboot";
  vant_system_call(cmd, sizeof cmd - 1);
  return 1;
}

void vant_restart_timer_handler(void *)
{
  VANT_LOG(VANT_LOG_DEBUG, "Enter restart timer handler.\n");
  vant_device_local_time now = {};
  if (vant_device_get_local_time(&now) != 0)
    VANT_LOG(VANT_LOG_ERR, "Get Local time failed.\n");
  vant_device_restart_check(now);
  if (vant_device_restart_cfg_get().status == 1)
    vant_device_restart_timer_start();
}

int vant_device_time_restart_init(void)
{
  VANT_LOG(VANT_LOG_DEBUG, "Start time retsart init.\n");
  int rc = 0;
  vant_restart_cfg cfg = {};
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get time restart from database failed, Use defualt value.\n");
    vant_device_local_time now = {};
    if (vant_device_get_local_time(&now) != 0)
      VANT_LOG(VANT_LOG_ERR, "Get Local time failed.\n");
    cfg = {};
    cfg.status = 0;
    cfg.interval = 1;
    cfg.last_reset_day = now.day;
    vant_strlcpy(cfg.begin, "01:00", sizeof cfg.begin);
    vant_strlcpy(cfg.end, "05:00", sizeof cfg.end);
    // The defaults are what the store gives without a record: in force even when it refuses to
    // keep them (the next start finds no record again and retries), and with them the timer a
    // later setting starts.
    if (vant_dm_write(&g_device_dm, DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg) != 0) {
      VANT_LOG(VANT_LOG_ERR, "Save time restart cfg setting failed.\n");
      rc = -1;
    }
  }
  vant_device_restart_cfg_put(cfg);
  {
    std::lock_guard<std::mutex> lock(g_restart_timer_mutex);
    if (vant_restart_timer.state != VANT_TIMER_NONE)
      return rc;
    vant_restart_timer.it_value = {kCheckPeriodSec, 0};
    vant_restart_timer.it_interval = {0, 0};
    vant_restart_timer.cb = {vant_restart_timer_handler, nullptr};
    if (vant_timer_create(&vant_restart_timer) < 0)
      VANT_LOG(VANT_LOG_ERR, "Time Restart timer create fail\n");
  }
  if (cfg.status == 1)
    vant_device_restart_timer_start();
  return rc;
}
