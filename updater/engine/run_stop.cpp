#include "run_stop.h"

#include <atomic>
#include <mutex>

#include "config_updater_ex.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_process.h"
#include "platform_text.h"

namespace {

std::atomic<bool> g_goingOn{false};
std::mutex g_backupTurn;
CStringW g_backup;  // guarded by g_backupTurn

}  // namespace

void NoteWholeRunGoingOn(bool goingOn) { g_goingOn = goingOn; }

void NoteNvBackupToRestore(const CStringW &file)
{
  std::lock_guard<std::mutex> hold(g_backupTurn);
  g_backup = file;
}

bool WholeRunGoingOn() { return g_goingOn; }

CStringW NvBackupToRestore()
{
  std::lock_guard<std::mutex> hold(g_backupTurn);
  return g_backup;
}

void StopWholeRun()
{
  // First, so that no tool programs on with no one reading it.
  mfplat::ToolProcess::EndAll();
  CConfigUpdaterEx::GetInstance().SealAsFailed();
  WriteWholePkLog("[ERROR] Stopped before the end: the update did not finish.");
  const CStringW backup = NvBackupToRestore();
  if (!backup.IsEmpty())
    WriteWholePkLogNamingFile(
        kit::Format("[Restore NV] : NV items not restored! Their backup: %s", mfplat::WideToAnsi(backup).c_str())
            .c_str());
}
