#include "restore_pending.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "config_updater_ex.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_files.h"
#include "platform_text.h"

namespace {

const wchar_t kListName[] = L"RestorePending.txt";
const char kHeader[] =
    "# NV backups not yet written back to the module they were read from: kind, NV slot, serial number, file\r\n";

// The list as it stands in its file, read again at every use: a run of another process may have
// changed it. Only while the file could not be written does this process's own list stand in for
// it. The stop of a run reads it from another thread.
struct Store {
  std::mutex turn;
  std::wstring path;  // the file the entries were read from; empty: none read yet
  std::vector<PendingBackup> entries;
  bool unwritten = false;  // entries holds what the file could not be given
};

Store &TheStore()
{
  static Store store;
  return store;
}

std::wstring ListPath() { return mfplat::ProgramDirectory() + kListName; }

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

std::vector<PendingBackup> Parse(const std::string &text)
{
  std::vector<PendingBackup> entries;
  for (std::string line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const std::vector<std::string> f = Split(line, '\t');
    if (line.empty() || line[0] == '#' || f.size() != 4 || f[3].empty() || (f[0] != "items" && f[0] != "partition"))
      continue;
    PendingBackup b;
    b.kind = f[0] == "items" ? PendingBackup::kItems : PendingBackup::kPartition;
    b.label = mfplat::AnsiToWide(f[1]);
    b.serial = f[2];
    b.file = mfplat::AnsiToWide(f[3]);
    entries.push_back(b);
  }
  return entries;
}

std::string Format(const std::vector<PendingBackup> &entries)
{
  std::string text = kHeader;
  for (const PendingBackup &b : entries)
    text += (b.kind == PendingBackup::kItems ? "items\t" : "partition\t") + Field(mfplat::WideToAnsi(b.label)) + "\t" +
            Field(b.serial) + "\t" + Field(mfplat::WideToAnsi(b.file)) + "\r\n";
  return text;
}

// Under the store's turn.
void Read(Store &s)
{
  s.path = ListPath();
  s.unwritten = false;
  std::string text;
  s.entries = mfplat::FileExists(s.path) && mfplat::ReadWholeFile(s.path, text) ? Parse(text)
                                                                                : std::vector<PendingBackup>();
}

void ReadIfNeeded(Store &s)
{
  if (s.path != ListPath() || !s.unwritten)
    Read(s);
}

void Write(Store &s)
{
  const bool written = s.entries.empty() ? mfplat::RemoveFile(s.path) : mfplat::ReplaceFile(s.path, Format(s.entries));
  s.unwritten = !written;
  if (!written)
    WriteWholePkLogNamingFile(("[Restore NV] : " + mfplat::WideToAnsi(s.path) +
                               " could not be written: a later run may not know which backups wait to be written back!")
                                  .c_str());
}

}  // namespace

void LoadPendingBackups()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  ReadIfNeeded(s);
  const auto gone = std::stable_partition(s.entries.begin(), s.entries.end(),
                                          [](const PendingBackup &b) { return mfplat::FileExists(b.file); });
  if (gone == s.entries.end())
    return;
  for (auto b = gone; b != s.entries.end(); ++b) {
    const std::string line =
        "[Restore NV] : The backup " + mfplat::WideToAnsi(b->file) + " is gone, it is no longer written back.";
    WriteWholePkLogNamingFile(line.c_str());
  }
  s.entries.erase(gone, s.entries.end());
  Write(s);
}

std::vector<PendingBackup> PendingBackups()
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  ReadIfNeeded(s);
  return s.entries;
}

void AddPendingBackups(const std::vector<PendingBackup> &backups)
{
  if (backups.empty())
    return;
  {
    Store &s = TheStore();
    std::lock_guard<std::mutex> hold(s.turn);
    ReadIfNeeded(s);
    s.entries.insert(s.entries.end(), backups.begin(), backups.end());
    Write(s);
  }
  CConfigUpdaterEx::GetInstance().RefreshPendingPlace();  // it asks the list: not under its turn
}

void RemovePendingBackups(const std::vector<CStringW> &files)
{
  {
    Store &s = TheStore();
    std::lock_guard<std::mutex> hold(s.turn);
    ReadIfNeeded(s);
    const auto written = std::remove_if(s.entries.begin(), s.entries.end(), [&files](const PendingBackup &b) {
      return std::find(files.begin(), files.end(), b.file) != files.end();
    });
    if (written == s.entries.end())
      return;
    s.entries.erase(written, s.entries.end());
    Write(s);
  }
  CConfigUpdaterEx::GetInstance().RefreshPendingPlace();
}

void PendingListPlace(CStringW &folder, CStringW &name)
{
  Store &s = TheStore();
  std::lock_guard<std::mutex> hold(s.turn);
  ReadIfNeeded(s);
  folder.Empty();
  name.Empty();
  if (s.entries.empty())
    return;
  std::wstring dir = mfplat::FolderOf(s.path);
  while (dir.size() > 1 && mfplat::IsPathSeparator(dir.back()))
    dir.pop_back();
  folder = dir;
  name = kListName;
}

std::vector<CStringA> PendingBackupLines()
{
  std::vector<CStringA> lines;
  for (const PendingBackup &b : PendingBackups()) {
    const std::string file = mfplat::WideToAnsi(b.file);
    lines.push_back(b.kind == PendingBackup::kItems
                        ? kit::Format("[Restore NV] : NV items not restored! Their backup: %s", file.c_str())
                        : kit::Format("[Restore NV] : NV partition %s not restored! Its backup: %s",
                                      mfplat::WideToAnsi(b.label).c_str(), file.c_str()));
  }
  return lines;
}

bool IsOfThisModule(const PendingBackup &backup, const CStringA &serial, bool ownReadErased)
{
  if (!backup.serial.IsEmpty() && !serial.IsEmpty())
    return backup.serial == serial;
  return ownReadErased;
}

bool HoldsNoData(const std::string &read)
{
  return !read.empty() && read.find_first_not_of(read[0]) == std::string::npos;
}
