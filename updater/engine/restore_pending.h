// The backups of NV data that a whole-package run read from a module before a download that
// erases it, and that no run has written back yet. They are listed in "RestorePending.txt" in the
// program directory as soon as the erase may take what they hold, so that the run a person starts
// after a failure or a stop (in a new process) finds them, and every run reads the list at its
// start. An entry leaves the list once it is written back, or once its file is gone.
#pragma once

#include <string>
#include <vector>

#include "kstring.h"

struct PendingBackup {
  enum Kind { kItems, kPartition };
  Kind kind = kItems;
  CStringW label;   // the NV slot a partition was kept for; empty for NV items
  CStringA serial;  // the module's serial number as the run that read it had it; empty: none read
  CStringW file;    // whole path; NV items have their index beside it ("<file>.idx")
};

// At a run's start: the list as it stands on disk, less each backup whose file is gone (one log
// line each).
void LoadPendingBackups();
std::vector<PendingBackup> PendingBackups();
// Each written through to disk at once; a list that cannot be written is logged.
void AddPendingBackups(const std::vector<PendingBackup> &backups);
void RemovePendingBackups(const std::vector<CStringW> &files);

// Where the list lies, for the result record: its folder and name while it holds a backup, both
// empty otherwise.
void PendingListPlace(CStringW &folder, CStringW &name);

// One line for each pending backup, naming its file: what a stop, a failure or a run's end tells.
std::vector<CStringA> PendingBackupLines();

// Whether a pending backup is of the module a run works on: the serial numbers decide where both
// runs read one; otherwise the run's own read of what the backup holds must find it erased, as the
// failed run left it.
bool IsOfThisModule(const PendingBackup &backup, const CStringA &serial, bool ownReadErased);

// A partition read that holds no data: bytes that all have one value, as erased flash reads. An
// empty read tells nothing.
bool HoldsNoData(const std::string &read);
