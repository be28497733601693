/*
 * Checks the shell helpers against real commands run through /bin/sh: length checks that stop a
 * command before it runs, raw and decoded wait statuses, cutting of formatted commands and
 * captured output, and argument checks that leave the buffer alone. Logged text is checked through
 * vant_test_log.
 */
#include "vant_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "vant_test_log.h"

namespace {

bool exists(const char *path)
{
  return access(path, F_OK) == 0;
}

TEST(ShellTest, LengthMismatchRunsNothing)
{
  // The command is 29 characters, 9 for "echo x > " and 20 for the path, so the lengths 3 and 30
  // passed below both differ from it; the mark file shows whether anything ran.
  const char cmd[] = "echo x > /tmp/shell_test_mark";
  int real = static_cast<int>(strlen(cmd));
  struct Case {
    int (*fn)(const char *, int);
    const char *want_log;
  } cases[] = {
      {vant_system_call, "System call length mismatch: 3 != 29\n"},
      {vant_system_call_ex, "system call length mismatch: 3 != 29\n"},
  };
  for (const Case &c : cases) {
    vant_test_log log;
    EXPECT_EQ(c.fn(cmd, 3), -1);
    EXPECT_EQ(c.fn(cmd, real + 1), -1);
    EXPECT_TRUE(log.has(c.want_log)) << log.all();
    EXPECT_FALSE(exists("/tmp/shell_test_mark"));
    EXPECT_EQ(c.fn(nullptr, 0), -1);
  }
  // Only the true length runs the command and creates the file, which is then removed so a later
  // run starts without it.
  EXPECT_EQ(vant_system_call(cmd, real), 0);
  EXPECT_TRUE(exists("/tmp/shell_test_mark"));
  unlink("/tmp/shell_test_mark");
}

TEST(ShellTest, ExitStatus)
{
  struct Case {
    const char *cmd;
    int want_raw;  // vant_system_call
    int want_ex;   // vant_system_call_ex
  } cases[] = {
      {"exit 0", 0, 0}, {"true", 0, 0}, {"exit 1", 256, 1}, {"exit 2", 512, 2},
      {"kill -9 $$", 9, 9},  // ended by a signal: the raw status from both
  };
  // A wait status holds the exit code in its second byte, so exit 1 gives 256 and exit 2 gives
  // 512; kill -9 $$ ends the shell itself by signal 9, which both functions return unchanged.
  for (const Case &c : cases) {
    int len = static_cast<int>(strlen(c.cmd));
    EXPECT_EQ(vant_system_call(c.cmd, len), c.want_raw) << c.cmd;
    EXPECT_EQ(vant_system_call_ex(c.cmd, len), c.want_ex) << c.cmd;
  }

  vant_test_log log;
  vant_system_call("exit 2", 6);
  EXPECT_TRUE(log.has("run shell script fail=512, script exit code: 2\n")) << log.all();
  vant_system_call_ex("exit 2", 6);
  EXPECT_TRUE(log.has("system command failed, rc=2 errno:")) << log.all();
}

TEST(ShellTest, FormattedCommandIsCutToTheBuffer)
{
  char buf[16];
  EXPECT_EQ(vant_system_call_fmt(buf, sizeof buf, "exit %d", 3), 768);
  // "exit 12345" does not fit in 7 bytes: 6 characters and the terminator remain, so "exit 1" runs
  // and gives 256.
  EXPECT_EQ(vant_system_call_fmt(buf, 7, "exit %d", 12345), 256);  // ran "exit 1"
  EXPECT_STREQ(buf, "exit 1");
  EXPECT_EQ(vant_system_call_fmt(nullptr, 7, "true"), -1);
  EXPECT_EQ(vant_system_call_fmt(buf, 0, "true"), -1);
}

TEST(ShellTest, FirstLineOfOutput)
{
  struct Case {
    const char *cmd;
    int size;
    const char *want;
  } cases[] = {
      {"echo abc; echo def", 16, "abc\n"},
      {"echo abc; echo def", 3, "a"},
      {"echo abc; echo def", 2, ""},
      {"true", 16, ""},
  };
  for (const Case &c : cases) {
    char out[32];
    memset(out, 'x', sizeof out);
    // out is filled with 'x' first, so each case shows that a terminator is written; size 3 keeps
    // one character, size 2 none.
    EXPECT_EQ(vant_popen_call(c.cmd, out, c.size), 0) << c.cmd << " " << c.size;
    EXPECT_STREQ(out, c.want) << c.cmd << " " << c.size;
  }
}

TEST(ShellTest, WholeOutput)
{
  vant_test_log log;
  char out[64];
  EXPECT_EQ(vant_popen_call_ex("echo abc; echo def", out, 6), 0);
  EXPECT_STREQ(out, "abc\n");
  EXPECT_TRUE(log.has("def\n")) << "the second line is still read: " << log.all();

  EXPECT_EQ(vant_popen_call_ex("echo abc; echo def", out, sizeof out), 0);
  EXPECT_STREQ(out, "abc\ndef\n");
  EXPECT_EQ(vant_popen_call_ex("echo abcdef", out, 4), 0);
  EXPECT_STREQ(out, "ab");
}

TEST(ShellTest, BadArgumentsLeaveTheBufferAlone)
{
  vant_test_log log;
  char out[8] = "keep";
  EXPECT_EQ(vant_popen_call(nullptr, out, sizeof out), -1);
  EXPECT_EQ(vant_popen_call("true", nullptr, 8), -1);
  EXPECT_EQ(vant_popen_call("true", out, 1), -1);
  EXPECT_EQ(vant_popen_call("true", out, -5), -1);
  EXPECT_EQ(vant_popen_call_ex(nullptr, out, sizeof out), -1);
  EXPECT_EQ(vant_popen_call_ex("true", out, 0), -1);
  EXPECT_STREQ(out, "keep");
  EXPECT_TRUE(log.has("popen call:true fail[parameter invaild!]\n")) << log.all();
}

TEST(ShellTest, MtdProbeFollowsTheKernelList)
{
  std::ifstream in("/proc/partitions");
  std::stringstream text;
  text << in.rdbuf();
  int want = text.str().find("mtd") != std::string::npos ? 1 : 0;
  EXPECT_EQ(vant_check_mtd_partitions(), want);
}

}  // namespace
