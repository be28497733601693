/*
 * The POSIX system clock. Wall time comes from gettimeofday, split into fields by localtime_r, and
 * ticks come from the monotonic clock. Sleeps are shortened by ScaledPause. SystemClock hands out
 * one shared instance.
 */
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform_backend.h"

namespace mfplat {

namespace {

class PosixClock : public Clock {
 public:
  LocalTime Now() override
  {
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm parts;
    localtime_r(&tv.tv_sec, &parts);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to LocalTime's ranges.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min, parts.tm_sec, static_cast<int>(tv.tv_usec / 1000)};
  }
  uint32_t TickCount() override
  {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The millisecond count is cut to 32 bits, so it wraps about every 49.7 days, as GetTickCount
    // does.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000);
  }
  void Sleep(uint32_t ms) override
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(ScaledPause(ms)));
  }
};

}  // namespace

Clock &SystemClock()
{
  static PosixClock clock;
  return clock;
}

}  // namespace mfplat
