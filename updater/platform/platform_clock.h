// Local time, tick count and sleep through one replaceable clock: tests install a VirtualClock.
// Sleep is divided by the MODFLASH_TIME_SCALE environment setting (default 1), so real-time test
// runs shorten the flows' fixed pauses; waits for answers use TickCount and keep their time-outs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace mfplat {

struct LocalTime {
  int year = 0, month = 0, day = 0;  // month 1 to 12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  virtual uint32_t TickCount() = 0;  // milliseconds, wraps like GetTickCount
  virtual void Sleep(uint32_t ms) = 0;
};

// The clock in use: the system clock unless a test installed another (nullptr restores it).
Clock &CurrentClock();
void SetClock(Clock *clock);

LocalTime Now();
uint32_t TickCount();
void Sleep(uint32_t ms);
// True while no test clock is installed: time passes without Sleep.
bool SystemClockInUse();

// MODFLASH_TIME_SCALE as a whole number of at least 1; anything else counts as 1.
unsigned TimeScale();

// A clock that stands still until advanced; Sleep advances it and returns at once.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(const LocalTime &start = LocalTime{2026, 1, 5, 9, 3, 7, 250});
  LocalTime Now() override;
  uint32_t TickCount() override;
  void Sleep(uint32_t ms) override { Advance(ms); }
  void Advance(uint32_t ms);
  void SetLocalTime(const LocalTime &t);

 private:
  std::mutex mutex_;
  LocalTime start_;
  uint64_t elapsed_ = 0;  // ms since start_
  std::atomic<uint32_t> ticks_{1000};
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
 public:
  explicit ScopedClock(Clock &clock) { SetClock(&clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock &) = delete;
  ScopedClock &operator=(const ScopedClock &) = delete;
};

}  // namespace mfplat
