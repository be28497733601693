// The pm module's path to the kernel: the pm configuration device, the wake-lock and autosleep
// files, the USB controller's mode and the host wake-up report parameters. Each call opens, uses
// and closes its file; results are the file helpers' codes (0, 4 open, 6 read, 7 write, -1 ioctl).
#pragma once

#include <cstdint>

#define VANT_PM_IOC_SET_SLEEP_CONFIG 0x40044C00
#define VANT_PM_IOC_GET_GPIO_LEVEL 0x40084C01
#define VANT_PM_IOC_SET_WAKE_HOST 0x40084C03
#define VANT_PM_IOC_SET_AP_READY 0x40044C04
#define VANT_PM_IOC_GET_AP_READY_LEVEL 0x40044C05

// Bytes of the held-lock list a release reads, its terminator included.
#define VANT_PM_WAKE_LOCK_LIST_SIZE 4096

struct vant_pm_mode_level {
  int32_t mode;  // the gpio for VANT_PM_IOC_GET_GPIO_LEVEL
  int32_t level;
};
struct vant_pm_ap_ready_arg {
  int32_t enable;
  int32_t level;
  int32_t interval;
};

typedef int (*vant_pm_pal_event_cb)(uint32_t event, void *data, int32_t len);

int vant_pm_pal_set_ready(void);
int vant_pm_pal_init(vant_pm_pal_event_cb cb);
int vant_pm_pal_set_sleep_config(int request, vant_pm_mode_level *arg);
int vant_pm_pal_get_gpio_level(int request, vant_pm_mode_level *arg);
int vant_pm_pal_set_wake_host_config(int request, vant_pm_mode_level *arg);
int vant_pm_pal_set_ap_ready_config(int request, vant_pm_ap_ready_arg *arg);
int vant_pm_pal_get_ap_ready_level(int request, int32_t *level);
int vant_pm_pal_wake_lock(const char *name);
int vant_pm_pal_wake_unlock(const char *name);
// One read of the held-lock list into buf (size bytes, the last kept for the terminator).
int vant_pm_pal_get_wake_lock_name(char *buf, int size);
int vant_pm_pal_autosleep_set(int flag);
int vant_pm_pal_ft_sleep_enter(void);
void vant_pm_al_notify_wakeup_host_state(int type);

// Without a caller in this system: a sixth ioctl on the device, two that only succeed and the
// microseconds from a to b.
int vant_pm_pal_config_cmd2(int request, void *arg);
int vant_pm_pal_stub_ok(void);
int vant_pm_pal_stub_ok2(void);
struct vant_pm_timeval {
  long sec;
  long usec;
};
long long vant_pm_pal_timeval_diff_us(const vant_pm_timeval *a, const vant_pm_timeval *b);

// Appends "vant:<text>" to the kernel log, in-process.
void vant_pm_pal_kmsg_mark(const char *text);
