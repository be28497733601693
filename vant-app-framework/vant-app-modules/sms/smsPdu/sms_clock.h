// The codec's source of "now": the encoders stamp outgoing messages with the local time read here.
#pragma once

#include <ctime>

// Replaces the clock; null (the start value) means time(). Tests set a fixed time.
void vant_sms_set_clock(time_t (*now)(void));
// The current time through the clock in force.
time_t vant_sms_now(void);
// The current local time through the clock in force, from localtime_r under the process's TZ.
struct tm vant_sms_local_now(void);
