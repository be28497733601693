// Daily restart: the decision on an injected clock, the reboot it leads to, the settings acts.
#include "vant_device_restart.h"

#include <cstring>

#include "vant_app_device.h"
#include "vant_device_test_util.h"
#include "vant_timer.h"

using namespace device_test;

namespace {

// The sandbox's reboot stub appends each command line here; a test takes the log's size first and
// compares only what was appended after it.
const char kCommands[] = "/.sandbox/commands.log";

// The struct starts zeroed and at most size - 1 characters are copied, so both window texts stay
// terminated even when strncpy truncates them.
vant_restart_cfg make_cfg(int32_t status, int32_t interval, int32_t last_day, const char *begin,
                          const char *end)
{
  vant_restart_cfg cfg = {};
  cfg.status = status;
  cfg.interval = interval;
  cfg.last_reset_day = last_day;
  strncpy(cfg.begin, begin, sizeof cfg.begin - 1);
  strncpy(cfg.end, end, sizeof cfg.end - 1);
  return cfg;
}

// The year and month are fixed because the decision reads only the day, hour and minute.
vant_device_local_time at(int day, int hour, int minute)
{
  vant_device_local_time t = {};
  t.year = 2025;
  t.month = 3;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return t;
}

// Each test first initialises timers and the module's log configuration; TearDown stops the
// restart timer so that an armed one cannot fire during a later test.
class Restart : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vant_timer_init();
    ASSERT_EQ(vant_device_log_config_init(), 0);
  }
  void TearDown() override { vant_device_restart_timer_stop(); }
  // Reads the record back from the store; a failed read leaves all fields zero.
  static vant_restart_cfg stored()
  {
    vant_restart_cfg cfg = {};
    vant_dm_read(&g_device_dm, DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg);
    return cfg;
  }
};

// Both window edges are exclusive to the minute: with 01:00 to 05:00, 1:00 is refused because
// minute 0 <= 0, while 1:05 and 4:59 are due. With the day unknown (0), day 1 gives 1 - 0 = 1,
// below interval 2. In the month-wrap case, 2 - 30 wraps to 4294967268, which is at least 7.
TEST(RestartRule, WindowDaysAndEdges)
{
  const vant_restart_cfg daily = make_cfg(1, 1, 5, "01:00", "05:00");
  struct {
    const char *what;
    vant_restart_cfg cfg;
    vant_device_local_time now;
    bool due;
  } cases[] = {
      {"same day", daily, at(5, 3, 0), false},
      {"window start exactly", daily, at(6, 1, 0), false},
      {"just inside the start", daily, at(6, 1, 5), true},
      {"before the window", daily, at(6, 0, 59), false},
      {"last minute", daily, at(6, 4, 59), true},
      {"window end exactly", daily, at(6, 5, 0), false},
      {"after the window", daily, at(6, 6, 30), false},
      {"interval not over", make_cfg(1, 3, 5, "01:00", "05:00"), at(7, 2, 0), false},
      {"interval over", make_cfg(1, 3, 5, "01:00", "05:00"), at(8, 2, 0), true},
      // Only the day of month is kept: in a new month the day rule always holds.
      {"month wrap", make_cfg(1, 7, 30, "01:00", "05:00"), at(2, 2, 0), true},
      // No hour is both at least 23 and at most 1: a window across midnight never opens.
      {"across midnight, late", make_cfg(1, 1, 5, "23:00", "01:00"), at(6, 23, 30), false},
      {"across midnight, early", make_cfg(1, 1, 5, "23:00", "01:00"), at(7, 0, 30), false},
      {"unparsable window", make_cfg(1, 1, 5, "late", "night"), at(6, 0, 30), false},
      {"minutes of one hour", make_cfg(1, 1, 5, "02:10", "02:50"), at(6, 2, 30), true},
      {"before the minutes", make_cfg(1, 1, 5, "02:10", "02:50"), at(6, 2, 10), false},
      {"day unknown at setting", make_cfg(1, 2, 0, "01:00", "05:00"), at(1, 2, 0), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(vant_device_restart_due(c.cfg, c.now), c.due) << c.what;
}

// First in this file: the record holds nothing or what a self-init of this process saved, the
// same defaults.
TEST_F(Restart, InitSavesDefaultsWithTheFeatureOff)
{
  EXPECT_EQ(vant_device_time_restart_init(), 0);
  vant_restart_cfg saved = stored();
  vant_device_local_time now;
  ASSERT_EQ(vant_device_get_local_time(&now), 0);
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.interval, 1);
  EXPECT_EQ(saved.last_reset_day, now.day);
  EXPECT_STREQ(saved.begin, "01:00");
  EXPECT_STREQ(saved.end, "05:00");
  EXPECT_EQ(vant_device_restart_timer_stop(), -1);  // off: never started

  // A saved record is taken as it is.
  vant_restart_cfg on = make_cfg(0, 2, 3, "02:00", "04:00");
  // This record has status 0, so the second init takes it unchanged (interval 2, begin "02:00")
  // and starts no timer.
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_SYSCMD_RESTART_ID, &on, sizeof on), 0);
  EXPECT_EQ(vant_device_time_restart_init(), 0);
  EXPECT_EQ(vant_device_restart_cfg_get().interval, 2);
  EXPECT_STREQ(vant_device_restart_cfg_get().begin, "02:00");
}

TEST_F(Restart, DueCheckSavesTheDayThenReboots)
{
  // The settings are put in memory only, not in the store; day 5 is the last restart day itself,
  // so the check answers 0 and nothing is recorded.
  vant_device_restart_cfg_put(make_cfg(1, 1, 5, "01:00", "05:00"));
  size_t from = read_file(kCommands).size();
  EXPECT_EQ(vant_device_restart_check(at(5, 2, 0)), 0);
  EXPECT_EQ(read_file(kCommands).substr(from), "");

  // Day 6 at 2:00: 6 - 5 = 1 reaches interval 1 and 2:00 lies inside the window, so day 6 is saved
  // to the store and to memory before the stub records "reboot".
  EXPECT_EQ(vant_device_restart_check(at(6, 2, 0)), 1);
  EXPECT_EQ(read_file(kCommands).substr(from), "reboot\n");
  EXPECT_EQ(stored().last_reset_day, 6);
  EXPECT_EQ(vant_device_restart_cfg_get().last_reset_day, 6);
  // Not again on the same day.
  EXPECT_EQ(vant_device_restart_check(at(6, 3, 0)), 0);

  // Switched off meanwhile: an expiry still on its way restarts nothing.
  vant_device_restart_cfg_put(make_cfg(0, 1, 5, "01:00", "05:00"));
  // With status 0, the check returns before deciding, even on a day that would be due.
  EXPECT_EQ(vant_device_restart_check(at(9, 2, 0)), 0);
  EXPECT_EQ(read_file(kCommands).substr(from), "reboot\n");
}

TEST_F(Restart, SetActValidatesSavesAndAnswers)
{
  vant_device_local_time now;
  ASSERT_EQ(vant_device_get_local_time(&now), 0);
  // Each request uses the same 02:00 to 03:30 window, so only status and interval vary between
  // cases.
  auto request = [](int32_t status, int32_t interval) {
    return std::vector<param>{num(E_DEVICE_RESTART_STATUS, status),
                              num(E_DEVICE_RESTART_INTERVAL, interval),
                              str(E_DEVICE_RESTART_BEGIN, "02:00"), str(E_DEVICE_RESTART_END, "03:30")};
  };
  // A baseline saved with interval 2: each refused request below must leave the stored interval at
  // 2, showing that nothing was written.
  ASSERT_EQ(act_call(vant_device_act_time_restart_set, request(0, 2)).result, 0);
  struct {
    const char *what;
    std::vector<param> params;
    int result;
  } refused[] = {
      {"status 2", request(2, 1), 3},
      {"status -1", request(-1, 1), 3},
      {"interval 0", request(1, 0), 3},
      {"interval 8", request(1, 8), 3},
      {"interval -1", request(1, -1), 3},
      {"no status", {num(E_DEVICE_RESTART_INTERVAL, 1)}, 502},
      {"no interval", {num(E_DEVICE_RESTART_STATUS, 1)}, 502},
      {"no window",
       {num(E_DEVICE_RESTART_STATUS, 1), num(E_DEVICE_RESTART_INTERVAL, 1),
        str(E_DEVICE_RESTART_BEGIN, "02:00")},
       502},
  };
  for (const auto &c : refused) {
    EXPECT_EQ(act_call(vant_device_act_time_restart_set, c.params).result, c.result) << c.what;
    EXPECT_EQ(stored().interval, 2) << c.what;
  }

  // Interval 7 is the upper bound and is accepted; last_reset_day is set to today's day of month.
  EXPECT_EQ(act_call(vant_device_act_time_restart_set, request(1, 7)).result, 0);
  vant_restart_cfg saved = stored();
  EXPECT_EQ(saved.status, 1);
  EXPECT_EQ(saved.interval, 7);
  EXPECT_EQ(saved.last_reset_day, now.day);
  act_call get(vant_device_act_get_time_restart);
  int32_t status = -1, interval = -1;
  EXPECT_TRUE(get.int_of(E_DEVICE_RESTART_STATUS, &status));
  EXPECT_TRUE(get.int_of(E_DEVICE_RESTART_INTERVAL, &interval));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(interval, 7);
  EXPECT_EQ(get.text(E_DEVICE_RESTART_BEGIN), "02:00");
  EXPECT_EQ(get.text(E_DEVICE_RESTART_END), "03:30");

  // On: the timer runs; off: it is stopped.
  EXPECT_EQ(act_call(vant_device_act_time_restart_set, request(0, 1)).result, 0);
  // Switching the feature off already stopped the timer, so a second stop reports -1, the result
  // for a timer that is not running.
  EXPECT_EQ(vant_device_restart_timer_stop(), -1);
  EXPECT_EQ(vant_device_restart_cfg_get().status, 0);
}

}  // namespace
