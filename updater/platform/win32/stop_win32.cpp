#include <mutex>

#include "platform_stop.h"
#include "win32_api.h"

namespace mfplat {

namespace {

void (*g_stop)() = nullptr;

// Each event comes on a thread of its own: the first runs the stop, any later one waits for it.
BOOL WINAPI OnControlEvent(DWORD)
{
  static std::once_flag once;
  std::call_once(once, g_stop);
  return TRUE;
}

}  // namespace

void OnStopRequest(void (*stop)())
{
  g_stop = stop;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

}  // namespace mfplat
