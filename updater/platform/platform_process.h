// Starting an external tool with its standard output and error on one pipe that we read. The tool
// gets an argument vector, never a shell: on Windows the vector is joined by the standard quoting
// rules and the tool's full path is the application name; on POSIX it goes to posix_spawn. The
// tool and whatever it starts form one group (a job object on Windows, a process group on POSIX),
// so that a tool that failed or hangs can be ended with its children. On POSIX a child may leave
// the group (a session of its own): the tool's environment carries a mark of its run, which every
// process it starts inherits, and the end looks for that mark too. On Windows the job ends what it
// holds once the updater is gone, however it went.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mfplat {

// An argument that can reach a tool whole: no NUL, CR or LF.
bool IsSafeArgument(const std::wstring &arg);
// One argument quoted as the Windows C runtime splits it back: quoted when it is empty or holds a
// blank, tab or double quote; backslashes before a quote (or the closing quote) doubled.
std::wstring QuoteArgument(const std::wstring &arg);
std::wstring JoinCommandLine(const std::vector<std::wstring> &argv);

class ToolProcess {
 public:
  enum StartResult { kStarted, kPipeFailed, kStartFailed };

  ToolProcess();
  ~ToolProcess();  // closes what is still open; a running tool is left running
  ToolProcess(const ToolProcess &) = delete;
  ToolProcess &operator=(const ToolProcess &) = delete;

  // argv[0] is the tool's path. The pipe's read end is not inherited by the tool.
  StartResult Start(const std::vector<std::wstring> &argv);
  // Up to max bytes of the output; 0 or less once the output has ended (or the read failed).
  int Read(char *buffer, int max);
  // Waits up to waitMs of real time for output or its end: true when Read will not block.
  bool WaitOutput(unsigned waitMs);
  // The same, and true too once the tool has ended: a process it started may hold the output open.
  bool WaitOutputOrExit(unsigned waitMs);
  // The process handle on Windows, the process id elsewhere; 0 before a start.
  uintptr_t Handle() const;
  // Waits up to waitMs of real time for the tool to end: true once it has, with its exit code in
  // code (-1 when it did not end by exiting, or the code cannot be had).
  bool WaitExit(unsigned waitMs, int &code);
  // The signal that ended the tool once WaitExit has seen it end (POSIX); 0 when it exited.
  int ExitSignal() const;
  void CloseOutput();   // the read end and the thread handle
  void CloseProcess();  // the process handle; the tool is neither ended nor waited for
  // Ends the tool and every process it started that is still in its group, and waits (briefly)
  // for the tool itself to be gone; also once the tool has ended, for what it left running.
  void End();
  // Ends every tool this process has running, each with what it started, and lets no other
  // start: for a process about to end, from any thread.
  static void EndAll();

 private:
  void Forget();  // off the list of running tools, before it may be reaped or its handles closed

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mfplat
