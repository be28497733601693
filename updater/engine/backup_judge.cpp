#include "backup_judge.h"

#include <algorithm>
#include <set>

PartRead CompareRead(const std::string &backup, const std::string &read)
{
  bool differs = false;
  char value = 0;
  for (size_t i = 0; i < read.size() && i < backup.size(); ++i) {
    if (read[i] == backup[i])
      continue;
    // Erased flash reads all ones, or all zeros where the erase discards.
    if ((differs && read[i] != value) || (read[i] != '\xFF' && read[i] != '\0'))
      return PartRead::kOther;
    differs = true;
    value = read[i];
  }
  if (read.size() != backup.size())
    return PartRead::kOther;
  return differs ? PartRead::kErased : PartRead::kEqual;
}

int EraseOfRun(int erase, int another) { return erase == 1 || another == 1 ? 1 : erase < 0 || another < 0 ? -1 : 0; }

bool HoldsNoData(const std::string &bytes) { return bytes.find_first_not_of(bytes.empty() ? '\0' : bytes[0]) == std::string::npos; }

namespace {

// A held part found changed was changed in use: it tells nothing of whose the run is.
bool Tells(const PartToJudge &p) { return !(p.held && p.read == PartRead::kOther); }

bool Any(const RunToJudge &run, PartRead read)
{
  return std::any_of(run.parts.begin(), run.parts.end(),
                     [read](const PartToJudge &p) { return p.read == read && Tells(p); });
}

RunVerdict Owner(const CStringA &serial, const RunToJudge &run)
{
  RunVerdict v;
  if (!serial.IsEmpty() && !run.serial.IsEmpty()) {
    v.bySerial = true;
    v.owner = run.serial == serial ? BackupOwner::kThisModule : BackupOwner::kAnother;
    if (v.owner == BackupOwner::kAnother)
      v.why = "serial number " + run.serial + ", this module's is " + serial;
  } else if (Any(run, PartRead::kOther)) {
    v.owner = BackupOwner::kAnother;
    for (const PartToJudge &p : run.parts)
      if (p.read == PartRead::kOther && Tells(p)) {
        v.why = "this module's " + p.key + " holds other data";
        break;
      }
  } else if (Any(run, PartRead::kEqual) || Any(run, PartRead::kErased)) {
    v.owner = BackupOwner::kThisModule;
  }
  // An erase that never took effect left the module its data: one part found whole tells so,
  // unless the serial numbers tell another module.
  v.keptData = run.erase == 0 && !Any(run, PartRead::kErased) &&
               !(v.bySerial && v.owner == BackupOwner::kAnother) &&
               std::any_of(run.parts.begin(), run.parts.end(),
                           [](const PartToJudge &p) { return p.read == PartRead::kEqual && p.holdsData; });
  return v;
}

PartFate Fate(const RunToJudge &run, const PartToJudge &part)
{
  switch (part.read) {
    case PartRead::kEqual:
      return PartFate::kDone;
    case PartRead::kErased:
      return PartFate::kWriteBack;
    case PartRead::kOther:
      // Possible only where the serial numbers decided: written after an erase (a fresh file
      // system), or changed in use by a module that kept its data. A part a later run found as
      // backed up before an erase that answered failure, and that has changed since, was changed
      // in use.
      if (part.held)
        return PartFate::kLetGo;
      return run.erase == 1 ? PartFate::kWriteBack : run.erase == 0 ? PartFate::kLetGo : PartFate::kKeep;
    default:
      return PartFate::kKeep;
  }
}

}  // namespace

Judgement JudgeEarlierRuns(const CStringA &serial, const std::vector<RunToJudge> &runs)
{
  Judgement j;
  for (size_t r = 0; r < runs.size(); ++r) {
    j.runs.push_back(Owner(serial, runs[r]));
    j.runs.back().fates.assign(runs[r].parts.size(), j.runs.back().keptData ? PartFate::kDone : PartFate::kKeep);
    if (j.runs.back().owner == BackupOwner::kThisModule && !j.runs.back().keptData)
      j.candidates.push_back(r);
  }
  // Runs the serial numbers gave this module are all its own, as long as no two keep one part.
  std::set<std::string> parts;
  bool shared = false;
  for (size_t r : j.candidates) {
    j.ambiguous = j.ambiguous || !j.runs[r].bySerial;
    for (const PartToJudge &p : runs[r].parts)
      shared = !parts.insert(p.key).second || shared;
  }
  j.ambiguous = j.candidates.size() > 1 && (j.ambiguous || shared);
  for (size_t r : j.candidates) {
    RunVerdict &v = j.runs[r];
    if (j.ambiguous) {
      v.owner = BackupOwner::kMaybeThisModule;
      v.why = "more than one earlier run may be this module's";
      continue;
    }
    for (size_t p = 0; p < runs[r].parts.size(); ++p)
      v.fates[p] = Fate(runs[r], runs[r].parts[p]);
  }
  return j;
}
