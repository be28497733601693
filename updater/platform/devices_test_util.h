// Present devices for a test, one per line of "instance ID <tab> friendly name <tab> PortName":
// natively the MODFLASH_DEVICES file (platform_devices.h); on Windows the device keys SetupAPI
// reads, under the Enum key of the machine's registry (a wine prefix's in the test runs), removed
// again when the test is done. They are volatile: a wine server ended before it saved their removal
// must not leave them to later runs.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit_test_util.h"
#include "platform_test_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mftest {

class TestDevices {
 public:
  TestDevices(const std::filesystem::path &dir, const std::string &lines)
  {
#ifdef _WIN32
    (void)dir;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');)
        f.push_back(field);
      if (f.size() == 3)
        Add(f[0], f[1], f[2]);
    }
#else
    WriteBytes(dir / "devices.txt", lines);
    SetEnv("MODFLASH_DEVICES", (dir / "devices.txt").string());
#endif
  }
  ~TestDevices()
  {
#ifdef _WIN32
    for (const std::wstring &key : keys_) {
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.substr(0, key.rfind(L'\\')).c_str());  // once it holds no other
    }
#else
    UnsetEnv("MODFLASH_DEVICES");
#endif
  }
  TestDevices(const TestDevices &) = delete;
  TestDevices &operator=(const TestDevices &) = delete;

#ifdef _WIN32
  bool complete() const { return complete_; }

 private:
  void Add(const std::string &id, const std::string &name, const std::string &port)
  {
    const std::wstring key = L"SYSTEM\\CurrentControlSet\\Enum\\" + std::wstring(id.begin(), id.end());
    keys_.push_back(key);
    HKEY device = nullptr, params = nullptr;
    const std::wstring wname(name.begin(), name.end()), wport(port.begin(), port.end());
    complete_ = complete_ &&
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &device, nullptr) == ERROR_SUCCESS &&
                Set(device, L"FriendlyName", wname) &&
                // Any class: the walk asks for all of them (the ports class here).
                Set(device, L"ClassGUID", L"{4d36e978-e325-11ce-bfc1-08002be10318}") &&
                RegCreateKeyExW(device, L"Device Parameters", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &params, nullptr) == ERROR_SUCCESS &&
                Set(params, L"PortName", wport);
    if (params)
      RegCloseKey(params);
    if (device)
      RegCloseKey(device);
  }
  static bool Set(HKEY key, const wchar_t *name, const std::wstring &value)
  {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }

  std::vector<std::wstring> keys_;
  bool complete_ = true;
#endif
};

}  // namespace mftest
