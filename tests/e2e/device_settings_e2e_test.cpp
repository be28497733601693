// The device module's time and access settings as a client and the module's tools see them: the
// zone and the NTP attempt of start-up, +SYSCMD under its switch, the switches that survive a
// restart and the override file.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "daemon_fixture.h"
#include "store_fault.h"

namespace e2e {
namespace {

constexpr char kNtpdStatus[] = "/.sandbox/stub-status/ntpd";
constexpr char kHosts[] = "/etc/hosts";
constexpr char kOverride[] = "/data/enable_syscmd.cfg";
constexpr char kFifo[] = "/tmp/diagen.fifo";
constexpr char kDownloadMode[] = "/sys/module/msm_poweroff/parameters/download_mode";

const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";

class DeviceSettingsTest : public StoreTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    hosts_ = read_file(kHosts);
    commands_from_ = read_file(kCommandsLog).size();
  }
  void TearDown() override
  {
    StoreTest::TearDown();
    write_file(kHosts, hosts_);
    for (const char *f : {kNtpdStatus, kOverride, kFifo, kDownloadMode, "/tmp/e2e-syscmd"})
      unlink(f);
  }

  void restart(const std::string &override_text = "")
  {
    stop(SIGTERM);
    if (!override_text.empty())
      write_file(kOverride, override_text);
    start();
    connect();
  }
  bool ran(const std::string &line) const
  {
    for (const std::string &l : commands())
      if (l == line)
        return true;
    return false;
  }

  std::string hosts_;
};

TEST_F(DeviceSettingsTest, StartAppliesTheZoneAndSyncsTimeFiveSecondsLater)
{
  // The default servers answer on loopback; ntpd fails, so both are tried.
  write_file(kHosts, hosts_ + "\n127.0.0.1 0.pool.ntp.org\n127.0.0.2 1.pool.ntp.org\n");
  write_file(kNtpdStatus, "1");
  unlink("/tmp/TZ");
  auto started = std::chrono::steady_clock::now();
  start();
  EXPECT_TRUE(wait_until([] { return read_file("/tmp/TZ") == std::string("UTC-8", 6); }))
      << read_file("/tmp/TZ");

  const std::string primary = "ntpd -q -n -p 0.pool.ntp.org";
  const std::string secondary = "ntpd -q -n -p 1.pool.ntp.org";
  ASSERT_TRUE(wait_until([&] { return ran(secondary); })) << read_file(kCommandsLog);
  // Not before the timer's 5 s (ping of the primary takes one more).
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  auto at_lines = find_in_order(commands(), {primary, secondary});
  EXPECT_GE(at_lines[0], 0);
  EXPECT_GT(at_lines[1], at_lines[0]);
  // Neither synchronised: the hardware clock is left alone after the time-zone save.
  std::vector<std::string> after = commands();
  after.erase(after.begin(), after.begin() + at_lines[0]);
  EXPECT_EQ(std::count(after.begin(), after.end(), "hwclock -w"), 0);
  EXPECT_TRUE(alive());
}

TEST_F(DeviceSettingsTest, SyscmdObeysItsSwitchAcrossRestarts)
{
  start();
  connect();
  EXPECT_EQ(at("AT+SYSCMD?"), kOk);
  EXPECT_EQ(at("AT+SYSCMD=\"echo ran > /tmp/e2e-syscmd\""), kOk);
  EXPECT_TRUE(wait_until([] { return read_file("/tmp/e2e-syscmd") == "ran\n"; }));

  // The switches change the diag FIFO, which needs its consumer.
  ASSERT_TRUE(mkfifo(kFifo, 0664) == 0 || errno == EEXIST);
  int fifo = open(kFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  EXPECT_EQ(at("AT+DISK=1,0,2"), kOk);
  EXPECT_EQ(at("AT+DISK?"), ok("+DISK: 1,0,2"));
  EXPECT_EQ(at("AT+SYSCMD=\"reboot\""), kError);
  EXPECT_EQ(at("AT+SYSCMD=\"SYS_REBOOT EDL\""), kOk);
  EXPECT_TRUE(wait_until([&] { return ran("sys_reboot edl"); })) << read_file(kCommandsLog);
  EXPECT_FALSE(ran("reboot"));

  EXPECT_EQ(at("AT+DISK=1,0,1"), kOk);
  EXPECT_EQ(at("AT+SYSCMD?"), kError);
  EXPECT_EQ(at("AT+SYSCMD=\"sys_reboot edl\""), kError);
  close(fifo);

  // Kept across a restart; then the override file opens it once and is left holding "55".
  restart();
  EXPECT_EQ(at("AT+DISK?"), ok("+DISK: 1,0,1"));
  EXPECT_EQ(at("AT+SYSCMD?"), kError);
  restart("0\n\n\n");
  EXPECT_EQ(at("AT+DISK?"), ok("+DISK: 1,0,0"));
  EXPECT_EQ(read_file(kOverride), "55");
  restart();
  EXPECT_EQ(at("AT+DISK?"), ok("+DISK: 1,0,0"));
  EXPECT_EQ(at("AT+SYSCMD?"), kOk);
}

TEST_F(DeviceSettingsTest, DiagDumpAndNotificationSwitches)
{
  write_file(kDownloadMode, "0");
  start();
  connect();
  ASSERT_TRUE(mkfifo(kFifo, 0664) == 0 || errno == EEXIST);
  int fifo = open(kFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  // Enable 1 puts 0 into the FIFO (after the 1 of start-up, when that came late) and, with save
  // type 1, keeps it.
  EXPECT_EQ(at("AT+GTDIAGEN=1,1"), kOk);
  char buf[16] = {};
  ssize_t n = read(fifo, buf, sizeof buf);
  ASSERT_GE(n, 1);
  EXPECT_EQ(buf[n - 1], '0');
  EXPECT_EQ(at("AT+GTDIAGEN?"), ok("+GTDIAGEN: 1"));
  EXPECT_EQ(at("AT+DISK?"), ok("+DISK: 0,0,0"));
  EXPECT_EQ(at("AT+GTDIAGEN=2,0"), kError);
  EXPECT_EQ(at("AT+GTDIAGEN=0,1"), kOk);  // back to the default
  close(fifo);

  EXPECT_EQ(at("AT+DUMPEN=1"), kOk);
  EXPECT_EQ(read_file(kDownloadMode), "1");
  EXPECT_EQ(at("AT+DUMPEN?"), ok("+DUMPEN: 1"));
  EXPECT_EQ(at("AT+DUMPEN=2"), kError);
  EXPECT_EQ(at("AT+DUMPEN=0"), kOk);

  EXPECT_EQ(at("AT+MSTART=1,2"), kError);
  EXPECT_EQ(at("AT+MSTART?"), ok("+MSTART: 1,1"));
  EXPECT_EQ(at("AT+SYSEN=0"), kOk);
  EXPECT_EQ(at("AT+SYSEN?"), ok("+SYSEN: 1"));
}

// The store refuses the last item of a setting: after a restart the setting reads as it was, not
// with its first items new.
TEST_F(DeviceSettingsTest, ASettingTheStoreRefusesPartWayStaysWhole)
{
  struct Case {
    const char *before, *after, *refused_key, *query, *answer;
  } cases[] = {
      {"AT+DISK=1,0,1", "AT+DISK=0,1,2", "SYSCMD_SWITCH", "AT+DISK?", "+DISK: 1,0,1"},
      {"AT+MSTART=0,0", "AT+MSTART=1,1", "SIMREADY_STATE", "AT+MSTART?", "+MSTART: 0,0"},
  };
  ASSERT_TRUE(mkfifo(kFifo, 0664) == 0 || errno == EEXIST);
  int fifo = open(kFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  start();
  connect();
  for (const Case &c : cases) {
    EXPECT_EQ(at(c.before), kOk) << c.before;
    refuse_item("DEVICE", c.refused_key);
    EXPECT_EQ(at(c.after), kError) << c.after;
    accept_all_items();
    restart();
    EXPECT_EQ(at(c.query), ok(c.answer)) << c.after;
  }
  close(fifo);
}

// The store refuses a whole setting: the backup copy refuses it or is read-only, the journal
// cannot record it, or /data has no room left. The command fails, and the setting reads as it
// was, at once and after a restart, both copies holding the old values: the two notification
// states (stored before) and the log level (never stored).
TEST_F(DeviceSettingsTest, ASettingTheStoreRefusesStaysOld)
{
  const std::string items = "key in ('ATREADY_STATE','SIMREADY_STATE','LOG_LVL')";
  for (const store_refusal_way &r : kStoreRefusals) {
    SCOPED_TRACE(r.name);
    start_on_fresh_store();
    ASSERT_EQ(at("AT+MSTART=0,0"), kOk);
    const std::string before = store_rows(kStorePrimary, "DEVICE", items);

    r.apply("DEVICE", "SIMREADY_STATE");
    EXPECT_EQ(at("AT+MSTART=1,1"), kError);
    EXPECT_EQ(at("AT+MSTART?"), ok("+MSTART: 0,0"));
    r.remove();
    r.apply("DEVICE", "LOG_LVL");
    EXPECT_EQ(at("AT+GTLOGLVL=3"), kError);
    EXPECT_EQ(at("AT+GTLOGLVL?"), ok("+GTLOGLVL: 1"));
    EXPECT_EQ(store_rows(kStorePrimary, "DEVICE", items), before);
    EXPECT_EQ(store_rows(kStoreBackup, "DEVICE", items), before);

    restart();
    EXPECT_EQ(at("AT+MSTART?"), ok("+MSTART: 0,0"));
    EXPECT_EQ(at("AT+GTLOGLVL?"), ok("+GTLOGLVL: 1"));
    EXPECT_EQ(store_rows(kStorePrimary, "DEVICE", items), before);
    EXPECT_EQ(store_rows(kStoreBackup, "DEVICE", items), before);
    r.remove();
  }
}

}  // namespace
}  // namespace e2e
