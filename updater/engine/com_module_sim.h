// The simulated module (module_sim.h) on a Windows COM port: under wine, the far end of a line
// whose near end the program under test opens. The wine pty run with a pair
// (updater/kit/wine_pty_relay.py --pair) joins the two ports and names the far one in
// MODFLASH_WINE_PEER_COM.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "module_sim.h"

namespace mftest {

class PeerComModule {
 public:
  explicit PeerComModule(Scenario s = Scenario()) : sim_(std::move(s))
  {
    const char *n = std::getenv("MODFLASH_WINE_PEER_COM");
    if (!n || !*n)
      return;
    const std::wstring name = L"\\\\.\\COM" + std::to_wstring(std::atoi(n));
    port_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port_ == INVALID_HANDLE_VALUE)
      return;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port_, &dcb);
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    SetCommState(port_, &dcb);
    // A read returns what has come, or nothing after a short wait: the thread looks at stop_ often.
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = 20;
    SetCommTimeouts(port_, &t);
    thread_ = std::thread([this] { Run(); });
  }
  ~PeerComModule()
  {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (port_ != INVALID_HANDLE_VALUE)
      CloseHandle(port_);
  }
  PeerComModule(const PeerComModule &) = delete;
  PeerComModule &operator=(const PeerComModule &) = delete;

  bool available() const { return port_ != INVALID_HANDLE_VALUE; }
  ModuleSim &sim() { return sim_; }

 private:
  void Run()
  {
    std::vector<char> buf(65536);
    while (!stop_) {
      DWORD n = 0;
      if (!ReadFile(port_, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) {
        Sleep(20);
        continue;
      }
      if (n == 0)
        continue;
      const std::string answer = sim_.Feed(std::string(buf.data(), n));
      DWORD written = 0;
      if (!answer.empty())
        WriteFile(port_, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);
    }
  }

  ModuleSim sim_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace mftest
#endif
