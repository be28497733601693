// NTP synchronisation: one attempt five seconds after the NTP timer starts, against the primary
// server and then the secondary one, followed by "hwclock -w". The settings are one record, the
// DEVICE item NTP_CFG.
#pragma once

#include <cstdint>

struct vant_act_ctx;

enum { VANT_NTP_SERVER_LEN = 128 };  // 127 characters and the terminator

// Stored whole as NTP_CFG (264 bytes).
struct vant_ntp_cfg {
  char ntp_primary_timer_serve[VANT_NTP_SERVER_LEN];
  char ntp_second_timer_serve[VANT_NTP_SERVER_LEN];
  int32_t ntp_enable;  // 1 on, 0 off
  int32_t ntp_proriy;  // kept, never used
};
static_assert(sizeof(vant_ntp_cfg) == 264, "stored record layout");

// Loads the settings (defaults, also saved, when there are none), creates the NTP timer once and
// starts it when NTP is on. 0; -1 when the timer cannot be created or started (logged).
int vant_device_ntp_init(void);

// A copy of the settings in force, and replacing them; taken under the settings' lock, so any
// thread may call them.
vant_ntp_cfg vant_device_ntp_cfg_get(void);
void vant_device_ntp_cfg_put(const vant_ntp_cfg &cfg);

// The data-call reaction of the indication handler.
// The NTP switch (1 on).
int32_t vant_device_ntp_enable_get(void);
// Arms the NTP timer as a one-shot of 5 s from now (stopping it first when it runs). 0; -1
// (logged).
int vant_device_ntp_timer_start(void);
// Disarms it. 0; -1 when it was not running.
int vant_device_ntp_timer_stop(void);

// One synchronisation against server: "ntpd -q -n -p SERVER", then "hwclock -w". 0; -1.
int vant_device_ntp_set(const char *server);
// 1 when text may be given to ping and ntpd as a server: a host name or an address, at most 127
// characters.
int vant_device_ntp_server_valid(const char *text);
// Runs a tool without a shell: argv[0] found through PATH, the words passed as they are; output
// dropped when quiet. 0 when it exited with 0; -1 not started; otherwise its wait status.
int vant_device_run_tool(const char *const argv[], bool quiet);
// Timer handler (timer thread): starts one setting thread.
void vant_ntp_timer_handler(void *arg);
// The setting thread's body: pings, then ntpd on the primary, then on the secondary. nullptr.
void *vant_device_ntp_setting_thread(void *arg);
// Starts the setting thread. 0; the thread call's failure.
int vant_device_create_ntp_thread(void);

// Acts (API front end only).
int vant_device_act_set_ntp(vant_act_ctx *ctx);
int vant_device_act_get_ntp(vant_act_ctx *ctx);
