/*
 * Checks the helpers of vant_common_def.h: the single microsecond carry, clock readings in range,
 * stripping at both ends, and the ping probe. The ping tests put a script named ping first on
 * PATH. It appends its arguments to a calls file and fails while the call count is not above the
 * number in a fails file, so runs and refused hosts can be counted without a network.
 */
#include "vant_common_def.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(CommonDef, AddTimeCarriesOnce)
{
  // The second case ends at 999999 microseconds, just below the carry, and the third lands exactly
  // on it.
  struct Case {
    vant_clk_time a, b, want;
  } cases[] = {
      {{1, 600000}, {2, 500000}, {4, 100000}},
      {{1, 499999}, {2, 500000}, {3, 999999}},
      {{0, 500000}, {0, 500000}, {1, 0}},
      {{5, 0}, {0, 0}, {5, 0}},
  };
  for (const Case &c : cases) {
    vant_clk_time got = vant_clk_add_time(c.a, c.b);
    EXPECT_EQ(got.sec, c.want.sec);
    EXPECT_EQ(got.usec, c.want.usec);
  }
}

TEST(CommonDef, ClocksGiveMicroseconds)
{
  vant_clk_time a = {}, b = {};
  vant_clk_GetMonotonicTime(&a);
  vant_clk_GetMonotonicTime(&b);
  // Compared as total microseconds, so a second boundary between the two readings cannot fail the
  // check.
  EXPECT_GE(static_cast<int64_t>(b.sec) * 1000000 + b.usec,
            static_cast<int64_t>(a.sec) * 1000000 + a.usec);
  EXPECT_LT(a.usec, 1000000);
  // Between two readings of the system clock, however far apart; time() may trail the precise
  // clock by a tick, so the second reading may show the second before.
  vant_clk_time now = {};
  const time_t before = time(nullptr);
  vant_clk_GetAbsoluteTime(&now);
  const time_t after = time(nullptr);
  EXPECT_GE(now.sec, before);
  EXPECT_LE(now.sec, after + 1);
  EXPECT_LT(now.usec, 1000000);
}

TEST(CommonDef, StripCharsFromBothEnds)
{
  struct Case {
    const char *text;
    const char *set;
    const char *want;
  } cases[] = {
      {"\"edl\"", "\"", "edl"},
      {"\"a\"b\"", "\"", "a\"b"},
      {"edl", "\"", "edl"},
      {"\"\"\"", "\"", ""},
      {"", "\"", ""},
      {"  x y \r\n", " \r\n", "x y"},
  };
  for (const Case &c : cases) {
    std::string buf = c.text;
    char *got = vant_str_strip_chars(&buf[0], c.set);
    EXPECT_STREQ(got, c.want) << c.text;
  }
  // Checks that the result points into the caller's buffer rather than into a copy.
  char text[] = "\"ab\"";
  EXPECT_EQ(vant_str_strip_chars(text, "\""), text + 1);
  EXPECT_EQ(text[0], '"');  // what precedes the result is left as it was
}

// A stand-in ping on PATH records its arguments and fails as often as told; it runs inside the
// test sandbox like every shell command of these tests.
class PingTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // mkdtemp fills in the XXXXXX and creates the directory, so each test gets its own calls and
    // fails files.
    char tmpl[] = "/tmp/vant-ping-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::ofstream script(dir_ + "/ping");
    // The script's last test is its exit status: with fails at 2, calls 1 and 2 exit non-zero and
    // call 3 exits 0.
    script << "#!/bin/sh\n"
              "echo \"$*\" >> " << dir_ << "/calls\n"
              "n=$(wc -l < " << dir_ << "/calls)\n"
              "[ \"$n\" -gt \"$(cat " << dir_ << "/fails)\" ]\n";
    script.close();
    chmod((dir_ + "/ping").c_str(), 0755);
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    // The directory goes in front of the old PATH so the shell finds this ping first; TearDown
    // restores the old PATH.
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override
  {
    setenv("PATH", old_path_.c_str(), 1);
    std::string cmd = "rm -rf " + dir_;
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  void fail_first(int n)
  {
    std::ofstream(dir_ + "/fails") << n << "\n";
    // Removing calls restarts the count, so each case's fails number counts from its own first
    // run.
    unlink((dir_ + "/calls").c_str());
  }
  std::string calls()
  {
    std::ifstream f(dir_ + "/calls");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string dir_;
  std::string old_path_;
};

TEST_F(PingTest, TriesUpToThreeTimes)
{
  struct Case {
    int fails;
    int want;
    int runs;
  } cases[] = {{0, 0, 1}, {2, 0, 3}, {3, -1, 3}};
  for (const Case &c : cases) {
    fail_first(c.fails);
    EXPECT_EQ(vant_ping_state("10.0.0.1"), c.want) << c.fails;
    std::string want;
    for (int i = 0; i < c.runs; i++)
      want += "10.0.0.1 -c 2 -W 3\n";
    EXPECT_EQ(calls(), want);
  }
}

TEST_F(PingTest, HostsThatAreNotHostsNeverReachTheShell)
{
  fail_first(0);
  std::string too_long(240, 'a');
  // The 240-character host passes the character check but does not fit the 256-byte command.
  const char *hosts[] = {nullptr, "", "a;touch /tmp/x", "$(id)", "a b", "-f", "x`y`",
                         "host>/tmp/out", too_long.c_str()};
  for (const char *h : hosts)
    EXPECT_EQ(vant_ping_state(h), 3) << (h ? h : "(none)");
  // An empty calls file shows that none of these hosts reached the shell.
  EXPECT_EQ(calls(), "");
  // A name, an IPv4 address, an IPv6 address with a zone and a bare IPv6 address starting with ':'
  // must each reach ping and succeed.
  for (const char *h : {"ntp.example.org", "192.168.1.1", "fe80::1%eth0", "::1"}) {
    fail_first(0);
    EXPECT_EQ(vant_ping_state(h), 0) << h;
  }
}

}  // namespace
