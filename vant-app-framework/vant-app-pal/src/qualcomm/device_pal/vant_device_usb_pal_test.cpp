// The USB adapter against fixture files. It writes under /sbin, /data and /databak and runs
// systemctl and usb_composition: inside tests/sandbox only, where those tools are recording stubs
// whose command lines land in /.sandbox/commands.log.
#include "vant_device_usb_pal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vant_device_pal_test_util.h"
#include "vant_timer.h"

namespace {

const char kCommands[] = "/.sandbox/commands.log";
const char kStop[] = "systemctl stop vant-at-client.service";
const char kCompose[] = "usb_composition vantrel n y y y";
const char kStart[] = "systemctl start vant-at-client.service";

void write_file(const char *path, const std::string &text)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

constexpr auto kLimit = std::chrono::seconds(60);  // only keeps a broken test from hanging

// The restart runs on the timer thread, which takes expiries in the order they fall due. A
// one-shot timer of our own (kept for the life of the process, as a late expiry may still come)
// either holds that thread until released, or marks that every expiry due before it has run.
struct own_timer {
  vant_timer timer{};
  std::mutex mutex;
  std::condition_variable changed;
  bool ran = false, hold = false;

  static void handler(void *arg)
  {
    auto *t = static_cast<own_timer *>(arg);
    std::unique_lock<std::mutex> lock(t->mutex);
    t->ran = true;
    t->changed.notify_all();
    t->changed.wait(lock, [t] { return !t->hold; });
  }
  // Starts it to fall due in ms and waits until its handler runs.
  bool run_in(int ms, bool hold_thread)
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ran = false;
      hold = hold_thread;
    }
    timer.cb = {handler, this};
    timer.it_value = {ms / 1000, (ms % 1000) * 1000000};
    timer.it_interval = {0, 0};
    if (timer.state == VANT_TIMER_NONE && vant_timer_create(&timer) != 0)
      return false;
    if (vant_timer_start(&timer) != 0)
      return false;
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kLimit, [this] { return ran; });
  }
  void release()
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      hold = false;
    }
    changed.notify_all();
  }
};

own_timer &g_own_timer = *new own_timer;

// Every restart due within ms from now has run once this returns true.
bool restarts_due_within(int ms)
{
  return g_own_timer.run_in(ms, false);
}

class UsbPalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vant_timer_init(); }

  void SetUp() override
  {
    std::filesystem::create_directories("/sbin/usb/compositions");
    write_file(VANT_USB_COMPOSITION_SCRIPT, "#!/bin/sh\nusb_mode=[1,3-5,9,1000]\necho compose\n");
    write_file(VANT_USB_MODE_FILE, "9");
    write_file(VANT_USB_MODE_BACKUP_FILE, "9");
    log_start_ = read_file(kCommands).size();
  }

  // The restart's command lines since the test began (other tests of the binary run tools too).
  std::vector<std::string> restart_lines()
  {
    std::istringstream in(read_file(kCommands).substr(log_start_));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line == kStop || line == kCompose || line == kStart)
        lines.push_back(line);
    return lines;
  }

  // Waits (bounded) until the restart has run `count` times in all.
  bool restarts_done(size_t count)
  {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
      size_t starts = 0;
      for (const std::string &l : restart_lines())
        starts += l == kStart;
      if (starts >= count)
        return true;
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  size_t log_start_ = 0;
};

TEST_F(UsbPalTest, SupportedListAndCurrentMode)
{
  char list[VANT_USB_MODE_LIST_SIZE];
  EXPECT_EQ(vant_device_usb_pal_get_usb_mode(list), 0);
  EXPECT_STREQ(list, "[1,3-5,9,1000]");

  struct Case {
    const char *content;  // nullptr: no file
    int want_rc;
    int32_t want_mode;
  } cases[] = {
      {"7", 0, 7},       {"123", 0, 123}, {"1000", 0, 1000}, {"-5", 0, -5}, {"", 0, 0},
      {"x1", 0, 0},      {"99999999999", 6, -1}, {nullptr, 4, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    if (c.content)
      write_file(VANT_USB_MODE_FILE, c.content);
    else
      unlink(VANT_USB_MODE_FILE);
    int32_t mode = -1;
    EXPECT_EQ(vant_device_usb_pal_read_usb_mode_cfg(&mode), c.want_rc);
    EXPECT_EQ(mode, c.want_mode);
  }
  EXPECT_EQ(vant_device_usb_pal_read_usb_mode_cfg(nullptr), 3);
}

// Both files hold exactly the new mode (a shorter mode does not keep the old one's digits), and
// the composition is applied once, a second after the last of two quick sets.
TEST_F(UsbPalTest, SetStoresTheModeAndRestartsOnceAfterTheLastSet)
{
  // The timer thread is held until both sets are done: however slow this thread runs, no restart
  // can come between them.
  ASSERT_TRUE(g_own_timer.run_in(1, true));
  write_file(VANT_USB_MODE_FILE, "1000");
  write_file(VANT_USB_MODE_BACKUP_FILE, "1000");
  ASSERT_EQ(vant_device_pal_set_usb_mode(4), 0);
  EXPECT_EQ(read_file(VANT_USB_MODE_FILE), "4");
  EXPECT_EQ(read_file(VANT_USB_MODE_BACKUP_FILE), "4");
  int32_t mode = 0;
  EXPECT_EQ(vant_device_usb_pal_read_usb_mode_cfg(&mode), 0);
  EXPECT_EQ(mode, 4);

  // A missing copy does not stop the set.
  unlink(VANT_USB_MODE_BACKUP_FILE);
  ASSERT_EQ(vant_device_pal_set_usb_mode(1000), 0);
  EXPECT_EQ(read_file(VANT_USB_MODE_FILE), "1000");
  EXPECT_FALSE(std::filesystem::exists(VANT_USB_MODE_BACKUP_FILE));
  g_own_timer.release();

  ASSERT_TRUE(restarts_done(1));
  // A second restart would be due a second after a set at the latest.
  ASSERT_TRUE(restarts_due_within(1500));
  EXPECT_EQ(restart_lines(), (std::vector<std::string>{kStop, kCompose, kStart}));
}

// A set that comes while the composition is being applied gets a restart of its own.
TEST_F(UsbPalTest, SetDuringARestartIsAppliedToo)
{
  ASSERT_EQ(vant_device_pal_set_usb_mode(3), 0);
  for (auto end = std::chrono::steady_clock::now() + kLimit;
       restart_lines().size() < 2 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Usually the restart is now in its half-second pause; a late look only makes the case easier.
  ASSERT_EQ(vant_device_pal_set_usb_mode(5), 0);

  ASSERT_TRUE(restarts_done(2));
  EXPECT_EQ(restart_lines(), (std::vector<std::string>{kStop, kCompose, kStart, kStop, kCompose, kStart}));
  EXPECT_EQ(read_file(VANT_USB_MODE_FILE), "5");
}

// Refused sets change no file and restart nothing.
TEST_F(UsbPalTest, RefusedSetsLeaveEverythingAsItWas)
{
  struct Case {
    const char *name;
    const char *script;  // nullptr: no script
    bool mode_file;
    int32_t mode;
    int want;
  } cases[] = {
      {"not listed", "usb_mode=[1,3-5,9]\n", true, 2, 3},
      {"above the list", "usb_mode=[1,3-5,9]\n", true, 10, 3},
      {"too short a list", "usb_mode=[\n", true, 0, 3},
      {"no usb_mode", "other=[1]\n", true, 1, 6},
      {"no script", nullptr, true, 1, 6},
      {"no mode file", "usb_mode=[1]\n", false, 1, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.script)
      write_file(VANT_USB_COMPOSITION_SCRIPT, c.script);
    else
      unlink(VANT_USB_COMPOSITION_SCRIPT);
    if (c.mode_file)
      write_file(VANT_USB_MODE_FILE, "9");
    else
      unlink(VANT_USB_MODE_FILE);
    EXPECT_EQ(vant_device_pal_set_usb_mode(c.mode), c.want);
    EXPECT_EQ(read_file(VANT_USB_MODE_BACKUP_FILE), "9");
    EXPECT_FALSE(!c.mode_file && std::filesystem::exists(VANT_USB_MODE_FILE)) << "never created";
    if (c.want == 6) {
      char list[VANT_USB_MODE_LIST_SIZE];
      EXPECT_EQ(vant_device_usb_pal_get_usb_mode(list), 6);
      EXPECT_STREQ(list, "dummy");
    }
  }
  // A restart would be due a second after a set.
  ASSERT_TRUE(restarts_due_within(1500));
  EXPECT_TRUE(restart_lines().empty());
}

}  // namespace
