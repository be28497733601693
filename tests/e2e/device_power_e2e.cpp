// The device module's start-up work, its power and reset commands and the factory restore, as a
// client sees them: files the daemon changes and the command lines that reach the sandbox's stubs
// (reboot, poweroff, sys_reboot), never this machine.
#include <algorithm>
#include <chrono>

#include "device_acts_e2e.h"

namespace e2e {
namespace {

constexpr char kFlag[] = "/data/restore_factory_setting_flag";
constexpr char kCustomInfo[] = "/data/custom_info";
const char *const kUserFiles[] = {"/data/statistics/traffic.db", "/data/dhcp_hosts", "/data/profile.dat"};

class DevicePowerTest : public DeviceActsTest {
 protected:
  void SetUp() override
  {
    DeviceActsTest::SetUp();
    unlink(kFlag);
  }
  void TearDown() override
  {
    DeviceActsTest::TearDown();
    unlink(kFlag);
    unlink(kCustomInfo);
  }
  void restart_device()
  {
    stop(SIGTERM);
    start_device();
  }
};

TEST_F(DevicePowerTest, SelfInitRunsItsStepsInOrderAndAdvancesTheFactoryFlag)
{
  // Debug lines from the first line of the next start on.
  start_device();
  ASSERT_EQ(at("AT+GTLOGLVL=0"), kOk);
  stop(SIGTERM);
  write_fixture(kFlag, "1\n");
  unlink(kDaemonLog);
  const auto started = std::chrono::steady_clock::now();
  start_device();

  EXPECT_EQ(read_file(kFlag), "2\n");
  EXPECT_EQ(read_file("/tmp/TZ"), std::string("UTC-8", 6));  // the default zone, with its NUL
  std::vector<std::string> steps = {
      "vant_device_data_init finish",   // identity from the modem
      "get oem syscmden fail.",         // switches (no override file here)
      "factory_reset_flag changed: 2",  // the flag
      "tz_conf: UTC-8",                 // time zone
      "ntp_primary_timer_serve:",       // NTP set-up
      "Start time retsart init.",       // daily restart
  };
  std::string log;
  std::vector<int> at_line;
  wait_until([&] {
    log = read_file(kDaemonLog);
    at_line = find_in_order(lines_of(log), steps);
    return std::find(at_line.begin(), at_line.end(), -1) == at_line.end();
  });
  for (size_t i = 0; i < steps.size(); i++)
    EXPECT_GE(at_line[i], 0) << "missing or out of order: " << steps[i];

  // The first synchronisation follows five seconds after the NTP set-up, not at once. The set-up
  // came after the start began, so the synchronisation cannot show any earlier than five seconds
  // from then, however long the start took.
  const char sync_start[] = "vant_device_ntp_setting_thread, enable_ntp=1";
  EXPECT_TRUE(log_shows(sync_start));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  restart_device();
  EXPECT_EQ(read_file(kFlag), "0\n");
  restart_device();
  EXPECT_EQ(read_file(kFlag), "0\n");
  EXPECT_EQ(at("AT+GTLOGLVL=1"), kOk);
}

TEST_F(DevicePowerTest, PowerCommandsReachOnlyTheStubs)
{
  start_device();
  int code = 0;
  EXPECT_EQ(at("AT+CFUN=1", &code), kError);
  EXPECT_EQ(code, 302);  // the modem's to serve
  EXPECT_EQ(at("AT+CFUN=15,1"), kError);
  EXPECT_EQ(at("AT+CFUN=15"), kOk);
  EXPECT_TRUE(recorded("sys_reboot"));
  EXPECT_NE(kmsg().find("cread cfun thread ok"), std::string::npos);

  EXPECT_EQ(at("AT+CPWROFF=?"), kOk);
  EXPECT_EQ(at("AT+CPWROFF"), kOk);
  EXPECT_TRUE(recorded("poweroff -f"));

  EXPECT_EQ(at("AT+DELTA=?"), ok("+DELTA: Set FOTA Level Of Running"));
  EXPECT_EQ(at("AT+DELTA=1"), kOk);

  EXPECT_EQ(at("AT+TDEVREBOOT"), kOk);
  EXPECT_TRUE(recorded("reboot"));
  EXPECT_EQ(commands(), (std::vector<std::string>{"sys_reboot", "poweroff -f", "reboot"}));
  EXPECT_TRUE(alive());
}

TEST_F(DevicePowerTest, FactoryRestoreWipesSettingsAndUserFilesSyncsThenRestarts)
{
  // A sync that records whether the user files were still there when it ran.
  fake_tool("sync", std::string("if [ -e /data/profile.dat ]; then echo 'sync profile.dat'; else echo sync; fi >> ") +
                        kCommandsLog + "\n");
  start_device(true);
  ASSERT_EQ(at("AT+GTLOGLVL=3"), kOk);
  write_fixture(kFlag, "0\n");
  for (const char *f : kUserFiles)
    write_fixture(f, "user data");

  EXPECT_EQ(at("AT+TDEVRESTORE"), kOk);
  EXPECT_TRUE(recorded("reboot -f"));
  EXPECT_EQ(commands(), (std::vector<std::string>{"sync profile.dat", "sync", "reboot -f"}));
  EXPECT_EQ(read_file(kFlag), "1\n");
  for (const char *f : kUserFiles)
    EXPECT_FALSE(exists(f)) << f;

  // The next start is the first after the restore, with the settings back at their defaults;
  // the one after that is normal again.
  restart_device();
  EXPECT_EQ(read_file(kFlag), "2\n");
  EXPECT_EQ(at("AT+TDEVFRSTATE"), ok("+TDEVFRSTATE: 2"));
  EXPECT_EQ(at("AT+GTLOGLVL?"), ok("+GTLOGLVL: 1"));  // the stored 3 is gone
  restart_device();
  EXPECT_EQ(at("AT+TDEVFRSTATE"), ok("+TDEVFRSTATE: 0"));

  unlink(kFlag);
  EXPECT_EQ(at("AT+TDEVFRSTATE"), ok("+TDEVFRSTATE: 0"));
  EXPECT_EQ(read_file(kFlag), "0\n");
}

TEST_F(DevicePowerTest, CustomerInformationWithItsDefaults)
{
  unlink(kCustomInfo);
  start_device();
  // The software version element prints bare in this daemon's AT tables.
  EXPECT_EQ(at("AT+TDEVCUSTINFO"), ok("+TDEVCUSTINFO: 1,\"2\",\"3\""));
  EXPECT_EQ(read_file(kCustomInfo), "SW_VER:<1>\nHW_VER:<2>\nWEBUI_VER:<3>\n");
  write_fixture(kCustomInfo, "SW_VER:<V1.2>\nHW_VER:<H3>\nWEBUI_VER:<>\n");
  EXPECT_EQ(at("AT+TDEVCUSTINFO"), ok("+TDEVCUSTINFO: V1.2,\"H3\",\"\""));
}

}  // namespace
}  // namespace e2e
