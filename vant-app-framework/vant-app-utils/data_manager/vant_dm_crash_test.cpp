// Crash safety of item writes: a writer process is killed at random moments, many times; at every
// restart each item reads back as the value last acknowledged or the one being written, and both
// copies of the store are sound databases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "vant_app_dm.h"
#include "vant_dm_test_util.h"
#include "vant_log.h"

namespace {

using dm_test::query;
using dm_test::Rows;

enum { kItems = 4 };

vant_dm_def_item g_rows[] = {
    {0x20101, {"DEVICE", "CRASH_A", 0}, 0, VANT_DM_TYPE_INT32, 4},
    {0x20102, {"DEVICE", "CRASH_B", 0}, 0, VANT_DM_TYPE_INT32, 4},
    {0x20103, {"DEVICE", "CRASH_TEXT", 0}, "v0", VANT_DM_TYPE_STRING, 0},
    {0x20104, {"DEVICE", "CRASH_BLOCK", 0}, 0, VANT_DM_TYPE_NONE, -1},
    VANT_DM_DEF_ITEM_END,
};

// The value of item j at step k; step 0 is what a read gives before any write.
std::string value(int j, int k)
{
  switch (j) {
  case 0:
  case 1: {
    int32_t n = j == 0 ? k : -k;
    return std::string(reinterpret_cast<const char *>(&n), sizeof n);
  }
  case 2:
    // Lengths go up and down, and a value is often the start of the one before.
    return "v" + std::string(static_cast<size_t>(k % 13), 'x') + std::to_string(k % 1000);
  default: {
    if (k == 0)
      return "<absent>";
    std::string block(300, '\0');
    for (size_t i = 0; i < block.size(); i++)
      block[i] = static_cast<char>(k * 31 + static_cast<int>(i));
    return block;
  }
  }
}

// Progress of the writer, in memory shared with it.
struct Progress {
  std::atomic<int> pending[kItems];  // the step being written
  std::atomic<int> acked[kItems];    // the step the last successful write stored
  std::atomic<int> begun;            // writes begun by this round's writer
  std::atomic<int> writes;
  std::atomic<int> failed;
};

[[noreturn]] void writer(Progress *p, int first_step)
{
  vant_log_set_level(4);
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  vant_dm_reg_def_items(g_rows);
  for (int k = first_step;; k++) {
    for (int j = 0; j < kItems; j++) {
      const std::string v = value(j, k);
      p->pending[j] = k;
      p->begun++;  // inside a write from here on
      if (vant_dm_write(h, static_cast<vant_dm_item_id>(g_rows[j].id), v.data(),
                        static_cast<int32_t>(v.size())) != 0) {
        p->failed = 1;
        _exit(3);
      }
      p->acked[j] = k;
      p->writes++;
    }
  }
}

// Every item as a restarted process reads it, one per line.
std::vector<std::string> read_back(void)
{
  std::string out = dm_test::in_child([] {
    vant_log_set_level(4);
    vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
    vant_dm_reg_def_items(g_rows);
    std::string s;
    for (int j = 0; j < kItems; j++) {
      char buf[512];
      int n = vant_dm_read(h, static_cast<vant_dm_item_id>(g_rows[j].id), buf, sizeof buf);
      std::string v = n >= 0 ? std::string(buf, static_cast<size_t>(n)) : "<absent>";
      s += std::to_string(v.size()) + ":" + v;
    }
    return s;
  });
  std::vector<std::string> values;
  size_t at = 0;
  while (values.size() < kItems && at < out.size()) {
    size_t colon = out.find(':', at);
    if (colon == std::string::npos)
      break;
    size_t n = std::stoul(out.substr(at, colon - at));
    values.push_back(out.substr(colon + 1, n));
    at = colon + 1 + n;
  }
  return values;
}

TEST(DmCrashTest, KilledWritesLeaveOldOrNewValues)
{
  dm_test::clear_data();
  auto *p = static_cast<Progress *>(
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  new (p) Progress{};

  const unsigned seed = static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Each round's writer is killed while inside a write it has signalled: the first to the twelfth
  // of the round, a random number of microseconds after it began. How fast the machine runs only
  // decides which part of that write, or of a later one, the kill lands in.
  std::uniform_int_distribution<int> target_write(1, 12);
  std::uniform_int_distribution<int> delay_us(0, 2000);
  int finished_at_least = 0;  // writes that must have ended before the kills

  int rounds = 0;
  for (; rounds < 60; rounds++) {
    const int first_step = (rounds + 1) * 100000;
    const int target = target_write(random);
    p->begun = 0;
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
      writer(p, first_step);
    // A writer that cannot open the store fails at once; only a hung one meets the ceiling.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (p->begun < target && !p->failed && std::chrono::steady_clock::now() < limit)
      usleep(100);
    const bool reached = p->begun >= target;
    if (reached)
      usleep(static_cast<useconds_t>(delay_us(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(p->failed.load()) << "a write failed in round " << rounds;
    ASSERT_TRUE(reached) << "the writer never began write " << target << " in round " << rounds;
    finished_at_least += target - 1;

    std::vector<std::string> got = read_back();
    ASSERT_EQ(got.size(), static_cast<size_t>(kItems)) << "round " << rounds;
    for (int j = 0; j < kItems; j++) {
      const int old_step = p->acked[j], new_step = p->pending[j];
      const bool is_old = got[j] == value(j, old_step), is_new = got[j] == value(j, new_step);
      ASSERT_TRUE(is_old || is_new) << "round " << rounds << " item " << j << " steps "
                                    << old_step << "/" << new_step << " got " << got[j].size()
                                    << " bytes";
      // What the store holds now is the value the next round starts from.
      p->acked[j] = p->pending[j] = is_new ? new_step : old_step;
    }
    for (const char *path : {"/data/config.db", "/data/configbak.db"})
      ASSERT_EQ(query(path, "pragma integrity_check"), Rows{{"ok"}}) << path << " round " << rounds;
  }
  EXPECT_GE(p->writes.load(), finished_at_least);
  RecordProperty("rounds", rounds);
  RecordProperty("writes", p->writes.load());
  munmap(p, sizeof(Progress));
}

}  // namespace
