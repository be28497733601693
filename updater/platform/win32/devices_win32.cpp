#include "platform_devices.h"
#include "win32_api.h"

#include <setupapi.h>

namespace mfplat {

namespace {

constexpr DWORD kChars = 260;

// The friendly name, or empty when there is none or it does not fit with its terminator.
std::wstring FriendlyName(HDEVINFO set, SP_DEVINFO_DATA &dev)
{
  wchar_t buf[kChars] = {};
  DWORD type = 0, need = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &dev, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE *>(buf),
                                         sizeof buf - sizeof(wchar_t), &need))
    return std::wstring();
  buf[kChars - 1] = L'\0';
  return buf;
}

// "PortName" of the device's hardware key: false when missing, not a string or cut by the buffer.
bool PortName(HDEVINFO set, SP_DEVINFO_DATA &dev, std::wstring &out)
{
  HKEY key = SetupDiOpenDevRegKey(set, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE)
    return false;
  wchar_t buf[kChars / sizeof(wchar_t)] = {};  // 260 bytes
  DWORD type = 0;
  DWORD size = sizeof buf - sizeof(wchar_t);  // room kept for the terminator
  LONG rc = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ)
    return false;
  buf[size / sizeof(wchar_t)] = L'\0';
  out = buf;
  return true;
}

}  // namespace

std::vector<DeviceRecord> PresentDevices(bool wantNames, DeviceWalk *walk)
{
  DeviceWalk ended = DeviceWalk::kWhole;
  std::vector<DeviceRecord> devices;
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) {
    if (walk)
      *walk = DeviceWalk::kNoDeviceSet;
    return devices;
  }
  SP_DEVINFO_DATA dev{};
  dev.cbSize = sizeof dev;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
    wchar_t id[kChars] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &dev, id, kChars, nullptr)) {
      ended = DeviceWalk::kInstanceIdFailed;
      break;
    }
    DeviceRecord d;
    d.instanceId = id;
    if (wantNames) {
      d.friendlyName = FriendlyName(set, dev);
      d.hasPortName = PortName(set, dev, d.portName);
    }
    devices.push_back(d);
  }
  SetupDiDestroyDeviceInfoList(set);
  if (walk)
    *walk = ended;
  return devices;
}

}  // namespace mfplat
