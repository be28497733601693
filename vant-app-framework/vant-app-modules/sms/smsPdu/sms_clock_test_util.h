// Fixes the codec's clock and the process's zone for one test.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "sms_clock.h"

class sms_fixed_clock {
public:
  // Local wall-clock time in the POSIX zone tz (for example "UTC0" or "IST-5:30").
  sms_fixed_clock(const char *tz, int year, int month, int day, int hour, int minute, int second)
  {
    const char *old = getenv("TZ");
    had_tz_ = old != nullptr;
    if (had_tz_)
      old_tz_ = old;
    setenv("TZ", tz, 1);
    tzset();
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    now_ = mktime(&t);
    vant_sms_set_clock([] { return now_; });
  }
  ~sms_fixed_clock()
  {
    vant_sms_set_clock(nullptr);
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  sms_fixed_clock(const sms_fixed_clock &) = delete;
  sms_fixed_clock &operator=(const sms_fixed_clock &) = delete;

private:
  static inline time_t now_ = 0;
  bool had_tz_ = false;
  std::string old_tz_;
};
