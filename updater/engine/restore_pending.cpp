#include "restore_pending.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "config_updater_ex.h"
#include "crc32.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"

namespace {

const wchar_t kListName[] = L"RestorePending.txt";
const char kHeader[] =
    "# NV backups not yet written back to the module they were read from: kind, NV slot, serial number, file\r\n"
    "# A \"#=\" line tells of the entry after it: the run that kept it and when that run started, whether its "
    "erase may have taken effect, the file's size and CRC-32 as read, the NV items that still wait, the parts a "
    "later run found as it holds them before an erase that failed (-1: the partition), the NV slot and the file in "
    "UTF-8\r\n";

// A line of the list: an entry, or a line that cannot be read, kept as it stands (with the "#="
// line before it).
struct Line {
  bool readable = true;
  std::string raw;
  PendingBackup entry;
};

struct Judged {
  BackupOwner owner;
  std::string why;
};

// An earlier entry this run takes parts of, and its marks before this run's erase was noted on it.
struct Taken {
  TakenBackup parts;
  bool noted = false;
  int erase = -1;
  std::vector<int> held;
};

// This process's part of the list. The stop of a run reads it from another thread.
struct Store {
  std::mutex turn;
  std::string problem;         // why the list could not be read at its last use
  std::string runName, runWhen;  // this run's; the name is given when it first lists a backup
  std::set<std::wstring> own;    // the files of the backups this run listed
  std::map<std::wstring, Judged> owners;  // by file, as this run judged them
  std::vector<Taken> taken;
};

Store &TheStore()
{
  static Store store;
  return store;
}

std::string Ansi(const std::wstring &s) { return mfplat::WideToAnsi(s); }

void Log(const std::string &text) { WriteWholePkLogNamingFile(text.c_str()); }

// A field holds no tab or line end: they separate the fields and the entries.
std::string Field(std::string text)
{
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

std::vector<std::string> Split(const std::string &line, char sep)
{
  std::vector<std::string> parts;
  size_t start = 0, at;
  while ((at = line.find(sep, start)) != std::string::npos) {
    parts.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(line.substr(start));
  return parts;
}

// A text as the last release writes and reads it (the ANSI code page), where it survives that;
// else UTF-8, which that release could not name either.
std::string AsTheLastReleaseHasIt(const std::wstring &text)
{
  const std::string ansi = mfplat::WideToAnsi(text);
  return mfplat::AnsiToWide(ansi) == text ? ansi : mfplat::WideToUtf8(text);
}

bool Digits(const std::string &s) { return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos; }

// NV item numbers ("550,6853"; -1 among them where parts may name a partition); false when one of
// them cannot be read.
bool ReadParts(const std::string &value, bool partition, std::vector<int> &parts)
{
  parts.clear();
  for (const std::string &id : value.empty() ? std::vector<std::string>() : Split(value, ',')) {
    if (partition && id == "-1") {
      parts.push_back(-1);
      continue;
    }
    if (!Digits(id) || id.size() > 5)
      return false;
    parts.push_back(std::stoi(id));
  }
  return true;
}

std::string PartsText(const std::vector<int> &parts)
{
  std::string text;
  for (int id : parts)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// The "#=" line's pairs into the entry; false when one of them cannot be read.
bool ReadDetails(const std::string &meta, PendingBackup &b)
{
  const std::vector<std::string> f = Split(meta.substr(2), '\t');
  if (f.size() % 2 == 0 || !f[0].empty())
    return false;  // "#=", then key and value pairs
  for (size_t i = 1; i + 1 < f.size(); i += 2) {
    const std::string &key = f[i], &value = f[i + 1];
    if (key == "run") {
      b.run = value;
    } else if (key == "when") {
      b.when = value;
    } else if (key == "erase") {
      if (value != "" && value != "0" && value != "1")
        return false;
      b.erase = value.empty() ? -1 : value == "1";
    } else if (key == "size") {
      if (!value.empty() && !Digits(value))
        return false;
      b.size = value.empty() ? -1 : std::stoll(value);
    } else if (key == "crc") {
      if (!value.empty() && (value.size() != 8 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
        return false;
      b.crc = value.empty() ? 0 : static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    } else if (key == "items") {
      if (!ReadParts(value, false, b.items))
        return false;
    } else if (key == "held") {
      if (!ReadParts(value, true, b.held))
        return false;
    } else if (key == "label") {
      b.label = mfplat::Utf8ToWide(value);
    } else if (key == "file") {
      if (value.empty())
        return false;
      b.file = mfplat::Utf8ToWide(value);
    }
  }
  return !b.run.empty();
}

bool ReadEntry(const std::string &line, const std::string &meta, PendingBackup &b)
{
  const std::vector<std::string> f = Split(line, '\t');
  if (f.size() != 4 || f[3].empty() || (f[0] != "items" && f[0] != "partition"))
    return false;
  b.kind = f[0] == "items" ? PendingBackup::kItems : PendingBackup::kPartition;
  b.label = mfplat::AnsiToWide(f[1]);
  b.serial = f[2];
  b.file = mfplat::AnsiToWide(f[3]);
  if (meta.empty())
    return true;
  PendingBackup details = b;
  if (!ReadDetails(meta, details))
    return false;
  // A "#=" line tells of the entry after it only when it names the same file and slot: one whose
  // entry a person deleted tells of nothing.
  if (Field(AsTheLastReleaseHasIt(details.file)) == f[3] && Field(AsTheLastReleaseHasIt(details.label)) == f[1])
    b = details;
  return true;
}

// The last release's entries tell no run: an entry of such a run follows the one before it, with
// the same serial number, until a part comes again (each run listed its parts at once).
void NameEarlierReleaseRuns(std::vector<Line> &lines)
{
  std::set<std::string> taken;
  for (const Line &l : lines)
    taken.insert(l.entry.run);
  std::string current;
  CStringA serial;
  std::set<std::pair<int, std::wstring>> parts;
  int n = 0;
  for (Line &l : lines) {
    if (!l.readable || !l.entry.run.empty()) {
      current.clear();
      continue;
    }
    const std::pair<int, std::wstring> part{l.entry.kind, l.entry.label};
    if (current.empty() || l.entry.serial != serial || parts.count(part)) {
      do
        current = "earlier release " + std::to_string(++n);
      while (taken.count(current));
      serial = l.entry.serial;
      parts.clear();
    }
    parts.insert(part);
    l.entry.run = current;
  }
}

std::vector<Line> Parse(const std::string &text)
{
  std::vector<Line> lines;
  std::string meta;
  for (std::string line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("#=", 0) == 0) {
      meta = line;
      continue;
    }
    if (line.empty() || line[0] == '#') {
      meta.clear();
      continue;
    }
    Line l;
    if (!ReadEntry(line, meta, l.entry)) {
      l = Line();
      l.readable = false;
      l.raw = meta.empty() ? line : meta + "\r\n" + line;
    }
    meta.clear();
    lines.push_back(l);
  }
  NameEarlierReleaseRuns(lines);
  return lines;
}

std::string Format(const std::vector<Line> &lines)
{
  std::string text = kHeader;
  for (const Line &l : lines) {
    if (!l.readable) {
      text += l.raw + "\r\n";
      continue;
    }
    const PendingBackup &b = l.entry;
    text += "#=\trun\t" + Field(b.run) + "\twhen\t" + Field(b.when) + "\terase\t" +
            (b.erase < 0 ? "" : b.erase ? "1" : "0") + "\tsize\t" + (b.size < 0 ? "" : std::to_string(b.size)) +
            "\tcrc\t" + (b.size < 0 ? std::string() : kit::Format("%08x", b.crc)) + "\titems\t" +
            PartsText(b.items) + "\theld\t" + PartsText(b.held) + "\tlabel\t" + Field(mfplat::WideToUtf8(b.label)) +
            "\tfile\t" + Field(mfplat::WideToUtf8(b.file)) + "\r\n";
    text += (b.kind == PendingBackup::kItems ? "items\t" : "partition\t") + Field(AsTheLastReleaseHasIt(b.label)) +
            "\t" + Field(b.serial) + "\t" + Field(AsTheLastReleaseHasIt(b.file)) + "\r\n";
  }
  return text;
}

std::wstring ListPath() { return mfplat::ProgramDirectory() + kListName; }

// Under the store's turn: the list's lines; false when it is there and cannot be read.
bool Read(Store &s, std::vector<Line> &lines)
{
  lines.clear();
  const std::wstring path = ListPath();
  std::string text;
  if (!mfplat::FileExists(path)) {
    s.problem.clear();
    return true;
  }
  if (!mfplat::ReadWholeFile(path, text)) {
    s.problem = mfplat::LastFileError();
    if (s.problem.empty())
      s.problem = "it cannot be read";
    return false;
  }
  s.problem.clear();
  lines = Parse(text);
  return true;
}

bool Write(const std::vector<Line> &lines)
{
  const std::wstring path = ListPath();
  if (lines.empty() ? mfplat::RemoveFile(path) : mfplat::ReplaceFile(path, Format(lines)))
    return true;
  const std::string why = lines.empty() ? "it cannot be removed" : mfplat::LastFileError();
  Log("[Restore NV] : " + Ansi(path) + " could not be written (" + why + ").");
  return false;
}

// Reads the list and writes what change made of it (when it says it changed anything): false when
// the list could not be read (nothing is written then) or written.
template <typename Change>
bool Update(Change change)
{
  bool written = true;
  {
    Store &s = TheStore();
    std::lock_guard<std::mutex> hold(s.turn);
    std::vector<Line> lines;
    if (!Read(s, lines)) {
      Log("[Restore NV] : " + Ansi(ListPath()) + " cannot be read (" + s.problem + "), it is not changed.");
      return false;
    }
    if (!change(s, lines))
      return true;
    written = Write(lines);
  }
  CConfigUpdaterEx::GetInstance().RefreshPendingPlace();  // it asks the list: not under its turn
  return written;
}

std::string LocalTimeText()
{
  const mfplat::LocalTime t = mfplat::Now();
  return kit::Format("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool IsMissing(const PendingBackup &b) { return !mfplat::FileExists(b.file) || mfplat::IsDirectory(b.file); }

CStringA EntryLine(const PendingBackup &b, const Judged &judged)
{
  const bool items = b.kind == PendingBackup::kItems;
  const std::string what = items ? "NV items" : "NV partition " + Ansi(b.label);
  const std::string it = items ? "them" : "it";
  const std::string run = items ? "A run from the diagnostics port with Erase all" : "A run with Erase all";
  std::string line = "[Restore NV] : " + what;
  switch (judged.owner) {
    case BackupOwner::kThisModule:
      line += " not restored! " + run + " on this module writes " + it + " back.";
      break;
    case BackupOwner::kMaybeThisModule:
      line += std::string(" not restored, ") + (items ? "they" : "it") + " may be this module's! " + run +
              " on the module " + (items ? "they" : "it") + " came from writes " + it + " back.";
      break;
    case BackupOwner::kAnother:
      line += std::string(" of another module") + (judged.why.empty() ? "" : " (" + judged.why + ")") +
              (items ? " are" : " is") + " kept for the module " + (items ? "they" : "it") + " came from: " +
              (items ? "a run from the diagnostics port with Erase all" : "a run with Erase all") +
              " on that module writes " + it + " back.";
      break;
  }
  if (IsMissing(b))
    line += " The file is missing: it is written back once it is in its place again; deleting its line from " +
            Ansi(ListPath()) + " lets it go.";
  return line + (items ? " Their backup: " : " Its backup: ") + Ansi(b.file);
}

}  // namespace

bool LoadPendingBackups()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  s.runName.clear();
  s.runWhen = LocalTimeText();
  s.own.clear();
  s.owners.clear();
  s.taken.clear();
  std::vector<Line> lines;
  if (Read(s, lines))
    return true;
  Log("[Restore NV] : " + Ansi(ListPath()) + " cannot be read (" + s.problem +
      "): which NV backups wait to be written back is not known.");
  return false;
}

std::string PendingListProblem()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  return s.problem;
}

std::wstring PendingListPath() { return ListPath(); }

std::vector<PendingBackup> PendingBackups()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  std::vector<Line> lines;
  Read(s, lines);
  std::vector<PendingBackup> entries;
  for (const Line &l : lines)
    if (l.readable)
      entries.push_back(l.entry);
  return entries;
}

bool AddPendingBackups(std::vector<PendingBackup> backups)
{
  if (backups.empty())
    return true;
  return Update([&backups](Store &s, std::vector<Line> &lines) {
    std::set<std::string> taken;
    for (const Line &l : lines)
      taken.insert(l.entry.run);
    for (PendingBackup &b : backups) {
      if (b.run.empty() && s.runName.empty()) {
        s.runName = s.runWhen;
        for (int n = 2; taken.count(s.runName); ++n)
          s.runName = s.runWhen + " (" + std::to_string(n) + ")";
      }
      if (b.run.empty())
        b.run = s.runName;
      b.when = s.runWhen;
      s.own.insert(std::wstring(b.file));
      b.erase = 0;
      s.owners[b.file] = {BackupOwner::kThisModule, ""};
      Line l;
      l.entry = b;
      lines.push_back(l);
    }
    return true;
  });
}

void NoteTakenBackups(std::vector<TakenBackup> taken)
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  s.taken.clear();
  for (TakenBackup &t : taken)
    s.taken.push_back({std::move(t), false, -1, {}});
}

namespace {

bool Holds(const std::vector<int> &parts, int part)
{
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

// An earlier entry this run takes parts of, as this run's erase leaves it.
void NoteErase(Taken &t, PendingBackup &b, bool mayHaveTakenEffect)
{
  if (mayHaveTakenEffect) {
    if (!t.noted) {
      t.noted = true;
      t.erase = b.erase;
      t.held = b.held;
    }
    // The erase may take them: none of them is held as this run found it any more.
    b.erase = 1;
    b.held.erase(std::remove_if(b.held.begin(), b.held.end(),
                                [&t](int part) { return Holds(t.parts.written, part) || Holds(t.parts.found, part); }),
                 b.held.end());
    return;
  }
  if (t.noted) {
    b.erase = t.erase;
    b.held = t.held;
    t.noted = false;
  }
  for (int part : t.parts.found)
    if (!Holds(b.held, part))
      b.held.push_back(part);
}

}  // namespace

bool NotePendingErase(bool mayHaveTakenEffect)
{
  {
    Store &s = TheStore();
    std::lock_guard<std::mutex> hold(s.turn);
    if (s.own.empty() && s.taken.empty())
      return true;  // this run listed nothing and takes nothing
  }
  return Update([mayHaveTakenEffect](Store &s, std::vector<Line> &lines) {
    bool changed = false;
    for (Line &l : lines) {
      if (!l.readable)
        continue;
      if (s.own.count(std::wstring(l.entry.file))) {
        l.entry.erase = mayHaveTakenEffect ? 1 : 0;
        // In an earlier run of the module, whose marks tell what its own erase may have done: what
        // this run read just before an erase that answered failure is held.
        l.entry.held.clear();
        if (!mayHaveTakenEffect && l.entry.run != s.runName)
          l.entry.held = l.entry.kind == PendingBackup::kPartition ? std::vector<int>{-1} : l.entry.items;
        changed = true;
      }
      for (Taken &t : s.taken)
        if (l.entry.file == t.parts.file) {
          NoteErase(t, l.entry, mayHaveTakenEffect);
          changed = true;
        }
    }
    return changed;
  });
}

bool RemovePendingBackups(const std::vector<CStringW> &files)
{
  return Update([&files](Store &, std::vector<Line> &lines) {
    const auto gone = std::remove_if(lines.begin(), lines.end(), [&files](const Line &l) {
      return l.readable && std::find(files.begin(), files.end(), l.entry.file) != files.end();
    });
    const bool changed = gone != lines.end();
    lines.erase(gone, lines.end());
    return changed;
  });
}

bool KeepPendingItems(const CStringW &file, const std::vector<int> &items)
{
  if (items.empty())
    return RemovePendingBackups({file});
  return Update([&file, &items](Store &, std::vector<Line> &lines) {
    bool changed = false;
    for (Line &l : lines)
      if (l.readable && l.entry.kind == PendingBackup::kItems && l.entry.file == file && l.entry.items != items) {
        l.entry.items = items;
        l.entry.held.erase(std::remove_if(l.entry.held.begin(), l.entry.held.end(),
                                          [&items](int id) { return !Holds(items, id); }),
                           l.entry.held.end());
        changed = true;
      }
    return changed;
  });
}

void NotePendingOwner(const CStringW &file, BackupOwner owner, const std::string &why)
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  s.owners[file] = {owner, why};
}

std::vector<CStringA> PendingBackupLines()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  std::vector<Line> lines;
  if (!Read(s, lines))
    return {CStringA("[Restore NV] : " + Ansi(ListPath()) + " cannot be read (" + s.problem +
                     "): NV backups of this module may wait to be written back. Close the program that holds it, "
                     "or make it readable, and start again.")};
  std::vector<CStringA> told;
  for (const Line &l : lines) {
    if (!l.readable) {
      told.push_back("[Restore NV] : A line of " + Ansi(ListPath()) +
                     " cannot be read, it is kept as it stands and may name a backup of this module: " +
                     l.raw.substr(l.raw.rfind('\n') == std::string::npos ? 0 : l.raw.rfind('\n') + 1));
      continue;
    }
    const auto judged = s.owners.find(l.entry.file);
    told.push_back(EntryLine(l.entry, judged == s.owners.end() ? Judged{BackupOwner::kMaybeThisModule, ""}
                                                                : judged->second));
  }
  return told;
}

bool PendingMayBeThisModules()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  std::vector<Line> lines;
  if (!Read(s, lines))
    return true;
  return std::any_of(lines.begin(), lines.end(), [&s](const Line &l) {
    if (!l.readable)
      return true;
    const auto judged = s.owners.find(l.entry.file);
    return judged == s.owners.end() || judged->second.owner != BackupOwner::kAnother;
  });
}

void PendingListPlace(CStringW &folder, CStringW &name)
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  std::vector<Line> lines;
  folder.Empty();
  name.Empty();
  if (Read(s, lines) && lines.empty())
    return;
  std::wstring dir = mfplat::FolderOf(ListPath());
  while (dir.size() > 1 && mfplat::IsPathSeparator(dir.back()))
    dir.pop_back();
  folder = dir;
  name = kListName;
}

uint32_t BackupCrc(const std::string &bytes) { return kit::Crc32(bytes); }
