// The indication handler: the self-init's switches, factory-reset flag and zone fallback, the
// reboot, and the data-call state that starts and stops the NTP timer. The factory restore itself
// is exercised end to end (it leaves the data manager factory-clean for the rest of the process).
#include "vant_app_device.h"
#include "vant_device_ntp.h"
#include "vant_device_power.h"
#include "vant_device_test_util.h"
#include "vant_ind.h"
#include "vant_timer.h"

using namespace device_test;

namespace {

constexpr char kDownloadMode[] = "/sys/module/msm_poweroff/parameters/download_mode";
constexpr char kAdbLock[] = "/data/adbdlock";
constexpr char kTz[] = "/tmp/TZ";
constexpr char kUtc8[] = "UTC+8";

int handle(int32_t m_id, int32_t ind_id, void *data = nullptr, int32_t size = 0)
{
  ind_data ind = {m_id, ind_id, data, size};
  return vant_device_msg_handle(&ind);
}

class DeviceInd : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    vant_timer_init();
    ASSERT_EQ(vant_device_log_config_init(), 0);
  }
  static void store(vant_dm_item_id id, int32_t value)
  {
    ASSERT_EQ(vant_dm_write(&g_device_dm, id, &value, sizeof value), 0);
  }
};

TEST_F(DeviceInd, SelfInitAppliesSwitchesAdvancesTheFlagAndFallsBackToTheDefaultZone)
{
  write_file(kDownloadMode, "9");
  struct {
    const char *flag;        // nullptr: no flag file
    const char *flag_after;  // nullptr: still none
    int32_t dump;
    int32_t adb;
    const char *zone;
  } cases[] = {
      {"1\n", "2\n", 1, 1, kUtc8},
      {"2\n", "0\n", 0, 0, "No/Such_Zone"},  // a zone that cannot apply gives way to UTC+8
      {"0\n", "0\n", 1, 0, kUtc8},
      {"7\n", "7\n", 0, 1, kUtc8},
      {"", "", 0, 0, kUtc8},  // an empty flag file is left alone
      {nullptr, nullptr, 0, 0, kUtc8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flag ? c.flag : "(no flag file)");
    remove_file(VANT_FACTORY_FLAG_FILE);
    if (c.flag)
      write_file(VANT_FACTORY_FLAG_FILE, c.flag);
    store(DEVICE_DATA_DUMPEN_SWITCH_ID, c.dump);
    store(DEVICE_DATA_ADB_SWITCH_ID, c.adb);
    ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, c.zone,
                            static_cast<int32_t>(strlen(c.zone) + 1)),
              0);
    remove_file(kTz);

    EXPECT_EQ(handle(VANT_DEVICE_MODULE_ID, 0), 0);

    if (c.flag_after)
      EXPECT_EQ(read_file(VANT_FACTORY_FLAG_FILE), c.flag_after);
    else
      EXPECT_FALSE(exists(VANT_FACTORY_FLAG_FILE));
    EXPECT_EQ(read_file(kDownloadMode), std::to_string(c.dump));
    EXPECT_EQ(exists(kAdbLock), c.adb != 0);
    EXPECT_EQ(read_file(kTz), std::string("UTC-8", 6));  // POSIX sign, with its NUL
    char zone[64] = {};
    EXPECT_GT(vant_dm_read(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone, sizeof zone), 0);
    EXPECT_STREQ(zone, kUtc8);
  }
  vant_device_ntp_timer_stop();
  remove_file(VANT_FACTORY_FLAG_FILE);
  remove_file(kAdbLock);
  store(DEVICE_DATA_DUMPEN_SWITCH_ID, 0);
  store(DEVICE_DATA_ADB_SWITCH_ID, 0);
}

TEST_F(DeviceInd, DataCallStateStartsAndStopsNtp)
{
  vant_device_ntp_init();  // creates the timer; NTP is on by default
  // Stopping reports -1 when the timer was not running: that is how the test looks at it.
  auto was_running = [] { return vant_device_ntp_timer_stop() == 0; };
  uint8_t down[2] = {1, 4}, up[2] = {1, 6}, other[2] = {1, 5};

  EXPECT_EQ(handle(29, 5, up, 2), 0);
  EXPECT_TRUE(was_running());
  vant_device_ntp_timer_start();
  EXPECT_EQ(handle(29, 5, down, 2), 0);
  EXPECT_FALSE(was_running());
  EXPECT_EQ(handle(29, 5, other, 2), 0);
  EXPECT_FALSE(was_running());

  // With NTP off a call coming up leaves the timer alone; going down stops it whatever the switch.
  act_call off(vant_device_act_set_ntp, {num(E_DEVICE_NTP_ENABLE, 0)});
  ASSERT_EQ(off.result, 0);
  EXPECT_EQ(handle(29, 5, up, 2), 0);
  EXPECT_FALSE(was_running());
  vant_device_ntp_timer_start();
  EXPECT_EQ(handle(29, 5, down, 2), 0);
  EXPECT_FALSE(was_running());

  // No state: refused.
  EXPECT_EQ(handle(29, 5), 3);
  EXPECT_EQ(handle(29, 5, up, 1), 3);

  act_call on(vant_device_act_set_ntp, {num(E_DEVICE_NTP_ENABLE, 1)});
  ASSERT_EQ(on.result, 0);
  vant_device_ntp_timer_stop();
}

TEST_F(DeviceInd, RebootAndUnknownIndications)
{
  size_t from = read_file("/.sandbox/commands.log").size();
  EXPECT_EQ(handle(VANT_DEVICE_MODULE_ID, 4), 0);
  EXPECT_EQ(read_file("/.sandbox/commands.log").substr(from), "reboot\n");
  EXPECT_EQ(handle(VANT_DEVICE_MODULE_ID, 2), -1);
  EXPECT_EQ(handle(VANT_DEVICE_MODULE_ID, 6), -1);
  EXPECT_EQ(vant_device_msg_handle(nullptr), -1);
}

}  // namespace
