// modflash-delta <COM number> <delta file>: runs the delta update against the module's AT port,
// printing each window message as a line, and reports arrived COM ports as the host dialog does
// (each arrival and departure it notices is also told on standard error).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "com_thread.h"
#include "config_updater.h"
#include "foat_log.h"
#include "foat_update.h"
#include "platform_clock.h"
#include "platform_devices.h"
#include "platform_driven_clock.h"
#include "platform_files.h"
#include "text_convert.h"
#include "window_sink.h"

namespace {

std::atomic<bool> g_ended{false};
std::atomic<bool> g_succeeded{false};

std::string Escaped(const char *text)
{
  std::string out;
  for (const char *p = text; *p; ++p) {
    if (*p == '\r')
      out += "\\r";
    else if (*p == '\n')
      out += "\\n";
    else if (*p == '\\')
      out += "\\\\";
    else
      out += *p;
  }
  return out;
}

class StdoutSink : public WindowSink {
 public:
  bool Post(UpdWindow, unsigned message, uintptr_t wParam, intptr_t) override
  {
    if (message == WM_UPD_LOG_TEXT || message == WM_UPD_TOOL_TEXT || message == WM_UPD_STATUS_TEXT) {
      char *text = reinterpret_cast<char *>(wParam);
      std::printf("%u %s\n", message, Escaped(text ? text : "").c_str());
      delete[] text;
    } else {
      std::printf("%u %lu\n", message, static_cast<unsigned long>(wParam));
    }
    std::fflush(stdout);
    if (message == WM_UPD_SUCCEED)
      g_succeeded = true;
    if (message == WM_UPD_SUCCEED || message == WM_UPD_FAILED)
      g_ended = true;
    return true;
  }
  intptr_t Send(UpdWindow, unsigned message, uintptr_t, intptr_t) override
  {
    std::printf("%u 0\n", message);
    std::fflush(stdout);
    return 0;
  }
  void MessageBox(const CStringW &text) override
  {
    std::fprintf(stderr, "box: %s\n", CStringWToA(text).c_str());
    std::fflush(stderr);
  }
};

// The COM names of the present devices.
std::set<std::wstring> PresentComNames()
{
  std::set<std::wstring> names;
  for (const mfplat::DeviceRecord &d : mfplat::PresentDevices()) {
    int n = ComThread_Process::ParseComNumber(d.friendlyName);
    if (n <= 0 && d.hasPortName)
      n = ComThread_Process::ParseComNumber(L"(" + d.portName + L")");
    if (n > 0)
      names.insert(L"COM" + std::to_wstring(n));
  }
  return names;
}

int Usage()
{
  std::fprintf(stderr, "usage: modflash-delta <COM number> <delta file>\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc != 3)
    return Usage();
  char *end = nullptr;
  long com = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end || com <= 0 || com > 255 || std::strlen(argv[2]) > 511)
    return Usage();

  mfplat::UseDrivenClock();  // only where a test names its clock
  CConfigUpdater::GetInstance().LoadFromFile(mfplat::ProgramDirectory() + L"ATSettings.ini");
  g_pLog = CFoatLog::GetInstance();
  g_pLog->Enable(true);

  static StdoutSink sink;
  SetWindowSink(&sink);
  g_PortKind = 1;
  ComThread_Process &worker = ComThread_Process::GetInstance();
  worker.m_nDeltaPort = static_cast<int>(com);
  std::snprintf(worker.m_szDeltaFile, sizeof worker.m_szDeltaFile, "%s", argv[2]);
  ComThread_Process::SetThreadProcedures(nullptr, FoatUpdate);

  std::set<std::wstring> seen = PresentComNames();
  worker.StartThread(reinterpret_cast<UpdWindow>(1), 0, 2);
  // The run ends with its one end message, then releases its record.
  while (!g_ended || *static_cast<volatile uintptr_t *>(&worker.m_deltaThread.handle)) {
    std::set<std::wstring> now = PresentComNames();
    for (const std::wstring &name : now) {
      if (!seen.count(name)) {
        worker.PushArrivedPort(ArrivedPort{0, name.c_str()}, 0);
        std::fprintf(stderr, "port %s arrived\n", CStringWToA(name.c_str()).c_str());
      }
    }
    // A port that leaves is told too, so that whoever drives the device list knows it was seen.
    for (const std::wstring &name : seen)
      if (!now.count(name))
        std::fprintf(stderr, "port %s left\n", CStringWToA(name.c_str()).c_str());
    std::fflush(stderr);
    seen = now;
    struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return g_succeeded ? 0 : 1;
}
