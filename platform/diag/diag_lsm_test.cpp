// The log stand-in's buffer: every line reaches the file once and in its caller's order, from many
// threads at once, at exit and when the process dies of a fatal signal.
#include "diag_lsm.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const diag_msg_const_type kSite = {__LINE__, 65, 2, "%s %d %d", __FILE__};

// One folder per run, shared with the children that death tests start (they inherit it).
std::string test_dir()
{
  static const std::string dir = [] {
    if (const char *d = getenv("DIAG_LSM_TEST_DIR"))
      return std::string(d);
    char name[] = "/tmp/diag_lsm_test.XXXXXX";
    std::string made = mkdtemp(name) ? name : "/tmp";
    setenv("DIAG_LSM_TEST_DIR", made.c_str(), 1);
    return made;
  }();
  return dir;
}

std::string read_file(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Lines "tag thread n", n counting from 0 in each thread.
void log_from_threads(const char *tag, int threads, int per_thread)
{
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; t++)
    ts.emplace_back([=] {
      for (int n = 0; n < per_thread; n++)
        msg_sprintf(&kSite, tag, t, n);
    });
  for (std::thread &t : ts)
    t.join();
}

struct tag_lines {
  int count = 0;
  int out_of_order = 0;  // a thread's line that is not the one after its previous line
};

tag_lines lines_of(const std::string &path, const std::string &tag, int threads)
{
  tag_lines got;
  std::vector<int> next(static_cast<size_t>(threads), 0);
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string t;
    int thread = -1, n = -1;
    if (!(words >> t >> thread >> n) || t != tag || thread < 0 || thread >= threads)
      continue;
    got.count++;
    if (n != next[static_cast<size_t>(thread)]++)
      got.out_of_order++;
  }
  return got;
}

// Far more than the buffer holds, so callers also wait for room.
TEST(DiagLsm, LinesOfManyThreadsAllArriveInOrder)
{
  const std::string path = test_dir() + "/threads.log";
  setenv("VANT_DIAG_LOG", path.c_str(), 1);
  ASSERT_TRUE(Diag_LSM_Init(nullptr));
  const int threads = 8, per_thread = 20000;
  log_from_threads("threads", threads, per_thread);

  // No flush is asked for: the last lines go out on the writer's own time.
  tag_lines got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((got = lines_of(path, "threads", threads)).count < threads * per_thread &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(got.count, threads * per_thread);
  EXPECT_EQ(got.out_of_order, 0);
}

// Lines logged just before the end were still in the buffer; they reach the file all the same.
TEST(DiagLsmDeathTest, BufferedLinesReachTheFileBeforeTheEnd)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, with no writer yet
  struct Case {
    const char *name;
    int sig;  // 0: exit(0)
  } cases[] = {{"exit", 0},        {"abort", SIGABRT}, {"segv", SIGSEGV},
               {"bus", SIGBUS},    {"fpe", SIGFPE},    {"ill", SIGILL}};
  const int threads = 4, per_thread = 2000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = test_dir() + "/" + c.name + ".log";
    setenv("VANT_DIAG_LOG", path.c_str(), 1);
    auto end = [&] {
      Diag_LSM_Init(nullptr);
      log_from_threads(c.name, threads, per_thread);
      if (c.sig == 0)
        exit(0);
      raise(c.sig);
      _exit(0);  // not reached
    };
    if (c.sig == 0) {
      EXPECT_EXIT(end(), ::testing::ExitedWithCode(0), "");
    } else {
      // Killed by the signal, or ended by a sanitizer's report of it.
      EXPECT_EXIT(end(), [](int st) { return !(WIFEXITED(st) && WEXITSTATUS(st) == 0); }, "");
    }
    tag_lines got = lines_of(path, c.name, threads);
    EXPECT_EQ(got.count, threads * per_thread);
    EXPECT_EQ(got.out_of_order, 0);
  }
}

}  // namespace
