#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "engine_test_util.h"
#include "platform_text.h"
#include "restore_pending.h"

namespace mftest {
namespace {

const char kLastHeader[] =
    "# NV backups not yet written back to the module they were read from: kind, NV slot, serial number, file\r\n";

// An entry as the last release reads the list: it knows four fields and the ANSI code page.
struct OldEntry {
  std::string kind, slot, serial;
  std::wstring file;
  bool operator==(const OldEntry &o) const
  {
    return kind == o.kind && slot == o.slot && serial == o.serial && file == o.file;
  }
};

std::ostream &operator<<(std::ostream &out, const OldEntry &e)
{
  return out << e.kind << "|" << e.slot << "|" << e.serial << "|" << mfplat::WideToUtf8(e.file);
}

// The last release's reader: a line is an entry when it has exactly four tab-separated fields, the
// first "items" or "partition" and the fourth not empty; "#" lines are comments.
std::vector<OldEntry> ReadAsTheLastRelease(const std::string &text)
{
  std::vector<OldEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> f;
    size_t from = 0, tab;
    while ((tab = line.find('\t', from)) != std::string::npos) {
      f.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    f.push_back(line.substr(from));
    if (f.size() == 4 && (f[0] == "items" || f[0] == "partition") && !f[3].empty())
      entries.push_back({f[0], f[1], f[2], mfplat::AnsiToWide(f[3])});
  }
  return entries;
}

PendingBackup Backup(PendingBackup::Kind kind, const std::wstring &label, const std::string &serial,
                     const std::wstring &file, std::vector<int> items = {})
{
  PendingBackup b;
  b.kind = kind;
  b.label = label;
  b.serial = serial;
  b.file = file;
  b.items = std::move(items);
  return b;
}

// The list in the scratch program folder; the whole-package log in the scratch current folder.
class RestorePendingTest : public EngineTest {
 protected:
  RestorePendingTest() : oldCwd_(std::filesystem::current_path())
  {
    std::filesystem::current_path(dir_.path());
    LoadPendingBackups();
  }
  ~RestorePendingTest() override { std::filesystem::current_path(oldCwd_); }

  std::filesystem::path List() { return dir_.path() / "RestorePending.txt"; }
  std::string ListBytes()
  {
    std::string bytes;
    return mfplat::ReadWholeFile(PendingListPath(), bytes) ? bytes : "<unreadable>";
  }
  // A backup file in the program folder.
  std::wstring Made(const std::string &name)
  {
    WriteBytes(dir_.path() / name, "backup");
    return dir_.file(name);
  }
  // Each entry's erase flag, by its file.
  static std::map<std::wstring, int> Erases()
  {
    std::map<std::wstring, int> erase;
    for (const PendingBackup &b : PendingBackups())
      erase[std::wstring(b.file)] = b.erase;
    return erase;
  }

  std::filesystem::path oldCwd_;
};

// Where each entry's run starts: entries of one run share it.
std::vector<size_t> Runs(const std::vector<PendingBackup> &entries)
{
  std::vector<size_t> runs;
  for (const PendingBackup &b : entries) {
    size_t first = 0;
    while (entries[first].run != b.run)
      ++first;
    runs.push_back(first);
  }
  return runs;
}

TEST_F(RestorePendingTest, TheLastReleasesListReads)
{
  struct Want {
    PendingBackup::Kind kind;
    const char *slot, *serial, *file;
    size_t run;  // the first entry of its run
  } const want[] = {
      // Three partitions of one run, then the same three of another.
      {PendingBackup::kPartition, "fsg", "", "C:\\Modflash\\FBAK\\Time10_fsg_nvbak.fbak", 0},
      {PendingBackup::kPartition, "modemst1", "", "C:\\Modflash\\FBAK\\Time10_modemst1_nvbak.fbak", 0},
      {PendingBackup::kPartition, "modemst2", "", "C:\\Modflash\\FBAK\\Time10_modemst2_nvbak.fbak", 0},
      {PendingBackup::kPartition, "fsg", "", "C:\\Modflash\\FBAK\\Time20_fsg_nvbak.fbak", 3},
      {PendingBackup::kPartition, "modemst1", "", "C:\\Modflash\\FBAK\\Time20_modemst1_nvbak.fbak", 3},
      {PendingBackup::kPartition, "modemst2", "", "C:\\Modflash\\FBAK\\Time20_modemst2_nvbak.fbak", 3},
      // Another serial number starts a run; the items come again in the next.
      {PendingBackup::kItems, "", "SN1", "C:\\Modflash\\NVBAK\\Time_30_nvbak.bin", 6},
      {PendingBackup::kPartition, "fsg", "SN1", "C:\\Modflash\\FBAK\\SN1_fsg_nvbak.fbak", 6},
      {PendingBackup::kItems, "", "SN1", "C:\\Modflash\\NVBAK\\Time_40_nvbak.bin", 8},
      {PendingBackup::kPartition, "fsg", "SN2", "C:\\Modflash\\FBAK\\SN2_fsg_nvbak.fbak", 9},
  };
  std::string text = kLastHeader;
  for (const Want &w : want)
    text += std::string(w.kind == PendingBackup::kItems ? "items" : "partition") + "\t" + w.slot + "\t" + w.serial +
            "\t" + w.file + "\r\n";
  WriteBytes(List(), text);
  ASSERT_TRUE(LoadPendingBackups());

  auto check = [&want](const std::vector<PendingBackup> &entries) {
    ASSERT_GE(entries.size(), std::size(want));
    const std::vector<size_t> runs = Runs(entries);
    for (size_t i = 0; i < std::size(want); ++i) {
      SCOPED_TRACE(want[i].file);
      EXPECT_EQ(want[i].kind, entries[i].kind);
      EXPECT_EQ(mfplat::AnsiToWide(want[i].slot), std::wstring(entries[i].label));
      EXPECT_EQ(want[i].serial, std::string(entries[i].serial));
      EXPECT_EQ(mfplat::AnsiToWide(want[i].file), std::wstring(entries[i].file));
      EXPECT_EQ(want[i].run, runs[i]);
      EXPECT_EQ(-1, entries[i].erase);
      EXPECT_EQ(-1, entries[i].size);
      EXPECT_EQ("", entries[i].when);
      EXPECT_TRUE(entries[i].items.empty());
    }
  };
  check(PendingBackups());
  // Written over by this release, they keep all of it; this run's entry is a run of its own.
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", Made("own.fbak"))}));
  const std::vector<PendingBackup> entries = PendingBackups();
  check(entries);
  ASSERT_EQ(std::size(want) + 1, entries.size());
  EXPECT_EQ(std::size(want), Runs(entries).back());
}

// A person lets a backup go by deleting its line; the "#=" line left before it tells of no other
// entry: the last release's line that follows is read as that release wrote it.
TEST_F(RestorePendingTest, ADeletedEntrysDetailsTellOfNoOtherEntry)
{
  PendingBackup gone = Backup(PendingBackup::kPartition, L"fsg", "SN1", Made("gone.fbak"));
  ASSERT_TRUE(AddPendingBackups({gone}));
  ASSERT_TRUE(NotePendingErase(true));
  std::string text = ListBytes();
  const size_t entry = text.find("partition\tfsg\t");
  ASSERT_NE(std::string::npos, entry) << text;
  text.erase(entry);
  const std::wstring next = Made("next.fbak");
  text += "partition\tmodemst1\tSN9\t" + mfplat::WideToAnsi(next) + "\r\n";
  WriteBytes(List(), text);

  const std::vector<PendingBackup> entries = PendingBackups();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(L"modemst1", std::wstring(entries[0].label));
  EXPECT_EQ(next, std::wstring(entries[0].file));
  EXPECT_EQ("SN9", std::string(entries[0].serial));
  EXPECT_EQ(-1, entries[0].erase);
  EXPECT_EQ(-1, entries[0].size);
  EXPECT_EQ("", entries[0].when);
}

TEST_F(RestorePendingTest, TheLastReleaseReadsEveryEntryThisReleaseWrites)
{
  // The last release's own line, written over by this release.
  const std::string dir = mfplat::WideToAnsi(dir_.dir());
  WriteBytes(List(), kLastHeader + ("partition\tfsg\tSN3\t" + dir + "old.fbak\r\n"));
  ASSERT_TRUE(LoadPendingBackups());
  std::vector<PendingBackup> own = {
      Backup(PendingBackup::kPartition, L"fsg", "SN1", dir_.dir() + L"FBAK\\SN1_fsg_nvbak.fbak"),
      Backup(PendingBackup::kPartition, L"modemst1", "", dir_.dir() + L"FBAK\\Time7_modemst1_nvbak.fbak"),
      Backup(PendingBackup::kItems, L"", "SN1", dir_.dir() + L"NVBAK\\Time_7_nvbak.bin", {10, 550}),
  };
  own[0].size = 4096;
  own[0].crc = 0x1234abcd;
  const std::wstring accented = dir_.dir() + L"FBAK\\caf\u00e9_fsg_nvbak.fbak";
  if (mfplat::AnsiToWide(mfplat::WideToAnsi(accented)) == accented)  // the ANSI code page has it
    own.push_back(Backup(PendingBackup::kPartition, L"fsg", "SN2", accented));
  ASSERT_TRUE(AddPendingBackups(own));
  ASSERT_TRUE(NotePendingErase(true));

  std::vector<OldEntry> want = {{"partition", "fsg", "SN3", mfplat::AnsiToWide(dir + "old.fbak")}};
  for (const PendingBackup &b : own)
    want.push_back({b.kind == PendingBackup::kItems ? "items" : "partition", mfplat::WideToAnsi(b.label),
                    std::string(b.serial), std::wstring(b.file)});
  EXPECT_EQ(want, ReadAsTheLastRelease(ListBytes()));
}

// The ANSI code page lacks these characters under Windows: the path goes through UTF-8.
TEST_F(RestorePendingTest, PathsOutsideTheAnsiCodePageReadBackAsWritten)
{
  const wchar_t sep = dir_.dir().back();
  const std::wstring folder = dir_.dir() + L"\u041f\u0440\u043e\u0448\u0438\u0432\u043a\u0430_\u56fa\u4ef6" + sep;
  ASSERT_TRUE(mfplat::CreateDirectory(folder));
  mfplat::SetProgramDirectory(folder);
  ASSERT_TRUE(LoadPendingBackups());
  const std::wstring partition = folder + L"FBAK" + sep + L"SN1_fsg_nvbak.fbak";
  const std::wstring items = folder + L"NVBAK" + sep + L"Time_7_nvbak.bin";
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", partition),
                                 Backup(PendingBackup::kItems, L"", "SN1", items, {10})}));
  EXPECT_TRUE(mfplat::FileExists(folder + L"RestorePending.txt"));
  std::vector<PendingBackup> entries = PendingBackups();
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(partition, std::wstring(entries[0].file));
  EXPECT_EQ(items, std::wstring(entries[1].file));

  // Written over, they keep their paths.
  ASSERT_TRUE(KeepPendingItems(items, {}));
  entries = PendingBackups();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(partition, std::wstring(entries[0].file));
}

TEST_F(RestorePendingTest, LinesThatCannotBeReadAreKeptAndNamed)
{
  const std::string dir = mfplat::WideToAnsi(dir_.dir());
  const std::string unreadable[] = {
      "partition\tfsg\tSN1\t" + dir + "b.fbak\textra",
      "nvram\tfsg\tSN1\t" + dir + "c.fbak",
      "partition\tfsg\tSN1\t",
      "#=\trun\tr2\twhen\t\terase\t2\r\nitems\t\tSN1\t" + dir + "d.bin",
      "#=\trun\tr3\tsize\t12x\r\npartition\tfsg\tSN1\t" + dir + "e.fbak",
      "#=\trun\tr4\tcrc\t1234\r\npartition\tfsg\tSN1\t" + dir + "f.fbak",
      "#=\trun\tr5\titems\t10,x\r\nitems\t\tSN1\t" + dir + "g.bin",
      "#=\trun\t\tfile\t" + dir + "h.bin\r\nitems\t\tSN1\t" + dir + "h.bin",
      "#=\trun\tr6\tfile\t\r\nitems\t\tSN1\t" + dir + "i.bin",
      "#=\trun\r\nitems\t\tSN1\t" + dir + "j.bin",
  };
  const std::wstring readable = Made("a.fbak");
  std::string text = kLastHeader;
  text += "partition\tfsg\tSN1\t" + mfplat::WideToAnsi(readable) + "\r\n";
  for (const std::string &line : unreadable)
    text += line + "\r\n";
  WriteBytes(List(), text);
  ASSERT_TRUE(LoadPendingBackups());
  ASSERT_EQ(1u, PendingBackups().size());

  const std::wstring own = Made("own.fbak");
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", own)}));
  ASSERT_TRUE(RemovePendingBackups({readable, own}));
  EXPECT_TRUE(PendingBackups().empty());
  const std::string after = ListBytes();
  std::vector<CStringA> want;
  for (const std::string &line : unreadable) {
    EXPECT_NE(std::string::npos, after.find(line + "\r\n")) << line;
    want.push_back(CStringA("[Restore NV] : A line of " + mfplat::WideToAnsi(PendingListPath()) +
                            " cannot be read, it is kept as it stands and may name a backup of this module: " +
                            line.substr(line.find('\n') + 1)));
  }
  EXPECT_EQ(want, PendingBackupLines());
  EXPECT_TRUE(PendingMayBeThisModules());
}

// Never taken as empty (which would let a backup of this module go unnamed, and be erased over)
// nor written over (which would lose what it holds).
TEST_F(RestorePendingTest, AListThatCannotBeReadIsNeitherEmptyNorWrittenOver)
{
  const std::wstring path = PendingListPath();
  const std::wstring theirs = Made("theirs.fbak");
  struct Case {
    const char *name;
    std::function<void()> make;    // the list as it stands
    std::function<void()> before;  // each use of it
    std::string why;
  };
  std::vector<Case> cases = {
      {"a folder at its name", [this] { std::filesystem::create_directory(List()); }, [] {}, "it is a folder"},
  };
#ifndef _WIN32
  // Another program holds it: a backup of another module waits, which alone names nothing of this one.
  cases.push_back({"a read that fails",
                   [&] {
                     ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN2", theirs)}));
                     NotePendingOwner(theirs, BackupOwner::kAnother, "serial number SN2, this module's is SN1");
                     ASSERT_FALSE(PendingMayBeThisModules());
                   },
                   [&path] { mfplat::FailFileAccess(path, 1, false); }, std::strerror(EBUSY)});
#endif
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(List());
    ASSERT_TRUE(LoadPendingBackups());
    c.make();
    const std::string before = mfplat::IsDirectory(path) ? "<folder>" : ListBytes();

    c.before();
    EXPECT_FALSE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", Made("own.fbak"))}));
    c.before();
    EXPECT_FALSE(RemovePendingBackups({theirs}));
    EXPECT_EQ(before, mfplat::IsDirectory(path) ? "<folder>" : ListBytes());
    if (mfplat::IsDirectory(path)) {
      EXPECT_TRUE(std::filesystem::is_empty(List()));
    }

    c.before();
    CStringW folder, name;
    PendingListPlace(folder, name);
    EXPECT_EQ(dir_.dir(), std::wstring(folder) + dir_.dir().back());
    EXPECT_EQ(L"RestorePending.txt", std::wstring(name));
    c.before();
    EXPECT_EQ(std::vector<CStringA>{CStringA("[Restore NV] : " + mfplat::WideToAnsi(path) + " cannot be read (" +
                                             c.why + "): NV backups of this module may wait to be written back. "
                                                     "Close the program that holds it, or make it readable, and "
                                                     "start again.")},
              PendingBackupLines());
    c.before();
    EXPECT_TRUE(PendingMayBeThisModules());
    c.before();
    EXPECT_TRUE(PendingBackups().empty());
    EXPECT_EQ(c.why, PendingListProblem());
    c.before();
    EXPECT_FALSE(LoadPendingBackups());
    EXPECT_EQ(c.why, PendingListProblem());
    EXPECT_EQ(before, mfplat::IsDirectory(path) ? "<folder>" : ListBytes());
  }
}

#ifndef _WIN32
TEST_F(RestorePendingTest, AListThatCannotBeWrittenTakesNoBackup)
{
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", Made("first.fbak"))}));
  const std::string before = ListBytes();
  mfplat::FailFileAccess(PendingListPath(), 0, true);
  EXPECT_FALSE(AddPendingBackups({Backup(PendingBackup::kPartition, L"modemst1", "SN1", Made("second.fbak"))}));
  mfplat::FailFileAccess(PendingListPath(), 0, false);
  EXPECT_EQ(before, ListBytes());
}
#endif

// A backup moved away for a while is written back once it is in its place again: its line stays.
TEST_F(RestorePendingTest, ABackupWhoseFileIsMissingKeepsItsLineAndIsNamed)
{
  const std::wstring there = Made("fsg.fbak"), missing = dir_.file("gone_nvbak.bin");
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", there),
                                 Backup(PendingBackup::kItems, L"", "SN1", missing, {10})}));
  const std::string before = ListBytes();
  ASSERT_TRUE(LoadPendingBackups());  // the next run
  EXPECT_EQ(before, ListBytes());
  EXPECT_EQ(2u, PendingBackups().size());
  const std::vector<CStringA> want = {
      CStringA("[Restore NV] : NV partition fsg not restored, it may be this module's! A run with Erase all on the "
               "module it came from writes it back. Its backup: " +
               mfplat::WideToAnsi(there)),
      CStringA("[Restore NV] : NV items not restored, they may be this module's! A run from the diagnostics port "
               "with Erase all on the module they came from writes them back. The file is missing: it is written "
               "back once it is in its place again; deleting its line from " +
               mfplat::WideToAnsi(PendingListPath()) + " lets it go. Their backup: " + mfplat::WideToAnsi(missing)),
  };
  EXPECT_EQ(want, PendingBackupLines());
}

TEST_F(RestorePendingTest, EraseMarksOnlyThisRunsEntriesAndItemsNarrow)
{
  const std::wstring earlier = Made("earlier.fbak"), old = Made("old_nvbak.bin");
  WriteBytes(List(), std::string(kLastHeader) + "#=\trun\tr1\twhen\t2026-01-04 10:00:00\terase\t0\tfile\t" +
                         mfplat::WideToUtf8(earlier) + "\r\npartition\tfsg\tSN1\t" + mfplat::WideToAnsi(earlier) +
                         "\r\nitems\t\tSN1\t" + mfplat::WideToAnsi(old) + "\r\n");
  ASSERT_TRUE(LoadPendingBackups());
  const std::string before = ListBytes();
  EXPECT_TRUE(NotePendingErase(true));  // this run listed nothing
  EXPECT_EQ(before, ListBytes());

  const std::wstring fsg = Made("fsg.fbak"), items = Made("items_nvbak.bin");
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", fsg),
                                 Backup(PendingBackup::kItems, L"", "SN1", items, {10, 20, 30})}));
  using Erase = std::map<std::wstring, int>;
  EXPECT_EQ((Erase{{earlier, 0}, {old, -1}, {fsg, 0}, {items, 0}}), Erases());
  ASSERT_TRUE(NotePendingErase(true));
  EXPECT_EQ((Erase{{earlier, 0}, {old, -1}, {fsg, 1}, {items, 1}}), Erases());
  ASSERT_TRUE(NotePendingErase(false));
  EXPECT_EQ((Erase{{earlier, 0}, {old, -1}, {fsg, 0}, {items, 0}}), Erases());

  // The next run, started within the same second, has entries of its own.
  ASSERT_TRUE(LoadPendingBackups());
  ASSERT_TRUE(NotePendingErase(true));
  EXPECT_EQ((Erase{{earlier, 0}, {old, -1}, {fsg, 0}, {items, 0}}), Erases());
  const std::wstring next = Made("next.fbak");
  ASSERT_TRUE(AddPendingBackups({Backup(PendingBackup::kPartition, L"fsg", "SN1", next)}));
  ASSERT_TRUE(NotePendingErase(true));
  EXPECT_EQ((Erase{{earlier, 0}, {old, -1}, {fsg, 0}, {items, 0}, {next, 1}}), Erases());

  ASSERT_TRUE(KeepPendingItems(items, {20}));
  std::vector<PendingBackup> entries = PendingBackups();
  ASSERT_EQ(5u, entries.size());
  EXPECT_EQ(std::vector<int>{20}, entries[3].items);
  EXPECT_TRUE(entries[1].items.empty());  // the earlier release's items entry
  ASSERT_TRUE(KeepPendingItems(items, {}));
  entries = PendingBackups();
  ASSERT_EQ(4u, entries.size());
  for (const PendingBackup &b : entries)
    EXPECT_NE(items, std::wstring(b.file));
}

// The earlier entries a run takes parts of carry its erase too; after an erase that answered
// failure they are as they were, and hold the parts the run found as backed up. Held parts are
// written and read back, and leave with their items.
TEST_F(RestorePendingTest, ARunsEraseIsNotedOnTheEarlierEntriesItTakes)
{
  const std::wstring fsg = Made("fsg.fbak"), st1 = Made("modemst1.fbak"), items = Made("items_nvbak.bin"),
                     other = Made("other.fbak");
  auto entry = [](const char *erase, const std::wstring &file, const char *kind, const char *label) {
    return std::string("#=\trun\tr1\twhen\t2026-01-04 10:00:00\terase\t") + erase + "\tfile\t" +
           mfplat::WideToUtf8(file) + "\tlabel\t" + label + "\r\n" + kind + "\t" + label + "\t\t" +
           mfplat::WideToAnsi(file) + "\r\n";
  };
  WriteBytes(List(), std::string(kLastHeader) + entry("1", fsg, "partition", "fsg") +
                         entry("0", st1, "partition", "modemst1") + entry("1", items, "items", "") +
                         entry("1", other, "partition", "modemst2"));
  ASSERT_TRUE(KeepPendingItems(items, {10, 20, 30}));
  using Marks = std::map<std::wstring, std::pair<int, std::vector<int>>>;
  auto marks = [] {
    Marks m;
    for (const PendingBackup &b : PendingBackups())
      m[std::wstring(b.file)] = {b.erase, b.held};
    return m;
  };

  // Found fsg and item 10 as backed up, writes modemst1 and item 20 back.
  ASSERT_TRUE(LoadPendingBackups());
  NoteTakenBackups({{fsg, {}, {-1}}, {st1, {-1}, {}}, {items, {20}, {10}}});
  ASSERT_TRUE(NotePendingErase(true));
  EXPECT_EQ((Marks{{fsg, {1, {}}}, {st1, {1, {}}}, {items, {1, {}}}, {other, {1, {}}}}), marks());
  ASSERT_TRUE(NotePendingErase(false));
  EXPECT_EQ((Marks{{fsg, {1, {-1}}}, {st1, {0, {}}}, {items, {1, {10}}}, {other, {1, {}}}}), marks());
  EXPECT_EQ(4u, ReadAsTheLastRelease(ListBytes()).size());

  // The next run writes fsg and item 10 back and finds item 30 as backed up: none of them is held
  // once its erase is sent; a failed one holds item 30 alone.
  ASSERT_TRUE(LoadPendingBackups());
  NoteTakenBackups({{fsg, {-1}, {}}, {items, {10}, {30}}});
  ASSERT_TRUE(NotePendingErase(true));
  EXPECT_EQ((Marks{{fsg, {1, {}}}, {st1, {0, {}}}, {items, {1, {}}}, {other, {1, {}}}}), marks());
  ASSERT_TRUE(NotePendingErase(false));
  EXPECT_EQ((Marks{{fsg, {1, {-1}}}, {st1, {0, {}}}, {items, {1, {10, 30}}}, {other, {1, {}}}}), marks());
  ASSERT_TRUE(KeepPendingItems(items, {20, 30}));
  EXPECT_EQ((std::pair<int, std::vector<int>>{1, {30}}), marks()[items]);
}

}  // namespace
}  // namespace mftest
