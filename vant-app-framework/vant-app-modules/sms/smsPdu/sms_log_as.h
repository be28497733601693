// Codec log lines that go out under the codec operation's own name (not the C++
// function that happens to write it) and is followed by a line that holds only "\r\n".
#pragma once

#include "vant_log.h"

#define SMS_LOG_AS(level, name, ...)                                                           \
  do {                                                                                            \
    if (vant_log_enabled(level)) {                                                                \
      static const vant_log_desc sms_log_as_site_ = {__LINE__, VANT_LOG_DIAG_SSID,                 \
                                                    vant_log_mask(level), VANT_LOG_DIAG_FORMAT,   \
                                                    __FILE__};                                    \
      vant_log_emit(&sms_log_as_site_, level, name, __LINE__, __VA_ARGS__);                        \
      vant_log_emit(&sms_log_as_site_, level, name, __LINE__, "\r\n");                             \
    }                                                                                             \
  } while (0)

#define SMS_INFO_AS(name, ...) SMS_LOG_AS(VANT_LOG_INFO, name, __VA_ARGS__)
