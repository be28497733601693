// The present devices of all classes, in the system's order. On Windows SetupAPI; elsewhere the
// file named by MODFLASH_DEVICES, read anew at every walk: one device a line, instance ID, friendly
// name and PortName separated by tabs (PortName may be empty); empty lines and lines starting
// with "#" are skipped; a missing file is an empty list. Two lines stand for SetupAPI failures:
// "!no-device-set" (the device set cannot be had: no devices at all) and "!instance-id-fails"
// (the walk stops at that device).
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

enum class DeviceWalk {
  kWhole,             // every device was walked
  kNoDeviceSet,       // the set of present devices could not be had
  kInstanceIdFailed,  // a device's instance ID could not be read: the walk stopped there
};

// A walk that stops early returns the devices before it; walk (when given) tells how it ended.
// wantNames false skips the names and port names (reading IDs alone).
std::vector<DeviceRecord> PresentDevices(bool wantNames = true, DeviceWalk *walk = nullptr);

}  // namespace mfplat
