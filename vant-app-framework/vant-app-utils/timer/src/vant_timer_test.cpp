#include "vant_timer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vant_test_log.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// What the handlers saw, process-wide: an expiry that arrives late must never find a dead record
// or probe, so records and probe live as long as the process.
struct probe {
  std::mutex mutex;
  std::condition_variable changed;
  std::string seq;  // one letter per handler call, in call order
  std::vector<pid_t> tids;
  std::vector<clock_type::time_point> when;
  std::function<void(char)> hook;  // runs on the timer thread, outside the lock
} g_probe;

// Handler argument: the letter to record.
void record(void *arg)
{
  char letter = *static_cast<const char *>(arg);
  std::function<void(char)> hook;
  {
    std::lock_guard<std::mutex> lock(g_probe.mutex);
    g_probe.seq += letter;
    g_probe.tids.push_back(gettid());
    g_probe.when.push_back(clock_type::now());
    hook = g_probe.hook;
  }
  g_probe.changed.notify_all();
  if (hook)
    hook(letter);
}

std::string seq_now()
{
  std::lock_guard<std::mutex> lock(g_probe.mutex);
  return g_probe.seq;
}

// Only keeps a broken test from hanging; a loaded machine never comes near it.
constexpr clock_type::duration kLimit = 60s;

// Waits (bounded) until the recorded sequence satisfies pred.
bool wait_seq(const std::function<bool(const std::string &)> &pred,
              clock_type::duration limit = kLimit)
{
  std::unique_lock<std::mutex> lock(g_probe.mutex);
  return g_probe.changed.wait_for(lock, limit, [&] { return pred(g_probe.seq); });
}

// Whether a SIGUSR1 sent to the process waits to be taken.
bool usr1_pending_for_process()
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("ShdPnd:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGUSR1 - 1)) & 1;
  return false;
}

vant_timer g_timers[4];
const char kA[] = "A", kB[] = "B", kC[] = "C", kD[] = "D";
const char *const kLetters[] = {kA, kB, kC, kD};

vant_timer_spec ms(int n) { return {n / 1000, (n % 1000) * 1000000}; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vant_timer_init();
    {
      std::lock_guard<std::mutex> lock(g_probe.mutex);
      g_probe.seq.clear();
      g_probe.tids.clear();
      g_probe.when.clear();
      g_probe.hook = nullptr;
    }
    for (int i = 0; i < 4; i++) {
      std::memset(&g_timers[i], 0, sizeof g_timers[i]);
      g_timers[i].cb.handler = record;
      g_timers[i].cb.arg = const_cast<char *>(kLetters[i]);
    }
  }
  void TearDown() override
  {
    for (vant_timer &t : g_timers)
      if (t.state != VANT_TIMER_NONE)
        vant_timer_delete(&t);
    {
      std::lock_guard<std::mutex> lock(g_probe.mutex);
      g_probe.hook = nullptr;
    }
  }

  // Creates timer i with the given timing, in milliseconds.
  void make(int i, int value_ms, int interval_ms)
  {
    g_timers[i].it_value = ms(value_ms);
    g_timers[i].it_interval = ms(interval_ms);
    ASSERT_EQ(vant_timer_create(&g_timers[i]), 0);
  }

  // Starts one-shot timer i to expire value_ms from now and waits until its handler has run.
  // Expiries run in the order they fall due, so any expiry due before this one has been handled
  // by then: a bounded wait on this event replaces a sleep.
  void barrier(int i, int value_ms)
  {
    make(i, value_ms, 0);
    ASSERT_EQ(vant_timer_start(&g_timers[i]), 0);
    const char letter = kLetters[i][0];
    ASSERT_TRUE(wait_seq([&](const std::string &s) { return s.find(letter) != std::string::npos; }));
  }

  vant_test_log log_;
};

TEST_F(TimerTest, StatesAndRefusals)
{
  enum op { CREATE, START, SETTIME, STOP, DELETE };
  struct Step {
    op what;
    int rc;
    int state;
    const char *msg;  // logged by a refusal
  } steps[] = {
      {START, -1, 0, "invalid state:0\n"},     {SETTIME, -1, 0, "invalid state:0\n"},
      {STOP, -1, 0, "not valid state:0!\n"},   {DELETE, -1, 0, "invalid state:0\n"},
      {CREATE, 0, 1, nullptr},                 {CREATE, -1, 1, "invalid state:1\n"},
      {STOP, -1, 1, "not valid state:1!\n"},   {SETTIME, -1, 1, "invalid state:1\n"},
      {START, 0, 2, nullptr},                  {START, 0, 2, nullptr},
      {SETTIME, 0, 2, nullptr},                {STOP, 0, 3, nullptr},
      {STOP, -1, 3, "not valid state:3!\n"},   {SETTIME, -1, 3, "invalid state:3\n"},
      {START, 0, 2, nullptr},                  {STOP, 0, 3, nullptr},
      {DELETE, 0, 0, nullptr},                 {DELETE, -1, 0, "invalid state:0\n"},
      {CREATE, 0, 1, nullptr},                 {START, 0, 2, nullptr},
      {DELETE, 0, 0, nullptr},
  };
  vant_timer &t = g_timers[0];
  t.it_value = ms(100000);
  int n = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    log_.clear();
    int rc = -99;
    switch (s.what) {
      case CREATE: rc = vant_timer_create(&t); break;
      case START: rc = vant_timer_start(&t); break;
      case SETTIME: rc = vant_timer_settime(&t); break;
      case STOP: rc = vant_timer_stop(&t); break;
      case DELETE: rc = vant_timer_delete(&t); break;
    }
    EXPECT_EQ(rc, s.rc);
    EXPECT_EQ(t.state, s.state);
    EXPECT_EQ(vant_timer_is_already_start(&t), s.state == 2 ? 1 : 0);
    if (s.msg) {
      EXPECT_TRUE(log_.has(s.msg)) << s.msg;
    }
  }
  EXPECT_EQ(t.magic, static_cast<uint32_t>(VANT_TIMER_MAGIC));
  EXPECT_EQ(seq_now(), "");
}

TEST_F(TimerTest, BadRecordsAreRefused)
{
  EXPECT_EQ(vant_timer_create(nullptr), -1);
  EXPECT_EQ(vant_timer_start(nullptr), -1);
  EXPECT_EQ(vant_timer_settime(nullptr), -1);
  EXPECT_EQ(vant_timer_delete(nullptr), -1);
  EXPECT_TRUE(log_.has("invalid info "));
  EXPECT_EQ(vant_timer_stop(nullptr), -1);
  EXPECT_TRUE(log_.has("info is null\n"));
  EXPECT_EQ(vant_timer_is_already_start(nullptr), 0);
  EXPECT_TRUE(log_.has("NULL time handler\n"));
  EXPECT_EQ(vant_timer_gettime(nullptr), -1);

  // No handler: refused before anything is written.
  vant_timer &t = g_timers[0];
  t.cb.handler = nullptr;
  EXPECT_EQ(vant_timer_create(&t), -1);
  EXPECT_TRUE(log_.has("handler is NULL!!"));
  EXPECT_EQ(t.state, 0);
  EXPECT_EQ(t.magic, 0u);

  // No timer to read before create.
  EXPECT_EQ(vant_timer_gettime(&g_timers[1]), -1);

  // Timing the system refuses: start fails with the call's result, the state stays.
  make(1, 0, 0);
  g_timers[1].it_value = {1, 2000000000};
  EXPECT_EQ(vant_timer_start(&g_timers[1]), -1);
  EXPECT_TRUE(log_.has("failed to set time, rc=-1\n"));
  EXPECT_EQ(g_timers[1].state, 1);
}

TEST_F(TimerTest, OneShotRunsOnceOnTheTimerThread)
{
  make(0, 200, 0);
  auto started = clock_type::now();
  ASSERT_EQ(vant_timer_start(&g_timers[0]), 0);
  ASSERT_TRUE(wait_seq([](const std::string &s) { return s == "A"; }));
  // Were A to come again, it would be due (200 ms after the first) before B.
  barrier(1, 400);

  std::lock_guard<std::mutex> lock(g_probe.mutex);
  EXPECT_EQ(g_probe.seq, "AB");
  EXPECT_GE(g_probe.when[0] - started, 200ms);
  EXPECT_NE(g_probe.tids[0], gettid());
  // An expired one-shot timer still counts as running, and has nothing left to run.
  EXPECT_EQ(vant_timer_is_already_start(&g_timers[0]), 1);
  EXPECT_EQ(vant_timer_gettime(&g_timers[0]), 0);
  EXPECT_EQ(g_timers[0].it_value.tv_sec, 0);
  EXPECT_EQ(g_timers[0].it_value.tv_nsec, 0);
}

TEST_F(TimerTest, PeriodicRunsUntilStoppedAndAgainWhenStarted)
{
  make(0, 20, 20);
  ASSERT_EQ(vant_timer_start(&g_timers[0]), 0);
  ASSERT_TRUE(wait_seq([](const std::string &s) { return s.size() >= 5; }));
  ASSERT_EQ(vant_timer_stop(&g_timers[0]), 0);
  size_t at_stop = seq_now().size();
  // Five periods of A fall due before B.
  barrier(1, 100);
  // At most an expiry already on its way when stop was called.
  std::string after = seq_now().substr(at_stop);
  EXPECT_TRUE(after == "B" || after == "AB") << after;

  size_t before = seq_now().size();
  ASSERT_EQ(vant_timer_start(&g_timers[0]), 0);
  EXPECT_TRUE(wait_seq([&](const std::string &s) { return s.size() >= before + 3; }));
}

TEST_F(TimerTest, HandlersRunInExpiryOrderOnOneThread)
{
  const int value_ms[] = {150, 50, 100};
  // Each timer falls due within [earliest, latest]; a thread held up between two starts could
  // change the order, so only timers whose windows do not overlap have a known order.
  clock_type::time_point earliest[3], latest[3];
  for (int i = 0; i < 3; i++) {
    make(i, value_ms[i], 0);
    earliest[i] = clock_type::now() + std::chrono::milliseconds(value_ms[i]);
    ASSERT_EQ(vant_timer_start(&g_timers[i]), 0);
    latest[i] = clock_type::now() + std::chrono::milliseconds(value_ms[i]);
  }
  ASSERT_TRUE(wait_seq([](const std::string &s) { return s.size() == 3; }));

  std::lock_guard<std::mutex> lock(g_probe.mutex);
  int ordered = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (latest[i] < earliest[j]) {
        EXPECT_LT(g_probe.seq.find(kLetters[i][0]), g_probe.seq.find(kLetters[j][0])) << g_probe.seq;
        ordered++;
      }
  RecordProperty("ordered_pairs", ordered);
  EXPECT_EQ(g_probe.tids[0], g_probe.tids[1]);
  EXPECT_EQ(g_probe.tids[1], g_probe.tids[2]);
}

// While a slow handler runs, a periodic timer's expiries do not pile up: it is pending once, in
// its place before a later timer's expiry, and none of the other timers' expiries is lost.
TEST_F(TimerTest, SlowHandlerDelaysButExpiriesQueueOnce)
{
  // Outlive the test: a late expiry may still reach the hook.
  static std::mutex gate_mutex;
  static std::condition_variable gate;
  static bool open;
  open = false;
  {
    std::lock_guard<std::mutex> lock(g_probe.mutex);
    g_probe.hook = [](char letter) {
      if (letter != 'A')
        return;
      if (seq_now() == "A") {  // first call: hold the timer thread
        std::unique_lock<std::mutex> lock(gate_mutex);
        gate.wait(lock, [&] { return open; });
      } else {
        vant_timer_stop(&g_timers[0]);  // a handler may stop its own timer
      }
    };
  }
  make(0, 5, 5);
  make(1, 60, 0);
  ASSERT_EQ(vant_timer_start(&g_timers[0]), 0);
  ASSERT_EQ(vant_timer_start(&g_timers[1]), 0);
  ASSERT_TRUE(wait_seq([](const std::string &s) { return s == "A"; }));
  // B has fallen due (and A many times) while the handler holds the thread: B's timer shows
  // nothing left to run.
  const auto limit = clock_type::now() + kLimit;
  for (;;) {
    ASSERT_EQ(vant_timer_gettime(&g_timers[1]), 0);
    if (g_timers[1].it_value.tv_sec == 0 && g_timers[1].it_value.tv_nsec == 0)
      break;
    ASSERT_LT(clock_type::now(), limit) << "B never fell due";
    std::this_thread::sleep_for(5ms);
  }
  {
    std::lock_guard<std::mutex> lock(gate_mutex);
    open = true;
  }
  gate.notify_all();

  ASSERT_TRUE(wait_seq([](const std::string &s) { return s.find('B') != std::string::npos; }));
  // Ten periods of A would fall due before C.
  barrier(2, 50);
  std::string seq = seq_now();
  EXPECT_EQ(seq.substr(0, 3), "AAB") << seq;
  // Stopped by its second call; one more A at most, re-armed before that call stopped it.
  EXPECT_TRUE(seq.substr(3) == "C" || seq.substr(3) == "AC") << seq;
}

// The time left is read against the test's own clock: it is at most the time set and at least
// that less what has passed between the start and the read, however long that was.
TEST_F(TimerTest, GettimeReadsTimeLeftAndPeriod)
{
  make(0, 600000, 3000);  // never falls due while the test runs
  const auto before_start = clock_type::now();
  ASSERT_EQ(vant_timer_start(&g_timers[0]), 0);
  ASSERT_EQ(vant_timer_gettime(&g_timers[0]), 0);
  const int64_t passed_ns = std::chrono::nanoseconds(clock_type::now() - before_start).count();
  const vant_timer &t = g_timers[0];
  const int64_t left_ns = t.it_value.tv_sec * int64_t{1000000000} + t.it_value.tv_nsec;
  EXPECT_LE(left_ns, 600 * int64_t{1000000000});
  EXPECT_GE(left_ns, 600 * int64_t{1000000000} - passed_ns);
  EXPECT_GE(t.it_value.tv_nsec, 0);
  EXPECT_LT(t.it_value.tv_nsec, 1000000000);
  EXPECT_EQ(t.it_interval.tv_sec, 3);
  EXPECT_EQ(t.it_interval.tv_nsec, 0);

  ASSERT_EQ(vant_timer_stop(&g_timers[0]), 0);
  ASSERT_EQ(vant_timer_gettime(&g_timers[0]), 0);
  EXPECT_EQ(t.it_value.tv_sec, 0);
  EXPECT_EQ(t.it_value.tv_nsec, 0);
}

// Expiries of records that lost their handler or carry a wrong magic are logged and dropped.
TEST_F(TimerTest, DamagedRecordsAreDroppedAtExpiry)
{
  struct Case {
    bool drop_handler;
    uint32_t magic;
    const char *msg;
  } cases[] = {
      {true, VANT_TIMER_MAGIC, "timer_sigaction_handler cb handler is NULL!!!!!\n"},
      {false, 0x1234, "timer_sigaction_handler vant Q error:0x1234\n"},
  };
  int i = 0;
  for (const Case &c : cases) {
    make(i, 20, 0);
    if (c.drop_handler)
      g_timers[i].cb.handler = nullptr;
    g_timers[i].magic = c.magic;
    ASSERT_EQ(vant_timer_start(&g_timers[i]), 0);
    auto limit = clock_type::now() + kLimit;
    while (!log_.has(c.msg) && clock_type::now() < limit)
      std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(log_.has(c.msg)) << c.msg;
    i++;
  }
  EXPECT_EQ(seq_now(), "");
}

// SIGUSR1 sent by anyone but the kernel's timers neither ends the process nor runs a handler,
// even with a value that points at a valid record.
TEST_F(TimerTest, ForeignSignalsAreIgnored)
{
  make(0, 100000, 0);
  union sigval value;
  value.sival_ptr = &g_timers[0];
  ASSERT_EQ(sigqueue(getpid(), SIGUSR1, value), 0);
  ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
  // Once the timer thread has taken them they are handled before anything it takes later.
  const auto limit = clock_type::now() + kLimit;
  while (usr1_pending_for_process()) {
    ASSERT_LT(clock_type::now(), limit) << "the timer thread never took the signals";
    std::this_thread::sleep_for(5ms);
  }
  barrier(1, 20);
  EXPECT_EQ(seq_now(), "B");
}

}  // namespace
