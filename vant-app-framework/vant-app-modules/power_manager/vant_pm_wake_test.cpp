// The host wake-up as the module runs it on a new-message indication (6, 3): disabled, the pulse
// with its delay-out and sleep windows, a second wake-up during the pulse, and AP_READY. Every
// name written to wake_unlock is collected from a FIFO, so the order of releases is seen however
// close together they come. The module starts once per process; each test begins with its
// timers idle and its settings as started, so the suite can be repeated in one process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "modem_ctl.h"
#include "vant_act.h"
#include "vant_act_call_test_util.h"
#include "vant_ind.h"
#include "vant_pm.h"
#include "vant_pm_internal.h"
#include "vant_pm_pal.h"
#include "vant_pm_pal_test_util.h"
#include "vant_test_log.h"
#include "vant_timer.h"

namespace {

constexpr char kWakeLock[] = "/sys/power/wake_lock";
constexpr char kWakeUnlock[] = "/sys/power/wake_unlock";
constexpr char kAutosleep[] = "/sys/power/autosleep";
constexpr char kKmsgLog[] = "/.sandbox/kmsg.log";

using pm_test::read_file;
using pm_test::wait_until;
using pm_test::write_file;

size_t count_of(const std::string &text, const std::string &what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    n++;
  return n;
}

// Names written to wake_unlock, in order, as one text.
std::mutex g_unlocked_mutex;
std::string g_unlocked;

void collect_unlocks()
{
  int fd = open(kWakeUnlock, O_RDONLY);
  // Kept open for writing too, so the reader never sees the end of the stream.
  int keep = open(kWakeUnlock, O_WRONLY);
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    std::lock_guard<std::mutex> hold(g_unlocked_mutex);
    g_unlocked.append(buf, static_cast<size_t>(n));
  }
  close(keep);
  close(fd);
}

std::string unlocked()
{
  std::lock_guard<std::mutex> hold(g_unlocked_mutex);
  return g_unlocked;
}

bool ends_with(const std::string &text, const std::string &end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Puts a mark into the stream of releases; once it has been collected, so has every release
// written before it.
void unlocks_caught_up(const std::string &mark)
{
  int fd = open(kWakeUnlock, O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
  close(fd);
  ASSERT_TRUE(wait_until([&] { return ends_with(unlocked(), mark); }));
}

std::string drives()
{
  return e2e::modem_get_list("pm_wake_host_drives");
}

vant_ind_listener *g_sms_lists[4];
ind_list_info g_sms_source = {g_sms_lists, 6, 4};

void new_sms()
{
  int32_t payload[2] = {1, 0};
  ind_data ind = {6, 3, payload, sizeof payload};
  ASSERT_EQ(vant_oem_ind(&ind), 0);
}

// Under g_pm_lock: whether the timer's current arming has expired in the kernel (its handler
// may not have run yet), or still has time to run.
bool expired(const vant_pm_timer &t)
{
  vant_timer copy = t.t;
  return vant_timer_gettime(&copy) == 0 && copy.it_value.tv_sec == 0 && copy.it_value.tv_nsec == 0;
}
bool time_left(const vant_pm_timer &t)
{
  vant_timer copy = t.t;
  return vant_timer_gettime(&copy) == 0 && (copy.it_value.tv_sec != 0 || copy.it_value.tv_nsec != 0);
}

// Returns once every expiry the timer thread had taken before the call has been handled: the
// thread runs handlers one after another, in the order the expiries came.
std::mutex g_probe_mutex;
std::condition_variable g_probe_cv;
bool g_probe_ran;
vant_timer g_probe;

void probe_handler(void *)
{
  std::lock_guard<std::mutex> hold(g_probe_mutex);
  g_probe_ran = true;
  g_probe_cv.notify_all();
}

void timer_thread_caught_up()
{
  g_probe_ran = false;
  g_probe = {};
  g_probe.it_value = {0, 1000000};
  g_probe.cb = {probe_handler, nullptr};
  ASSERT_EQ(vant_timer_create(&g_probe), 0);
  ASSERT_EQ(vant_timer_start(&g_probe), 0);
  std::unique_lock<std::mutex> hold(g_probe_mutex);
  EXPECT_TRUE(g_probe_cv.wait_for(hold, std::chrono::seconds(30), [] { return g_probe_ran; }));
  hold.unlock();
  vant_timer_delete(&g_probe);
}

// ATS24=n as the module runs it (the caller holds g_pm_lock).
int s24(int32_t n)
{
  act_test::act_call set(vant_app_pm_set_s24_config, {act_test::num(E_PM_PARAM_S24, n)});
  return set.result;
}

// The module's settings that tests change, as they were at start.
struct pm_settings {
  int32_t mode, level;
  vant_pm_time_cfg time;
  vant_pm_wrim_row wrim[3];
  vant_pm_ap_ready_cfg ap_ready;
};

pm_settings g_started;

// Under g_pm_lock.
pm_settings current_settings()
{
  pm_settings s = {g_pm_wake_host_mode, g_pm_wake_host_level, g_pm_time_cfg, {}, g_pm_ap_ready_cfg};
  std::copy(std::begin(vant_pm_wrim_table), std::end(vant_pm_wrim_table), s.wrim);
  return s;
}

void apply_settings(const pm_settings &s)
{
  g_pm_wake_host_mode = s.mode;
  g_pm_wake_host_level = s.level;
  g_pm_time_cfg = s.time;
  std::copy(std::begin(s.wrim), std::end(s.wrim), vant_pm_wrim_table);
  g_pm_ap_ready_cfg = s.ap_ready;
}

// Under g_pm_lock: no pulse, window or ATS24 timer runs, and none has an expiry left to handle
// (each handler deletes its timer before it lets the lock go).
bool timers_idle()
{
  for (const vant_pm_timer *t : {&g_pm_delay_out_timer, &g_pm_sleep_timer, &g_pm_s24_timer,
                                 &g_pm_ap_ready_timer, &g_pm_wrim_timer})
    if (t->t.state != VANT_TIMER_NONE)
      return false;
  return true;
}

// Once the kernel log holds this mark, it holds every mark written before it.
void kmsg_caught_up()
{
  static int n;
  std::string mark = "pm test mark " + std::to_string(++n);
  vant_pm_pal_kmsg_mark(mark.c_str());
  ASSERT_TRUE(wait_until([&] { return read_file(kKmsgLog).find("vant:" + mark + "\n") != std::string::npos; }));
}

// The module and the fixture files, once per process.
void start_module()
{
  vant_timer_init();
  mkdir("/sys/power", 0755);
  // The lock list names every lock the wake-up releases far beyond its first 63 characters;
  // the leading blanks take what the module writes when it takes a lock.
  write_file(kWakeLock, std::string(80, ' ') + "wake_host pm_delay_out_lock pm_sleeptime_lock\n");
  write_file(kAutosleep, "");
  write_file("/dev/vant_pm_config", "");
  unlink(kWakeUnlock);
  ASSERT_EQ(mkfifo(kWakeUnlock, 0600), 0);
  std::thread(collect_unlocks).detach();
  // The message service's source, as the sms module declares it.
  ASSERT_EQ(vant_oem_register_ind(&g_sms_source), 0);
  vant_pm_early_init();
  vant_pm_init();
  ASSERT_TRUE(wait_until([] { return read_file(kAutosleep) == "mem"; }));
  ASSERT_TRUE(wait_until([] { return drives() == "0,1"; }));
  std::lock_guard<std::mutex> hold(g_pm_lock);
  g_started = current_settings();
}

class PmWake : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    static bool started;
    if (!started) {
      started = true;
      start_module();
    }
  }
  void SetUp() override { since_now(); }
  // What a test leaves running ends on its own before the next one begins.
  void TearDown() override
  {
    EXPECT_TRUE(wait_until([] {
      std::lock_guard<std::mutex> hold(g_pm_lock);
      return timers_idle();
    })) << "a timer still runs";
    static int n;
    unlocks_caught_up("/" + std::to_string(++n) + "/");
    kmsg_caught_up();
    e2e::modem_set("pm_ap_ready_level", "0");
    std::lock_guard<std::mutex> hold(g_pm_lock);
    apply_settings(g_started);
  }
  // Releases, kernel-log marks and drives from here on.
  void since_now()
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    kmsg_from_ = read_file(kKmsgLog).size();
    unlocked_from_ = unlocked().size();
    drives_from_ = drives().size();
  }
  void set_wake_host(int32_t mode, int32_t level)
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    g_pm_wake_host_mode = mode;
    g_pm_wake_host_level = level;
  }
  std::string kmsg() const { return read_file(kKmsgLog).substr(kmsg_from_); }
  std::string new_unlocks() const { return unlocked().substr(unlocked_from_); }
  std::string new_drives() const
  {
    std::string d = drives().substr(drives_from_);
    return d.empty() || d[0] != ',' ? d : d.substr(1);
  }
  size_t kmsg_from_ = 0, unlocked_from_ = 0, drives_from_ = 0;
};

TEST_F(PmWake, DisabledAfterStartOnlyTakesAndReleasesTheLock)
{
  new_sms();
  ASSERT_TRUE(wait_until([this] { return new_unlocks() == "wake_host"; })) << new_unlocks();
  EXPECT_EQ(new_drives(), "");
  EXPECT_EQ(kmsg().find("PM:"), std::string::npos);
}

TEST_F(PmWake, PulseThenDelayOutAndSleepWindows)
{
  set_wake_host(2, 0);
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    g_pm_time_cfg = {500, 200, 1000};
    vant_pm_wrim_table[1].duration = 150;
  }
  new_sms();
  ASSERT_TRUE(wait_until([this] { return count_of(kmsg(), "vant:PM:stop sleep_time") == 1; })) << kmsg();
  EXPECT_EQ(new_drives(), "2,1,2,0");
  // The window's mark comes before its release. The pulse (150 ms) is armed before the delay-out
  // window (500 ms), under the same hold of the module lock, so it falls due first; the one timer
  // thread takes expiries in the order they fell due and releases each lock before it takes the
  // next. The sleep window outlasts both.
  ASSERT_TRUE(wait_until([this] { return ends_with(new_unlocks(), "pm_sleeptime_lock"); })) << new_unlocks();
  EXPECT_EQ(new_unlocks(), "wake_hostpm_delay_out_lockpm_sleeptime_lock");
  std::string marks = kmsg();
  size_t a = marks.find("vant:PM:start delay_out_timer"), b = marks.find("vant:PM:start sleep_time"),
         c = marks.find("vant:PM:stop delay_out_timer"), d = marks.find("vant:PM:stop sleep_time");
  EXPECT_TRUE(a < b && b < c && c < d) << marks;

  // A duration of 0: no pulse, the lock goes at once, the windows still run.
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    vant_pm_wrim_table[1].duration = 0;
  }
  since_now();
  new_sms();
  ASSERT_TRUE(wait_until([this] { return count_of(kmsg(), "vant:PM:stop sleep_time") == 1; })) << kmsg();
  EXPECT_EQ(new_drives(), "");
  // The window's mark comes before its release.
  EXPECT_TRUE(wait_until([this] { return new_unlocks() == "wake_hostpm_delay_out_lockpm_sleeptime_lock"; }))
      << new_unlocks();
}

TEST_F(PmWake, SecondWakeUpDuringThePulseFailsAtThePulse)
{
  set_wake_host(2, 1);
  {
    // Both wake-ups under one hold of the module lock: the pulse of the first cannot end before
    // the second meets it.
    std::lock_guard<std::mutex> hold(g_pm_lock);
    g_pm_time_cfg = {100, 200, 1000};
    ASSERT_EQ(vant_app_pm_start_wake_host(3), 0);
    EXPECT_EQ(vant_app_pm_start_wake_host(3), -1);
  }
  ASSERT_TRUE(wait_until([this] { return count_of(kmsg(), "vant:PM:stop sleep_time") == 1; })) << kmsg();
  EXPECT_EQ(new_drives(), "2,0,2,0,2,1");  // driven twice, then one end of the pulse
  EXPECT_EQ(count_of(kmsg(), "vant:PM:start delay_out_timer"), 1u);
  EXPECT_EQ(count_of(kmsg(), "vant:PM:start sleep_time"), 1u);
}

// A wake-up after the pulse but inside the delay-out window renews the windows: the expiry of the
// first delay-out arming, waiting for the module lock while the renewal happens, releases nothing.
// The renewed windows last an hour, so that no check below races their end; the test then ends
// them itself.
TEST_F(PmWake, RenewedWindowKeepsItsLockUntilTheLaterEnd)
{
  set_wake_host(2, 0);
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    g_pm_time_cfg = {100, 200, 1000};
    vant_pm_wrim_table[1].duration = 0;  // no pulse: the windows alone
    ASSERT_EQ(vant_app_pm_start_wake_host(3), 0);
    ASSERT_TRUE(wait_until([] { return expired(g_pm_delay_out_timer); }));
    g_pm_time_cfg.delay_out_time = 3600 * 1000;
    ASSERT_EQ(vant_app_pm_start_wake_host(3), 0);
  }
  timer_thread_caught_up();
  unlocks_caught_up("|");
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    EXPECT_EQ(new_unlocks(), "wake_hostwake_host|");
    EXPECT_TRUE(time_left(g_pm_delay_out_timer));
    EXPECT_TRUE(time_left(g_pm_sleep_timer));
    // The renewed arming ends the delay-out window and its lock once; then the sleep window.
    EXPECT_EQ(vant_app_pm_rearm_timer(&g_pm_delay_out_timer, 1), 0);
  }
  EXPECT_TRUE(wait_until([this] { return ends_with(new_unlocks(), "pm_delay_out_lock"); })) << new_unlocks();
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    EXPECT_EQ(vant_app_pm_rearm_timer(&g_pm_sleep_timer, 1), 0);
  }
  ASSERT_TRUE(wait_until([this] { return ends_with(new_unlocks(), "pm_sleeptime_lock"); })) << new_unlocks();
  EXPECT_EQ(new_unlocks(), "wake_hostwake_host|pm_delay_out_lockpm_sleeptime_lock");
  EXPECT_EQ(count_of(kmsg(), "vant:PM:start delay_out_timer"), 2u);
  EXPECT_EQ(count_of(kmsg(), "vant:PM:stop delay_out_timer"), 1u);
}

// ATS24 re-armed while the expiry of its first arming waits for the module lock: that expiry
// ends neither the timer nor the "ATS24" lock; the renewed arming does, at its own end.
TEST_F(PmWake, StaleS24ExpiryEndsNothing)
{
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    ASSERT_EQ(s24(1), 0);
    ASSERT_TRUE(wait_until([] { return expired(g_pm_s24_timer); }));
    ASSERT_EQ(s24(255), 0);  // far beyond what the checks below take
  }
  timer_thread_caught_up();
  unlocks_caught_up("|");
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    EXPECT_EQ(new_unlocks(), "|");
    EXPECT_TRUE(time_left(g_pm_s24_timer));
    // Cut the renewed arming short; it ends the lock once.
    ASSERT_EQ(s24(1), 0);
  }
  ASSERT_TRUE(wait_until([this] { return new_unlocks() == "|ATS24"; })) << new_unlocks();
  std::lock_guard<std::mutex> hold(g_pm_lock);
  EXPECT_FALSE(vant_timer_is_already_start(&g_pm_s24_timer.t));
}

TEST_F(PmWake, ApReadySkipsTheWindows)
{
  set_wake_host(2, 0);
  {
    std::lock_guard<std::mutex> hold(g_pm_lock);
    g_pm_ap_ready_cfg.enable = 1;
    g_pm_ap_ready_cfg.level = 1;
    g_pm_ap_ready_cfg.interval = 100;
  }
  // The host is ready: nothing is driven.
  e2e::modem_set("pm_ap_ready_level", "1");
  new_sms();
  ASSERT_TRUE(wait_until([this] { return new_unlocks() == "wake_host"; })) << new_unlocks();
  EXPECT_EQ(new_drives(), "");

  // Not ready: a pulse of the AP_READY interval and no window.
  e2e::modem_set("pm_ap_ready_level", "0");
  since_now();
  new_sms();
  ASSERT_TRUE(wait_until([this] { return new_unlocks() == "wake_host"; })) << new_unlocks();
  EXPECT_EQ(new_drives(), "2,1,2,0");
  EXPECT_EQ(kmsg().find("PM:"), std::string::npos);
}

TEST_F(PmWake, ApReadySetterChecksThenAppliesAndStores)
{
  std::lock_guard<std::mutex> hold(g_pm_lock);
  for (auto bad : {std::array<int32_t, 3>{1, 2, 100}, {1, 1, 9}, {1, 1, 2001}})
    EXPECT_EQ(vant_app_pm_set_ap_ready_config(bad[0], bad[1], bad[2]), 3);
  ASSERT_EQ(vant_app_pm_set_ap_ready_config(1, 1, 256), 0);
  EXPECT_NE(e2e::modem_ctl(R"({"cmd":"last_request","service":"pm","msg_id":"0x4C04"})")
                .find("\"hex\":\"010000000100000000010000\""),
            std::string::npos);
  EXPECT_EQ(vant_pm_read_item(PM_DATA_APREADY_INTERVAL_ID, 0), 256);
  EXPECT_EQ(vant_pm_read_item(PM_DATA_APREADY_EN_ID, 0), 1);
  ASSERT_EQ(vant_app_pm_set_ap_ready_config(0, 0, 1000), 0);
}

// A sleep-mode change that cannot read the lock list says so: a refusal then cannot give an
// ATS24 hold back.
TEST_F(PmWake, SleepModeChangeLogsAnUnreadableLockList)
{
  const std::string away = std::string(kWakeLock) + ".away";
  std::lock_guard<std::mutex> hold(g_pm_lock);
  ASSERT_EQ(rename(kWakeLock, away.c_str()), 0);
  vant_test_log log;
  act_test::act_call set(vant_app_pm_set_sleep_config, {act_test::num(E_PM_PARAM_SLEEP_MODE, 1),
                                                        act_test::num(E_PM_PARAM_SLEEP_LEVEL, 1)});
  ASSERT_EQ(rename(away.c_str(), kWakeLock), 0);
  EXPECT_NE(set.result, 0);
  EXPECT_TRUE(log.has("wake lock list not read")) << log.all();
  EXPECT_EQ(vant_pm_read_item(PM_DATA_SLEEP_MODE_ID, 0), 0);
}

}  // namespace
