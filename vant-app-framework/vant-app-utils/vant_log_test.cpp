/*
 * Tests the logger through its public calls. A sink installed with diag_set_sink records each diag
 * message and its call-site descriptor in g_seen, and gtest's capture checks the standard-output
 * lines. Each test starts and ends at threshold 1 in diag mode, so settings changed by one test do
 * not reach the next. The cases cover threshold mapping, level names, truncation, descriptor
 * contents, the process id after fork and the file echo helpers.
 */
#include "vant_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

// The latest diag message and how many have arrived; cleared before each test.
struct Seen {
  int count = 0;
  diag_msg_const_type desc{};
  std::string text;
} g_seen;

void record(const diag_msg_const_type *desc, const char *text)
{
  g_seen.count++;
  // The descriptor is copied by value, so the checks do not depend on where the pointer led.
  g_seen.desc = *desc;
  g_seen.text = text;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vant_log_set_level(1);
    vant_log_set_diag_mode(1);
    g_seen = Seen{};
    diag_set_sink(record);
  }
  void TearDown() override
  {
    diag_set_sink(nullptr);
    vant_log_set_level(1);
    vant_log_set_diag_mode(1);
  }
};

// Takes the level at run time, so one call site can be both filtered and passed; in the diag text
// it appears as log_at().
void log_at(int level) { VANT_LOG(level, "x\n"); }

TEST_F(LogTest, ThresholdDecidesWhatPasses)
{
  // set goes to vant_log_set_level, want_threshold is what vant_log_get_level then reports, and
  // want is vant_log_output's result: 1 for a passing message in diag mode, 0 for a filtered one.
  // E.g. {5, 0, 0, 1}: 5 is out of range, the threshold becomes 0, and a debug message passes.
  struct Case {
    unsigned set;
    int want_threshold;
    int level;
    int want;
  } cases[] = {
      {1, 1, 0, 0},  {1, 1, 1, 1},  {1, 1, -1, 1},
      {0, 0, 0, 1},  {5, 0, 0, 1},  {static_cast<unsigned>(-2), 0, 0, 1},
      {4, 4, 3, 0},  {4, 4, 4, 1},  {4, 4, -1, 1},
  };
  for (const Case &c : cases) {
    vant_log_set_level(c.set);
    EXPECT_EQ(vant_log_get_level(), c.want_threshold) << "set " << c.set;
    char buf[VANT_LOG_BUF_SIZE] = {0};
    EXPECT_EQ(vant_log_output(c.level, buf, "f", 1, "m%d\n", 7), c.want)
        << "set " << c.set << " level " << c.level;
    // A filtered message must leave the buffer empty.
    EXPECT_STREQ(buf, c.want ? "m7\n" : "");
  }
}

TEST_F(LogTest, StandardOutputLineFormat)
{
  // In standard-output mode the call prints the line itself and returns 0.
  vant_log_set_diag_mode(0);
  char buf[VANT_LOG_BUF_SIZE] = {0};
  testing::internal::CaptureStdout();
  int rc = vant_log_output(3, buf, "f", 12, "x\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  // Time stamp, level name, process id in brackets, function and line, then the text with its own
  // newline and nothing more.
  std::regex line("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} : =ERR= \\| \\[" +
                  std::to_string(getpid()) + "\\] \\| f 12 \\| x\n");
  EXPECT_TRUE(std::regex_match(out, line)) << out;
}

TEST_F(LogTest, LevelNamesInStandardOutput)
{
  vant_log_set_diag_mode(0);
  // Threshold 0 so each level from 0 to 4 prints.
  vant_log_set_level(0);
  const char *names[] = {" DBUG", " INFO", "-WRN-", "=ERR=", "*CRT*"};
  for (int level = 0; level <= 4; level++) {
    char buf[VANT_LOG_BUF_SIZE] = {0};
    testing::internal::CaptureStdout();
    vant_log_output(level, buf, "g", 1, "y\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string(" : ") + names[level] + " | ["), std::string::npos) << out;
  }
}

TEST_F(LogTest, LongTextIsCut)
{
  std::string big(3000, 'a');
  char buf[VANT_LOG_BUF_SIZE];
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(vant_log_output(1, buf, "f", 1, "%s", big.c_str()), 1);
  // A 2048-byte buffer holds 2047 characters plus the terminating NUL.
  EXPECT_EQ(strlen(buf), 2047u);
}

TEST_F(LogTest, AnyNonZeroModeIsDiag)
{
  vant_log_set_diag_mode(7);
  EXPECT_EQ(vant_log_get_diag_mode(), 7);
  char buf[VANT_LOG_BUF_SIZE] = {0};
  // Mode 7 still returns 1, handing the text on to diag.
  EXPECT_EQ(vant_log_output(1, buf, "f", 1, "z"), 1);
}

TEST_F(LogTest, DiagModeSendsCallSiteDescriptor)
{
  // The macro is on the next line, and its descriptor records the __LINE__ there.
  int line = __LINE__ + 1;
  VANT_LOG(VANT_LOG_ERR, "value %d\n", 42);
  ASSERT_EQ(g_seen.count, 1);
  EXPECT_EQ(g_seen.desc.ss_id, 65);
  // ERR is level 3, so the mask is 1 << 3 = 8.
  EXPECT_EQ(g_seen.desc.ss_mask, 8u);
  EXPECT_EQ(g_seen.desc.line, line);
  EXPECT_STREQ(g_seen.desc.fmt, "VANT-WA[%d] %s(): %s");
  EXPECT_NE(std::string(g_seen.desc.fname).find("vant_log_test.cpp"), std::string::npos);
  // Inside a TEST_F body __func__ is TestBody, and the text shows the diag format filled with the
  // pid, the function and the message.
  EXPECT_EQ(g_seen.text, "VANT-WA[" + std::to_string(getpid()) + "] TestBody(): value 42\n");

  log_at(VANT_LOG_DEBUG);
  // The filtered call never reaches the sink.
  EXPECT_EQ(g_seen.count, 1) << "filtered messages reach nobody";
  log_at(VANT_LOG_ALWAYS);
  EXPECT_EQ(g_seen.count, 2);
  EXPECT_EQ(g_seen.text, "VANT-WA[" + std::to_string(getpid()) + "] log_at(): x\n");
}

// The process id is not asked of the kernel for every line: a forked child still logs its own.
TEST_F(LogTest, ForkedChildLogsUnderItsOwnId)
{
  VANT_LOG(VANT_LOG_ERR, "parent\n");
  // The parent logs first so its id is cached before the fork.
  ASSERT_EQ(g_seen.text, "VANT-WA[" + std::to_string(getpid()) + "] TestBody(): parent\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VANT_LOG(VANT_LOG_ERR, "child\n");
    // The child answers through its exit status, as its expectations would not reach the parent's
    // gtest; _exit skips the copied atexit handlers and stdio buffers.
    _exit(g_seen.text == "VANT-WA[" + std::to_string(getpid()) + "] TestBody(): child\n" ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(LogTest, EchoHelpersAppendTimeStampedLines)
{
  char path[] = "/tmp/vant_log_echo_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique path is needed; the helpers open and close the file themselves.
  close(fd);
  EXPECT_EQ(vant_log_echo_to_file(path, "a \"quoted\" $(text)"), 0);
  char buf[VANT_LOG_BUF_SIZE] = {0};
  vant_log_echo_format_to_file(buf, path, "TAG", "n=%d", 5);
  // buf receives only the formatted text, without stamp or tag.
  EXPECT_STREQ(buf, "n=5");

  std::ifstream in(path);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  std::string stamp = "\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\]";
  EXPECT_TRUE(std::regex_match(l1, std::regex(stamp + "a \"quoted\" \\$\\(text\\)"))) << l1;
  EXPECT_TRUE(std::regex_match(l2, std::regex(stamp + "TAG: n=5"))) << l2;
  unlink(path);
  // A path that cannot be opened gives -1.
  EXPECT_EQ(vant_log_echo_to_file("/nonexistent/dir/file", "x"), -1);
}

}  // namespace
