// Settings the store refuses. The acts only the API front end sends (no end-to-end test reaches
// them) fail and change nothing: not the store, not the module's memory, not the zone files. The
// paths no client waits for keep in force what the store holds: the override file stays for the
// next start, the daily-restart check keeps the day and tries again.
#include <limits.h>
#include <sqlite3.h>

#include <sstream>

#include "store_refusal.h"
#include "vant_app_device.h"
#include "vant_device_ntp.h"
#include "vant_device_restart.h"
#include "vant_device_switch.h"
#include "vant_device_test_util.h"
#include "vant_device_time.h"
#include "vant_timer.h"

using namespace device_test;

namespace {

// The database that refusing() rewrites.
const char kBackup[] = "/data/configbak.db";
// Log of the shell commands the module ran; tests compare only the part appended during a step.
const char kCommands[] = "/.sandbox/commands.log";
const char kTz[] = "/tmp/TZ";
// The same path as the override file of vant_device_switch.cpp.
const char kOverride[] = "/data/enable_syscmd.cfg";

// The backup copy refuses the DEVICE item of key while this lives.
class refusing {
 public:
  // The refusal lasts for the object's scope; the destructor puts back the accept-all rule.
  explicit refusing(const char *key)
  {
    EXPECT_EQ(store_refusal::store_sql(store_refusal::refuse_item_sql("DEVICE", key), kBackup),
              SQLITE_OK);
  }
  ~refusing() { store_refusal::store_sql(store_refusal::kAcceptAllSql, kBackup); }
};

std::string stored_bytes(vant_dm_item_id id)
{
  char buf[512] = {};
  int n = vant_dm_read(&g_device_dm, id, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "<none>";
}

// -100 stays when the read fails, so a failed read shows up in the snapshot.
int32_t stored_int(vant_dm_item_id id)
{
  int32_t v = -100;
  vant_dm_read(&g_device_dm, id, &v, sizeof v);
  return v;
}

std::string link_of(const char *path)
{
  char buf[PATH_MAX] = {};
  // readlink adds no terminator; the returned length is used, and one byte is kept free.
  ssize_t n = readlink(path, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "<none>";
}

// The time settings as stored and as in effect.
std::string time_settings()
{
  // The NTP and restart configs are compared byte for byte with their stored items, so the
  // snapshot shows 1 when memory and store agree.
  vant_ntp_cfg ntp = vant_device_ntp_cfg_get();
  vant_restart_cfg restart = vant_device_restart_cfg_get();
  std::ostringstream s;
  s << "TZ=" << read_file(kTz) << " localtime=" << link_of("/etc/localtime")
    << " TIMEZONE=" << stored_bytes(DEVICE_DATA_TIMEZONE_ID)
    << " DST=" << stored_int(DEVICE_DATA_DST_ID)
    << " ntp=" << ntp.ntp_enable << "," << ntp.ntp_primary_timer_serve
    << " NTP_CFG=" << (stored_bytes(DEVICE_DATA_NTP_CFG_ID) ==
                       std::string(reinterpret_cast<const char *>(&ntp), sizeof ntp))
    << " restart=" << restart.status << "," << restart.interval << "," << restart.begin
    << " SYSCMD_RESTART=" << (stored_bytes(DEVICE_DATA_SYSCMD_RESTART_ID) ==
                              std::string(reinterpret_cast<const char *>(&restart), sizeof restart));
  return s.str();
}

class StoreRefusal : public ::testing::Test {
 protected:
  // Timers, config, NTP and restart are set up for each test. TearDown stops both timers and
  // removes the override file so that no test sees another's.
  void SetUp() override
  {
    vant_timer_init();
    ASSERT_EQ(vant_device_log_config_init(), 0);
    vant_device_ntp_init();
    vant_device_time_restart_init();
  }
  void TearDown() override
  {
    vant_device_ntp_timer_stop();
    vant_device_restart_timer_stop();
    remove_file(kOverride);
  }
};

TEST_F(StoreRefusal, ApiSettingsChangeNothing)
{
  const std::vector<param> restart_on = {
      num(E_DEVICE_RESTART_STATUS, 1), num(E_DEVICE_RESTART_INTERVAL, 3),
      str(E_DEVICE_RESTART_BEGIN, "02:00"), str(E_DEVICE_RESTART_END, "03:00")};
  struct Case {
    const char *name;
    const char *key;
    int (*act)(vant_act_ctx *);
    std::vector<param> params;
  } cases[] = {
      {"zone by abbreviation", "TIMEZONE", vant_device_act_set_timezone,
       {str(E_DEVICE_TIMEZONE, "UTC+3")}},
      {"zone by name", "TIMEZONE", vant_device_act_set_timezone,
       {str(E_DEVICE_TIMEZONE, "Asia/Tokyo")}},
      {"DST", "DST", vant_device_act_set_dst, {num(E_DEVICE_DST, 1)}},
      {"NTP", "NTP_CFG", vant_device_act_set_ntp,
       {num(E_DEVICE_NTP_ENABLE, 1), str(E_DEVICE_NTP_SERVER1, "ntp.example")}},
      {"daily restart", "SYSCMD_RESTART", vant_device_act_time_restart_set, restart_on},
  };
  // Known settings are put in place with the store accepting, so the snapshot below is a fixed
  // baseline.
  ASSERT_EQ(act_call(vant_device_act_set_dst, {num(E_DEVICE_DST, 0)}).result, 0);
  ASSERT_EQ(act_call(vant_device_act_set_timezone, {str(E_DEVICE_TIMEZONE, "Asia/Shanghai")}).result,
            0);
  ASSERT_EQ(act_call(vant_device_act_set_ntp, {num(E_DEVICE_NTP_ENABLE, 0)}).result, 0);
  const std::string before = time_settings();
  // For each case, the act must return -1 under refusal, and neither the snapshot nor the command
  // log may change.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Offset into the log, so that only lines appended during this case are compared.
    size_t commands_from = read_file(kCommands).size();
    {
      refusing store(c.key);
      EXPECT_EQ(act_call(c.act, c.params).result, -1);
    }
    EXPECT_EQ(time_settings(), before);
    EXPECT_EQ(read_file(kCommands).substr(commands_from), "");  // no hwclock, no remount
  }
  // Puts the zone, the localtime link and NTP back for the tests that follow.
  EXPECT_EQ(act_call(vant_device_act_set_timezone, {str(E_DEVICE_TIMEZONE, "UTC+8")}).result, 0);
  EXPECT_EQ(system("rm -rf /etc/localtime && ln -s /usr/share/zoneinfo/Etc/UTC /etc/localtime"), 0);
  EXPECT_EQ(act_call(vant_device_act_set_ntp, {num(E_DEVICE_NTP_ENABLE, 1)}).result, 0);
}

TEST_F(StoreRefusal, OverrideFileWaitsForTheNextStart)
{
  int32_t zero = 0;
  // Store and word both hold 0, and the file asks for 1.
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_SYSCMD_SWITCH_ID, &zero, sizeof zero), 0);
  g_device_syscmd_switch = 0;
  write_file(kOverride, "1");
  {
    refusing store("SYSCMD_SWITCH");
    // Cleared so that the function reads the file again instead of treating it as done.
    g_device_syscmden_done = false;
    // 0 even though the store refused; the refusal is only logged.
    EXPECT_EQ(vant_device_oem_set_syscmden(), 0);
  }
  EXPECT_EQ(g_device_syscmd_switch, 0);
  // Four zero bytes: the stored int32_t is still 0.
  EXPECT_EQ(stored_bytes(DEVICE_DATA_SYSCMD_SWITCH_ID), std::string(4, '\0'));
  EXPECT_EQ(read_file(kOverride), "1");
  EXPECT_EQ(act_call(vant_device_act_get_syscmd).result, 0);  // open, as stored

  // The next start's try, with the store taking it.
  g_device_syscmden_done = false;
  EXPECT_EQ(vant_device_oem_set_syscmden(), 0);
  EXPECT_EQ(g_device_syscmd_switch, 1);
  // "55" is the no-override mark, so the file will not act again.
  EXPECT_EQ(read_file(kOverride), "55");
  // Puts the store and the word back to 0 for the tests that follow.
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_SYSCMD_SWITCH_ID, &zero, sizeof zero), 0);
  g_device_syscmd_switch = 0;
}

TEST_F(StoreRefusal, DailyRestartCheckTriesAgain)
{
  // A restart window of 01:00 to 05:00 every day, last done on day 5; day 6 at 02:00 falls inside
  // it.
  vant_restart_cfg cfg = {};
  cfg.status = 1;
  cfg.interval = 1;
  cfg.last_reset_day = 5;
  snprintf(cfg.begin, sizeof cfg.begin, "01:00");
  snprintf(cfg.end, sizeof cfg.end, "05:00");
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg), 0);
  vant_device_restart_cfg_put(cfg);
  vant_device_local_time due = {};
  due.day = 6;
  due.hour = 2;
  size_t commands_from = read_file(kCommands).size();
  {
    refusing store("SYSCMD_RESTART");
    // -1 on refusal: no reboot is logged and the last day stays 5, so the next check tries again.
    EXPECT_EQ(vant_device_restart_check(due), -1);
  }
  EXPECT_EQ(vant_device_restart_cfg_get().last_reset_day, 5);
  EXPECT_EQ(read_file(kCommands).substr(commands_from), "");
  // Five minutes later the store takes it, and the module restarts.
  due.minute = 5;
  EXPECT_EQ(vant_device_restart_check(due), 1);
  EXPECT_EQ(read_file(kCommands).substr(commands_from), "reboot\n");
  EXPECT_EQ(vant_device_restart_cfg_get().last_reset_day, 6);
  // Turns the restart off in memory and in the store, so that no later test reboots.
  cfg.status = 0;
  vant_device_restart_cfg_put(cfg);
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg), 0);
}

}  // namespace
