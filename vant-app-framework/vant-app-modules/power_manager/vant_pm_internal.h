// Shared inside the pm module: its state, the operations behind the acts and the acts.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "vant_app_dm.h"
#include "vant_pm_ids.h"
#include "vant_timer.h"

struct vant_act_ctx;

struct vant_pm_time_cfg {
  int32_t delay_out_time;
  int32_t delay_in_time;
  int32_t sleep_time;
};
struct vant_pm_wrim_row {
  int32_t type;
  int32_t duration;
};
// One of the module's one-shot timers. Each arming has its generation and its end. The timer
// service hands a handler only the record, so an expiry belongs to the current arming only when
// the kernel's timer has run out: one that comes while the timer still has time to run is of an
// earlier arming (re-armed, or stopped and started again, after it fired) and ends nothing.
struct vant_pm_timer {
  vant_timer t;
  uint32_t gen;                               // armings so far
  std::chrono::steady_clock::time_point due;  // end of the current arming
};

struct vant_pm_ap_ready_cfg {
  char name[64];
  int32_t enable;
  int32_t level;
  int32_t interval;
};

// Acts, indication callbacks and timer handlers all run under this lock, so the timer thread and
// the module thread never touch timers, the wake-host mode or level at once.
extern std::mutex g_pm_lock;
extern vant_dm_handle g_pm_dm;
extern vant_pm_time_cfg g_pm_time_cfg;
extern vant_pm_wrim_row vant_pm_wrim_table[3];
extern int32_t g_pm_wake_host_mode;
extern int32_t g_pm_wake_host_level;
extern int32_t g_pm_s24_value;
extern vant_pm_ap_ready_cfg g_pm_ap_ready_cfg;
extern vant_pm_timer g_pm_delay_out_timer, g_pm_sleep_timer, g_pm_s24_timer, g_pm_ap_ready_timer,
    g_pm_wrim_timer;

// Stored int32 item, or fallback when it cannot be read.
int32_t vant_pm_read_item(int32_t id, int32_t fallback);

// A new arming of an idle timer. 0; -1 not created; 8 not started.
int vant_app_pm_start_timer(vant_pm_timer *t, int32_t ms, void (*handler)(void *), void *arg);
// A new arming of a running timer, ms from now. 0, or the timer service's failure.
int vant_app_pm_rearm_timer(vant_pm_timer *t, int32_t ms);
int vant_app_pm_stop_timer(vant_pm_timer *t);
// For a handler, under g_pm_lock: true when the expiry it handles ends the current arming.
bool vant_app_pm_timer_due(vant_pm_timer *t);
int vant_app_pm_wake_lock(const char *name);
int vant_app_pm_wake_unlock(const char *name);
// 0 with *held telling whether the kernel's list names the lock; the list's read failure
// otherwise (*held false).
int vant_app_pm_wake_held(const char *name, bool *held);
// The lock a sleep mode controls; none for a mode outside the table.
const char *vant_pm_sleep_lock_name(int32_t mode);
int vant_app_pm_exec_sleep_config(int32_t mode, int32_t level);
int vant_app_pm_start_wake_host(int32_t type);
int vant_app_pm_stop_wake_host(void);
int vant_app_pm_start_s24_timer(int32_t seconds);
int vant_app_pm_drive_wake_host(int32_t mode, int32_t level);

// Reached by nothing in this system yet.
int vant_app_pm_wakelock_clear(void);
// 3 for a level above 1 or an interval outside 10..2000 ms; else applied, stored and kept.
int vant_app_pm_set_ap_ready_config(int32_t enable, int32_t level, int32_t interval);
int vant_app_pm_ap_ready_name_match(const char *name);
vant_pm_ap_ready_cfg vant_app_pm_get_ap_ready_config(void);
int vant_app_pm_ap_ready_test(int32_t level);
int vant_app_pm_ap_ready_irq_ind(void);
int vant_app_pm_sleep_gpio_irq_ind(int32_t gpio, int32_t level);
void vant_app_pm_wakeup_host_ind(int32_t type);

int vant_app_pm_get_batstate(vant_act_ctx *ctx);
int vant_app_pm_get_pwrstate(vant_act_ctx *ctx);
int vant_app_pm_set_pwrstate(vant_act_ctx *ctx);
int vant_app_pm_ft_sleep_enter(vant_act_ctx *ctx);
int vant_app_pm_set_sleep_config(vant_act_ctx *ctx);
int vant_app_pm_get_sleep_config(vant_act_ctx *ctx);
int vant_app_pm_set_wake_host_config(vant_act_ctx *ctx);
int vant_app_pm_get_wake_host_config(vant_act_ctx *ctx);
int vant_app_pm_set_gtpmtime_config(vant_act_ctx *ctx);
int vant_app_pm_get_gtpmtime_config(vant_act_ctx *ctx);
int vant_app_pm_set_wrim_config(vant_act_ctx *ctx);
int vant_app_pm_get_wrim_config(vant_act_ctx *ctx);
int vant_app_pm_set_s24_config(vant_act_ctx *ctx);
int vant_app_pm_get_s24_config(vant_act_ctx *ctx);
int vant_app_pm_set_slpmode_config(vant_act_ctx *ctx);
int vant_app_pm_get_slpmode_config(vant_act_ctx *ctx);
