/*
 * Reads the device list for PresentDevices from the file named by MODFLASH_DEVICES, anew at every
 * call. ReadDevices parses each line into a record and sets ended when a marker line stops the
 * walk. PresentDevices passes that on when asked.
 */
#include <cstdlib>
#include <fstream>

#include "platform_devices.h"
#include "platform_text.h"

namespace mfplat {

namespace {

std::vector<DeviceRecord> ReadDevices(bool wantNames, DeviceWalk &ended)
{
  std::vector<DeviceRecord> devices;
  const char *path = std::getenv("MODFLASH_DEVICES");
  // An unset or empty variable gives no devices, and the walk counts as whole.
  if (!path || !*path)
    return devices;
  // A file that cannot be opened makes the first getline fail, giving an empty list and kWhole.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // A trailing CR is dropped, so files with CRLF line ends parse the same.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    if (line == "!no-device-set") {
      ended = DeviceWalk::kNoDeviceSet;
      // The list is emptied even when devices came before the marker.
      return {};
    }
    if (line == "!instance-id-fails") {
      ended = DeviceWalk::kInstanceIdFailed;
      return devices;
    }
    std::string fields[3];
    size_t start = 0;
    // At most three fields; the third takes the rest of the line, tabs included. For "ID\tName",
    // the loop yields "ID" and "Name", then start (8) passes the size (7), so the port field stays
    // empty.
    for (int i = 0; i < 3 && start <= line.size(); ++i) {
      size_t tab = i < 2 ? line.find('\t', start) : std::string::npos;
      size_t end = tab == std::string::npos ? line.size() : tab;
      fields[i] = line.substr(start, end - start);
      start = end + 1;
    }
    DeviceRecord d;
    d.instanceId = Utf8ToWide(fields[0]);
    if (wantNames) {
      d.friendlyName = Utf8ToWide(fields[1]);
      d.portName = Utf8ToWide(fields[2]);
      // An empty third field counts as no PortName at all.
      d.hasPortName = !fields[2].empty();
    }
    devices.push_back(d);
  }
  return devices;
}

}  // namespace

std::vector<DeviceRecord> PresentDevices(bool wantNames, DeviceWalk *walk)
{
  DeviceWalk ended = DeviceWalk::kWhole;
  std::vector<DeviceRecord> devices = ReadDevices(wantNames, ended);
  if (walk)
    *walk = ended;
  return devices;
}

}  // namespace mfplat
