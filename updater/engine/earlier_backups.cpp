// Before the download touches the module: the NV backups earlier runs kept and no run has written
// back, judged against what this run read of the module (backup_judge.h), and this run's own
// backups listed; after the write-backs, what no longer waits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "backup_judge.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_files.h"
#include "platform_text.h"
#include "restore_pending.h"
#include "run_notice.h"
#include "update_flags.h"
#include "update_procedure.h"

namespace {

std::string Ansi(const std::wstring &s) { return mfplat::WideToAnsi(s); }
void Log(const std::string &text) { WriteWholePkLogNamingFile(text.c_str()); }

// The tools run in the program's current folder: a backup's file as a person finds it.
CStringW FromCurrentFolder(const CStringW &name) { return mfplat::CurrentDirectory() + std::wstring(name); }

// The records of an item backup, from the index beside it: each item read, with where its bytes
// lie in the file. False when the index cannot be read.
bool ReadBackupIndex(const CStringW &backup, std::map<int, long long> &records)
{
  std::string text;
  if (!mfplat::ReadWholeFile(backup + L".idx", text))
    return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    // number, name, read result, record offset
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    if (c == std::string::npos || line.compare(b + 1, c - b - 1, "OK") != 0)
      continue;
    char *rest = nullptr;
    const long long offset = std::strtoll(line.c_str() + c + 1, &rest, 10);
    if (rest == line.c_str() + c + 1 || offset < 0)
      continue;
    records[std::atoi(line.c_str())] = offset;
  }
  return true;
}

// One part an earlier run kept, and where this run finds it.
struct Part {
  size_t entry = 0;        // in the list
  int item = -1;           // the NV item; -1: the entry's partition
  int slot = -1;           // this run's item table index, or its partition backup's
  long long offset = 0;    // the item's record in the backup
  std::string notWhole;    // why the backup cannot be written back; empty: it can
};

struct EarlierRun {
  std::string name, when;
  CStringA serial;
  RunToJudge judge;
  std::vector<Part> parts;
  std::vector<size_t> entries;
};

std::string What(const PendingBackup &b, int item)
{
  return item >= 0 ? kit::Format("NV item %d", item) : "NV partition " + Ansi(b.label);
}

// What the backup file of an entry holds; have is false when it cannot be read (missing). notWhole
// says why a backup read is not what its run read.
struct BackupFile {
  std::string bytes;
  bool have = false;
  std::string notWhole;
};

BackupFile ReadBackup(const PendingBackup &p)
{
  BackupFile f;
  f.have = !mfplat::IsDirectory(p.file) && mfplat::ReadWholeFile(p.file, f.bytes);
  if (f.have && p.size >= 0 && (static_cast<long long>(f.bytes.size()) != p.size || BackupCrc(f.bytes) != p.crc))
    f.notWhole = "it is not what its run read: its size or checksum differs";
  return f;
}

// The partition of an entry, against this run's read of its slot.
void ReadPartitionPart(const CUpdateProcedure &proc, const PendingBackup &p, const BackupFile &f, Part &part,
                       PartToJudge &judged)
{
  judged.key = "partition " + Ansi(p.label);
  for (size_t b = 0; b < proc.m_nvPartitionBackups.size() && part.slot < 0; ++b)
    if (proc.m_nvPartitionBackups[b].label == p.label)
      part.slot = static_cast<int>(b);
  std::string read;
  if (!f.have || part.slot < 0 || !mfplat::ReadWholeFile(proc.m_nvPartitionBackups[part.slot].readFile, read) ||
      read.empty())
    return;
  part.notWhole = f.notWhole;
  if (part.notWhole.empty() && read.size() != f.bytes.size())
    part.notWhole = kit::Format("its size (%d bytes) differs from this run's read of %s (%d bytes)",
                                static_cast<int>(f.bytes.size()), Ansi(p.label).c_str(), static_cast<int>(read.size()));
  if (!part.notWhole.empty())
    return;
  judged.read = CompareRead(f.bytes, read);
  judged.holdsData = !HoldsNoData(f.bytes);
}

// One item of an item backup, against this run's read of it.
void ReadItemPart(const CUpdateProcedure &proc, const BackupFile &f, bool indexed,
                  const std::map<int, long long> &index, Part &part, PartToJudge &judged)
{
  judged.key = kit::Format("NV item %d", part.item);
  const int count = std::min(proc.m_nvCount, static_cast<int>(CUpdateProcedure::kNvItems));
  for (int i = 0; i < count && part.slot < 0; ++i)
    if (proc.m_nvItems[i].id == part.item)
      part.slot = i;
  const NvItem *item = part.slot >= 0 ? &proc.m_nvItems[part.slot] : nullptr;
  if (!f.have || !item || (item->backup != NvItem::kRead && item->backup != NvItem::kNotSet))
    return;
  const auto record = index.find(part.item);
  part.notWhole = f.notWhole;
  if (part.notWhole.empty() && !indexed)
    part.notWhole = "its index cannot be read";
  else if (part.notWhole.empty() && (record == index.end() || record->second + static_cast<long long>(NvItem::kDataSize) >
                                                                  static_cast<long long>(f.bytes.size())))
    part.notWhole = kit::Format("it holds no record of NV item %d", part.item);
  if (!part.notWhole.empty())
    return;
  part.offset = record->second;
  const std::string kept = f.bytes.substr(static_cast<size_t>(part.offset), NvItem::kDataSize);
  judged.holdsData = !HoldsNoData(kept);
  judged.read = item->backup == NvItem::kNotSet                                   ? PartRead::kErased
                : std::memcmp(item->data, kept.data(), NvItem::kDataSize) == 0 ? PartRead::kEqual
                                                                                  : PartRead::kOther;
}

// Each earlier run on the list with its parts, as this run reads them.
std::vector<EarlierRun> ReadEarlierRuns(const CUpdateProcedure &proc, const std::vector<PendingBackup> &pending)
{
  std::vector<EarlierRun> runs;
  for (size_t e = 0; e < pending.size(); ++e) {
    const PendingBackup &p = pending[e];
    auto run = std::find_if(runs.begin(), runs.end(), [&p](const EarlierRun &r) { return r.name == p.run; });
    if (run == runs.end()) {
      runs.push_back({p.run, p.when, p.serial, {p.serial, p.erase, {}}, {}, {}});
      run = runs.end() - 1;
    } else {
      run->judge.erase = EraseOfRun(run->judge.erase, p.erase);
      if (run->serial.IsEmpty())  // a later run that joined it read one
        run->serial = run->judge.serial = p.serial;
    }
    run->entries.push_back(e);
    const BackupFile f = ReadBackup(p);
    auto add = [&](Part part, PartToJudge judged) {
      judged.held = std::find(p.held.begin(), p.held.end(), part.item) != p.held.end();
      part.entry = e;
      run->parts.push_back(part);
      run->judge.parts.push_back(judged);
    };
    if (p.kind == PendingBackup::kPartition) {
      Part part;
      PartToJudge judged;
      ReadPartitionPart(proc, p, f, part, judged);
      add(part, judged);
      continue;
    }
    std::map<int, long long> index;
    const bool indexed = f.have && ReadBackupIndex(p.file, index);
    std::vector<int> ids = p.items;
    if (ids.empty())
      for (const auto &r : index)
        ids.push_back(r.first);
    for (int id : ids) {
      Part part;
      part.item = id;
      PartToJudge judged;
      ReadItemPart(proc, f, indexed, index, part, judged);
      add(part, judged);
    }
  }
  return runs;
}

// What a run that cannot tell which earlier run is this module's says as it stops: every backup of
// those runs that is there, with the time of its run and its serial number, and what to do.
std::vector<std::string> AmbiguityLines(const Judgement &j, const std::vector<EarlierRun> &runs,
                                        const std::vector<PendingBackup> &pending)
{
  std::vector<std::string> lines = {
      "[Restore NV] : NV backups of more than one earlier run may be this module's and which of them is cannot "
      "be told, update stopped before the erase! Nothing on the module was erased."};
  for (size_t r : j.candidates)
    for (size_t e : runs[r].entries) {
      const PendingBackup &p = pending[e];
      if (!mfplat::FileExists(p.file))
        continue;
      lines.push_back("[Restore NV] : Kept by the run of " +
                      (p.when.empty() ? std::string("an earlier release") : p.when) +
                      (p.serial.IsEmpty() ? ", no serial number read" : ", serial number " + p.serial) + ": " +
                      (p.kind == PendingBackup::kItems ? std::string("NV items") : What(p, -1)) + ", " +
                      Ansi(p.file));
    }
  lines.push_back("[Restore NV] : Move the backup files above that are not this module's into another folder (an "
                  "NV items backup with the .idx file beside it) and start again. Move them back before you "
                  "flash the module they came from.");
  return lines;
}

// This run's own backups, from now until they are back: its partitions for an erase, its items
// through any download (a download may take them), less what an earlier backup gives back or
// stands for. Each with its size and checksum as read, where the file can be read now, and in the
// run of this module's earlier backups (the one that keeps the same part, else the first), so that
// a module failing again and again has one run of backups waiting.
std::vector<PendingBackup> OwnBackups(const CUpdateProcedure &proc, bool eraseAll, const std::vector<EarlierRun> &mine,
                                      const std::vector<PendingBackup> &pending)
{
  auto join = [&](PendingBackup::Kind kind, const CStringW &label) {
    for (const EarlierRun &r : mine)
      for (size_t e : r.entries)
        if (pending[e].kind == kind && pending[e].label == label)
          return r.name;
    return mine.empty() ? std::string() : mine[0].name;
  };
  auto kept = [&](PendingBackup::Kind kind, const CStringW &label, const CStringW &file, std::vector<int> ids) {
    PendingBackup b;
    b.kind = kind;
    b.label = label;
    b.run = join(kind, label);
    b.serial = proc.m_csSN;
    b.file = file;
    std::string bytes;
    if (mfplat::ReadWholeFile(file, bytes)) {
      b.size = static_cast<long long>(bytes.size());
      b.crc = BackupCrc(bytes);
    }
    b.items = std::move(ids);
    return b;
  };
  std::vector<PendingBackup> own;
  if (eraseAll)
    for (const PartitionBackup &b : proc.m_nvPartitionBackups)
      if (b.earlier.IsEmpty())
        own.push_back(kept(PendingBackup::kPartition, b.label, FromCurrentFolder(b.readFile), {}));
  std::vector<int> ids;
  const int count = std::min(proc.m_nvCount, static_cast<int>(CUpdateProcedure::kNvItems));
  for (int i = 0; i < count && !proc.m_strNvBackupFile.IsEmpty(); ++i)
    if (proc.m_nvItems[i].backup == NvItem::kRead && !proc.m_nvItems[i].earlier)
      ids.push_back(proc.m_nvItems[i].id);
  if (!ids.empty())
    own.push_back(kept(PendingBackup::kItems, L"", proc.m_strNvBackupFile, ids));
  return own;
}

// What a run that cannot read, or cannot write, the list says as it stops; and its end's note.
std::string CannotKeepList(bool read, const std::string &why)
{
  return "[Restore NV] : " + Ansi(PendingListPath()) + (read ? " cannot be read (" : " cannot be written (") + why +
         (read ? "): which NV backups wait to be written back is not known, update stopped before the erase! "
                 "Nothing on the module was erased. Close the program that holds the file, or make it readable, "
                 "and start again."
               : "): a later run would not know of this run's NV backups, update stopped before the erase! Nothing "
                 "on the module was erased. Make the program folder writable, or close the program that holds the "
                 "file, and start again.");
}

const char *ListNote(bool read)
{
  return read ? "The list of NV backups cannot be read: see the log." : "The list of NV backups cannot be written: see the log.";
}

}  // namespace

bool CUpdateProcedure::JudgeEarlierBackups(UpdWindow window, bool eraseAll)
{
  m_usedPendingItems.clear();
  m_strStopNote.Empty();
  m_strStopStatus.Empty();
  m_stopLines.clear();
  auto stop = [&](const std::vector<std::string> &lines, const char *note) {
    for (const std::string &line : lines)
      TellNamingFile(window, line);
    m_strStopNote = note;
    return false;
  };
  const std::vector<PendingBackup> pending = PendingBackups();
  const std::string problem = PendingListProblem();
  const bool itemsRead = !m_strNvBackupFile.IsEmpty() &&
                         std::any_of(m_nvItems, m_nvItems + std::min(m_nvCount, static_cast<int>(kNvItems)),
                                     [](const NvItem &i) { return i.backup == NvItem::kRead; });
  if (!problem.empty())  // a run that erases nothing goes on: its end says what the list could not tell
    return eraseAll || itemsRead ? stop({CannotKeepList(true, problem)}, ListNote(true)) : true;

  const std::vector<EarlierRun> runs = ReadEarlierRuns(*this, pending);
  std::vector<RunToJudge> toJudge;
  for (const EarlierRun &r : runs)
    toJudge.push_back(r.judge);
  const Judgement j = JudgeEarlierRuns(m_csSN, toJudge);
  for (size_t r = 0; r < runs.size(); ++r)
    for (size_t e : runs[r].entries)
      NotePendingOwner(pending[e].file, j.runs[r].owner, j.runs[r].why);
  if (j.ambiguous && eraseAll) {
    // Told at the run's end, after the backups that wait: what to do is the last thing it says.
    // The status (why it stopped: NV backups of more than one module may be this module's) and the
    // note (what to do) each show whole on one line of the window's status band: keep them short.
    m_stopLines = AmbiguityLines(j, runs, pending);
    m_strStopStatus = "Stopped Before Erase! 2+ Modules' NV Match!";
    m_strStopNote = "Move the NV backups not this module's aside and start again: see the log.";
    return false;
  }
  // The erase would take a partition whose read left nothing to write back.
  for (size_t b = 0; eraseAll && b < m_nvPartitionBackups.size(); ++b) {
    const CStringW file = FromCurrentFolder(m_nvPartitionBackups[b].readFile);
    std::string bytes;
    const bool there = mfplat::FileExists(file) && !mfplat::IsDirectory(file);
    const bool read = there && mfplat::ReadWholeFile(file, bytes);
    if (read && !bytes.empty())
      continue;
    return stop({"[Restore NV] : The read of NV partition " + Ansi(m_nvPartitionBackups[b].label) +
                 " left no backup (" + Ansi(file) + (!there ? " is missing" : !read ? " cannot be read" : " is empty") +
                 "): it would be erased with no backup on disk, update stopped before the erase! Nothing on the "
                 "module was erased."},
                "An NV partition's read left no backup: see the log.");
  }

  // What becomes of each part: written back by this run, taken for this run's read of it, or no
  // longer waiting.
  const bool listsItems = !m_strNvBackupFile.IsEmpty();  // a diagnostics-port run
  const bool writesItems = eraseAll && listsItems;
  std::vector<CStringW> leave;                     // whole entries
  std::map<size_t, std::set<int>> itemsLeave, itemsTaken;  // by entry
  std::map<size_t, TakenBackup> taken;             // by entry
  bool partitionsTaken = false;
  for (size_t r = 0; r < runs.size(); ++r) {
    const RunVerdict &v = j.runs[r];
    if (v.keptData) {
      for (size_t e : runs[r].entries) {
        bool changed = false;  // the module has changed what this backup holds in use since
        for (size_t i = 0; i < runs[r].parts.size(); ++i)
          changed = changed || (runs[r].parts[i].entry == e && runs[r].judge.parts[i].read == PartRead::kOther);
        leave.push_back(pending[e].file);
        TellNamingFile(window, "[Restore NV] : The earlier backup " + Ansi(pending[e].file) +
                                   " no longer waits to be written back: the run that kept it did not erase its "
                                   "module, which " +
                                   (changed ? "has changed it in use since." : "holds its data still."));
      }
      continue;
    }
    for (size_t i = 0; i < runs[r].parts.size(); ++i) {
      const Part &part = runs[r].parts[i];
      const PendingBackup &p = pending[part.entry];
      const std::string what = What(p, part.item);
      if (!part.notWhole.empty() && v.owner != BackupOwner::kAnother)
        TellNamingFile(window, "[Restore NV] : The earlier backup " + Ansi(p.file) + " of " + what +
                                   " is not written back, it keeps waiting: " + part.notWhole + ".");
      const PartFate fate = v.fates[i];
      // Found as the backup holds it, where this run's erase may take it: this run keeps no backup
      // of its own, that one stands for its read and waits on with its run until this run has
      // written the part back (one backup run of the module, should this run fail too).
      const bool stands = fate == PartFate::kDone && (part.item >= 0 ? listsItems : eraseAll);
      if ((fate == PartFate::kDone && !stands) || fate == PartFate::kLetGo) {
        if (part.item >= 0)
          itemsLeave[part.entry].insert(part.item);
        else
          leave.push_back(p.file);
        if (fate == PartFate::kDone)
          Log("[Restore NV] : " + what + " holds what the earlier backup " + Ansi(p.file) +
              " holds: it no longer waits to be written back.");
        else
          TellNamingFile(window, "[Restore NV] : " + what + " is not written back from the earlier backup " +
                                     Ansi(p.file) + ", which no longer waits: " +
                                     (runs[r].judge.parts[i].held ? "the last run that found it as backed up"
                                                                  : "the run that kept it") +
                                     " did not erase the module, which has changed it in use since.");
        continue;
      }
      if (!stands && (fate != PartFate::kWriteBack || (part.item >= 0 ? !writesItems : !eraseAll)))
        continue;
      TakenBackup &t = taken[part.entry];
      t.file = p.file;
      (stands ? t.found : t.written).push_back(part.item);
      if (part.item >= 0) {
        NvItem &item = m_nvItems[part.slot];
        if (!stands) {
          std::string bytes;
          mfplat::ReadWholeFile(p.file, bytes);
          std::memcpy(item.data, bytes.data() + part.offset, NvItem::kDataSize);
          item.backup = NvItem::kRead;
        }
        item.earlier = true;
        itemsTaken[part.entry].insert(part.item);
      } else {
        PartitionBackup &b = m_nvPartitionBackups[part.slot];
        // Named as the firehose files name theirs: from the current folder where it lies below it.
        const std::wstring here = mfplat::CurrentDirectory(), file = p.file;
        const bool below = !here.empty() && file.compare(0, here.size(), here) == 0;
        b.earlier = p.file;
        b.writeFile = below ? file.substr(here.size()) : file;
        partitionsTaken = true;
      }
      if (stands)
        Log("[Restore NV] : " + what + " holds what the earlier backup " + Ansi(p.file) +
            " holds: that backup stands for this run's read of it and waits until this run " +
            (part.item >= 0 && !writesItems ? "has ended well." : "has written it back."));
      else
        TellNamingFile(window, "[Restore NV] : " + what + " is written back from its earlier backup " +
                                   Ansi(p.file) + ", not from this run's read.");
    }
  }
  if (partitionsTaken && SaveNvWriteXml() != 1)
    return stop({"[Restore NV] : The write-back file " +
                 Ansi(m_strNvWriteFile.IsEmpty() ? L"Vantrel_NVBak_Write" : std::wstring(m_strNvWriteFile)) +
                 ".xml could not be written: the earlier backups would not be written back, update stopped before "
                 "the erase! Nothing on the module was erased."},
                "The write-back file cannot be written: see the log.");

  // The items of an item backup wait on, less those that leave now; once this run has ended well,
  // less those it took too. Its parts are the items that wait.
  std::map<size_t, std::vector<int>> itemsOf;
  for (const EarlierRun &run : runs)
    for (const Part &part : run.parts)
      if (part.item >= 0)
        itemsOf[part.entry].push_back(part.item);
  for (const auto &e : itemsLeave) {
    std::vector<int> waiting;
    for (int id : itemsOf[e.first])
      if (!e.second.count(id))
        waiting.push_back(id);
    KeepPendingItems(pending[e.first].file, waiting);
  }
  for (const auto &e : itemsTaken) {
    EarlierItems used{pending[e.first].file, {}};
    for (int id : itemsOf[e.first])
      if (!e.second.count(id) && !itemsLeave[e.first].count(id))
        used.waiting.push_back(id);
    m_usedPendingItems.push_back(used);
  }
  RemovePendingBackups(leave);
  std::vector<TakenBackup> takenParts;
  for (const auto &t : taken)
    takenParts.push_back(t.second);
  NoteTakenBackups(takenParts);

  std::vector<EarlierRun> mine;  // this module's earlier runs, whose backups wait on
  for (size_t r = 0; r < runs.size(); ++r)
    if (j.runs[r].owner == BackupOwner::kThisModule && !j.runs[r].keptData)
      mine.push_back(runs[r]);
  if (AddPendingBackups(OwnBackups(*this, eraseAll, mine, pending)))
    return true;
  const std::string unread = PendingListProblem();
  return stop({CannotKeepList(!unread.empty(), unread.empty() ? mfplat::LastFileError() : unread)},
              ListNote(!unread.empty()));
}

bool CUpdateProcedure::NoteEraseSent(UpdWindow window, bool sent)
{
  if (NotePendingErase(sent) || !sent)
    return true;  // a failed erase that cannot be noted leaves the list saying it may have taken effect
  const std::string unread = PendingListProblem();
  TellNamingFile(window, CannotKeepList(!unread.empty(), unread.empty() ? mfplat::LastFileError() : unread));
  m_strStopNote = ListNote(!unread.empty());
  return false;
}

void CUpdateProcedure::ReleaseWrittenPartitions()
{
  std::vector<CStringW> written;
  for (const PartitionBackup &b : m_nvPartitionBackups)
    written.push_back(b.earlier.IsEmpty() ? FromCurrentFolder(b.readFile) : b.earlier);
  RemovePendingBackups(written);
}

void CUpdateProcedure::ReleaseWrittenItems()
{
  for (const EarlierItems &used : m_usedPendingItems)
    KeepPendingItems(used.file, used.waiting);
  RemovePendingBackups({m_strNvBackupFile});
}
