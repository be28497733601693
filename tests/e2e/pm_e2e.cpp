// The pm module over AT: set-up, sleep modes with the wake-up input, the S24 idle timer, timing,
// ring-indication durations, host wake-up settings, the factory-test sleep and what survives a
// restart. The store's refusals are in pm_store_e2e.cpp and pm_room_e2e.cpp.
#include "pm_e2e.h"

namespace e2e {
namespace pm {
namespace {

TEST_F(PmTest, SetUpAndSleepModes)
{
  // Set-up: autosleep on, the stored mode 0 applied, the wake-host output resting high.
  EXPECT_EQ(read_file(kAutosleep), "mem");
  EXPECT_EQ(last_request("0x4C00"), "0000000000000000");
  EXPECT_EQ(drives(), "0,1");
  EXPECT_EQ(at("AT+GTLPMMODE=?"), "\r\n+GTLPMMODE: (0-1),(0,1)\r\n\r\nOK\r\n");

  for (const char *bad : {"AT+GTLPMMODE=0,1", "AT+GTLPMMODE=1,2", "AT+GTLPMMODE=2,0",
                          "AT+GTLPMMODE=3,0", "AT+GTLPMMODE=-1,0"})
    EXPECT_EQ(at(bad), kError) << bad;

  // Mode 1 with the input at the configured level holds "wakeup_in".
  modem_set("pm_gpio_levels", R"({"1":1})");
  ASSERT_EQ(at("AT+GTLPMMODE=1,1"), kOk);
  EXPECT_EQ(last_request("0x4C00"), "0100000001000000");
  EXPECT_TRUE(starts_with(read_file(kWakeLock), "wakeup_in")) << read_file(kWakeLock);
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 1,1\r\n\r\nOK\r\n");
  // The same mode again does not reach the device: a failing device would fail the command.
  modem_ctl(R"({"cmd":"fail","service":"pm","msg_id":"0x4C00","result":1,"error":5})");
  EXPECT_EQ(at("AT+GTLPMMODE=1,1"), kOk);
  // While mode 1 is set, ATS24 with a time is refused; a failing device fails the mode change and
  // keeps the stored mode.
  EXPECT_EQ(at("ATS24=5"), kError);
  EXPECT_EQ(at("AT+GTLPMMODE=0,0"), kError);
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 1,1\r\n\r\nOK\r\n");

  modem_ctl(R"({"cmd":"reset"})");
  write_file(kWakeUnlock, "");
  ASSERT_EQ(at("AT+GTLPMMODE=0,0"), kOk);
  EXPECT_EQ(read_file(kWakeUnlock), "wakeup_in");
}

TEST_F(PmTest, S24IdleTimer)
{
  EXPECT_EQ(at("ATS24?"), "\r\n000\r\n\r\nOK\r\n");
  for (const char *bad : {"ATS24=256", "ATS24=-1"})
    EXPECT_EQ(at(bad), kError) << bad;
  ASSERT_EQ(at("ATS24=1"), kOk);
  EXPECT_TRUE(starts_with(read_file(kWakeLock), "ATS24"));
  EXPECT_EQ(at("ATS24?"), "\r\n001\r\n\r\nOK\r\n");
  // The lock goes when the second has passed.
  EXPECT_TRUE(wait_until([] { return read_file(kWakeUnlock) == "ATS24"; }));

  // 0 holds it until a sleep mode other than 0 is applied.
  write_file(kWakeUnlock, "");
  ASSERT_EQ(at("ATS24=0"), kOk);
  EXPECT_EQ(at("ATS24?"), "\r\n000\r\n\r\nOK\r\n");
  ASSERT_EQ(at("AT+GTLPMMODE=1,1"), kOk);  // input low: "wakeup_in" is released, after "ATS24"
  EXPECT_EQ(read_file(kWakeUnlock).substr(0, 5), "ATS24");
}

TEST_F(PmTest, TimingRingIndicationAndWakeHostSettings)
{
  ASSERT_EQ(at("AT+GTPMTIME=300"), kOk);
  EXPECT_EQ(at("AT+GTPMTIME?"), "\r\n+GTPMTIME: 300,200,2000\r\n\r\nOK\r\n");
  for (const char *bad : {"AT+GTPMTIME=99,200,2000", "AT+GTPMTIME=200,200,5001",
                          "AT+GTPMTIME=200,1001,2000", "AT+GTPMTIME=200,200,999"})
    EXPECT_EQ(at(bad), kError) << bad;
  EXPECT_EQ(at("AT+GTPMTIME?"), "\r\n+GTPMTIME: 300,200,2000\r\n\r\nOK\r\n");

  ASSERT_EQ(at("AT+WRIM=1,0"), kOk);
  for (const char *bad : {"AT+WRIM=3,100", "AT+WRIM=0,2001", "AT+WRIM=1"})
    EXPECT_EQ(at(bad), kError) << bad;
  EXPECT_EQ(at("AT+WRIM?"), "\r\n+WRIM: 0,1000\r\n+WRIM: 1,0\r\n+WRIM: 2,0\r\n\r\nOK\r\n");

  for (const char *bad : {"AT+GTWAKE=1,0", "AT+GTWAKE=0,1", "AT+GTWAKE=2,2", "AT+GTWAKE=3,0"})
    EXPECT_EQ(at(bad), kError) << bad;
  ASSERT_EQ(at("AT+GTWAKE=2,1"), kOk);
  ASSERT_EQ(at("AT+GTWAKE=2,1"), kOk);
  EXPECT_EQ(drives(), "0,1,2,1");  // driven once
  EXPECT_EQ(at("AT+GTWAKE?"), "\r\n+GTWAKE: 2,1\r\n\r\nOK\r\n");
  // A drive the device refuses fails the command and keeps the setting.
  modem_ctl(R"({"cmd":"fail","service":"pm","msg_id":"0x4C03","result":1,"error":5})");
  EXPECT_EQ(at("AT+GTWAKE=0,0"), kError);
  EXPECT_EQ(at("AT+GTWAKE?"), "\r\n+GTWAKE: 2,1\r\n\r\nOK\r\n");
  ASSERT_EQ(at("AT+GTWAKE=0,0"), kOk);
  EXPECT_EQ(drives(), "0,1,2,1,0,1");  // off rests high
}

TEST_F(PmTest, FactorySleepAndCommandsWithoutEffect)
{
  ASSERT_EQ(at("AT+GTUSBSLEEPEN=2,1"), kOk);
  EXPECT_EQ(read_file(kUsbMode), "none");
  write_file(kUsbMode, "");
  ASSERT_EQ(at("AT+GTUSBSLEEPEN=0,0"), kOk);
  EXPECT_EQ(read_file(kUsbMode), "none");
  EXPECT_EQ(at("AT+GTUSBSLEEPEN=1,1"), kError);
  // Autosleep that cannot be written stops the sequence before the USB mode.
  unlink(kAutosleep);
  write_file(kUsbMode, "");
  EXPECT_EQ(at("AT+GTUSBSLEEPEN=2,1"), kError);
  EXPECT_EQ(read_file(kUsbMode), "");

  EXPECT_EQ(at("AT+SLPMODE=1"), kError);
  EXPECT_EQ(at("AT+SLPMODE?"), kError);
  for (const char *cmd : {"AT+GTBATSTATE?", "AT+GTPWRSTATE?", "AT+GTPWRSTATE=1"})
    EXPECT_EQ(at(cmd), kOk) << cmd;
  EXPECT_EQ(at("AT+GTBATSTATE=?"), "\r\n+GTBATSTATE: GTBATSTATE info\r\n\r\nOK\r\n");
}

TEST_F(PmTest, StoredValuesSurviveRestartMemoryOnesReset)
{
  ASSERT_EQ(at("AT+GTLPMMODE=1,0"), kOk);  // input low, level 0: "wakeup_in" held
  ASSERT_EQ(at("AT+GTPMTIME=300,400,3000"), kOk);
  ASSERT_EQ(at("AT+GTWAKE=2,1"), kOk);
  ASSERT_EQ(at("AT+WRIM=1,500"), kOk);
  ASSERT_EQ(at("ATS24=0"), kOk);
  modem_ctl(R"({"cmd":"reset"})");
  write_file(kWakeLock, "");
  restart();
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 1,0\r\n\r\nOK\r\n");
  EXPECT_EQ(last_request("0x4C00"), "0100000000000000");  // the stored mode applied at set-up
  EXPECT_TRUE(starts_with(read_file(kWakeLock), "wakeup_in"));
  EXPECT_EQ(at("AT+GTPMTIME?"), "\r\n+GTPMTIME: 300,400,3000\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTWAKE?"), "\r\n+GTWAKE: 0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+WRIM?"), "\r\n+WRIM: 0,1000\r\n+WRIM: 1,150\r\n+WRIM: 2,0\r\n\r\nOK\r\n");
  EXPECT_EQ(at("ATS24?"), "\r\n000\r\n\r\nOK\r\n");
}

// A new message stored by the modem wakes the host only once +GTWAKE has switched it on, and not
// again after a restart.
TEST_F(PmTest, NewMessageWakesTheHost)
{
  constexpr char kDeliver[] = R"({"cmd":"sms_deliver","storage":"nv","pdu":)"
                              R"("07911326040000F0040B911346610089F60000208062917314080CC8329BFD065DDF72363904"})";
  // The lock list names the wake-up's locks beyond the blanks that a lock taken overwrites.
  write_file(kWakeLock, std::string(40, ' ') + "wake_host pm_delay_out_lock pm_sleeptime_lock\n");
  ASSERT_EQ(at("AT+GTWAKE=2,0"), kOk);
  modem_ctl(kDeliver);
  ASSERT_TRUE(wait_until([this] { return kmsg().find("vant:PM:stop sleep_time") != std::string::npos; }))
      << kmsg();
  EXPECT_EQ(drives(), "0,1,2,0,2,1,2,0");  // at rest, on, the pulse and back
  // The window's release follows its mark.
  EXPECT_TRUE(wait_until([] { return read_file(kWakeUnlock) == "pm_sleeptime_lock"; })) << read_file(kWakeUnlock);

  restart();
  write_file(kWakeUnlock, "");
  modem_ctl(kDeliver);
  ASSERT_TRUE(wait_until([] { return read_file(kWakeUnlock) == "wake_host"; }));
  EXPECT_EQ(drives(), "0,1");  // the new start's rest only
}

}  // namespace
}  // namespace pm
}  // namespace e2e
