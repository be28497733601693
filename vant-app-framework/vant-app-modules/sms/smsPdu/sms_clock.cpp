#include "sms_clock.h"

#include <atomic>

namespace {

// The one piece of codec state shared between threads.
std::atomic<time_t (*)(void)> clock_fn{nullptr};

}  // namespace

void vant_sms_set_clock(time_t (*now)(void))
{
  clock_fn.store(now);
}

time_t vant_sms_now(void)
{
  time_t (*now)(void) = clock_fn.load();
  return now != nullptr ? now() : time(nullptr);
}

struct tm vant_sms_local_now(void)
{
  time_t t = vant_sms_now();
  struct tm local = {};
  localtime_r(&t, &local);
  return local;
}
