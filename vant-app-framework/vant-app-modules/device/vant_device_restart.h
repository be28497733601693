// Daily restart: every interval days, inside a daily window, the module reboots. A one-shot timer
// of 300 s, re-armed by its handler while the feature is on, checks the local time. The settings
// are one record, the DEVICE item SYSCMD_RESTART.
#pragma once

#include <cstdint>

#include "vant_device_time.h"

struct vant_act_ctx;

enum { VANT_RESTART_TIME_LEN = 128 };

// Stored whole as SYSCMD_RESTART (268 bytes).
struct vant_restart_cfg {
  int32_t status;          // 1 on, 0 off
  int32_t interval;        // days between restarts, 1..7
  int32_t last_reset_day;  // day of month of the last restart or setting; 0 when unknown
  char begin[VANT_RESTART_TIME_LEN];  // "HH:MM"
  char end[VANT_RESTART_TIME_LEN];    // "HH:MM"
};
static_assert(sizeof(vant_restart_cfg) == 268, "stored record layout");

// Loads the settings (defaults, feature off, when there are none), creates the timer once and
// starts it when the feature is on. 0; -1 when the defaults cannot be saved (they are in force
// all the same).
int vant_device_time_restart_init(void);

// A copy of the settings in force, and replacing them (under the settings' lock; any thread).
vant_restart_cfg vant_device_restart_cfg_get(void);
void vant_device_restart_cfg_put(const vant_restart_cfg &cfg);
// Arms the restart timer for 300 s from now (stopping it first when it runs). 0; -1 (logged).
int vant_device_restart_timer_start(void);
// Disarms it. 0; -1 when it was not running (logged).
int vant_device_restart_timer_stop(void);

// The decision, on the local time now: enough days since the last restart and inside the window.
bool vant_device_restart_due(const vant_restart_cfg &cfg, const vant_device_local_time &now);
// One check at now, while the feature is on: when due, saves today as the last restart day and
// runs "reboot". 1 rebooted; 0 not due; -1 due but the record could not be saved (no reboot, the
// last restart day as it was). Any thread.
int vant_device_restart_check(const vant_device_local_time &now);
// Timer handler (timer thread): checks the local time and re-arms the timer while the feature
// is on.
void vant_restart_timer_handler(void *arg);

// Acts (API front end only).
int vant_device_act_time_restart_set(vant_act_ctx *ctx);
int vant_device_act_get_time_restart(vant_act_ctx *ctx);
