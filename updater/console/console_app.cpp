#include "console_app.h"

#include <cstdio>
#include <cstdlib>

#include "com_thread.h"
#include "command_line.h"
#include "config_updater.h"
#include "config_updater_ex.h"
#include "foat_log.h"
#include "platform_instance.h"
#include "platform_stop.h"
#include "platform_text.h"
#include "run_notice.h"
#include "run_stop.h"
#include "whole_update.h"

namespace {

// Callers read the run's outcome from the record: one that could not be written must be said.
void ReportRecordProblem()
{
  const CStringW problem = CConfigUpdaterEx::GetInstance().WriteProblem();
  if (!problem.IsEmpty())
    printf("[ERROR] %s\n", mfplat::WideToAnsi(problem).c_str());
}

// Ctrl-C or a request to end the program while it runs. The worker is not waited for.
void StopRun()
{
  StopWholeRun();
  ReportRecordProblem();
  fflush(stdout);
  std::_Exit(2);
}

void RunConsole(int argc, wchar_t **argv)
{
  CMyCommandLineInfo info;
  info.ParseCommandLine(argc, argv);
  if (info.m_bShowHelp || info.m_nPort == 0 || info.m_nMode == 0 || info.m_strFile.IsEmpty()) {
    PrintUsage();
    return;
  }
  CStringW friendlyName;
  if (FindComPortOfDevice(info.m_nPort, friendlyName) != 1) {
    printf("[ERROR] COM%dis not found.\n", info.m_nPort);
    RecordNewRunFail();  // a calling script reads this run's outcome, not an older one
    ReportRecordProblem();
    return;
  }
  mfplat::OnStopRequest(StopRun);  // before any other thread starts
  CConfigUpdater::GetInstance().Load(L"ATSettings.ini");
  g_pLog = CFoatLog::GetInstance();
  g_pLog->Enable(true);
  // The restart wait looks for the kind of port the run starts on, as after a choice in the window.
  g_PortKind = PortKindOfName(friendlyName);

  ComThread_Process::SetThreadProcedures(WholePackageUpdate, nullptr);  // no delta runs from here
  ComThread_Process worker;
  worker.m_strPortText = friendlyName;
  worker.m_strFwFile = info.m_strFile;
  worker.StartThread(nullptr, info.m_nMode, 1);
  worker.WaitWholeThread();
  const CStringA note = RunEndNote();
  if (!note.IsEmpty())
    printf("[WARNING] %s\n", note.c_str());
  ReportRecordProblem();
  printf("Done. \n");
}

void (*g_windowMode)() = nullptr;

}  // namespace

void SetWindowMode(void (*run)()) { g_windowMode = run; }

int ModflashMain(int argc, wchar_t **argv)
{
  if (!mfplat::TakeInstanceGuard())
    return 2;
  if (argc < 2 && g_windowMode)
    g_windowMode();
  else if (argc < 2)
    PrintUsage();  // no window mode in this build
  else
    RunConsole(argc, argv);
  fflush(stdout);
  return 2;
}
