#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform_files.h"
#include "platform_process.h"
#include "platform_text.h"

extern char **environ;

namespace mfplat {

struct ToolProcess::Impl {
  int readFd = -1;
  pid_t pid = 0;
  bool reaped = false;  // End has waited for it; pid still names it for the caller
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
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, named by its pid
  pid_t pid = 0;
  int rc = posix_spawn(&pid, ptrs[0], &actions, &attributes, ptrs.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return kStartFailed;
  }
  impl_->readFd = fds[0];
  impl_->pid = pid;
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

uintptr_t ToolProcess::Handle() const { return static_cast<uintptr_t>(impl_->pid); }

int ToolProcess::WaitExit()
{
  int status = 0;
  pid_t pid = impl_->pid;
  if (pid <= 0 || impl_->reaped || waitpid(pid, &status, 0) != pid)
    return -1;
  impl_->pid = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
  if (pid <= 0 || impl_->reaped || waitpid(pid, nullptr, WNOHANG) != 0)
    return;
  // Still running: reaped whenever it ends, so it never lingers as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

void ToolProcess::End()
{
  pid_t pid = impl_->pid;
  if (pid <= 0 || impl_->reaped)
    return;
  kill(-pid, SIGKILL);  // the whole group: the tool and what it started
  kill(pid, SIGKILL);
  impl_->reaped = waitpid(pid, nullptr, 0) == pid;
}

}  // namespace mfplat
