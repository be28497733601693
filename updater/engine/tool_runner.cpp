// The external tool runner of the whole-package update: one tool run, its output forwarded to the
// window (or the console) chunk by chunk and logged line by line, progress for the program run,
// and the verdict: the output, and the exit status once the tool has ended. A tool that reported
// a failure, failed by its exit status or a signal, or is still running when its time is up, is
// ended with what it started, so that it holds no port and no worker waits for it for ever.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "com_thread.h"
#include "config_updater.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_process.h"
#include "platform_text.h"
#include "tool_output.h"
#include "update_procedure.h"
#include "window_sink.h"

namespace {

void Log(const char *text) { WriteWholePkLog(text); }

// One line of the tool's output in the log: whole when it holds a path, as a backup it names
// would be lost to a cut; otherwise cut as any other line.
void LogToolLine(const std::string &line)
{
  if (std::any_of(line.begin(), line.end(), [](char c) { return mfplat::IsPathSeparator(c); }))
    WriteWholePkLogNamingFile(line.c_str());
  else
    WriteWholePkLog(line.c_str());
}

constexpr int kDefaultCeilingSeconds = 1800;
constexpr int kLongestCeilingSeconds = 24 * 3600;

// The setting's leading whole seconds (at most a day); the default when it holds none.
int CeilingSeconds()
{
  int seconds = 0;
  for (wchar_t c : std::wstring(CConfigUpdater::GetInstance().GetTOOLTIMEOUT())) {
    if (c < L'0' || c > L'9')
      break;
    seconds = seconds * 10 + (c - L'0');
    if (seconds >= kLongestCeilingSeconds)
      return kLongestCeilingSeconds;
  }
  return seconds > 0 ? seconds : kDefaultCeilingSeconds;
}

// Waits in slices until wait(slice) says what it waits for is there; false once more than
// ceilingMs have passed since start on the engine's clock. The ceiling is checked before every
// slice, not only after a fruitless one, so output that keeps coming cannot hold it off. A test
// clock is not moved here: its test moves it.
template <class Wait>
bool WithinCeiling(uint32_t ceilingMs, uint32_t &start, Wait wait)
{
  const unsigned sliceMs = mfplat::SystemClockInUse() ? 1000 : 20;
  for (;;) {
    if (IsTimeout(ceilingMs, start))
      return false;
    if (wait(sliceMs))
      return true;
  }
}

// Ends the run: the read end and thread handle first, the window told while the process handle
// still names the tool, then the process handle.
void EndRun(mfplat::ToolProcess &tool, UpdWindow window, const char *consoleLine)
{
  tool.CloseOutput();
  if (window)
    CurrentWindowSink().Send(window, WM_UPD_CHILD_ENDED, tool.Handle(), 0);
  else
    printf("%s", consoleLine);
  tool.CloseProcess();
}

}  // namespace

int CUpdateProcedure::RunToolWithPipe(UpdWindow window, const std::vector<std::wstring> &argv, int step)
{
  std::string line = mfplat::WideToAnsi(mfplat::JoinCommandLine(argv));
  WriteWholePkLogNamingFile(kit::Format("[info] command:%s\n", line.c_str()).c_str());
  printf("[CALL]---->: Prepare execute command...\n");
  for (const std::wstring &arg : argv) {
    if (!mfplat::IsSafeArgument(arg)) {
      Log("[error] Create process fail\n");
      printf("[CALL]---->: Create process fail...\n");
      return 0;
    }
  }

  // The ceiling counts from just before the start: whoever sees the tool up sees its time running.
  const int ceilingSeconds = CeilingSeconds();
  const uint32_t ceilingMs = static_cast<uint32_t>(ceilingSeconds) * 1000;
  uint32_t start = mfplat::TickCount();
  mfplat::ToolProcess tool;
  switch (tool.Start(argv)) {
    case mfplat::ToolProcess::kPipeFailed:
      Log("[error] create pipe fail!\n");
      printf("[CALL]---->: Create pipe fail...\n");
      return 0;
    case mfplat::ToolProcess::kStartFailed:
      Log("[error] Create process fail\n");
      printf("[CALL]---->: Create process fail...\n");
      return 0;
    case mfplat::ToolProcess::kStarted:
      break;
  }
  if (window)
    CurrentWindowSink().Send(window, WM_UPD_CHILD_STARTED, tool.Handle(), 0);

  Log("[info] Downloading, please wait...\n");
  if (window)
    PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText("[info] Downloading, please wait...\n"), 0);
  else
    printf("[CALL]---->: Downloading, please wait...\n");

  ToolOutputScan scan;
  ToolOutputLines lines;
  // Once no more output is read, the line it stopped in is logged too.
  auto logRest = [&] {
    const std::string rest = lines.Rest();
    if (!rest.empty())
      LogToolLine(rest);
  };
  char buffer[2048];
  // A tool that failed by how it ended, or is still running at the ceiling (with output or
  // without), is ended with all it started: helpers it left running would hold its port.
  auto endFailed = [&](const std::string &text, const std::string &consoleLine) {
    logRest();
    Log(text.c_str());
    if (window)
      PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(text), 0);
    tool.End();
    EndRun(tool, window, consoleLine.c_str());
    return 0;
  };
  auto outOfTime = [&] {
    return endFailed(kit::Format("[error] The tool did not finish within %d s, it is stopped!\n", ceilingSeconds),
                     "[CALL]---->: Download fail, the tool is out of time!!! \n");
  };
  for (;;) {
    if (!WithinCeiling(ceilingMs, start, [&](unsigned ms) { return tool.WaitOutputOrExit(ms); }))
      return outOfTime();
    int code = -1;
    // Once the tool has ended only the output already there is taken: a process it started may
    // hold the output open for ever.
    const bool ended = tool.WaitExit(0, code);
    memset(buffer, 0, sizeof buffer);
    if ((ended && !tool.WaitOutput(0)) || tool.Read(buffer, 0x7FF) <= 0) {
      logRest();
      Log("[info] stop pipe read file!\n");
      // The end of the output is not the end of the tool: its verdict waits for its exit.
      if (!ended && !WithinCeiling(ceilingMs, start, [&](unsigned ms) { return tool.WaitExit(ms, code); }))
        return outOfTime();
      if (const int signal = tool.ExitSignal())
        return endFailed(kit::Format("[error] The tool was ended by signal %d!\n", signal),
                         kit::Format("[CALL]---->: Download fail, the tool was ended by signal %d!!! \n", signal));
      if (code != 0)
        return endFailed(kit::Format("[error] The tool ended with exit status %d!\n", code),
                         kit::Format("[CALL]---->: Download fail, the tool ended with status %d!!! \n", code));
      // A program run that stopped short failed too: what it left running goes with it.
      const bool programmed = step != 2 || m_nProgress >= 90;
      if (!programmed)
        tool.End();
      EndRun(tool, window, "[Info]---->: ############################## !!! \n");
      return programmed ? 1 : 0;
    }
    for (const std::string &l : lines.Take(buffer))
      LogToolLine(l);
    if (window)
      PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(buffer), 99);
    else
      printf("[CALL]---->: %s \n", buffer);

    if (scan.Failed(buffer)) {
      logRest();
      Log("[error] find [Fail] from info\n");
      tool.End();
      EndRun(tool, window, "[CALL]---->: Download fail, it find fail info!!! \n");
      return 0;
    }
    std::string digits = scan.Percent(buffer);
    scan.Next(buffer);
    if (step != 2)
      continue;
    int value = ToolOutputScan::ScaledProgress(digits);
    if (m_nProgress < value) {
      if (window)
        CurrentWindowSink().Post(window, WM_UPD_PROGRESS, static_cast<uintptr_t>(value), 0);
      else
        printf("[CALL]---->: ###### [%d] !!! \n", value);
      m_nProgress = value;
    }
  }
}
