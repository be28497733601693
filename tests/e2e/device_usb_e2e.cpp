// USB mode and PCIe commands against fixture files of the module's composition script, mode files
// and PCIe nodes, and the device-state report from this sandbox's /proc copies and a df stand-in.
#include <regex>

#include "device_acts_e2e.h"

namespace e2e {
namespace {

constexpr char kScript[] = "/sbin/usb/compositions/vantrel";
constexpr char kModeFile[] = "/data/usbmode.cfg";
constexpr char kModeBackup[] = "/databak/usbmode.cfg";
constexpr char kLoopback[] = "/sys/devices/platform/80000.qcom,pcie/debug/pcie_loopback_function";
constexpr char kRootComplex[] = "/sys/devices/platform/1c00000.qcom,pcie";
constexpr char kClockTest[] = "/sys/devices/platform/1c00000.qcom,pcie/ft_pcie_clk_test";

class DeviceUsbTest : public DeviceActsTest {
 protected:
  void TearDown() override
  {
    DeviceActsTest::TearDown();
    for (const char *f : {kScript, kModeFile, kModeBackup, kLoopback, kClockTest})
      unlink(f);
    rmdir(kRootComplex);
  }
};

TEST_F(DeviceUsbTest, UsbModeWithinTheCompositionsList)
{
  write_fixture(kScript, "#!/bin/sh\nusb_mode=[1,3-5,9]\n", 0755);
  write_fixture(kModeFile, "9");
  write_fixture(kModeBackup, "9");
  start_device();
  EXPECT_EQ(at("AT+GTUSBMODE?"), ok("+GTUSBMODE: 9"));
  EXPECT_EQ(at("AT+GTUSBMODE=?"), ok("+GTUSBMODE: [1,3-5,9]"));
  EXPECT_EQ(at("AT+GTUSBMODE=2"), kError);
  EXPECT_EQ(read_file(kModeFile), "9");
  EXPECT_TRUE(commands().empty());

  EXPECT_EQ(at("AT+GTUSBMODE=4"), kOk);
  EXPECT_EQ(read_file(kModeFile), "4");
  EXPECT_EQ(read_file(kModeBackup), "4");
  EXPECT_EQ(at("AT+GTUSBMODE?"), ok("+GTUSBMODE: 4"));
  // The composition is applied again a second later, with the AT client service stopped.
  EXPECT_TRUE(recorded("systemctl start vant-at-client.service"));
  EXPECT_EQ(commands(), (std::vector<std::string>{"systemctl stop vant-at-client.service",
                                                  "usb_composition vantrel n y y y",
                                                  "systemctl start vant-at-client.service"}));

  // Without a list in the script nothing can be chosen.
  write_fixture(kScript, "#!/bin/sh\n", 0755);
  EXPECT_EQ(at("AT+GTUSBMODE=?"), kError);
  EXPECT_EQ(at("AT+GTUSBMODE=4"), kError);
}

TEST_F(DeviceUsbTest, PcieLoopbackRoleClockAndListing)
{
  fake_tool("lspci", "echo '00:00.0 PCI bridge: Root port'\n");
  start_device(true);
  EXPECT_EQ(at("AT+PCIELP?"), ok("+PCIELP: 2"));  // no node
  write_fixture(kLoopback, "1\n");
  EXPECT_EQ(at("AT+PCIELP?"), ok("+PCIELP: 1"));
  EXPECT_EQ(at("AT+GTPCIE=2"), kOk);
  write_fixture(kLoopback, "0\n");
  EXPECT_EQ(at("AT+GTPCIE=2"), kError);

  EXPECT_EQ(at("AT+GTPCIE=3"), ok("+GTPCIE: \"EP\""));
  EXPECT_EQ(at("AT+GTPCIE=4"), kError);
  write_fixture(kClockTest, "CLK OK\n");
  EXPECT_EQ(at("AT+GTPCIE=3"), ok("+GTPCIE: \"RC\""));
  EXPECT_EQ(at("AT+GTPCIE=4"), kOk);
  EXPECT_EQ(at("AT+GTPCIE=1"), kOk);
  EXPECT_EQ(at("AT+GTPCIE=5"), kError);
  EXPECT_EQ(at("AT+GTPCIE=?"), ok("+GTPCIE: (1)"));
  EXPECT_EQ(at("AT+GTPCIE?"), ok("+GTPCIE: \"\r\n00:00.0 PCI bridge: Root port\n\r\n\""));
}

TEST_F(DeviceUsbTest, DeviceStateFromProcFiles)
{
  fake_tool("df",
            "echo 'Filesystem 1K-blocks Used Available Use% Mounted on'\n"
            "echo '/dev/root 4000 3000 1000 75% /'\n"
            "echo '/dev/data 4000 1000 3000 25% /data'\n");
  start_device(true);
  // The /proc copies do not move: no processor time passes between the two samples.
  std::string answer = at("AT+TDEVSTATE");
  EXPECT_TRUE(std::regex_match(
      answer, std::regex("\r\n\\+TDEVSTATE: \"0\\.00%\",\"75\\.00%\",\"50\\.00%\","
                         "\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC[^\"]*\",12345\r\n\r\nOK\r\n")))
      << answer;
}

}  // namespace
}  // namespace e2e
