// The diagnosis adapter: log capture of kernel messages and of the system log into time-stamped
// folders under the configured log folder. Every capture is a set of child processes the adapter
// starts from argument vectors (never a shell), remembers by pid, stops by pid and reaps.
#pragma once

#include <sys/types.h>

#include <cstdint>

#define VANT_DIAG_KEYWORD_SIZE 128
#define VANT_DIAG_MAX_CHILDREN 3

// Children of one capture kind; pid -1 for an empty slot.
struct vant_capture {
  pid_t pids[VANT_DIAG_MAX_CHILDREN];
  pid_t filter;  // ends by itself once its reader is gone, so that it writes out what it holds
};

struct vant_log_control_ctx {
  int32_t aplog_source;  // 1 only the daemon's own messages, 0 all
  int32_t log_level;
  int32_t aplog_switch;
  int32_t spare1_switch;
  int32_t spare2_switch;
  int32_t kmsg_switch;
  vant_capture aplog;
  vant_capture spare1;
  vant_capture spare2;
  vant_capture kmsg;
  int32_t aplog_changed;
  int32_t kmsg_changed;
  char keyword[VANT_DIAG_KEYWORD_SIZE];
  char *log_path;  // the context's own heap copy, none until the first setting
};

// A context with no captures running.
void vant_diag_pal_ctx_init(vant_log_control_ctx *ctx);

// Start, restart or stop each capture as its switch and change flag say. 3 without context, else 0.
int vant_diag_pal_aplog_config_change(vant_log_control_ctx *ctx);
int vant_diag_pal_kmsg_config_change(vant_log_control_ctx *ctx);
int vant_diag_pal_stub_ok2(vant_log_control_ctx *ctx);
int vant_diag_pal_stub_ok(vant_log_control_ctx *ctx);
// Stops every capture of the context (the daemon's exit).
void vant_diag_pal_stop_all(vant_log_control_ctx *ctx);

// "%Y_%m%d_%H%M%S" of local time, or "E"; buf of 128 characters.
void vant_diag_pal_get_time_string(char *buf);
// 1 when running (pid known), else 0.
int vant_diag_pal_running(const vant_capture *cap);
// 0 when path is a usable log folder path: absolute, without "..", 1 to 127 characters.
int vant_diag_pal_check_path(const char *path);
