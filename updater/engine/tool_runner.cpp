// The external tool runner of the whole-package update: one tool run, its output forwarded to the
// window (or the console) chunk by chunk, progress for the program run, and the verdict.
#include <cstdio>
#include <cstring>

#include "foat_log.h"
#include "kformat.h"
#include "platform_process.h"
#include "platform_text.h"
#include "tool_output.h"
#include "update_procedure.h"
#include "window_sink.h"

namespace {

void Log(const char *text) { WriteWholePkLog(text); }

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
  Log(kit::Format("[info] command:%s\n", line.c_str()).c_str());
  printf("[CALL]---->: Prepare execute command...\n");
  for (const std::wstring &arg : argv) {
    if (!mfplat::IsSafeArgument(arg)) {
      Log("[error] Create process fail\n");
      printf("[CALL]---->: Create process fail...\n");
      return 0;
    }
  }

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
  char buffer[2048];
  for (;;) {
    memset(buffer, 0, sizeof buffer);
    if (tool.Read(buffer, 0x7FF) <= 0) {
      Log("[info] stop pipe read file!\n");
      EndRun(tool, window, "[Info]---->: ############################## !!! \n");
      return step == 2 && m_nProgress < 90 ? 0 : 1;
    }
    Log(buffer);
    if (window)
      PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(buffer), 99);
    else
      printf("[CALL]---->: %s \n", buffer);

    if (scan.Failed(buffer)) {
      Log("[error] find [Fail] from info\n");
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
