#include "vant_ds_exec.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vant_test_log.h"

namespace {

std::vector<std::string> argv_of(const vant_ds_argv &a)
{
  std::vector<std::string> v;
  for (int i = 0; a.argv[i]; i++)
    v.push_back(a.argv[i]);
  return v;
}

std::string words(int n, const char *first)
{
  std::string s = first;
  for (int i = 1; i < n; i++)
    s += " w" + std::to_string(i);
  return s;
}

TEST(DsExecTest, ProgramAndArguments)
{
  struct Case {
    std::string cmd;
    std::vector<std::string> want;  // empty: refused
  } cases[] = {
      {"iptables -t nat -L", {"/usr/sbin/iptables", "-t", "nat", "-L"}},
      {"ip6tables -L", {"/usr/sbin/ip6tables", "-L"}},
      {"ip addr", {"/sbin/ip", "addr"}},
      {"ndc x", {"ndc", "x"}},
      {"ifconfig", {"/sbin/ifconfig"}},
      {"tc qdisc", {"/sbin/tc", "qdisc"}},
      {"rm f", {"/bin/rm", "f"}},
      {"ls", {"/bin/ls"}},
      {"sleep 1", {"/bin/sleep", "1"}},
      {"  echo   a  b ", {"/bin/echo", "a", "b"}},
      {"/usr/bin/cat /etc/hosts", {"/usr/bin/cat", "/etc/hosts"}},
      {"/system/bin/x", {"/system/bin/x"}},
      {"/usr/sbin/y", {"/usr/sbin/y"}},
      {"cat /etc/hosts", {}},
      {"Echo a", {}},
      {"ipx", {}},
      {"echo\ta", {}},  // only spaces separate words
      {"", {}},
      {"    ", {}},
  };
  for (const Case &c : cases) {
    vant_ds_argv a;
    int rc = vant_ds_build_argv(c.cmd.c_str(), &a);
    EXPECT_EQ(rc, c.want.empty() ? -1 : 0) << c.cmd;
    if (rc == 0) {
      EXPECT_EQ(argv_of(a), c.want) << c.cmd;
    }
  }
  vant_ds_argv a;
  EXPECT_EQ(vant_ds_build_argv(nullptr, &a), -1);
}

TEST(DsExecTest, Limits)
{
  vant_test_log log;
  vant_ds_argv a;
  EXPECT_EQ(vant_ds_build_argv(words(31, "echo").c_str(), &a), 0);
  EXPECT_EQ(argv_of(a).size(), 31u);
  EXPECT_EQ(vant_ds_build_argv(words(32, "echo").c_str(), &a), -1);
  EXPECT_TRUE(log.has("vant_ds_exec_internal(): command is too long\n")) << log.all();

  std::string longest = "echo " + std::string(506, 'x');
  ASSERT_EQ(longest.size(), 511u);
  EXPECT_EQ(vant_ds_build_argv(longest.c_str(), &a), 0);
  log.clear();
  std::string too_long = longest + "x";
  char out[8] = "keep";
  EXPECT_EQ(vant_ds_system_call3(too_long.c_str(), 0, out, sizeof out, false), -1);
  EXPECT_STREQ(out, "keep");
  EXPECT_TRUE(log.has("vant_ds_system_call3(): unable to re-direct stderr: command string too "
                      "long.Command string was: echo xxx"))
      << log.all();
}

TEST(DsExecTest, RunsAndCapturesOutput)
{
  struct Case {
    std::string cmd;
    int size;
    int want_rc;
    const char *want;
  } cases[] = {
      {"echo  a   b", 32, 0, "a b\n"},
      {"echo hello", 4, 0, "hel"},
      {"echo hello", 1, 0, ""},
      {"/bin/true", 8, 0, ""},
      {"/bin/false", 8, -1, ""},
      {"sleep 1", 8, 0, ""},
      {words(31, "echo"), 256, 0, nullptr},
  };
  for (const Case &c : cases) {
    char out[257];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(vant_ds_system_call3(c.cmd.c_str(), 0, out, c.size, false), c.want_rc) << c.cmd;
    if (c.want) {
      EXPECT_STREQ(out, c.want) << c.cmd;
    }
    EXPECT_EQ(out[c.size], 'x') << c.cmd << ": wrote past the output size";
  }
  EXPECT_EQ(vant_ds_system_call3("echo x", 0, nullptr, 0, true), 0);
}

TEST(DsExecTest, RefusedCommandsStartNothing)
{
  vant_test_log log;
  char out[8] = "keep";
  for (const std::string &cmd : {std::string("cat /etc/hosts"), words(32, "echo"), std::string("")})
    EXPECT_EQ(vant_ds_system_call3(cmd.c_str(), 0, out, sizeof out, true), -1) << cmd;
  EXPECT_EQ(vant_ds_system_call3(nullptr, 0, out, sizeof out, true), -1);
  EXPECT_STREQ(out, "keep");
  EXPECT_FALSE(log.has("Spawned child")) << log.all();
}

TEST(DsExecTest, ProgramThatCannotRun)
{
  vant_test_log log;
  char out[64];
  EXPECT_EQ(vant_ds_system_call3("/bin/no-such-tool", 0, out, sizeof out, false), -1);
  EXPECT_TRUE(log.has("vant_ds_exec_internal(): exec() failed: 2:No such file or directory\nDying\n"))
      << log.all();
  EXPECT_TRUE(log.has("Process exited normally with rc=255\n")) << log.all();
  EXPECT_STREQ(out, "");
}

// Children of this process that have ended but were not reaped.
int zombie_children()
{
  int zombies = 0;
  DIR *proc = opendir("/proc");
  if (!proc)
    return -1;
  while (struct dirent *e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9')
      continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = all.rfind(')');
    if (paren == std::string::npos)
      continue;
    std::istringstream rest(all.substr(paren + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (state == 'Z' && ppid == getpid())
      zombies++;
  }
  closedir(proc);
  return zombies;
}

TEST(DsExecTest, SilentChildIsKilledAndReaped)
{
  vant_test_log log;
  char out[8];
  EXPECT_EQ(vant_ds_system_call3("sleep 3", 0, out, sizeof out, false), -1);
  EXPECT_TRUE(log.has("ds_exec kill()ed pid")) << log.all();
  // The killed child is not left behind as a zombie. Other tests of this binary may still have
  // children of their own running, so look for zombies rather than for any child at all.
  EXPECT_EQ(zombie_children(), 0);
}

// Pipes above the standard descriptors in a listing of /proc/self/fd by ls -l.
int pipes_above_stderr(const std::string &listing)
{
  int pipes = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos)
      continue;
    size_t num_start = line.rfind(' ', arrow - 1) + 1;
    int fd = std::stoi(line.substr(num_start, arrow - num_start));
    if (fd > 2 && line.find("pipe:", arrow) != std::string::npos)
      pipes++;
  }
  return pipes;
}

// Pipes open in this process.
int pipes_open_here()
{
  int pipes = 0;
  DIR *dir = opendir("/proc/self/fd");
  while (dirent *e = dir ? readdir(dir) : nullptr) {
    char target[64] = "";
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && strncmp(target, "pipe:", 5) == 0)
      pipes++;
  }
  if (dir)
    closedir(dir);
  return pipes;
}

// The pipes of a call in progress on another thread must not reach this call's child: an
// inherited write end would keep the other call waiting for a process that is not its own.
TEST(DsExecTest, ChildInheritsNoPipesOfOtherCalls)
{
  char alone[4096];
  ASSERT_EQ(vant_ds_system_call3("ls -l /proc/self/fd", 0, alone, sizeof alone, false), 0);

  // Once the other call's pipes are open in this process, a child started now would inherit them
  // unless they are close-on-exec.
  const int before = pipes_open_here();
  std::thread other([] { vant_ds_system_call3("sleep 1", 0, nullptr, 0, false); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pipes_open_here() <= before && std::chrono::steady_clock::now() < end)
    usleep(1000);
  char beside[4096];
  EXPECT_EQ(vant_ds_system_call3("ls -l /proc/self/fd", 0, beside, sizeof beside, false), 0);
  other.join();

  // The same pipes as alone: this call's end pipe and what the test process itself inherited.
  EXPECT_EQ(pipes_above_stderr(beside), pipes_above_stderr(alone)) << alone << "\n" << beside;
}

}  // namespace
