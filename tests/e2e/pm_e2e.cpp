// The pm module over AT: set-up, sleep modes with the wake-up input, the S24 idle timer, timing,
// ring-indication durations, host wake-up settings, the factory-test sleep and what survives a
// restart. Wake locks, autosleep and the USB mode are fixture files in the sandbox's /sys; the pm
// configuration device is the simulated driver behind the modem's control socket.
#include <unistd.h>

#include "daemon_fixture.h"
#include "modem_ctl.h"
#include "store_fault.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";
constexpr char kWakeLock[] = "/sys/power/wake_lock";
constexpr char kWakeUnlock[] = "/sys/power/wake_unlock";
constexpr char kAutosleep[] = "/sys/power/autosleep";
constexpr char kUsbMode[] = "/sys/devices/platform/8a00000.ssusb/mode";
constexpr char kPmDev[] = "/dev/vant_pm_config";

bool starts_with(const std::string &text, const std::string &head)
{
  return text.compare(0, head.size(), head) == 0;
}

class PmTest : public StoreTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    ASSERT_EQ(system("rm -rf /data/*.db /sys/power /sys/devices"), 0);
    for (const char *f : {kWakeLock, kWakeUnlock, kAutosleep, kUsbMode, kPmDev})
      write_file(f, "");
    start();
    connect();
    wait_set_up();
  }
  void TearDown() override
  {
    StoreTest::TearDown();
    unlink(kPmDev);
  }
  void restart()
  {
    stop(SIGTERM);
    start();
    connect();
    wait_set_up();
  }
  // The module's set-up runs on its own after start; driving the wake-host output to rest is its
  // last step.
  void wait_set_up()
  {
    ASSERT_TRUE(wait_until([this] { return !drives().empty(); })) << "no set-up";
  }
  std::string last_request(const char *msg)
  {
    std::string r = modem_ctl(std::string(R"({"cmd":"last_request","service":"pm","msg_id":")") + msg + "\"}");
    size_t at = r.find("\"hex\":\"");
    return at == std::string::npos ? "" : r.substr(at + 7, r.find('"', at + 7) - at - 7);
  }
  // Every wake-host drive so far as "mode,level,mode,level...".
  std::string drives() { return modem_get_list("pm_wake_host_drives"); }
};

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

// The store refuses the last item of a setting: the command fails, and the setting reads as it was,
// not with its first items new, before and after a restart; a sleep mode is not left applied. The
// log names every item refused.
TEST_F(PmTest, ASettingTheStoreRefusesPartWayStaysWhole)
{
  struct Case {
    const char *before, *after, *refused_key, *query, *answer, *items;
    const char *device;  // a sleep mode: the request the device holds afterwards
  } cases[] = {
      {"AT+GTLPMMODE=1,1", "AT+GTLPMMODE=0,0", "SLEEP_MODE", "AT+GTLPMMODE?", "+GTLPMMODE: 1,1",
       "PM SLEEP_LEVEL, PM SLEEP_MODE", "0100000001000000"},
      {"AT+GTPMTIME=300,400,3000", "AT+GTPMTIME=500,600,4000", "SLEEP_TIME", "AT+GTPMTIME?",
       "+GTPMTIME: 300,400,3000", "PM DELAY_OUT_TIME, PM DELAY_IN_TIME, PM SLEEP_TIME", nullptr},
  };
  modem_set("pm_gpio_levels", R"({"1":1})");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(at(c.before), kOk);
    refuse_item("PM", c.refused_key);
    write_file(kWakeLock, "");
    EXPECT_EQ(at(c.after), kError);
    EXPECT_TRUE(log_shows(c.items));
    EXPECT_EQ(at(c.query), "\r\n" + std::string(c.answer) + "\r\n\r\nOK\r\n");
    if (c.device) {
      // Neither the device nor a lock saw the refused mode: the stored one (1, level 1) stays.
      EXPECT_EQ(last_request("0x4C00"), c.device);
      EXPECT_EQ(read_file(kWakeLock), "");
    }
    accept_all_items();
    restart();
    EXPECT_EQ(at(c.query), "\r\n" + std::string(c.answer) + "\r\n\r\nOK\r\n");
  }
}

// The device takes mode 1 but its input level cannot be read: the command fails, and the device
// and the locks go back to the stored mode 0, the "ATS24" hold that ATS24=0 took included.
TEST_F(PmTest, ASleepModeRefusedPartWayLeavesTheStoredModeAndTheHold)
{
  ASSERT_EQ(at("ATS24=0"), kOk);
  write_file(kWakeLock, std::string(40, ' ') + "ATS24\n");
  modem_ctl(R"({"cmd":"fail","service":"pm","msg_id":"0x4C01","result":1,"error":5})");
  EXPECT_EQ(at("AT+GTLPMMODE=1,1"), kError);
  EXPECT_EQ(at("AT+GTLPMMODE?"), "\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(last_request("0x4C00"), "0000000000000000");
  EXPECT_TRUE(starts_with(read_file(kWakeLock), "ATS24")) << read_file(kWakeLock);
}

// The store refuses a whole setting: the backup copy refuses it or is read-only, the journal
// cannot record it, or /data has no room left. The command fails, and the setting reads as it was,
// at once and after a restart, both copies holding the old values; the device is not left in the
// refused sleep mode, and the "ATS24" hold that ATS24=0 took is kept.
TEST_F(PmTest, ASettingTheStoreRefusesStaysOld)
{
  const std::string mode_query = "\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n";
  const std::string time_query = "\r\n+GTPMTIME: 300,400,3000\r\n\r\nOK\r\n";
  for (const store_refusal_way &r : kStoreRefusals) {
    SCOPED_TRACE(r.name);
    // A fresh store: the sleep mode has never been written.
    start_on_fresh_store();
    wait_set_up();
    modem_set("pm_gpio_levels", R"({"1":1})");
    ASSERT_EQ(at("ATS24=0"), kOk);
    ASSERT_EQ(at("AT+GTPMTIME=300,400,3000"), kOk);
    const std::string before = store_rows(kStorePrimary, "PM");
    // The lock list names "ATS24" beyond the blanks that a lock taken overwrites.
    write_file(kWakeLock, std::string(40, ' ') + "ATS24\n");

    r.apply("PM", "SLEEP_MODE");
    EXPECT_EQ(at("AT+GTLPMMODE=1,1"), kError);
    EXPECT_EQ(at("AT+GTLPMMODE?"), mode_query);
    EXPECT_EQ(last_request("0x4C00"), "0000000000000000");
    // Never released: the refused mode did not reach the locks.
    EXPECT_EQ(read_file(kWakeLock), std::string(40, ' ') + "ATS24\n");
    r.remove();
    r.apply("PM", "SLEEP_TIME");
    EXPECT_EQ(at("AT+GTPMTIME=500,600,4000"), kError);
    EXPECT_EQ(at("AT+GTPMTIME?"), time_query);
    EXPECT_EQ(store_rows(kStorePrimary, "PM"), before);
    EXPECT_EQ(store_rows(kStoreBackup, "PM"), before);

    // The store still refuses at the next start; its repair brings nothing back.
    restart();
    EXPECT_EQ(at("AT+GTLPMMODE?"), mode_query);
    EXPECT_EQ(last_request("0x4C00"), "0000000000000000");  // the stored mode applied at set-up
    EXPECT_EQ(at("AT+GTPMTIME?"), time_query);
    EXPECT_EQ(store_rows(kStorePrimary, "PM"), before);
    EXPECT_EQ(store_rows(kStoreBackup, "PM"), before);
    r.remove();
  }
}

// /data nearly full, from no room at all to enough, on a fresh store: a sleep mode and the timing
// are stored whole or not at all, and the answer says which. ERROR leaves the old setting in the
// answer, the device, both copies and after a restart; OK the new one in all of them.
TEST_F(PmTest, ASettingOnANearlyFullDataIsStoredWholeOrNotAtAll)
{
  const std::string mode[] = {"\r\n+GTLPMMODE: 0,0\r\n\r\nOK\r\n", "\r\n+GTLPMMODE: 1,1\r\n\r\nOK\r\n"};
  const std::string device[] = {"0000000000000000", "0100000001000000"};
  const std::string mode_items = "key in ('SLEEP_MODE','SLEEP_LEVEL')";
  const std::string time_items = "key in ('DELAY_OUT_TIME','DELAY_IN_TIME','SLEEP_TIME')";
  int refused = 0, taken = 0;
  for (long long kib : {0, 12, 16, 24, 32, 36, 44}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB left on /data");
    start_on_fresh_store();
    wait_set_up();
    modem_set("pm_gpio_levels", R"({"1":1})");
    const std::string time[] = {at("AT+GTPMTIME?"), "\r\n+GTPMTIME: 300,400,3000\r\n\r\nOK\r\n"};
    const std::string mode_rows = store_rows(kStorePrimary, "PM", mode_items);
    const std::string time_rows = store_rows(kStorePrimary, "PM", time_items);

    ASSERT_EQ(store_refusal::leave_room("/data", kib * 1024), kib * 1024);
    const std::string mode_answer = at("AT+GTLPMMODE=1,1");
    ASSERT_TRUE(mode_answer == kOk || mode_answer == kError) << mode_answer;
    const bool mode_taken = mode_answer == kOk;
    ASSERT_EQ(store_refusal::leave_room("/data", kib * 1024), kib * 1024);
    const std::string time_answer = at("AT+GTPMTIME=300,400,3000");
    ASSERT_TRUE(time_answer == kOk || time_answer == kError) << time_answer;
    const bool time_taken = time_answer == kOk;
    (mode_taken ? taken : refused)++;
    (time_taken ? taken : refused)++;

    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round == 0 ? "at once" : "after a restart with /data as full");
      if (round == 1)
        restart();
      EXPECT_EQ(at("AT+GTLPMMODE?"), mode[mode_taken]);
      EXPECT_EQ(last_request("0x4C00"), device[mode_taken]);
      EXPECT_EQ(at("AT+GTPMTIME?"), time[time_taken]);
      EXPECT_EQ(store_rows(kStoreBackup, "PM"), store_rows(kStorePrimary, "PM"));
      EXPECT_EQ(store_rows(kStorePrimary, "PM", mode_items) == mode_rows, !mode_taken);
      EXPECT_EQ(store_rows(kStorePrimary, "PM", time_items) == time_rows, !time_taken);
    }
  }
  // The rooms reach from a setting that cannot be stored to one that fits.
  EXPECT_GT(refused, 0);
  EXPECT_GT(taken, 0);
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
}  // namespace e2e
