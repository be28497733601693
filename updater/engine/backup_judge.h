// Whose the NV backups of earlier runs are, and what becomes of each of their parts: one rule for
// NV partitions and NV items alike. The backups one earlier run kept are judged together, once,
// against what this run read of the module before its erase. No module's data goes onto another
// the run can tell apart, nor over data the module held before a failed run's erase.
#pragma once

#include <string>
#include <vector>

#include "kstring.h"
#include "restore_pending.h"

// What this run read of one part (a partition, an NV item) against an earlier run's backup of it.
enum class PartRead {
  kNotRead,  // not read by this run, or its backup cannot be compared (missing, not whole)
  kEqual,    // exactly what the backup holds
  kErased,   // every byte that differs from the backup has one value, one that erased flash
             // reads (0xFF, or 0x00 where the erase discards), as a cut erase or a cut write-back
             // leaves it; an NV item not set
  kOther,
};

// A read against a backup of the same size.
PartRead CompareRead(const std::string &backup, const std::string &read);
// Bytes that all have one value, as erased flash reads; nothing read holds no data either.
bool HoldsNoData(const std::string &bytes);

struct PartToJudge {
  std::string key;   // the same part in every run: "partition fsg", "NV item 550"
  PartRead read = PartRead::kNotRead;
  bool holdsData = false;  // the backup is not all one value
  bool held = false;       // as PendingBackup::held: found changed, it was changed in use (it
                           // tells nothing of whose the run is, and is not written back)
};

struct RunToJudge {
  CStringA serial;  // as that run read it; empty: none
  int erase = -1;   // as PendingBackup::erase, of all its entries (EraseOfRun)
  std::vector<PartToJudge> parts;
};

// The entries of one run may carry different marks, as later runs that took some of them noted
// their own erases: the run's erase may have taken effect when any of them says so, and is not
// known when none does and one does not tell.
int EraseOfRun(int erase, int another);

enum class PartFate {
  kKeep,       // it keeps waiting
  kWriteBack,  // written back from the backup by a run that writes back; it waits until then
  kDone,       // the module holds it
  kLetGo,      // the module kept its data and changed it in use: the backup no longer waits
};

struct RunVerdict {
  BackupOwner owner = BackupOwner::kMaybeThisModule;  // the latter when nothing could be judged
  bool bySerial = false;   // the serial numbers decided
  std::string why;         // another module's: what told it apart
  bool keptData = false;   // its erase did not take effect and the module kept its data: all of it
                           // no longer waits
  std::vector<PartFate> fates;  // one for each part
};

struct Judgement {
  std::vector<RunVerdict> runs;
  // More than one earlier run is this module's and the run cannot tell which one: none of them is
  // written back, and a run that erases stops before its erase.
  bool ambiguous = false;
  std::vector<size_t> candidates;  // those runs
};

Judgement JudgeEarlierRuns(const CStringA &serial, const std::vector<RunToJudge> &runs);
