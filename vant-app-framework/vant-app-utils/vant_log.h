// The daemon's one log call. Messages below the threshold cost one comparison; the others are
// formatted into a 2048-byte buffer and either printed on standard output or handed to the diag
// service with a constant per-call-site descriptor.
//
//   VANT_LOG(VANT_LOG_ERR, "open %s failed\n", path);
#pragma once

#include <atomic>
#include <cstdarg>

#include "diag_lsm.h"

enum vant_log_level {
  VANT_LOG_ALWAYS = -1,  // passes whatever the threshold
  VANT_LOG_DEBUG = 0,
  VANT_LOG_INFO = 1,
  VANT_LOG_WARN = 2,
  VANT_LOG_ERR = 3,
  VANT_LOG_CRIT = 4,
};

enum {
  VANT_LOG_BUF_SIZE = 2048,
  VANT_LOG_DIAG_SSID = 65,
};
#define VANT_LOG_DIAG_FORMAT "VANT-WA[%d] %s(): %s"

// Per-call-site record, laid out as the diag service expects it.
using vant_log_desc = diag_msg_const_type;

// Formats one message into buf (VANT_LOG_BUF_SIZE bytes). Returns 1 when the text is in buf and
// must go to the diag service, 0 when there is nothing more to do (filtered out, or printed).
int vant_log_output(int level, char *buf, const char *func, int line, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));
int vant_log_voutput(int level, char *buf, const char *func, int line, const char *fmt, va_list ap)
    __attribute__((format(printf, 5, 0)));

// 1, 2, 3 or 4 becomes the threshold; any other value makes it 0.
void vant_log_set_level(unsigned level);
int vant_log_get_level(void);
// Non-zero: diag output (the start value 1); 0: standard output.
void vant_log_set_diag_mode(int mode);
int vant_log_get_diag_mode(void);

// Append "[time]text\n" to path; 0 on success, -1 when the file cannot be written.
int vant_log_echo_to_file(const char *path, const char *text);
// Format into buf (VANT_LOG_BUF_SIZE bytes) and append "[time]tag: text\n" to path.
void vant_log_echo_format_to_file(char *buf, const char *path, const char *tag, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The body of VANT_LOG once the level has passed: format, then print or send to diag.
void vant_log_emit(const vant_log_desc *desc, int level, const char *func, int line, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));

extern std::atomic<int> vant_log_threshold;

inline bool vant_log_enabled(int level)
{
  return level == VANT_LOG_ALWAYS || vant_log_threshold.load(std::memory_order_relaxed) <= level;
}

constexpr unsigned vant_log_mask(int level)
{
  return (level >= 0 && level < 31) ? 1u << level : 0x1fu;
}

#define VANT_LOG(level, ...)                                                                      \
  do {                                                                                            \
    if (vant_log_enabled(level)) {                                                                \
      static const vant_log_desc vant_log_site_ = {__LINE__, VANT_LOG_DIAG_SSID,                  \
                                                   vant_log_mask(level), VANT_LOG_DIAG_FORMAT,    \
                                                   __FILE__};                                     \
      vant_log_emit(&vant_log_site_, level, __func__, __LINE__, __VA_ARGS__);                     \
    }                                                                                             \
  } while (0)
