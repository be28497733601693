// Every codec message goes out at info level and is followed by a line of its own holding only
// "\r\n", as the SMS service's log readers expect.
#pragma once

#include "vant_log.h"

#define SMS_CODEC_LOG(...)                \
  do {                                    \
    VANT_LOG(VANT_LOG_INFO, __VA_ARGS__); \
    VANT_LOG(VANT_LOG_INFO, "\r\n");      \
  } while (0)
