// Starts the real daemon inside this test's sandbox and lets tests look at what it leaves: its
// standard output, its log, the kernel log and the files it makes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vant_client.h"

namespace e2e {

constexpr char kKmsgLog[] = "/.sandbox/kmsg.log";
constexpr char kDaemonOut[] = "/tmp/e2e-daemon.out";
constexpr char kDaemonLog[] = "/tmp/e2e-daemon.log";
constexpr char kDoneFile[] = "/tmp/vant_app_framework_done";
constexpr char kInitedMark[] = "vant mark vant app framework inited";
constexpr char kCommandsLog[] = "/.sandbox/commands.log";  // the recording stubs' command lines
constexpr int kLimitMs = 60000;  // only keeps a broken test from hanging
// A start forks some twenty shell commands: on a loaded machine under the sanitizers it may take
// far longer than an answer does.
constexpr int kStartLimitMs = 120000;
// A write the store refused and the daemon keeps is tried again after pauses that grow to 64 s.
constexpr int kKeptWriteLimitMs = 64000 + kLimitMs;

// The same pseudo-random bytes for the same seed, so a failing package can be made again.
inline std::string random_bytes(size_t n, unsigned seed)
{
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char &c : s)
    c = static_cast<char>(gen());
  return s;
}

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes a file from inside the sandbox, making its folders.
inline void write_file(const std::string &path, const std::string &text)
{
  ASSERT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The answer of a command that shows one line.
inline std::string ok(const std::string &line)
{
  return "\r\n" + line + "\r\n\r\nOK\r\n";
}

inline bool exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

template <typename P>
bool wait_until(P &&pred, int limit_ms = kLimitMs)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The daemon's log reaches its file through a buffer: a line within 100 ms, all of it at exit. A
// test waits for a line it expects; it looks for a line's absence only in a log read once a
// later line has appeared (lines keep their order, see DaemonTest::settled_log) or after the
// daemon has stopped.
inline bool log_shows(const std::string &text, int limit_ms = kLimitMs)
{
  return wait_until([&] { return read_file(kDaemonLog).find(text) != std::string::npos; }, limit_ms);
}

// Where each thread of a process stands (gdb, when this machine has it): printed with a start
// that never ended, so that a rare hang shows its place in the test's output.
inline std::string thread_stacks(pid_t pid)
{
  std::string cmd = "command -v gdb >/dev/null && gdb -p " + std::to_string(pid) +
                    " -batch -ex 'thread apply all bt' 2>&1 | grep -v '^\\[New LWP'";
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::vector<std::string> lines_of(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// Positions of each wanted text in the lines, in order; -1 where one is missing.
inline std::vector<int> find_in_order(const std::vector<std::string> &lines, const std::vector<std::string> &want)
{
  std::vector<int> at;
  size_t from = 0;
  for (const std::string &w : want) {
    int found = -1;
    for (size_t i = from; i < lines.size(); i++)
      if (lines[i].find(w) != std::string::npos) {
        found = static_cast<int>(i);
        from = i + 1;
        break;
      }
    at.push_back(found);
  }
  return at;
}

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The daemon writes to absolute paths of the module: never outside the sandbox.
    ASSERT_TRUE(exists("/.sandbox")) << "run through ctest or tests/sandbox";
    for (const char *f : {kDoneFile, "/vantnv/file_stat", kDaemonOut, kDaemonLog})
      unlink(f);
    kmsg_offset_ = read_file(kKmsgLog).size();
  }
  void TearDown() override { stop(SIGTERM); }

  // Starts the daemon (or another build of it, such as the test daemon) with extra environment
  // and waits until its start-up has ended.
  void start(std::vector<std::pair<std::string, std::string>> env = {}, const char *path = VANT_DAEMON_PATH)
  {
    launch(std::move(env), path);
    wait_started();
  }
  // Waits for the start-up mark of the start launched last.
  void wait_started()
  {
    ASSERT_TRUE(wait_until([this] { return kmsg().find(kInitedMark) != std::string::npos; }, kStartLimitMs))
        << "no start-up mark; kernel log:\n" << kmsg() << "threads:\n" << thread_stacks(pid_);
  }
  // Starts it and returns at once.
  void launch(std::vector<std::pair<std::string, std::string>> env = {}, const char *path = VANT_DAEMON_PATH)
  {
    // Only marks of this start count: a restart must not take the previous start's mark.
    kmsg_offset_ = read_file(kKmsgLog).size();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // Only what the daemon opens itself stays open in it.
      for (int fd = 3; fd < 1024; fd++)
        close(fd);
      setenv("VANT_DIAG_LOG", kDaemonLog, 1);
      for (auto &kv : env)
        setenv(kv.first.c_str(), kv.second.c_str(), 1);
      if (!freopen(kDaemonOut, "w", stdout))
        _exit(126);
      execl(path, path, static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  // Sends sig and waits for the end; the wait status, or -1 when it was not running.
  int stop(int sig)
  {
    if (pid_ <= 0)
      return -1;
    kill(pid_, sig);
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  bool alive() const { return pid_ > 0 && kill(pid_, 0) == 0; }
  pid_t pid() const { return pid_; }

  // Kernel-log lines written since this test began.
  std::string kmsg() const { return read_file(kKmsgLog).substr(kmsg_offset_); }

  // A client that has completed one command, so the daemon has it in its list.
  void connect_and_check(vant_client &c)
  {
    ASSERT_EQ(c.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
    expect_answer(c, "AT", next_value_++, "\r\nOK\r\n");
  }
  void expect_answer(vant_client &c, const std::string &cmd, uint32_t value, const std::string &text)
  {
    ASSERT_EQ(c.send_command(cmd, value), 0);
    vant_client_frame f;
    ASSERT_EQ(c.wait_result(value, &f, kLimitMs), 1) << cmd;
    EXPECT_EQ(vant_client_frame_text(f), text);
    EXPECT_EQ(f.tx_number_id, value);
    EXPECT_EQ(f.msg_value, value);
  }
  void expect_error_answer(vant_client &c, const std::string &cmd, uint32_t value)
  {
    expect_answer(c, cmd, value, "\r\nERROR\r\n");
  }

  // The test's own client (client_), checked as connect_and_check does.
  void connect()
  {
    client_ = std::make_unique<vant_client>();
    connect_and_check(*client_);
  }
  // The whole answer text of one command on client_; its result code into code when given.
  std::string at(const std::string &cmd, int *code = nullptr)
  {
    uint32_t value = next_value_++;
    EXPECT_EQ(client_->send_command(cmd, value), 0);
    vant_client_frame f;
    EXPECT_EQ(client_->wait_result(value, &f, kLimitMs), 1) << cmd;
    if (code)
      *code = f.code;
    return vant_client_frame_text(f);
  }
  // The daemon's log with every line logged before this call: the AT parser logs each command it
  // gets (at the default level or below), so a marker command's line is the later line to wait for.
  std::string settled_log()
  {
    const std::string marker = "AT+LOGMARK" + std::to_string(next_value_++);
    vant_client c;
    vant_client_frame f;
    EXPECT_EQ(c.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
    EXPECT_EQ(c.send_command(marker, 1), 0);
    EXPECT_EQ(c.wait_result(1, &f, kLimitMs), 1);
    EXPECT_TRUE(log_shows("cmd str: " + marker + "\n")) << "no marker line in the log";
    return read_file(kDaemonLog);
  }
  // Stub command lines since commands_from_ (an offset in kCommandsLog the test sets).
  std::vector<std::string> commands() const
  {
    return lines_of(read_file(kCommandsLog).substr(commands_from_));
  }

  pid_t pid_ = -1;
  size_t kmsg_offset_ = 0;
  uint32_t next_value_ = 100;
  std::unique_ptr<vant_client> client_;
  size_t commands_from_ = 0;
};

}  // namespace e2e
