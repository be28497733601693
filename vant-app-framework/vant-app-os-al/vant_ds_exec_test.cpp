#include "vant_ds_exec.h"
#include "vant_ds_exec_test_hook.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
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

using std::chrono::steady_clock;

// Only keeps a broken test from hanging; a loaded machine never comes near it.
constexpr auto kLimit = std::chrono::seconds(60);

// The silence clock of every call, driven by the test while an object of this class lives: a
// call's wait runs out only once the test has moved the clock on by the wait's whole time-out,
// so a slow machine never has a silent child killed.
class driven_silence {
 public:
  driven_silence() { vant_ds_test_hook_set_wait(wait); }
  ~driven_silence() { vant_ds_test_hook_set_wait(nullptr); }
  driven_silence(const driven_silence &) = delete;
  driven_silence &operator=(const driven_silence &) = delete;

  // Waits (bounded) until n waits are in progress.
  static bool waiting(size_t n)
  {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, kLimit, [&] { return waiters_.size() >= n; });
  }
  // Moves the clock on by ms; returns once every wait in progress has looked at the new time.
  static bool advance(int ms)
  {
    std::unique_lock<std::mutex> lock(mu_);
    now_ms_ += ms;
    for (waiter *w : waiters_) {
      w->seen = false;
      ssize_t ignored = write(w->wake_w, "t", 1);
      (void)ignored;
    }
    return changed_.wait_for(lock, kLimit, [] {
      for (const waiter *w : waiters_)
        if (!w->seen)
          return false;
      return true;
    });
  }

 private:
  struct waiter {
    long long began;
    int wake_w;
    bool seen;
  };

  // As poll, with the pipes of the call and a wake-up pipe of its own that advance() writes to.
  static int wait(struct pollfd *fds, nfds_t count, int timeout_ms)
  {
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
      return -1;
    std::vector<struct pollfd> all(fds, fds + count);
    all.push_back({wake[0], POLLIN, 0});
    waiter self{0, wake[1], true};
    std::unique_lock<std::mutex> lock(mu_);
    self.began = now_ms_;
    waiters_.insert(&self);
    int n = 0, err = 0;
    for (;;) {
      self.seen = true;
      changed_.notify_all();
      if (now_ms_ - self.began >= timeout_ms)
        break;
      lock.unlock();
      int ready = poll(all.data(), all.size(), static_cast<int>(kLimit / std::chrono::milliseconds(1)));
      err = errno;
      char drain[16];
      while (read(wake[0], drain, sizeof drain) > 0) {
      }
      lock.lock();
      if (ready == 0)
        break;  // nothing at all for a minute: let the call give up rather than hang the test
      if (ready < 0 && err != EINTR) {
        n = -1;
        break;
      }
      n = 0;
      for (nfds_t i = 0; i < count; i++)
        n += all[i].revents != 0;
      if (n > 0) {
        for (nfds_t i = 0; i < count; i++)
          fds[i].revents = all[i].revents;
        break;
      }
    }
    waiters_.erase(&self);
    changed_.notify_all();
    lock.unlock();
    close(wake[0]);
    close(wake[1]);
    errno = err;
    return n;
  }

  static std::mutex mu_;
  static std::condition_variable changed_;
  static long long now_ms_;
  static std::set<waiter *> waiters_;
};
std::mutex driven_silence::mu_;
std::condition_variable driven_silence::changed_;
long long driven_silence::now_ms_;
std::set<driven_silence::waiter *> driven_silence::waiters_;

// A FIFO in a folder of its own. A child that opens it for reading ("/bin/cat PATH") stays there,
// silent, until the test lets it go.
class reader_gate {
 public:
  reader_gate()
  {
    char dir[] = "/tmp/ds-exec-XXXXXX";
    if (mkdtemp(dir))
      dir_ = dir;
    path_ = dir_ + "/gate";
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
  }
  ~reader_gate()
  {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string command() const { return "/bin/cat " + path_; }
  // Once the reader has the FIFO open, opens it for writing and closes it again: the reader reads
  // the end and exits with 0. False when the call ended first (given by ended) or no reader came.
  bool release(const std::atomic<bool> &ended) const
  {
    const auto end = steady_clock::now() + kLimit;
    for (;;) {
      int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        return true;
      }
      if (errno != ENXIO || ended || steady_clock::now() > end)
        return false;
      usleep(1000);
    }
  }

 private:
  std::string dir_, path_;
};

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

// A child silent for all but the last millisecond of the limit is waited for, and its exit code 0
// gives 0.
TEST(DsExecTest, SilenceShorterThanTheLimitIsWaitedFor)
{
  driven_silence clock;
  reader_gate gate;
  char out[8];
  memset(out, 'x', sizeof out);
  int rc = -99;
  std::atomic<bool> ended{false};
  std::thread call([&] {
    rc = vant_ds_system_call3(gate.command().c_str(), 0, out, sizeof out, false);
    ended = true;
  });
  // The clock moves only once the call waits: a move before would not count against its wait.
  EXPECT_TRUE(clock.waiting(1));
  EXPECT_TRUE(clock.advance(VANT_DS_SILENCE_MS - 1));
  EXPECT_FALSE(ended) << "the silent child was given up before the limit";
  EXPECT_TRUE(gate.release(ended));
  call.join();
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(out, "");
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

struct child_process {
  pid_t pid;
  std::string comm;
  char state;
};

// The children of this process, from /proc.
std::vector<child_process> children()
{
  std::vector<child_process> found;
  DIR *proc = opendir("/proc");
  while (dirent *e = proc ? readdir(proc) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9')
      continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t open = all.find('(');
    size_t close = all.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
      continue;
    std::istringstream rest(all.substr(close + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid())
      found.push_back({static_cast<pid_t>(atoi(e->d_name)), all.substr(open + 1, close - open - 1), state});
  }
  if (proc)
    closedir(proc);
  return found;
}

// Children of this process that have ended but were not reaped.
int zombie_children()
{
  int zombies = 0;
  for (const child_process &c : children())
    zombies += c.state == 'Z';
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

// The pipes ("pipe:[inode]") named in a listing of /proc/self/fd by ls -l.
std::set<std::string> pipes_in_listing(const std::string &listing)
{
  std::set<std::string> pipes;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find(" -> pipe:[");
    if (at != std::string::npos)
      pipes.insert(line.substr(at + 4));
  }
  return pipes;
}

// The pipes open in process pid above its standard input.
std::set<std::string> pipes_of(pid_t pid)
{
  std::set<std::string> pipes;
  std::string dir_path = "/proc/" + std::to_string(pid) + "/fd";
  DIR *dir = opendir(dir_path.c_str());
  while (dirent *e = dir ? readdir(dir) : nullptr) {
    if (e->d_name[0] == '.' || strcmp(e->d_name, "0") == 0)
      continue;
    char target[64] = "";
    std::string link = dir_path + "/" + e->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && strncmp(target, "pipe:", 5) == 0)
      pipes.insert(target);
  }
  if (dir)
    closedir(dir);
  return pipes;
}

// A child of this process running the program named comm, or 0.
pid_t child_running(const std::string &comm)
{
  for (const child_process &c : children())
    if (c.comm == comm && c.state != 'Z')
      return c.pid;
  return 0;
}

// The pipes of a call in progress on another thread must not reach this call's child: an
// inherited write end would keep the other call waiting for a process that is not its own.
// The other call's pipes are known exactly by their ends in its child (its output and its end
// pipe); other pipes of this process (inherited ones, a sanitizer's passing probe) do not count.
// The other call's child stays until the test lets it go, and the silence clock stands still.
TEST(DsExecTest, ChildInheritsNoPipesOfOtherCalls)
{
  driven_silence clock;
  reader_gate gate;
  // What this process inherited itself reaches every child it starts.
  const std::set<std::string> inherited = pipes_of(getpid());
  std::atomic<bool> other_ended{false};
  std::thread other([&] {
    vant_ds_system_call3(gate.command().c_str(), 0, nullptr, 0, false);
    other_ended = true;
  });
  std::set<std::string> others;
  const auto end = steady_clock::now() + kLimit;
  while (others.size() < 2 && steady_clock::now() < end && !other_ended) {
    others.clear();
    if (pid_t reader = child_running("cat"))
      for (const std::string &p : pipes_of(reader))
        if (!inherited.count(p))
          others.insert(p);
    if (others.size() < 2)
      usleep(1000);
  }
  char beside[4096];
  EXPECT_EQ(vant_ds_system_call3("ls -l /proc/self/fd", 0, beside, sizeof beside, false), 0);
  EXPECT_FALSE(other_ended) << "the other call ended before this one ran";
  EXPECT_TRUE(gate.release(other_ended));
  other.join();

  ASSERT_EQ(others.size(), 2u) << "the other call's child was not seen";
  const std::set<std::string> own = pipes_in_listing(beside);
  // This call's own pipes reach its child: its output and its end pipe.
  EXPECT_GE(own.size(), 2u) << beside;
  for (const std::string &p : others)
    EXPECT_EQ(own.count(p), 0u) << p << " of the other call reached this child:\n" << beside;
}

}  // namespace
