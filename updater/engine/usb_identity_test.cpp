/*
 * Checks IsSupportedDeviceId and DetectPlatformFromDeviceId against tables of device-instance IDs.
 * The first table uses only the built-in identities. The second adds VPIDRESERVE entries read from
 * a file. The fixture writes a [VPID_INFO] section and loads it into a fresh CConfigUpdater rather
 * than the singleton, so no case sees the entries of another.
 */
#include "config_updater.h"
#include "engine_test_util.h"
#include "project_values.h"

namespace {

class UsbIdentityTest : public mftest::EngineTest {
 protected:
  CConfigUpdater Settings(const std::string &vpid)
  {
    mftest::WriteBytes(dir_.path() / "s.ini", "[VPID_INFO]\n" + vpid);
    CConfigUpdater c;
    c.LoadFromFile(dir_.file("s.ini"));
    return c;
  }
};

TEST_F(UsbIdentityTest, BuiltInIdentities)
{
  const ProjectValues &v = GetProjectValues();
  // The cases use the last of the maker's products, so the whole list must be searched; the count
  // pins that list.
  ASSERT_EQ(v.makerProductIds.size(), 23u);
  const std::wstring maker = L"USB\\VID_" + v.makerVendorId + L"&PID_" + v.makerProductIds.back() + L"\\5&1A";
  const std::wstring makerOther = L"USB\\VID_" + v.makerVendorId + L"&PID_FFFF\\1";
  const std::wstring second = L"USB\\VID_" + v.secondVendorId + L"&PID_" + v.secondProductId + L"&MI_00";
  struct Case {
    std::wstring id;
    int supported, platform;
  } cases[] = {
      {L"USB\\VID_05C6&PID_9008\\6&2B", 1, 1},
      {L"USB\\VID_05C6&PID_908B&MI_02\\7", 1, 1},
      {L"USB\\VID_05C6&PID_1234\\1", 0, 1},   // known vendor only: a platform, not supported
      {L"USB\\VID_0E8D&PID_2064\\1", 1, 2},
      {L"USB\\VID_0E8D&PID_00A3\\1", 0, 2},   // 00A3 is not in the list
      {L"USB\\VID_1234&PID_9008\\1", 1, 1},   // 9008 under any vendor
      {maker, 1, 1},
      {makerOther, 0, 1},
      {second, 1, 1},
      {L"usb\\vid_05c6&pid_9008\\1", 0, 0},   // case counts
      {L"USB\\VID_1234&PID_5678\\1", 0, 0},
      {L"", 0, 0},
      // Both families in one ID: the Qualcomm family wins.
      {L"VID_0E8D&PID_2000 VID_05C6&PID_0105", 1, 1},
  };
  // With no entries configured, only the built-in identities and PID_9008 can match.
  CConfigUpdater c = Settings("");
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.id.begin(), k.id.end()));
    EXPECT_EQ(c.IsSupportedDeviceId(k.id), k.supported);
    // Starting at -1 shows that platform is written even when no platform is found.
    int platform = -1;
    EXPECT_EQ(c.DetectPlatformFromDeviceId(k.id, platform), k.platform != 0 ? 1 : 0);
    EXPECT_EQ(platform, k.platform);
  }
}

TEST_F(UsbIdentityTest, ConfiguredIdentities)
{
  // Vendor ABCD is in no built-in list, so only configured entries can match this ID.
  const std::wstring dev = L"USB\\VID_ABCD&PID_0001\\1";
  // Entry 12 falls in the 11 to 20 range, giving platform 2. Entries 10 and 20 both match, and the
  // 1 to 10 range is checked first, giving 1. Entry 21 lies past the twenty entries that are read.
  struct Case {
    std::string vpid;
    int supported, platform;
  } cases[] = {
      {"", 0, 0},                                  // empty entries match nothing
      {"VPIDRESERVE12=\n", 0, 0},
      {"VPIDRESERVE12=VID_ABCD&PID_0001\n", 1, 2},
      {"VPIDRESERVE1=VID_ABCD&PID_0001\n", 1, 1},
      {"VPIDRESERVE10=VID_ABCD\nVPIDRESERVE20=VID_ABCD\n", 1, 1},
      {"VPIDRESERVE21=VID_ABCD&PID_0001\n", 0, 0},  // only twenty entries
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.vpid);
    // Each case loads its own settings object, so entries from one case never carry into the next.
    CConfigUpdater c = Settings(k.vpid);
    EXPECT_EQ(c.IsSupportedDeviceId(dev), k.supported);
    int platform = -1;
    c.DetectPlatformFromDeviceId(dev, platform);
    EXPECT_EQ(platform, k.platform);
  }
}

}  // namespace
