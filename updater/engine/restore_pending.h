// The backups of NV data that a whole-package run read from a module before a download that may
// take what they hold, and that no run has written back yet. They are listed in
// "RestorePending.txt" in the program directory before the download touches the module, so that
// the run a person starts after a failure or a stop (in a new process) finds them. An entry leaves
// the list only once what it holds is back on its module or is found there still, or once a person
// deletes its line: a backup whose file is missing keeps its line.
//
// The list is read again at every use (another process may have changed it) and written whole
// (a new file renamed over it). A list that is there and cannot be read is never taken as empty
// nor written over; a line that cannot be read is kept as it stands. Each entry is one line of
// four fields, as the last release wrote them; a "#=" line before it tells the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstring.h"

struct PendingBackup {
  enum Kind { kItems, kPartition };
  Kind kind = kItems;
  CStringW label;   // the NV slot a partition was kept for; empty for NV items
  CStringA serial;  // the module's serial number as the run that kept it read it; empty: none read
  CStringW file;    // whole path; NV items have their index beside it ("<file>.idx")
  // What the list knows of the run that kept it; the last release's lines tell none of it.
  std::string run;   // names that run within the list: the entries of one run share it
  std::string when;  // the local time that run started, as "2026-12-15 08:39:17"; empty: not known
  int erase = -1;    // 1: that run's erase was sent and did not answer failure; 0: it was not; -1: not known
  long long size = -1;  // the file's size and CRC-32 as the run read it; -1: not known
  uint32_t crc = 0;
  std::vector<int> items;  // NV items whose values still wait; empty: each the index has as read
  // Its parts (NV items; -1: its partition) a later run found as it holds them just before an erase
  // that answered failure: the module held them then, and one found changed since was changed in
  // use, not written after an erase.
  std::vector<int> held;
};

// At a run's start: this run's part of the list begins (it has no entries, nothing is judged) and
// the list is read. False when the list is there and cannot be read (logged, naming file and why).
bool LoadPendingBackups();
// Why the list could not be read at its last use; empty when it could (or is not there).
std::string PendingListProblem();
std::wstring PendingListPath();
// The entries as the list holds them now; none while it cannot be read.
std::vector<PendingBackup> PendingBackups();

// Each written through to disk at once; false, with nothing changed, when the list cannot be read
// or written (PendingListProblem, or mfplat::LastFileError, tells why).
// This run's own backups, listed with this run's start time under the name of the run each gives
// (the earlier run of this module's backups it joins: one run of backups a module), else under
// this run's own name; erase is left to NotePendingErase.
bool AddPendingBackups(std::vector<PendingBackup> backups);
// The parts of earlier runs' backups this run takes in place of its own reads of them: those it
// writes back from them, and those it found as they hold them (NV items; -1: an entry's
// partition). Those entries wait on with their runs; this run's erase is noted on them too.
struct TakenBackup {
  CStringW file;
  std::vector<int> written, found;
};
void NoteTakenBackups(std::vector<TakenBackup> taken);
// Whether this run's erase may have taken effect, on every entry this run listed and on the earlier
// entries it takes parts of: sent, they are marked as an erase that may have taken effect; after an
// erase that answered failure they are as they were before it, and the parts this run found as
// they hold them are held.
bool NotePendingErase(bool mayHaveTakenEffect);
bool RemovePendingBackups(const std::vector<CStringW> &files);
// The items of an item backup that still wait; none: the entry leaves the list.
bool KeepPendingItems(const CStringW &file, const std::vector<int> &items);

// Whose a waiting backup is as far as this run could tell; a backup it did not judge may be this
// module's. why says, for another module's, what told it apart.
enum class BackupOwner { kMaybeThisModule, kThisModule, kAnother };
void NotePendingOwner(const CStringW &file, BackupOwner owner, const std::string &why = "");

// One line for each backup that waits (whose it is as far as this run can tell, what writes it
// back, its file), for each line of the list that cannot be read, and for a list that cannot be
// read: what a stop, a failure or a run's end tells.
std::vector<CStringA> PendingBackupLines();
// Whether anything waiting may be this module's: a backup of it or one this run could not judge,
// a line or a list that cannot be read.
bool PendingMayBeThisModules();

// Where the list lies, for the result record: its folder and name while it holds a backup or
// cannot be read, both empty otherwise.
void PendingListPlace(CStringW &folder, CStringW &name);

// The CRC-32 (IEEE) of a backup's bytes, as the list keeps it.
uint32_t BackupCrc(const std::string &bytes);
