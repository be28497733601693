#include <algorithm>
#include <mutex>
#include <vector>

#include "platform_process.h"
#include "running_tools.h"
#include "win32_api.h"

namespace mfplat {

namespace {

// A job that ends what it holds once its last handle is closed: at the latest when the updater
// is gone, however it went.
HANDLE NewJob()
{
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job && !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    job = nullptr;
  }
  return job;
}

void EndRun(HANDLE process, HANDLE job)
{
  if (!job || !TerminateJobObject(job, 1))
    TerminateProcess(process, 1);
}

bool Occupied(HANDLE job)
{
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
  return !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
         info.ActiveProcesses > 0;
}

// Closing a job ends what still runs in it: a job whose tool left something running (after a
// success) is kept open until that is gone too, or the updater is.
void CloseJob(HANDLE job)
{
  static std::mutex turn;
  static std::vector<HANDLE> kept;
  std::lock_guard<std::mutex> hold(turn);
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [](HANDLE h) {
                              if (Occupied(h))
                                return false;
                              CloseHandle(h);
                              return true;
                            }),
             kept.end());
  if (job && Occupied(job))
    kept.push_back(job);
  else if (job)
    CloseHandle(job);
}

}  // namespace

struct ToolProcess::Impl {
  HANDLE read = nullptr;
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  HANDLE job = nullptr;  // holds the tool and what it starts; nullptr when it could not be made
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
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0))
    return kPipeFailed;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);  // only the write end goes to the tool

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdOutput = write;
  si.hStdError = write;
  PROCESS_INFORMATION pi = {};
  std::wstring line = JoinCommandLine(argv);
  std::lock_guard<std::mutex> hold(RunningToolsTurn());
  // Started suspended, so that it is in its job before it can start anything itself.
  BOOL ok = CreateProcessW(argv[0].c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                           &si, &pi);
  CloseHandle(write);
  if (!ok) {
    CloseHandle(read);
    return kStartFailed;
  }
  HANDLE job = NewJob();
  if (job && !AssignProcessToJobObject(job, pi.hProcess)) {
    CloseHandle(job);
    job = nullptr;  // ending it then reaches the tool alone
  }
  ResumeThread(pi.hThread);
  impl_->job = job;
  impl_->read = read;
  impl_->process = pi.hProcess;
  impl_->thread = pi.hThread;
  const HANDLE process = pi.hProcess;
  RememberRunningTool(impl_.get(), [process, job] { EndRun(process, job); });
  return kStarted;
}

int ToolProcess::Read(char *buffer, int max)
{
  DWORD n = 0;
  if (!impl_->read || !ReadFile(impl_->read, buffer, static_cast<DWORD>(max), &n, nullptr))
    return -1;
  return static_cast<int>(n);
}

bool ToolProcess::WaitOutput(unsigned waitMs)
{
  // An anonymous pipe cannot be waited on: look into it until something or its end is there.
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD available = 0;
    if (!impl_->read || !PeekNamedPipe(impl_->read, nullptr, 0, nullptr, &available, nullptr) || available > 0)
      return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= waitMs)
      return false;
    ::Sleep(std::min<DWORD>(10, waitMs - spent));
  }
}

bool ToolProcess::WaitOutputOrExit(unsigned waitMs)
{
  const DWORD start = GetTickCount();
  for (;;) {
    if (!impl_->process || WaitForSingleObject(impl_->process, 0) != WAIT_TIMEOUT || WaitOutput(0))
      return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= waitMs)
      return false;
    // Its end shows at once; output within the slice, as WaitOutput looks for it.
    WaitForSingleObject(impl_->process, std::min<DWORD>(10, waitMs - spent));
  }
}

uintptr_t ToolProcess::Handle() const { return reinterpret_cast<uintptr_t>(impl_->process); }

bool ToolProcess::WaitExit(unsigned waitMs, int &code)
{
  code = -1;
  if (!impl_->process)
    return true;
  switch (WaitForSingleObject(impl_->process, waitMs)) {
    case WAIT_TIMEOUT:
      return false;
    case WAIT_OBJECT_0: {
      DWORD status = 0;
      if (GetExitCodeProcess(impl_->process, &status))
        code = static_cast<int>(status);
      return true;
    }
    default:
      return true;  // the handle cannot be waited on: nothing more will come of it
  }
}

int ToolProcess::ExitSignal() const { return 0; }  // a Windows process ends by its exit code alone

void ToolProcess::CloseOutput()
{
  for (HANDLE *h : {&impl_->read, &impl_->thread}) {
    if (*h)
      CloseHandle(*h);
    *h = nullptr;
  }
}

void ToolProcess::CloseProcess()
{
  Forget();
  if (impl_->process)
    CloseHandle(impl_->process);
  impl_->process = nullptr;
  CloseJob(impl_->job);
  impl_->job = nullptr;
}

void ToolProcess::End()
{
  if (!impl_->process)
    return;
  EndRun(impl_->process, impl_->job);
  WaitForSingleObject(impl_->process, 5000);
}

}  // namespace mfplat
