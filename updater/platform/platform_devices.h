// The present devices of all classes, in the system's order. On Windows SetupAPI; elsewhere the
// file named by MODFLASH_DEVICES, read anew at every walk: one device a line, instance ID, friendly
// name and PortName separated by tabs (PortName may be empty); empty lines and lines starting
// with "#" are skipped; a missing file is an empty list.
#pragma once

#include <string>
#include <vector>

namespace mfplat {

struct DeviceRecord {
  std::wstring instanceId;
  std::wstring friendlyName;  // empty when the device has none or it could not be read whole
  std::wstring portName;      // the "PortName" value of the device's hardware key
  bool hasPortName = false;   // false when that value is missing or could not be read whole
};

// A walk that stops early (an instance ID that cannot be read) returns the devices before it.
// wantNames false skips the names and port names (reading IDs alone).
std::vector<DeviceRecord> PresentDevices(bool wantNames = true);

}  // namespace mfplat
