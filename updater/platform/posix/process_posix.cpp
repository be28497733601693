#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform_files.h"
#include "platform_process.h"
#include "platform_text.h"
#include "running_tools.h"

extern char **environ;

namespace mfplat {

namespace {

constexpr char kMarkName[] = "MODFLASH_TOOL_RUN=";

// A mark no other run carries: this process, a count and the time.
std::string NewMark()
{
  static std::atomic<unsigned> count{0};
  return kMarkName + std::to_string(getpid()) + "." + std::to_string(++count) + "." +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool HasMark(const char *pid, const std::string &mark)
{
  int fd = open((std::string("/proc/") + pid + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::string environment;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0)
      environment.append(buffer, static_cast<size_t>(n));
  close(fd);
  for (size_t at = 0; at < environment.size();) {
    size_t end = environment.find('\0', at);
    if (end == std::string::npos)
      end = environment.size();
    if (environment.compare(at, end - at, mark) == 0)
      return true;
    at = end + 1;
  }
  return false;
}

// Ends every process that carries the mark, looking again until none is left: one may have
// started another meanwhile. An ended process shows an empty environment.
void EndMarked(const std::string &mark)
{
  for (int round = 0; round < 100; ++round) {
    DIR *proc = opendir("/proc");
    if (!proc)
      return;
    bool found = false;
    while (dirent *e = readdir(proc)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9' || std::strspn(e->d_name, "0123456789") != std::strlen(e->d_name))
        continue;
      if (HasMark(e->d_name, mark)) {
        kill(static_cast<pid_t>(std::atol(e->d_name)), SIGKILL);
        found = true;
      }
    }
    closedir(proc);
    if (!found)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Kills the tool's group, the tool, and what left the group.
void KillRun(pid_t pid, const std::string &mark)
{
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  EndMarked(mark);
}

}  // namespace

struct ToolProcess::Impl {
  int readFd = -1;
  pid_t pid = 0;
  // Seen to have ended but not reaped: as a zombie it keeps its id, and so that of its group,
  // from being taken by another process until End or CloseProcess reaps it.
  bool ended = false;
  int code = -1;
  int signal = 0;
  bool reaped = false;  // waited for; pid still names it for the caller
  std::string mark;     // in the tool's environment, and so in that of all it starts
};

ToolProcess::ToolProcess() : impl_(new Impl) {}

ToolProcess::~ToolProcess()
{
  CloseOutput();
  CloseProcess();
}

ToolProcess::StartResult ToolProcess::Start(const std::vector<std::wstring> &argv)
{
  if (argv.empty())
    return kStartFailed;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return kPipeFailed;
  std::vector<std::string> args;
  args.push_back(WideToAnsi(NativePath(argv[0])));
  for (size_t i = 1; i < argv.size(); ++i)
    args.push_back(WideToAnsi(argv[i]));
  std::vector<char *> ptrs;
  for (std::string &a : args)
    ptrs.push_back(&a[0]);
  ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, named by its pid
  sigset_t none;  // the signals a console run takes on a thread of its own reach the tool as usual
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Our environment without a mark of an outer run, and this run's mark.
  std::string mark = NewMark();
  std::vector<char *> environment;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, kMarkName, sizeof kMarkName - 1) != 0)
      environment.push_back(*e);
  environment.push_back(&mark[0]);
  environment.push_back(nullptr);
  pid_t pid = 0;
  std::lock_guard<std::mutex> hold(RunningToolsTurn());
  int rc = posix_spawn(&pid, ptrs[0], &actions, &attributes, ptrs.data(), environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return kStartFailed;
  }
  impl_->readFd = fds[0];
  impl_->pid = pid;
  impl_->ended = false;
  impl_->code = -1;
  impl_->signal = 0;
  impl_->reaped = false;
  impl_->mark = mark;
  // Listed until reaped: till then its id names its group and no other.
  RememberRunningTool(impl_.get(), [pid, mark] { KillRun(pid, mark); });
  return kStarted;
}

int ToolProcess::Read(char *buffer, int max)
{
  if (impl_->readFd < 0)
    return -1;
  ssize_t n;
  do
    n = read(impl_->readFd, buffer, static_cast<size_t>(max));
  while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

bool ToolProcess::WaitOutput(unsigned waitMs)
{
  if (impl_->readFd < 0)
    return true;
  pollfd p{impl_->readFd, POLLIN, 0};
  int rc;
  do
    rc = poll(&p, 1, static_cast<int>(waitMs));
  while (rc < 0 && errno == EINTR);
  return rc != 0;
}

bool ToolProcess::WaitOutputOrExit(unsigned waitMs)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    int code = -1;
    if (WaitExit(0, code))
      return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The end of a process cannot be polled with its pipe: look again every few milliseconds.
    if (WaitOutput(static_cast<unsigned>(std::max<long long>(0, std::min<long long>(10, left.count())))))
      return true;
    if (left.count() <= 0)
      return false;
  }
}

uintptr_t ToolProcess::Handle() const { return static_cast<uintptr_t>(impl_->pid); }

bool ToolProcess::WaitExit(unsigned waitMs, int &code)
{
  code = -1;
  const pid_t pid = impl_->pid;
  if (pid <= 0)
    return true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!impl_->ended && !impl_->reaped) {
    siginfo_t info{};
    // WNOWAIT: the status is read and the zombie stays for End to take its group with it.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR)
        continue;
      impl_->ended = impl_->reaped = true;  // not ours to wait for: nothing more will come of it
      break;
    }
    if (info.si_pid == pid) {
      impl_->ended = true;
      if (info.si_code == CLD_EXITED)
        impl_->code = info.si_status;
      else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
        impl_->signal = info.si_status;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until)
      return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(2)));
  }
  code = impl_->code;
  return true;
}

int ToolProcess::ExitSignal() const { return impl_->signal; }

void ToolProcess::CloseOutput()
{
  if (impl_->readFd >= 0)
    close(impl_->readFd);
  impl_->readFd = -1;
}

void ToolProcess::CloseProcess()
{
  pid_t pid = impl_->pid;
  impl_->pid = 0;
  Forget();
  if (pid <= 0 || impl_->reaped || waitpid(pid, nullptr, WNOHANG) != 0)
    return;
  // Still running: reaped whenever it ends, so it never lingers as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

void ToolProcess::End()
{
  pid_t pid = impl_->pid;
  if (pid <= 0)
    return;
  // Also after the tool has ended: unreaped, its id still names its group, and nothing else.
  if (!impl_->reaped)  // once it is, its id may name another group
    KillRun(pid, impl_->mark);
  else
    EndMarked(impl_->mark);
  Forget();
  if (!impl_->reaped)
    impl_->reaped = waitpid(pid, nullptr, 0) == pid;
}

}  // namespace mfplat
