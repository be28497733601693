// Wake locks, the sleep configuration, the module's timers and the host wake-up. Callers hold
// g_pm_lock; the timer handlers here take it themselves.
#include <cstring>
#include <vector>

#include "vant_log.h"
#include "vant_pm_internal.h"
#include "vant_pm_pal.h"

namespace {

struct sleep_gpio_row {
  int32_t id;
  char name[64];
};
const sleep_gpio_row vant_pm_sleep_gpio_table[3] = {{0, "INVALID"}, {1, "wakeup_in"}, {2, "INVALID"}};

using pm_clock = std::chrono::steady_clock;

void s24_timer_handler(void *)
{
  std::lock_guard<std::mutex> hold(g_pm_lock);
  if (!vant_app_pm_timer_due(&g_pm_s24_timer) || vant_app_pm_stop_timer(&g_pm_s24_timer) != 0)
    return;
  vant_app_pm_wake_unlock("ATS24");
}

void wake_host_pulse_handler(void *arg)
{
  std::lock_guard<std::mutex> hold(g_pm_lock);
  auto *t = static_cast<vant_pm_timer *>(arg);
  if (vant_app_pm_timer_due(t) && vant_app_pm_stop_timer(t) == 0)
    vant_app_pm_stop_wake_host();
}

// The end of a delay-out or sleep window: its timer, its kernel-log mark and its lock.
struct pm_window {
  vant_pm_timer *timer;
  const char *what;
  const char *stop_mark;
  const char *lock;
};
const pm_window k_delay_out_window = {&g_pm_delay_out_timer, "delay_out", "PM:stop delay_out_timer",
                                      "pm_delay_out_lock"};
const pm_window k_sleep_window = {&g_pm_sleep_timer, "sleep", "PM:stop sleep_time", "pm_sleeptime_lock"};

void window_timer_with_unlock_handler(void *arg)
{
  const auto *w = static_cast<const pm_window *>(arg);
  std::lock_guard<std::mutex> hold(g_pm_lock);
  // A window renewed after this expiry fired keeps its lock until its own end.
  if (!vant_app_pm_timer_due(w->timer))
    return;
  if (vant_app_pm_stop_timer(w->timer) != 0)
    VANT_LOG(VANT_LOG_ERR, "stop %s timer failed\n", w->what);
  vant_pm_pal_kmsg_mark(w->stop_mark);
  vant_app_pm_wake_unlock(w->lock);
}

// Drives the output away from its resting level and starts the pulse timer.
int start_wake_host_timer(vant_pm_timer *t, int32_t ms)
{
  if (vant_app_pm_drive_wake_host(g_pm_wake_host_mode, !g_pm_wake_host_level) != 0)
    return -1;
  return vant_app_pm_start_timer(t, ms, wake_host_pulse_handler, t) == 0 ? 0 : -1;
}

// Opens a window of ms with its lock, or renews the running one so that it ends no earlier than
// ms from now: its lock is kept until the later end. 0, or -1 when the window could not run.
int open_window(const pm_window &w, int32_t ms, const char *start_mark)
{
  if (vant_app_pm_wake_lock(w.lock) != 0)
    VANT_LOG(VANT_LOG_ERR, "lock %s failed\n", w.lock);
  vant_pm_pal_kmsg_mark(start_mark);
  if (vant_timer_is_already_start(&w.timer->t)) {
    if (pm_clock::now() + std::chrono::milliseconds(ms) <= w.timer->due)
      return 0;
    if (vant_app_pm_rearm_timer(w.timer, ms) != 0) {
      VANT_LOG(VANT_LOG_ERR, "renew %s timer failed\n", w.what);
      return -1;
    }
    return 0;
  }
  if (vant_app_pm_start_timer(w.timer, ms, window_timer_with_unlock_handler, const_cast<pm_window *>(&w)) != 0) {
    VANT_LOG(VANT_LOG_ERR, "start %s timer failed\n", w.what);
    vant_app_pm_wake_unlock(w.lock);
    return -1;
  }
  return 0;
}

// Timing of a new arming: ms from now, one-shot.
void set_timing(vant_pm_timer *t, int32_t ms)
{
  t->t.it_value.tv_sec = ms / 1000;
  t->t.it_value.tv_nsec = (ms % 1000) * 1000000;
  t->t.it_interval.tv_sec = 0;
  t->t.it_interval.tv_nsec = 0;
  t->gen++;
  t->due = pm_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

int vant_app_pm_start_timer(vant_pm_timer *t, int32_t ms, void (*handler)(void *), void *arg)
{
  // A timer that runs (or has expired unhandled) keeps its arming: it cannot be created again.
  int rc = -1;
  if (t->t.state == VANT_TIMER_NONE) {
    set_timing(t, ms);
    t->t.cb.handler = handler;
    t->t.cb.arg = arg;
    rc = vant_timer_create(&t->t);
  }
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "create timer failed:%d\n", rc);
    return -1;
  }
  rc = vant_timer_start(&t->t);
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "start timer failed:%d\n", rc);
    vant_timer_delete(&t->t);
    return 8;
  }
  return 0;
}

int vant_app_pm_rearm_timer(vant_pm_timer *t, int32_t ms)
{
  set_timing(t, ms);
  return vant_timer_settime(&t->t);
}

int vant_app_pm_stop_timer(vant_pm_timer *t)
{
  if (vant_timer_stop(&t->t) != 0)
    VANT_LOG(VANT_LOG_DEBUG, "stop timer failed\n");
  return vant_timer_delete(&t->t);
}

bool vant_app_pm_timer_due(vant_pm_timer *t)
{
  if (!vant_timer_is_already_start(&t->t))
    return false;  // stopped meanwhile
  // The kernel's timer holds the current arming: while it still has time to run, the expiry in
  // hand is one of an earlier arming. (A timer that cannot be read counts as run out, so that no
  // lock is kept for good.)
  vant_timer left = t->t;
  if (vant_timer_gettime(&left) == 0 && (left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0)) {
    VANT_LOG(VANT_LOG_INFO, "expiry of an earlier arming ignored: arming %u runs on\n", t->gen);
    return false;
  }
  return true;
}

int vant_app_pm_wake_lock(const char *name)
{
  return vant_pm_pal_wake_lock(name);
}

int vant_app_pm_wake_held(const char *name, bool *held)
{
  *held = false;
  // The whole list, so a lock far down it is still found.
  std::vector<char> list(VANT_PM_WAKE_LOCK_LIST_SIZE, 0);
  int rc = vant_pm_pal_get_wake_lock_name(list.data(), static_cast<int>(list.size()));
  if (rc == 0)
    *held = strstr(list.data(), name) != nullptr;
  return rc;
}

int vant_app_pm_wake_unlock(const char *name)
{
  if (!name)
    return -1;
  bool held = false;
  int rc = vant_app_pm_wake_held(name, &held);
  if (rc != 0)
    return rc;
  if (held)
    vant_pm_pal_wake_unlock(name);
  else
    VANT_LOG(VANT_LOG_INFO, "lock_name %s is no exist.\n", name);
  return 0;
}

const char *vant_pm_sleep_lock_name(int32_t mode)
{
  if (mode < 0 || mode >= static_cast<int32_t>(sizeof vant_pm_sleep_gpio_table / sizeof vant_pm_sleep_gpio_table[0]))
    return nullptr;
  return vant_pm_sleep_gpio_table[mode].name;
}

int vant_app_pm_exec_sleep_config(int32_t mode, int32_t level)
{
  // Only the modes the command offers; a stored value beyond them is never applied.
  if (mode < 0 || mode > 1)
    return 3;
  vant_pm_mode_level arg = {mode, level};
  int rc = vant_pm_pal_set_sleep_config(VANT_PM_IOC_SET_SLEEP_CONFIG, &arg);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_pm_pal_set_sleep_config failed\n");
    return rc;
  }
  if (mode == 0)
    return vant_app_pm_wake_unlock("wakeup_in");
  rc = vant_app_pm_wake_unlock("ATS24");
  if (rc != 0)
    return rc;
  vant_pm_mode_level gpio = {mode, 0};
  rc = vant_pm_pal_get_gpio_level(VANT_PM_IOC_GET_GPIO_LEVEL, &gpio);
  if (rc != 0)
    return rc;
  const char *lock = vant_pm_sleep_lock_name(mode);
  return (level != 0) == (gpio.level != 0) ? vant_app_pm_wake_lock(lock) : vant_app_pm_wake_unlock(lock);
}

int vant_app_pm_drive_wake_host(int32_t mode, int32_t level)
{
  vant_pm_mode_level arg = {mode, level};
  int rc = vant_pm_pal_set_wake_host_config(VANT_PM_IOC_SET_WAKE_HOST, &arg);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_pm_pal_set_wake_host_config failed\n");
  return rc;
}

int vant_app_pm_stop_wake_host(void)
{
  int rc = vant_app_pm_drive_wake_host(g_pm_wake_host_mode, g_pm_wake_host_level);
  if (rc != 0)
    return rc;
  return vant_app_pm_wake_unlock("wake_host");
}

int vant_app_pm_start_s24_timer(int32_t seconds)
{
  if (vant_timer_is_already_start(&g_pm_s24_timer.t)) {
    if (vant_app_pm_rearm_timer(&g_pm_s24_timer, seconds * 1000) != 0)
      VANT_LOG(VANT_LOG_ERR, "settime s24 timer failed\n");
    return 0;
  }
  if (vant_app_pm_start_timer(&g_pm_s24_timer, seconds * 1000, s24_timer_handler, nullptr) != 0) {
    VANT_LOG(VANT_LOG_ERR, "start s24 timer failed\n");
    return -1;
  }
  return 0;
}

int vant_app_pm_start_wake_host(int32_t type)
{
  if (vant_app_pm_wake_lock("wake_host") != 0)
    return -1;
  if (g_pm_wake_host_mode == 0) {
    vant_app_pm_wake_unlock("wake_host");
    VANT_LOG(VANT_LOG_WARN, "vant wake host function disabled\n");
    return 0;
  }
  if (g_pm_ap_ready_cfg.enable) {
    int32_t level = 0;
    bool ready = true;
    if (vant_pm_pal_get_ap_ready_level(VANT_PM_IOC_GET_AP_READY_LEVEL, &level) != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_pm_pal_get_ap_ready_level failed\n");
    else
      ready = level == g_pm_ap_ready_cfg.level;
    if (ready) {
      vant_app_pm_wake_unlock("wake_host");
      return 0;
    }
    return start_wake_host_timer(&g_pm_ap_ready_timer, g_pm_ap_ready_cfg.interval) == 0 ? 0 : -1;
  }
  const vant_pm_wrim_row &row = vant_pm_wrim_table[type == 3 ? 1 : type == 4 ? 2 : 0];
  int32_t d = row.duration;
  if (d > 0) {
    if (start_wake_host_timer(&g_pm_wrim_timer, d) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_app_pm_start_wake_host_timer failed\n");
      return -1;
    }
  } else {
    vant_app_pm_wake_unlock("wake_host");
    VANT_LOG(VANT_LOG_WARN, "vant wrim duration is 0\n");
  }
  // A wake-up inside the windows of an earlier one renews them.
  int32_t t_out = g_pm_time_cfg.delay_out_time;
  if (t_out != 0 && open_window(k_delay_out_window, t_out, "PM:start delay_out_timer") != 0)
    return -1;
  int32_t t_sleep = g_pm_time_cfg.sleep_time;
  if (t_sleep == 0)
    return 0;
  open_window(k_sleep_window, t_sleep + (t_out > d ? t_out : d), "PM:start sleep_time");
  return 0;
}
