// The device commands as an AT client sees them: identity answers from the modem of the scenario,
// the version files and their defaults, the log settings that change the running daemon and
// survive a restart, and the download mode that ends in the sandbox's reboot stub.
#include <fstream>

#include "daemon_fixture.h"

namespace e2e {
namespace {

constexpr char kApVersion[] = "/etc/APfirmwareversion.cfg";
constexpr char kScenario[] = "/tmp/device-e2e-scenario.json";

class DeviceTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    clean_files();
  }
  void TearDown() override
  {
    DaemonTest::TearDown();
    clean_files();
  }
  static void clean_files()
  {
    unlink(kApVersion);
    unlink(kScenario);
    ASSERT_EQ(system("rm -rf /data/customization /data/ext_version.cfg"), 0);
  }

  struct identity {
    std::string model, short_model, revision, hw, imei, svn, fsn;
  };
  void expect_identity(const identity &id);
};

void DeviceTest::expect_identity(const identity &id)
{
  const std::string mfr = "Korelis Wireless S.a.r.l.";
  const std::string imeisv = id.imei.substr(0, id.imei.size() - 1) + id.svn;
  struct {
    const char *cmd;
    std::string want;
  } cases[] = {
      {"AT+CGMI", ok(mfr)},
      {"AT+GMI?", ok("+GMI: \"" + mfr + "\"")},
      {"AT+CGMI?", ok("+CGMI: \"" + mfr + "\"")},
      {"ATI", ok("Manufacturer: " + mfr + "\r\nModel: TQ880A-GL\r\nRevision: " + id.revision +
                    "\r\nSVN: " + id.svn + "\r\nIMEI: " + id.imei + "\r\n+GCAP: +CGSM")},
      {"AT+CGSN", ok(id.imei)},
      {"AT+CGSN=0", ok(id.imei)},
      {"AT+CGSN=1", ok("+CGSN: " + id.imei)},
      {"AT+CGSN=2", ok("+CGSN: " + imeisv)},
      {"AT+CGSN=3", ok("+CGSN: " + id.svn)},
      {"AT+CGSN?", ok("+CGSN: \"" + id.imei + "\"")},
      {"AT+CGSN=4", "\r\nERROR\r\n"},
      {"AT+CGSN=?", ok("+CGSN: (0-3)")},
      {"AT+GSN=2", ok("+GSN: " + imeisv)},
      {"AT+CGMM", ok(id.model)},
      {"AT+CGMM?", ok("+CGMM: \"" + id.model + "\",\"" + id.short_model + "\"")},
      {"AT+CGMR", ok(id.revision)},
      {"AT+CGMR?", ok("+CGMR: \"" + id.revision + "\"")},
      {"AT+CGMR=1", "\r\nOK\r\n"},
      {"ATI8", ok("\"" + id.revision + "\"")},
      {"ATI9", ok("Hardware version: \"" + id.hw + "\"")},
      {"AT+CFSN?", ok("+CFSN: \"" + id.fsn + "\"")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(c.cmd), c.want) << c.cmd;
}

TEST_F(DeviceTest, IdentityFollowsTheModem)
{
  start();
  connect();
  expect_identity({"ZR501-GL", "ZR501", "ZR501GL_V1.0.0.07", "V1.0", "356938110042174", "07",
                         "ZR501GL2501000001"});
  stop(SIGTERM);

  write_file(kScenario, R"({"model":"QX77","revision":"QX77_R2.10.3","hw_version":"HW-B",
                       "imei":"490154203237518","svn":"03","fsn":"QX77SERIAL9"})");
  start({{"VANT_MODEM_SCENARIO", kScenario}});
  connect();
  expect_identity({"QX77", "QX77", "QX77_R2.10.3", "HW-B", "490154203237518", "03",
                         "QX77SERIAL9"});
}

TEST_F(DeviceTest, VersionFilesAndDefaults)
{
  start();
  connect();
  // Nothing installed: the pack defaults; the AP version is required.
  EXPECT_EQ(at("AT+GTSAPFWVER?"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+GTDEVPACKVER?"), ok("+GTDEVPACKVER: \"0000.0000.0000.0000_00.00\""));
  EXPECT_EQ(at("AT+GTDEVPACKVER=?"), ok("+GTDEVPACKVER: \"0000.0000.0000.0000_00.00\""));
  EXPECT_EQ(at("AT+GTCUSTPACKVER"), ok("+GTCUSTPACKVER: \"000.000\""));
  EXPECT_EQ(at("AT+GTCFGELEMVER?"), ok("+GTCFGELEMVER: \"0000.0000.000\""));
  EXPECT_EQ(at("AT+GTPKGVER=99"), "\r\nERROR\r\n");  // no external version file

  write_file(kApVersion, "V12_2024");
  write_file("/data/customization/AP_cfg_bak/OEM_OTA_ver.cfg", "VERSION=0101.0002.003");
  write_file("/data/customization/operatorpack/OP_OTA_ver.cfg", "VERSION=1.2.3.45\n");
  write_file("/data/ext_version.cfg", "3");
  EXPECT_EQ(at("AT+GTSAPFWVER"), ok("V12"));
  EXPECT_EQ(at("AT+GTSAPFWVER?"), ok("+GTSAPFWVER: \"V12\""));
  EXPECT_EQ(at("AT+GTPKGVER"), ok("+GTPKGVER: \"ZR501GL_V1.0.0.07_0101.0002.003.1.2.3.4_V12\""));
  EXPECT_EQ(at("AT+GTPKGVER?"), ok("+GTPKGVER: \"ZR501GL_V1.0.0.07_0101.0002.003.1.2.3.4_V12\""));
  EXPECT_EQ(at("AT+GTPKGVER=99"), ok("+GTPKGVER: \"ZR501GL_V1.0.0.07_ext3\""));
  EXPECT_EQ(at("AT+GTPKGVER=2"), "\r\nERROR\r\n");

  // The device-pack version is written and read back; malformed ones are refused.
  ASSERT_EQ(system("mkdir -p /data/customization/devicepack"), 0);
  EXPECT_EQ(at("AT+GTDEVPACKVER=0001.0002.0003.0004_05.06"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTDEVPACKVER?"), ok("+GTDEVPACKVER: \"0001.0002.0003.0004_05.06\""));
  EXPECT_EQ(at("AT+GTDEVPACKVER=\"0001.0002.0003.0004_05.07\""), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+GTDEVPACKVER=0001-0002.0003.0004_05.06"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+GTDEVPACKVER"), ok("+GTDEVPACKVER: \"0001.0002.0003.0004_05.06\""));
  EXPECT_EQ(read_file("/data/customization/devicepack/DEV_OTA_ver.cfg"),
            "VERSION=0001.0002.0003.0004_05.06");
}

TEST_F(DeviceTest, LogSettingsApplyAtOnceAndSurviveARestart)
{
  start();
  connect();
  EXPECT_EQ(at("AT+GTLOGLVL?"), ok("+GTLOGLVL: 1"));
  EXPECT_EQ(at("AT+GTLOGTYPE?"), ok("+GTLOGTYPE: 1"));
  EXPECT_EQ(at("AT+GTLOGLVL=?"), ok("+GTLOGLVL: (0,4)"));
  EXPECT_EQ(at("AT+GTLOGLVL=5"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+GTLOGTYPE=2"), "\r\nERROR\r\n");

  // Debug lines appear as soon as the threshold is 0; the log goes to the diag file.
  static const char debug_line[] = "------------vant_device_get_sn-------------";
  EXPECT_EQ(at("AT+CFSN"), ok("+CFSN: \"ZR501GL2501000001\""));
  EXPECT_EQ(settled_log().find(debug_line), std::string::npos);
  EXPECT_EQ(at("AT+GTLOGLVL=0"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+CFSN"), ok("+CFSN: \"ZR501GL2501000001\""));
  EXPECT_TRUE(log_shows(debug_line));

  // Output mode 0: standard output instead of the diag service.
  EXPECT_EQ(at("AT+GTLOGTYPE=0"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+CFSN"), ok("+CFSN: \"ZR501GL2501000001\""));
  EXPECT_TRUE(wait_until([] { return read_file(kDaemonOut).find(debug_line) != std::string::npos; }));

  // Both settings hold from the first line of the next start.
  stop(SIGTERM);
  unlink(kDaemonLog);
  start();
  connect();
  EXPECT_NE(read_file(kDaemonOut).find("FWA version:V1.0.0.0"), std::string::npos);
  EXPECT_EQ(at("AT+GTLOGLVL?"), ok("+GTLOGLVL: 0"));
  EXPECT_EQ(at("AT+GTLOGTYPE?"), ok("+GTLOGTYPE: 0"));

  // Back to the defaults for the tests that follow in this sandbox.
  EXPECT_EQ(at("AT+GTLOGLVL=1"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTLOGTYPE=1"), "\r\nOK\r\n");
  stop(SIGTERM);
  EXPECT_EQ(read_file(kDaemonLog).find("FWA version"), std::string::npos);
}

TEST_F(DeviceTest, DownloadModeReachesOnlyTheRebootStub)
{
  start();
  connect();
  EXPECT_EQ(at("AT+GTDLMODE=?"), ok("+GTDLMODE: Set Download Mode"));
  // Other services may record tools of their own meanwhile (the clock set-up): count reboots only.
  auto reboots = [] {
    std::string log = read_file(kCommandsLog);
    size_t n = 0;
    for (size_t at = 0; (at = log.find("sys_reboot", at)) != std::string::npos; at++)
      n++;
    return n;
  };
  size_t before = reboots();
  // No mode, an empty one and one that names no row are refused; nothing reboots.
  EXPECT_EQ(at("AT+GTDLMODE=\"\""), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+GTDLMODE="), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+GTDLMODE=boot"), "\r\nERROR\r\n");
  EXPECT_EQ(reboots(), before);

  // The log is the sandbox's, kept from test to test: only lines from here on are this test's.
  const size_t from = read_file(kCommandsLog).size();
  auto recorded = [from](const char *line) { return read_file(kCommandsLog).find(line, from) != std::string::npos; };
  EXPECT_EQ(at("AT+GTDLMODE=edl"), "\r\nOK\r\n");
  EXPECT_TRUE(wait_until([&] { return recorded("sys_reboot edl"); })) << read_file(kCommandsLog);
  EXPECT_EQ(at("AT+GTDLMODE=\"fast\""), "\r\nOK\r\n");
  EXPECT_TRUE(wait_until([&] { return recorded("sys_reboot bootloader"); }));
  EXPECT_TRUE(alive());
}

}  // namespace
}  // namespace e2e
