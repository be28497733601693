/*
 * Routes every time query through one process-wide Clock pointer, which falls back to SystemClock
 * when unset. A VirtualClock reports a start time plus milliseconds added by Advance, converted
 * through day counts. Its TickCount counts only those advances. TimeScale lets an environment
 * variable shorten pauses.
 */
#include <cstdlib>

#include "platform_backend.h"
#include "platform_clock.h"

namespace mfplat {

namespace {

std::atomic<Clock *> g_clock{nullptr};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
  // January and February count as months 13 and 14 of the year before, which puts the leap day
  // last; an era is 400 years of 146097 days. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int &year, int &month, int &day)
{
  // The inverse: shifting by 719468 counts days from 0000-03-01, and the month is worked out from
  // March on.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

Clock &CurrentClock()
{
  // The pointer is not owned; a clock passed to SetClock must outlive its use, and
  // SetClock(nullptr) restores the system clock.
  Clock *c = g_clock.load();
  return c ? *c : SystemClock();
}

void SetClock(Clock *clock) { g_clock.store(clock); }

LocalTime Now() { return CurrentClock().Now(); }
uint32_t TickCount() { return CurrentClock().TickCount(); }
void Sleep(uint32_t ms) { CurrentClock().Sleep(ms); }
bool SystemClockInUse() { return g_clock.load() == nullptr; }

unsigned TimeScale()
{
  const char *text = std::getenv("MODFLASH_TIME_SCALE");
  if (!text || !*text)
    return 1;
  char *end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  // The whole text must be a number from 1 to 1000000; anything else gives 1.
  if (*end != '\0' || v < 1 || v > 1000000)
    return 1;
  return static_cast<unsigned>(v);
}

uint32_t ScaledPause(uint32_t ms)
{
  // 1000 ms at scale 10 gives 100. 5 ms at scale 1000 gives 0, which is raised to 1 so a real
  // pause stays a pause; 0 stays 0.
  uint32_t scaled = ms / TimeScale();
  return ms > 0 && scaled == 0 ? 1 : scaled;
}

VirtualClock::VirtualClock(const LocalTime &start) : start_(start) {}

LocalTime VirtualClock::Now()
{
  std::lock_guard<std::mutex> hold(mutex_);
  // The start and elapsed time become milliseconds since 1970, then are split into a day count and
  // the milliseconds into that day.
  int64_t ms = ((DaysFromCivil(start_.year, start_.month, start_.day) * 24 + start_.hour) * 60 +
                start_.minute) * 60000 + start_.second * 1000 + start_.millisecond +
               static_cast<int64_t>(elapsed_);
  LocalTime t;
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

// Kept apart in an atomic, so it reads without the mutex; as a uint32_t it wraps after 2^32 ms.
uint32_t VirtualClock::TickCount() { return ticks_.load(); }

void VirtualClock::Advance(uint32_t ms)
{
  {
    std::lock_guard<std::mutex> hold(mutex_);
    elapsed_ += ms;
  }
  ticks_.fetch_add(ms);
}

void VirtualClock::SetLocalTime(const LocalTime &t)
{
  std::lock_guard<std::mutex> hold(mutex_);
  start_ = t;
  // ticks_ is left alone, so TickCount keeps counting across a new local time.
  elapsed_ = 0;
}

}  // namespace mfplat
