// The module's ports among the present devices, found by friendly name. Every name test is
// case-sensitive; first-match and last-match follow the system's device order.
#include <functional>

#include "com_thread.h"
#include "config_updater.h"
#include "platform_devices.h"
#include "update_procedure.h"

int g_PortKind = 0;

namespace {

int LeadingNumber(const CStringW &text, int pos)
{
  int n = 0;
  for (size_t i = static_cast<size_t>(pos); i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    n = n * 10 + (text[i] - L'0');
  return n;
}

bool Has(const CStringW &text, const wchar_t *sub) { return text.Find(sub) >= 0; }

// "(COM" without a ")" after it: the walk of most searches ends there.
bool HasOpenComName(const CStringW &name)
{
  int p = name.Find(L"(COM");
  return p >= 0 && name.Find(L')', p) < 0;
}

// The COM number of a modem's "PortName" (such as COM5): the digits after the last 'M'.
int PortNameNumber(const std::wstring &portName)
{
  CStringW text(portName);
  return LeadingNumber(text, text.ReverseFind(L'M') + 1);
}

// Calls visit for each supported device with a friendly name, until it returns false.
void WalkSupported(const std::function<bool(const mfplat::DeviceRecord &, const CStringW &)> &visit)
{
  const CConfigUpdater &cfg = CConfigUpdater::GetInstance();
  for (const mfplat::DeviceRecord &d : mfplat::PresentDevices()) {
    CStringW id(d.instanceId);
    id.MakeUpper();
    if (!cfg.IsSupportedDeviceId(id) || d.friendlyName.empty())
      continue;
    if (!visit(d, CStringW(d.friendlyName)))
      return;
  }
}

// First supported device whose name passes test and holds "(COM": 1 and its number; 0 and 0
// when none, or when a passing name lacks the ")" after "(COM".
int FindFirst(const std::function<bool(const CStringW &)> &test, int &comNumber)
{
  int result = 0;
  comNumber = 0;
  WalkSupported([&](const mfplat::DeviceRecord &, const CStringW &name) {
    if (!test(name) || !Has(name, L"(COM"))
      return true;
    if (HasOpenComName(name))
      return false;
    comNumber = ComThread_Process::ParseComNumber(name);
    result = 1;
    return false;
  });
  return result;
}

}  // namespace

int ComThread_Process::ParseComNumber(const CStringW &text)
{
  int open = text.Find(L"(COM");
  if (text.IsEmpty() || open < 0 || text.Find(L')', open) < 0)
    return 0;
  return LeadingNumber(text, open + 4);
}

void ComThread_Process::FindAtPortByName(CStringW &portName, int &comNumber)
{
  CStringW last;  // upper-cased name of the device examined last: a second function of the same port
  WalkSupported([&](const mfplat::DeviceRecord &d, const CStringW &name) {
    CStringW upper = name;
    upper.MakeUpper();
    if (last.Find(upper) >= 0)
      return true;
    last = upper;
    int number;
    if (Has(name, L"AT")) {
      if (!Has(name, L"(COM") || HasOpenComName(name))
        return true;
      number = ParseComNumber(name);
    } else if (Has(name, L"USB Modem")) {
      if (!d.hasPortName)
        return true;
      number = PortNameNumber(d.portName);
    } else {
      return true;
    }
    portName = number > 9 ? kit::Format(L"\\\\.\\COM%d", number) : kit::Format(L"COM%d", number);
    comNumber = number;
    return false;
  });
}

int ComThread_Process::EnumModulePorts(int &comNumber)
{
  const int kind = g_PortKind;
  int result = -1;
  WalkSupported([&](const mfplat::DeviceRecord &d, const CStringW &name) {
    bool modem = kind == 2;
    bool pass;
    switch (kind) {
      case 1: pass = Has(name, L"AT"); break;
      case 2: pass = Has(name, L"Modem") || Has(name, L"USB Modem"); break;
      case 3: pass = Has(name, L"USB Diagnostics") || Has(name, L"Diagnostics"); break;
      case 4: pass = Has(name, L"QDLoader"); break;
      default: pass = Has(name, L"AT") || Has(name, L"USB Diagnostics") || Has(name, L"USB Modem"); break;
    }
    if (!pass || (!modem && !Has(name, L"(COM")))
      return true;
    if (HasOpenComName(name))
      return false;
    if (modem) {
      if (!d.hasPortName)
        return true;
      comNumber = ParseComNumber(L"(" + CStringW(d.portName) + L")");
    } else {
      comNumber = ParseComNumber(name);
    }
    result = 1;
    return true;  // the last match wins
  });
  return result;
}

int PortKindOfName(const CStringW &name)
{
  CStringW upper = name;
  upper.MakeUpper();
  if (Has(upper, L"AT"))
    return 1;
  if (Has(upper, L"MODEM"))  // "USB MODEM" holds it too
    return 2;
  if (Has(upper, L"DIAG"))  // "DIAGNOSTICS" holds it too
    return 3;
  if (Has(upper, L"QDLOADER"))
    return 4;
  return 0;
}

int CUpdateProcedure::ClassifyPort(const CStringW &text)
{
  if (Has(text, L"AT") || Has(text, L"Modem"))
    return 1;
  if (Has(text, L"USB Diagnostics"))
    return 9;
  if (Has(text, L"QDLoader"))
    return 2;
  return 0;
}

int CUpdateProcedure::FindDiagPort(int &comNumber) const
{
  return FindFirst([](const CStringW &name) { return Has(name, L"Diagnostics"); }, comNumber);
}

int CUpdateProcedure::FindQDLoaderPort(int &comNumber) const
{
  return FindFirst([](const CStringW &name) { return Has(name, L"QDLoader"); }, comNumber);
}

int FindComPortOfDevice(int comNumber, CStringW &friendlyName)
{
  int result = -1;
  WalkSupported([&](const mfplat::DeviceRecord &, const CStringW &name) {
    if (!Has(name, L"(COM"))
      return true;
    if (HasOpenComName(name))
      return false;
    if (ComThread_Process::ParseComNumber(name) != comNumber)
      return true;
    friendlyName = name;
    result = 1;
    return false;
  });
  return result;
}

void DetectConnectedDevice(int &platform)
{
  const CConfigUpdater &cfg = CConfigUpdater::GetInstance();
  for (const mfplat::DeviceRecord &d : mfplat::PresentDevices(false)) {
    CStringW id(d.instanceId);
    id.MakeUpper();
    if (cfg.DetectPlatformFromDeviceId(id, platform))
      return;
  }
}
