/*
 * Supplies the Windows system Clock: local wall time, the millisecond tick count, and sleeps whose
 * length ScaledPause adjusts; SystemClock returns one shared instance.
 */
#include "platform_backend.h"
#include "win32_api.h"

namespace mfplat {

namespace {

class Win32Clock : public Clock {
 public:
  LocalTime Now() override
  {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  }
  uint32_t TickCount() override { return GetTickCount(); }
  void Sleep(uint32_t ms) override { ::Sleep(ScaledPause(ms)); }
};

}  // namespace

Clock &SystemClock()
{
  static Win32Clock clock;
  return clock;
}

}  // namespace mfplat
