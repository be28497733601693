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
CStringW g_backup;                          // guarded by g_backupTurn
std::vector<PartitionBackup> g_partitions;  // guarded by g_backupTurn

}  // namespace

void NoteWholeRunGoingOn(bool goingOn) { g_goingOn = goingOn; }

void NoteNvBackupToRestore(const CStringW &file)
{
  std::lock_guard<std::mutex> hold(g_backupTurn);
  g_backup = file;
}

void NotePartitionBackupsToRestore(const std::vector<PartitionBackup> &backups)
{
  std::lock_guard<std::mutex> hold(g_backupTurn);
  g_partitions = backups;
}

bool WholeRunGoingOn() { return g_goingOn; }

CStringW NvBackupToRestore()
{
  std::lock_guard<std::mutex> hold(g_backupTurn);
  return g_backup;
}

std::vector<CStringA> BackupsNotRestored()
{
  std::lock_guard<std::mutex> hold(g_backupTurn);
  std::vector<CStringA> lines;
  if (!g_backup.IsEmpty())
    lines.push_back(
        kit::Format("[Restore NV] : NV items not restored! Their backup: %s", mfplat::WideToAnsi(g_backup).c_str()));
  for (const PartitionBackup &b : g_partitions)
    lines.push_back(kit::Format("[Restore NV] : NV partition %s not restored! Its backup: %s",
                                mfplat::WideToAnsi(b.label).c_str(), mfplat::WideToAnsi(b.file).c_str()));
  return lines;
}

void StopWholeRun()
{
  // First, so that no tool programs on with no one reading it.
  mfplat::ToolProcess::EndAll();
  CConfigUpdaterEx::GetInstance().SealAsFailed();
  WriteWholePkLog("[ERROR] Stopped before the end: the update did not finish.");
  for (const CStringA &line : BackupsNotRestored())
    WriteWholePkLogNamingFile(line.c_str());
}
