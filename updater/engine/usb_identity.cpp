// Whether the updater serves the USB device behind a port, and on which chip platform it runs,
// judged by the known vendor and product texts in its device-instance ID.
#include "config_updater.h"
#include "project_values.h"

namespace {

// Product IDs accepted under vendor 05C6.
const wchar_t *const kQualcommProducts[] = {L"0105", L"9008", L"900E", L"908B"};
// Product IDs accepted under vendor 0E8D.
const wchar_t *const kMediaTekProducts[] = {
    L"0003", L"0023", L"0033", L"00A0", L"00A1", L"00A2", L"2000", L"2001", L"00A4", L"00A5",
    L"00A6", L"00A7", L"00A8", L"00A9", L"00AA", L"00AB", L"00AC", L"00AD", L"7101", L"7102",
    L"7103", L"7104", L"7106", L"7123", L"7124", L"7125", L"7126", L"7127", L"7128", L"2007",
    L"200A", L"200D", L"200E", L"200F", L"2010", L"2011", L"2012", L"2013", L"2018", L"2019",
    L"201A", L"201B", L"2026", L"2027", L"2028", L"2029", L"202A", L"202B", L"202C", L"202D",
    L"202F", L"2030", L"2031", L"2032", L"2033", L"2034", L"2035", L"2036", L"2037", L"2038",
    L"2039", L"2041", L"2043", L"2045", L"2050", L"2058", L"2059", L"205B", L"205E", L"2062",
    L"2063", L"2064"};

// For example, Identity(L"05C6", L"9008") gives "VID_05C6&PID_9008", which is searched for
// anywhere in the instance ID.
std::wstring Identity(const std::wstring &vid, const std::wstring &pid) { return L"VID_" + vid + L"&PID_" + pid; }

// This is a case-sensitive substring search. An empty text never matches, so blank configured
// entries match nothing.
bool Has(const CStringW &id, const std::wstring &text) { return !text.empty() && id.Find(text) >= 0; }

// Stops at the first product whose vendor and product pair occurs in the ID. It takes a fixed
// array or the project's product list alike.
template <class List>
bool HasIdentity(const CStringW &id, const std::wstring &vid, const List &pids)
{
  for (const auto &pid : pids)
    if (Has(id, Identity(vid, pid)))
      return true;
  return false;
}

// Three sources count: the built-in 05C6 list, the project's maker vendor with its product list,
// and one second vendor and product pair.
bool HasQualcommFamilyIdentity(const CStringW &id)
{
  const ProjectValues &v = GetProjectValues();
  return HasIdentity(id, L"05C6", kQualcommProducts) || HasIdentity(id, v.makerVendorId, v.makerProductIds) ||
         Has(id, Identity(v.secondVendorId, v.secondProductId));
}

bool HasMediaTekIdentity(const CStringW &id) { return HasIdentity(id, L"0E8D", kMediaTekProducts); }

}  // namespace

// Returns 1 for a built-in identity, any configured VPIDRESERVE entry found in the ID, or PID_9008
// under any vendor; otherwise 0.
int CConfigUpdater::IsSupportedDeviceId(const CStringW &deviceId) const
{
  if (HasQualcommFamilyIdentity(deviceId) || HasMediaTekIdentity(deviceId))
    return 1;
  for (const CStringW &entry : VPIDRESERVE)
    if (Has(deviceId, entry))
      return 1;
  return Has(deviceId, L"PID_9008") ? 1 : 0;
}

// Sets platform on every path: 1 for the Qualcomm family, 2 for MediaTek, 0 for none. A bare
// vendor is enough here, so VID_05C6&PID_1234 gets platform 1 although IsSupportedDeviceId rejects
// it.
int CConfigUpdater::DetectPlatformFromDeviceId(const CStringW &deviceId, int &platform) const
{
  // Entry numbers start at 1: VPIDRESERVE1 to 10 select platform 1, and 11 to 20 select platform
  // 2.
  auto reserved = [&](int first, int last) {
    for (int i = first; i <= last; ++i)
      if (Has(deviceId, VPIDRESERVE[i - 1]))
        return true;
    return false;
  };
  // The Qualcomm family is tested first, so an ID holding both families gets platform 1.
  if (HasQualcommFamilyIdentity(deviceId) || reserved(1, 10) || Has(deviceId, L"PID_9008") ||
      Has(deviceId, L"VID_" + GetProjectValues().makerVendorId) || Has(deviceId, L"VID_05C6"))
    platform = 1;
  else if (HasMediaTekIdentity(deviceId) || reserved(11, 20) || Has(deviceId, L"VID_0E8D"))
    platform = 2;
  else
    platform = 0;
  return platform != 0 ? 1 : 0;
}
