#include "run_stop.h"

#include <atomic>

#include "config_updater_ex.h"
#include "foat_log.h"
#include "platform_process.h"
#include "restore_pending.h"

namespace {
std::atomic<bool> g_goingOn{false};
}  // namespace

void NoteWholeRunGoingOn(bool goingOn) { g_goingOn = goingOn; }

bool WholeRunGoingOn() { return g_goingOn; }

void StopWholeRun()
{
  // First, so that no tool programs on with no one reading it.
  mfplat::ToolProcess::EndAll();
  CConfigUpdaterEx::GetInstance().SealAsFailed();
  WriteWholePkLog("[ERROR] Stopped before the end: the update did not finish.");
  for (const CStringA &line : PendingBackupLines())
    WriteWholePkLogNamingFile(line.c_str());
}
