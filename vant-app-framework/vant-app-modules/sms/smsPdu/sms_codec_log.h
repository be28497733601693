// Every codec message goes out at info level and is followed by a line of its own holding only
// "\r\n", as the SMS service's log readers expect.
#pragma once

#include "sms_log_as.h"

#define SMS_CODEC_LOG(...) SMS_LOG_AS(VANT_LOG_INFO, __func__, __VA_ARGS__)
