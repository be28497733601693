#include <array>

#include "platform_devices.h"
#include "serial_test_util.h"
#include "update_procedure.h"

namespace {

const std::string kAt = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002";  // supported identities
const std::string kDiag = "USB\\VID_3C5A&PID_0100&MI_00\\6&1A2B&0&0000";
const std::string kEdl = "USB\\VID_05C6&PID_9008\\5&3F&0&4";
const std::string kOther = "USB\\VID_1234&PID_5678\\1";  // not supported

class PortDiscoveryTest : public mftest::SerialTest {
 protected:
  // One device a line: instance ID, friendly name, PortName.
  void Devices(const std::vector<std::array<std::string, 3>> &devices)
  {
    std::string text = "# present devices\n\n";
    for (const auto &d : devices)
      text += d[0] + "\t" + d[1] + "\t" + d[2] + "\n";
    mftest::WriteBytes(dir_.path() / "devices.txt", text);
    mftest::SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  }
  int Enum(int kind)
  {
    g_PortKind = kind;
    int com = -7;
    int r = worker_.EnumModulePorts(com);
    g_PortKind = 0;
    return r == 1 ? com : r;
  }
  std::pair<std::wstring, int> AtPort()
  {
    CStringW name = L"untouched";
    int com = -7;
    worker_.FindAtPortByName(name, com);
    return {name, com};
  }
  std::pair<int, int> Diag()
  {
    int com = -7;
    int r = proc_.FindDiagPort(com);
    return {r, com};
  }
  CUpdateProcedure proc_;
};

TEST_F(PortDiscoveryTest, TextHelpers)
{
  struct Case {
    std::wstring text;
    int com, kind;
    int portKind;  // as g_PortKind takes it
  } cases[] = {
      {L"Vantrel USB AT Port (COM17)", 17, 1, 1},
      {L"Vantrel USB AT Port (COM)", 0, 1, 1},
      {L"Vantrel USB AT Port (COM12", 0, 1, 1},
      {L"", 0, 0, 0},
      {L"Vantrel USB Modem", 0, 1, 2},
      {L"Vantrel USB Diagnostics (COM5)", 5, 9, 3},
      {L"Vantrel Diagnostics (COM5)", 5, 0, 3},  // only "USB Diagnostics" counts for the kind of run
      {L"Qualcomm HS-USB QDLoader 9008 (COM3)", 3, 2, 4},
      {L"vantrel at port (COM4)", 4, 0, 1},  // case-sensitive, but not for the port kind
      {L"(COM4x)", 4, 0, 0},
  };
  for (const Case &c : cases) {
    const std::string text(c.text.begin(), c.text.end());
    EXPECT_EQ(ComThread_Process::ParseComNumber(c.text), c.com) << text;
    EXPECT_EQ(CUpdateProcedure::ClassifyPort(c.text), c.kind) << text;
    EXPECT_EQ(PortKindOfName(c.text), c.portKind) << text;
  }
}

#ifdef _WIN32
// The system's own devices: none is a supported module under wine, and every walk ends cleanly.
TEST_F(PortDiscoveryTest, SystemWalkEndsCleanly)
{
  std::vector<mfplat::DeviceRecord> devices = mfplat::PresentDevices();
  for (const mfplat::DeviceRecord &d : devices)
    EXPECT_FALSE(d.instanceId.empty());
  for (int kind = 0; kind <= 4; ++kind)
    EXPECT_EQ(Enum(kind), -1);
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"untouched"), -7));
  EXPECT_EQ(Diag(), std::make_pair(0, 0));
  CStringW friendly;
  EXPECT_EQ(FindComPortOfDevice(1, friendly), -1);
  int platform = -1;
  DetectConnectedDevice(platform);
  EXPECT_EQ(platform >= 0, !devices.empty());  // written for each device examined
}
#else
TEST_F(PortDiscoveryTest, FirstAndLastMatch)
{
  Devices({{kAt, "Vantrel USB AT Port (COM4)", ""},
           {kOther, "Other USB AT Port (COM30)", ""},  // never found, whatever its name
           {kAt, "Vantrel USB AT Port (COM9)", ""},
           {kDiag, "Vantrel Diagnostics (COM5)", ""},
           {kDiag, "Vantrel USB Diagnostics (COM6)", ""},
           {kEdl, "Qualcomm HS-USB QDLoader 9008 (COM3)", ""},
           {kEdl, "Qualcomm HS-USB QDLoader 9008 (COM11)", ""}});
  EXPECT_EQ(Enum(1), 9);
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"COM4"), 4));
  EXPECT_EQ(Enum(3), 6);
  EXPECT_EQ(Diag(), std::make_pair(1, 5));
  EXPECT_EQ(Enum(4), 11);
  int com = 0;
  EXPECT_EQ(proc_.FindQDLoaderPort(com), 1);
  EXPECT_EQ(com, 3);
  EXPECT_EQ(Enum(0), 6);  // AT, USB Diagnostics or USB Modem: the last of them
  CStringW friendly;
  EXPECT_EQ(FindComPortOfDevice(9, friendly), 1);
  EXPECT_EQ(friendly, L"Vantrel USB AT Port (COM9)");
  EXPECT_EQ(FindComPortOfDevice(30, friendly), -1);
}

TEST_F(PortDiscoveryTest, ModemPortName)
{
  Devices({{kAt, "Vantrel USB Modem", "COM12"}, {kAt, "Vantrel USB Modem #2", ""}});
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"\\\\.\\COM12"), 12));
  EXPECT_EQ(Enum(2), 12);  // the second has no PortName and is skipped
  Devices({{kAt, "Vantrel USB Modem", ""}, {kAt, "Vantrel USB Modem #2", "COM7"}});
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"COM7"), 7));
}

TEST_F(PortDiscoveryTest, UnclosedComNameEndsMostWalks)
{
  Devices({{kAt, "Vantrel USB AT Port (COM4)", ""},
           {kAt, "Vantrel USB AT Port (COM7", ""},
           {kDiag, "Vantrel USB Diagnostics (COM8", ""},
           {kAt, "Vantrel USB AT Port (COM9)", ""},
           {kDiag, "Vantrel USB Diagnostics (COM5)", ""}});
  EXPECT_EQ(Enum(1), 4);  // the earlier match stays
  EXPECT_EQ(Diag(), std::make_pair(0, 0));
  CStringW friendly = L"x";
  EXPECT_EQ(FindComPortOfDevice(9, friendly), -1);
  EXPECT_EQ(friendly, L"x");
  Devices({{kAt, "Vantrel USB AT Port (COM7", ""}, {kAt, "Vantrel USB AT Port (COM9)", ""}});
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"COM9"), 9));  // skipped here, not the end
}

TEST_F(PortDiscoveryTest, DuplicateFunctionsAndMissingDevices)
{
  Devices({{kAt, "vantrel at (com3) removed", ""},  // no "AT": remembered, not taken
           {kAt, "Vantrel AT (COM3)", ""},          // its name lies in the one before: skipped
           {kAt, "", ""},                           // no friendly name
           {kAt, "Vantrel AT (COM6)", ""}});
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"COM6"), 6));

  mftest::SetEnv("MODFLASH_DEVICES", (dir_.path() / "absent.txt").string());
  EXPECT_EQ(AtPort(), std::make_pair(std::wstring(L"untouched"), -7));
  for (int kind = 0; kind <= 4; ++kind)
    EXPECT_EQ(Enum(kind), -1);
  EXPECT_EQ(Diag(), std::make_pair(0, 0));
  int platform = 9;
  DetectConnectedDevice(platform);
  EXPECT_EQ(platform, 9);  // no device: nothing written
}

TEST_F(PortDiscoveryTest, DeviceListIsReadAtEveryWalk)
{
  Devices({{kAt, "Vantrel USB AT Port (COM4)", ""}});
  EXPECT_EQ(Enum(1), 4);
  Devices({});
  EXPECT_EQ(Enum(1), -1);  // the port vanished
  Devices({{kAt, "Vantrel USB AT Port (COM5)", ""}});
  EXPECT_EQ(Enum(1), 5);
}

TEST_F(PortDiscoveryTest, DetectConnectedDevicePlatform)
{
  int platform = -1;
  Devices({{"PCI\\VEN_8086&DEV_1234\\3", "", ""}, {"USB\\VID_0E8D&PID_9999\\1", "", ""}, {kAt, "", ""}});
  DetectConnectedDevice(platform);
  EXPECT_EQ(platform, 2);  // the first device with a platform, whether supported or not
  Devices({{"PCI\\VEN_8086&DEV_1234\\3", "", ""}});
  DetectConnectedDevice(platform);
  EXPECT_EQ(platform, 0);
}
#endif

}  // namespace
