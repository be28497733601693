// The run a person starts after an erase-all run that failed or was stopped while it held backups:
// the first run is made in a copy of this process, which ends with it; the second runs here, in
// the same program folder, and knows of the first only what the first left on disk.
#include <csignal>
#include <cstdio>

#include "whole_update_test_util.h"

namespace mftest {
namespace {

const char *const kLabels[] = {"fsg", "modemst1", "modemst2"};
const std::string kEdl = "at+syscmd=sys_reboot edl";

// How a run says that an earlier backup of a part it found as that backup holds it stands for its
// own read, after "[Restore NV] : NV item 10 holds what the earlier backup <file>".
const std::string kStandsFor =
    " holds: that backup stands for this run's read of it and waits until this run has written it back.\n";

// A path the engine names ("FBAK\\x" below a folder) as this system takes it.
std::string NativeOf(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

class PendingTest : public WholeUpdateTest {
 protected:
  // The program stopped (as after its X or a signal) once the run shows text: the copy of the
  // process the run goes on in ends there with code 2.
  void StopAt(const char *text)
  {
    AtText(text, [] {
      StopWholeRun();
      _exit(2);
    });
  }

  // A copy of this process that makes an update run and ends there: its exit code. The links to
  // its peers' ptys, which it leaves, are removed.
  int RunInACopy(const std::function<void()> &run)
  {
    const int status = InACopy([&] {
      // The copy starts with this test's failures so far: only its own count.
      const testing::TestResult &result = *testing::UnitTest::GetInstance()->current_test_info()->result();
      const int before = result.total_part_count();
      run();
      fflush(stdout);
      _exit(result.total_part_count() > before ? 1 : 0);
    });
    for (const char *link : {"COM3", "COM7"})
      std::filesystem::remove(dir_.path() / link);
    for (const char *fail : {"BinLoader.exe.fail", "ProtocolServer.exe.fail"})
      std::filesystem::remove(dir_.path() / fail);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  PendingTest()
  {
    g_EnableReset = 0;
    g_EraseAll = 1;
    g_BackupNv = 1;
    std::filesystem::create_directories(Flash());
  }

  std::filesystem::path Flash() { return dir_.path() / "BinLoader.exe.flash"; }
  // The package keeps fsg, modemst1 and modemst2 (NV slots 1 to 3), each a partition of its layout.
  void KeepThreePartitions()
  {
    Settings("NVFASTFLASH=1\nNVRESERVE1=fsg\nNVRESERVE2=modemst1\nNVRESERVE3=modemst2\n");
    std::string layout = "<data>";
    for (const char *label : kLabels)
      layout += std::string("<program label=\"") + label + "\" num_partition_sectors=\"8\" start_sector=\"10\"/>";
    WriteBytes(dir_.path() / "pkg" / "rawprogram0.xml", layout + "</data>");
  }
  // The partition holds its label behind tag, or is erased (tag empty).
  std::string PartitionBytes(const std::string &label, const std::string &tag)
  {
    std::string bytes = tag.empty() ? std::string() : tag + "-" + label;
    bytes.resize(4096, tag.empty() ? '\xFF' : '\0');
    return bytes;
  }
  // Each NV partition of the module holds its label behind tag, or is erased (tag empty).
  void FillFlash(const std::string &tag)
  {
    for (const char *label : kLabels)
      WriteBytes(Flash() / label, PartitionBytes(label, tag));
  }
  // What each partition holds: its tag, or "erased" (all 0xFF, or all 0x00 as an erase that
  // discards leaves it).
  std::string FlashHolds()
  {
    std::string holds;
    for (const char *label : kLabels) {
      const std::string bytes = ReadText(Flash() / label);
      const bool erased = !bytes.empty() && (bytes[0] == '\xFF' || bytes[0] == '\0') &&
                          bytes.find_first_not_of(bytes[0]) == std::string::npos;
      holds += (holds.empty() ? "" : " ") + (erased ? std::string("erased") : bytes.substr(0, bytes.find('-')));
    }
    return holds;
  }

  // The module behind the AT port, with its serial number, as the run before the download sees it.
  std::unique_ptr<PtyModule> AtPortWorld(const std::string &sn)
  {
    Scenario s;
    s.sn = sn;
    s.imei = "861234567890123";
    auto module = std::make_unique<PtyModule>(dir_.path(), 7, s);
    PtyModule *m = module.get();
    clock_.settled = [m] { return m->Idle(); };
    world_.before = world_.after = kAtDev;
    world_.switchText = "Switch normal port to flash port success!";
    world_.switched = [m] {
      const std::vector<std::string> lines = m->sim().Lines();
      return std::find(lines.begin(), lines.end(), kEdl) != lines.end();
    };
    return module;
  }

  // One erase-all run from the AT port (with a serial number) or the download port (sn empty), in
  // a copy of this process. It fails in the program step, is stopped there or as it starts writing
  // its backups back (the program ends, as after its X or a signal), fails in its erase, or ends
  // well. The copy's exit code: 0 when its run ended, 2 stopped.
  enum FirstEnd { kFails, kStopped, kEraseFails, kEndsWell, kStoppedWritingBack };
  int FirstPartitionRun(const std::string &sn, FirstEnd end)
  {
    return RunInACopy([&] {
      std::unique_ptr<PtyModule> module = sn.empty() ? nullptr : AtPortWorld(sn);
      if (sn.empty())
        world_.before = kQdlDev;
      if (end == kFails || end == kEraseFails)
        WriteBytes(dir_.path() / "BinLoader.exe.fail", end == kFails ? "rawprogram" : "FHLoaderErase");
      if (end == kStopped)
        StopAt("rawprogram0.xml is start upgrading: step1...");
      if (end == kStoppedWritingBack)
        StopAt("Start restore NV files...");
      Run(sn.empty() ? kQdlPort : kAtPort);
    });
  }

  // The same run in this process: its trace.
  std::string PartitionRunHere(const std::string &sn)
  {
    std::unique_ptr<PtyModule> module = sn.empty() ? nullptr : AtPortWorld(sn);
    if (sn.empty())
      world_.before = kQdlDev;
    const std::string trace = Run(sn.empty() ? kQdlPort : kAtPort);
    clock_.settled = nullptr;
    module.reset();
    world_ = World();
    return trace;
  }

  // The backups on the pending list, by kind: whole path, and the partition's label.
  std::vector<std::pair<std::string, std::string>> Pending(PendingBackup::Kind kind)
  {
    std::vector<std::pair<std::string, std::string>> files;
    for (const PendingBackup &b : PendingBackups())
      if (b.kind == kind)
        files.push_back({mfplat::WideToAnsi(b.file), mfplat::WideToAnsi(b.label)});
    return files;
  }
};

// What a run's end says of a backup, by whose it is, up to "Its backup: " or "Their backup: ".
const char *const kWhose[] = {"not restored! ", "not restored, ", "of another module"};
enum Whose { kThis, kMaybe, kAnother, kNotNamed };

// How the end of a run names the backup in file: whose it says it is, or kNotNamed.
Whose NamedAs(const std::string &log, const std::string &file)
{
  for (size_t at = log.find("[Restore NV] : NV "); at != std::string::npos; at = log.find("[Restore NV] : NV ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (line.size() < file.size() || line.compare(line.size() - file.size(), file.size(), file) != 0 ||
        line.find("backup: " + file) == std::string::npos)
      continue;
    for (int w = kThis; w <= kAnother; ++w)
      if (line.find(kWhose[w]) != std::string::npos)
        return static_cast<Whose>(w);
  }
  return kNotNamed;
}

// Partitions kept by an erase-all run (NVRESERVE fsg, modemst1 and modemst2), on a module whose
// flash the fake firehose tool keeps: the run after one that failed or was stopped between the
// erase and the write-back writes that run's backups back when the module is the one they came
// from (the same serial number, or, without one, its own read finds the partitions erased), and
// never onto another; what it does not write back it names, saying whose it is, and the record
// points at the list. A run whose erase failed left the module its data: its backups no longer
// wait. A backup whose file is missing keeps waiting.
TEST_F(PendingTest, TheRunAfterAFailureWritesBackThePartitionsTheFailedRunKept)
{
  struct Case {
    const char *name;
    std::string firstSn;  // empty: the first run starts on the download port
    FirstEnd firstEnd;
    std::string secondSn;
    std::function<void()> between;  // what happens to the module, or the files
    int secondEraseAll;
    std::string flashAfter;
    int writtenBackFromEarlier;  // partitions written back from the first run's backups
    int stillPending;            // the first run's backups that wait at the end, named
    Whose whose = kNotNamed;     // as they are named
    int keptData = 0;            // first run's backups let go: the module kept its data
  };
  const Case cases[] = {
      {"the same module, no serial number", "", kFails, "", nullptr, 1, "A A A", 3, 0},
      {"stopped, then the same module", "", kStopped, "", nullptr, 1, "A A A", 3, 0},
      {"the same serial number", "SN0001", kFails, "SN0001", nullptr, 1, "A A A", 3, 0},
      {"another serial number", "SN0001", kFails, "SN0002", nullptr, 1, "erased erased erased", 0, 3, kAnother},
      {"another module that holds data", "", kFails, "", [this] { FillFlash("B"); }, 1, "B B B", 0, 3, kAnother},
      {"a pending file removed", "", kFails, "",
       [this] { std::filesystem::remove(NativeOf(Pending(PendingBackup::kPartition)[0].first)); }, 1,
       "erased A A", 2, 1, kThis},
      {"a later run without erase-all", "", kFails, "", nullptr, 0, "erased erased erased", 0, 3, kThis},
      {"a first run that ended well", "", kEndsWell, "", nullptr, 1, "A A A", 0, 0},
      {"a first run that failed in its erase", "", kEraseFails, "", nullptr, 1, "A A A", 0, 0, kNotNamed, 3},
  };
  KeepThreePartitions();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path() / "FBAK");
    std::filesystem::remove(dir_.path() / "RestorePending.txt");
    FillFlash("A");
    g_EraseAll = 1;
    ASSERT_EQ(c.firstEnd == kStopped ? 2 : 0, FirstPartitionRun(c.firstSn, c.firstEnd));
    const auto first = Pending(PendingBackup::kPartition);
    ASSERT_EQ(c.firstEnd == kEndsWell ? 0u : 3u, first.size());
    if (c.firstEnd != kEndsWell) {
      EXPECT_EQ(c.firstEnd == kEraseFails ? "A A A" : "erased erased erased", FlashHolds());
      const std::string failed = c.firstEnd == kStopped      ? kRunFailed
                                 : c.firstEnd == kEraseFails ? "Step=5\nNeedRte=EraseAll_Fail\n" + kRunFailed.substr(16)
                                                             : "Step=6\nNeedRte=UpgradeStep1_Fail\n" + kRunFailed.substr(16);
      EXPECT_EQ(PointingAtPending(failed), Recorded());
    }
    if (c.between)
      c.between();
    std::map<std::string, std::string> kept;  // what the first run's backups hold
    for (const auto &f : first)
      if (std::filesystem::exists(NativeOf(f.first)))
        kept[f.first] = ReadText(NativeOf(f.first));

    g_EraseAll = c.secondEraseAll;
    std::unique_ptr<PtyModule> module = c.secondSn.empty() ? nullptr : AtPortWorld(c.secondSn);
    if (c.secondSn.empty())
      world_.before = kQdlDev;
    const std::string log0 = WholeLog();
    EXPECT_EQ(kDownloadedNoReset + " 8528(100) 8530(2)", Run(c.secondSn.empty() ? kQdlPort : kAtPort));
    clock_.settled = nullptr;
    module.reset();
    world_ = World();
    const std::string log = WholeLogSince(log0);

    EXPECT_EQ(c.flashAfter, FlashHolds());
    size_t fromEarlier = 0, keptData = 0;
    int named = 0;
    for (const auto &[f, label] : first) {
      keptData += Count(log, "[Restore NV] : The earlier backup " + f + " no longer waits to be written back: the run "
                             "that kept it did not erase its module, which holds its data still.\n");
      const std::string use = "[Restore NV] : NV partition " + label + " is written back from its earlier backup " +
                              f + ", not from this run's read.";
      fromEarlier += Count(log, use + "\n");
      const Whose whose = NamedAs(log, f);
      if (whose != kNotNamed) {
        ++named;
        EXPECT_EQ(c.whose, whose) << f;
      }
      // Said in the window too, whole; the earlier backup keeps its content.
      EXPECT_EQ(Count(log, use + "\n") == 1, Has(Statuses(), use)) << use;
      if (kept.count(f)) {
        EXPECT_TRUE(kept[f] == ReadText(NativeOf(f))) << f;
      }
    }
    EXPECT_EQ(static_cast<size_t>(c.writtenBackFromEarlier), fromEarlier) << log;
    EXPECT_EQ(c.stillPending, named) << log;
    EXPECT_EQ(static_cast<size_t>(c.keptData), keptData) << log;
    EXPECT_EQ(static_cast<size_t>(c.stillPending), Pending(PendingBackup::kPartition).size());
    EXPECT_EQ(c.stillPending ? PointingAtPending(kSucceeded) : kSucceeded, Recorded());
    // What waits and may be this module's is said where the person looks at the end.
    EXPECT_EQ(c.stillPending && c.whose != kAnother, !RunEndNote().IsEmpty()) << RunEndNote();
  }
}

// NV items kept by an erase-all run from the diagnostics port (items 10 and 20): the run after one
// whose write-back failed, whose download failed or that was stopped waiting to write the items
// back writes that run's backup back when its own read finds the items not set, as the erase left
// them; where the module answers other values (defaults, or another module's) the backup is
// another module's, where the run reads no items it may be this module's: both keep waiting,
// named as such. A run that failed before its download touched the module lists nothing; the
// items of one that did not erase them and are found as backed up no longer wait.
TEST_F(PendingTest, TheRunAfterAFailureWritesBackTheNvItemsTheFailedRunKept)
{
  struct Case {
    const char *name;
    const char *firstFault;  // "write-back", "download", "stop" or "sahara"; "" the first run ends well
    const wchar_t *secondPort;
    std::map<int, std::string> moduleHolds;  // the items as the second run finds them
    std::vector<int> written;                // items the second run writes back
    std::string itemsAfter;                  // item 10, as the module holds it at the end
    bool fromEarlier = false;   // the first run's backup is written back
    bool removeBackup = false;
    Whose stillPending = kNotNamed;  // the first run's backup waits, named so
    bool heldAgain = false;     // the module holds the first run's backup again, which stands for the read
    bool firstErasesAll = true;
    bool firstLists = true;     // the first run lists its backup
  };
  const std::map<int, std::string> defaults = {{10, "default"}, {20, "default"}};
  const std::map<int, std::string> items = {{10, "imei-data"}, {20, "cal-data"}};
  const Case cases[] = {
      {"write-back failed, the same module", "write-back", kDiagPort, {}, {10, 20}, "imei-data", true},
      {"download failed, the same module", "download", kDiagPort, {}, {10, 20}, "imei-data", true},
      {"stopped, the same module", "stop", kDiagPort, {}, {10, 20}, "imei-data", true},
      {"the module answers values", "write-back", kDiagPort, defaults, {10, 20}, "default", false, false, kAnother},
      {"from the download port", "write-back", kQdlPort, {}, {}, "", false, false, kMaybe},
      {"the backup removed", "write-back", kDiagPort, {}, {}, "", false, true, kMaybe},
      {"a first run that ended well", "", kDiagPort, items, {10, 20}, "imei-data", false, false, kNotNamed, false, true,
       false},
      {"the download failed before its erase", "sahara", kDiagPort, items, {10, 20}, "imei-data", false, false,
       kNotNamed, false, true, false},
      {"the download failed without erase-all", "download", kDiagPort, items, {10, 20}, "imei-data", false, false,
       kNotNamed, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path() / "NVBAK");
    std::filesystem::remove(dir_.path() / "RestorePending.txt");
    const std::string fault = c.firstFault;
    const int status = RunInACopy([&] {
      ErasingDiagRun run(*this);
      g_EraseAll = c.firstErasesAll ? 1 : 0;
      if (fault == "write-back")
        run.diag.FailWrites({10, 20});
      if (fault == "download")
        WriteBytes(dir_.path() / "BinLoader.exe.fail", "rawprogram");
      if (fault == "sahara")
        WriteBytes(dir_.path() / "ProtocolServer.exe.fail", "-k");
      if (fault == "stop")
        StopAt("[Restore NV] : try 2 (times) to check Diagnostics port, please wait...");
      Run(kDiagPort);
    });
    ASSERT_EQ(fault == "stop" ? 2 : 0, status);
    std::vector<std::string> first;
    for (const auto &f : Pending(PendingBackup::kItems))
      first.push_back(f.first);
    ASSERT_EQ(c.firstLists ? 1u : 0u, first.size());
    if (c.removeBackup)
      std::filesystem::remove(NativeOf(first[0]));

    const bool diagPort = std::wstring(c.secondPort) == kDiagPort;
    std::unique_ptr<ErasingDiagRun> run;
    if (diagPort) {
      run = std::make_unique<ErasingDiagRun>(*this);
      run->diag.SetItems(c.moduleHolds);
      if (c.moduleHolds.empty())  // erased: the module reads them as not set
        run->diag.FailReads({{10, diag::kNvNotActive}, {20, diag::kNvNotActive}});
    } else {
      world_.before = kQdlDev;
    }
    const std::string log0 = WholeLog();
    EXPECT_EQ(kDownloadedNoReset + " 8528(100) 8530(2)", Run(c.secondPort));
    clock_.settled = nullptr;
    const std::string log = WholeLogSince(log0);
    if (run) {
      EXPECT_EQ(c.written, run->diag.Writes());
      const std::string holds = run->diag.Items()[10];
      EXPECT_EQ(c.itemsAfter, holds.substr(0, holds.find('\0')));
    }
    run.reset();
    world_ = World();

    size_t fromEarlier = 0, heldAgain = 0;
    for (int item : {10, 20})
      for (const std::string &f : first) {
        fromEarlier += Count(log, "[Restore NV] : NV item " + std::to_string(item) +
                                      " is written back from its earlier backup " + f + ", not from this run's read.\n");
        heldAgain += Count(log, "[Restore NV] : NV item " + std::to_string(item) + " holds what the earlier backup " +
                                    f + kStandsFor);
      }
    EXPECT_EQ(c.fromEarlier ? 2u : 0u, fromEarlier) << log;
    EXPECT_EQ(c.heldAgain ? 2u : 0u, heldAgain) << log;
    EXPECT_EQ(c.stillPending, first.empty() ? kNotNamed : NamedAs(log, first[0])) << log;
    if (c.removeBackup) {
      EXPECT_EQ(1u, Count(log, "The file is missing: it is written back once it is in its place again")) << log;
    }
    std::vector<std::string> after;
    for (const auto &f : Pending(PendingBackup::kItems))
      after.push_back(f.first);
    EXPECT_EQ(c.stillPending != kNotNamed ? first : std::vector<std::string>(), after);
    EXPECT_EQ(c.stillPending != kNotNamed ? PointingAtPending(kSucceeded) : kSucceeded, Recorded());
  }
}

// Tables of runs on one bench, in one program folder: each row puts a module on the bench (its
// flash or its items, its serial number), does what a person does to the files, and makes one run,
// either made to fail or stop in a copy of this process or run here to its end. The backups a run
// listed are known by the row's name for it in the rows after.
class BenchTest : public PendingTest {
 protected:
  // How a row's run ends: made so in a copy of this process, which ends with it, or, run here, as
  // it must.
  enum Ends {
    kFailsAfterErase,       // in a copy: in its program step (partitions), or as the row's module makes it (items)
    kStoppedWritingItBack,  // in a copy: the program ends as it starts writing its partitions back
    kEraseFailed,           // in a copy: its erase answers failure
    kKilled,                // in a copy: killed by what the row's module does
    kSucceeds,              // here: a plain success
    kSucceedsPointing,      // here: its record points at the list; nothing that waits may be this module's
    kSucceedsNoted,         // here: the same, and its end note says something may be
    kStopsBeforeErase,      // here: FAIL (Step=4) before its erase, the flash as it was, its end note set
  };
  static bool Copied(Ends ends) { return ends < kSucceeds; }

  // A run's backups that wait after a row, each named so by the row's run (kNotNamed: its end did
  // not name them, as it could not read the list or was killed).
  struct Waits {
    const char *run;
    Whose named;
    size_t count;
  };

  // A new story: no list, no backups, no runs known, the fake tool's erase as it is by default.
  void Fresh()
  {
    for (const char *file : {"RestorePending.txt", "BinLoader.exe.erased"})
      std::filesystem::remove(dir_.path() / file);
    for (const char *folder : {"FBAK", "NVBAK", "aside"})
      std::filesystem::remove_all(dir_.path() / folder);
    runs_.clear();
  }
  // The module's flash as FlashHolds reads it, such as "erased B B".
  void PutOnBench(const std::string &holds)
  {
    std::istringstream tags(holds);
    std::string tag;
    for (const char *label : kLabels) {
      tags >> tag;
      WriteBytes(Flash() / label, PartitionBytes(label, tag == "erased" ? "" : tag));
    }
  }
  std::string FlashBytes()
  {
    std::string bytes;
    for (const char *label : kLabels)
      bytes += ReadText(Flash() / label);
    return bytes;
  }
  // The backup file of run's partition label, as the engine names it.
  std::string BackupOf(const std::string &run, const std::string &label)
  {
    for (const PendingBackup &b : runs_[run])
      if (mfplat::WideToAnsi(b.label) == label)
        return mfplat::WideToAnsi(b.file);
    ADD_FAILURE() << run << " kept no " << label;
    return "";
  }
  // The person moves run's backup files into another folder, or back.
  void MoveAside(const std::string &run, bool back)
  {
    const std::filesystem::path aside = dir_.path() / "aside";
    std::filesystem::create_directories(aside);
    for (const PendingBackup &b : runs_[run]) {
      const std::filesystem::path file = NativeOf(mfplat::WideToAnsi(b.file)), there = aside / file.filename();
      std::filesystem::rename(back ? there : file, back ? file : there);
    }
  }
  // From the moment the run shows it starts its backup: the next reads of the list fail, or every
  // write of it does, as when another program holds the file.
  void ListFails(int reads, bool writes)
  {
    const std::wstring list = PendingListPath();
    AtText("Start backing up files...", [list, reads, writes] { mfplat::FailFileAccess(list, reads, writes); });
  }
  static std::string ListName() { return mfplat::WideToAnsi(PendingListPath()); }

  // The local time as the list keeps the start of a run.
  static std::string NowText()
  {
    const mfplat::LocalTime t = mfplat::Now();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
  }
  // The whole-package log's texts, past their time, that hold what.
  static std::vector<std::string> Logged(const std::string &log, const std::string &what = "")
  {
    std::vector<std::string> texts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("]: ");
      if (at != std::string::npos && line.find(what, at) != std::string::npos)
        texts.push_back(line.substr(at + 3));
    }
    return texts;
  }
  // Told where the person looks: in the status line, in the window's log view and in the
  // whole-package log, in this order.
  void ExpectTold(const std::vector<std::string> &lines, const std::string &log)
  {
    EXPECT_EQ("", FirstMissing(Statuses(), lines));
    EXPECT_EQ("", FirstMissing(Texts(WM_UPD_TOOL_TEXT), lines));
    EXPECT_EQ("", FirstMissing(Logged(log), lines)) << log;
  }
  // What a run that cannot tell which of the runs given is this module's stops with: each of their
  // backups with the time its run started, and what to do.
  std::vector<std::string> AmbiguousStop(const std::vector<std::string> &runs)
  {
    std::vector<std::string> lines = {
        "[Restore NV] : NV backups of more than one earlier run may be this module's and which of them is cannot "
        "be told, update stopped before the erase! Nothing on the module was erased."};
    for (const std::string &run : runs)
      for (const PendingBackup &b : runs_[run])
        lines.push_back("[Restore NV] : Kept by the run of " + b.when + ", no serial number read: " +
                        (b.kind == PendingBackup::kItems ? std::string("NV items")
                                                         : "NV partition " + mfplat::WideToAnsi(b.label)) +
                        ", " + mfplat::WideToAnsi(b.file));
    lines.push_back("[Restore NV] : Move the backup files above that are not this module's into another folder (an "
                    "NV items backup with the .idx file beside it) and start again. Move them back before you "
                    "flash the module they came from.");
    return lines;
  }

  // The stop of a run that cannot tell which of the runs given is this module's: what to do is
  // the last thing told in the status line, the log view and the log, after the backups that wait;
  // its end's status says why it stopped, its note what to do.
  void ExpectStopTellsTheWayOutLast(const std::vector<std::string> &runs, const std::string &log)
  {
    const std::vector<std::string> lines = AmbiguousStop(runs);
    const auto last = [&lines](std::vector<std::string> told) {
      return std::vector<std::string>(told.end() - static_cast<std::ptrdiff_t>(std::min(told.size(), lines.size())),
                                      told.end());
    };
    EXPECT_EQ(lines, last(Statuses()));
    EXPECT_EQ(lines, last(Texts(WM_UPD_TOOL_TEXT)));
    EXPECT_EQ(lines, last(Logged(log, "[Restore NV] : "))) << log;
    EXPECT_EQ("Stopped Before Erase! 2+ Modules' NV Match!", RunEndStatus());
    EXPECT_EQ("Move the NV backups not this module's aside and start again: see the log.", RunEndNote());
  }

  // Where things stood before a row's run.
  struct Mark {
    std::function<void(const RecordingSink::Posted &)> onPost;  // before the row armed anything
    std::string log, args, flash, when;
  };
  Mark Marked(std::function<void(const RecordingSink::Posted &)> onPost)
  {
    return {std::move(onPost), WholeLog(), ReadText(dir_.path() / "BinLoader.exe.args"), FlashBytes(), NowText()};
  }
  static std::string Trace(Ends ends)
  {
    return ends == kStopsBeforeErase ? "8531(-1)" : kDownloadedNoReset + " 8528(100) 8530(2)";
  }

  // After a row's run: the backups the list gained are the run's, listed with the time it started;
  // of each run known, the parts the row's run wrote back from its backups (by run) and which of
  // them wait, named as the row says; how a run here ended. Gives what the run logged.
  std::string After(const Mark &m, const std::string &run, Ends ends, const std::map<std::string, int> &writtenBack,
                    const std::vector<Waits> &waiting)
  {
    sink_.onPost = m.onPost;
    mfplat::FailFileAccess(PendingListPath(), 0, false);
    const std::string log = WholeLogSince(m.log);
    std::set<std::string> known;
    for (const auto &r : runs_)
      for (const PendingBackup &b : r.second)
        known.insert(mfplat::WideToAnsi(b.file));
    std::set<std::string> listed;
    for (const PendingBackup &b : PendingBackups()) {
      listed.insert(mfplat::WideToAnsi(b.file));
      if (known.count(mfplat::WideToAnsi(b.file)))
        continue;
      EXPECT_EQ(m.when, b.when) << "when " << run << " started";
      runs_[run].push_back(b);
    }
    for (const auto &kept : runs_) {
      const std::string &name = kept.first;
      const std::vector<PendingBackup> &backups = kept.second;
      SCOPED_TRACE("the backups of " + name);
      const auto w = std::find_if(waiting.begin(), waiting.end(), [&](const Waits &x) { return name == x.run; });
      int written = 0;
      size_t waits = 0;
      for (const PendingBackup &b : backups) {
        const std::string file = mfplat::WideToAnsi(b.file);
        for (const std::string &use : Logged(log, " is written back from its earlier backup " + file + ", not from")) {
          ++written;
          EXPECT_TRUE(Copied(ends) || Has(Statuses(), use)) << use;
        }
        waits += listed.count(file);
        EXPECT_EQ(listed.count(file) && w != waiting.end() ? w->named : kNotNamed, NamedAs(log, file)) << file;
      }
      EXPECT_EQ(writtenBack.count(name) ? writtenBack.at(name) : 0, written) << log;
      EXPECT_EQ(w != waiting.end() ? w->count : 0u, waits);
    }
    if (!Copied(ends)) {
      const std::string stopped = "Step=4\nNeedRte=BackupNV_Fail\n" + kRunFailed.substr(16);
      EXPECT_EQ(ends == kSucceeds ? kSucceeded : PointingAtPending(ends == kStopsBeforeErase ? stopped : kSucceeded),
                Recorded());
      EXPECT_EQ(ends == kSucceedsNoted || ends == kStopsBeforeErase, !RunEndNote().IsEmpty()) << RunEndNote();
    }
    if (ends == kStopsBeforeErase) {
      const std::string args = ReadText(dir_.path() / "BinLoader.exe.args");
      EXPECT_EQ(0u, Count(m.args == "<missing>" ? args : args.substr(std::min(args.size(), m.args.size())),
                          "FHLoaderErase"))
          << "an erase was sent";
      EXPECT_TRUE(m.flash == FlashBytes()) << "the flash changed";
    }
    return log;
  }

  // Erase-all runs of the module's NV partitions (fsg, modemst1, modemst2).
  struct PartitionRow {
    const char *checks;
    const char *run;           // its backups are known by this name in the rows after
    std::string module;        // the flash as FlashHolds reads it, put there before the run; empty: as left
    std::function<void()> bench;  // what else is done first: a new story, files moved, a fault armed
    std::string sn;            // read from the AT port; empty: the run starts on the download port
    Ends ends;
    std::string flashAfter;
    std::map<std::string, int> writtenBack;  // by run: the partitions written back from its backups
    std::vector<Waits> waiting;
    std::function<void(const std::string &log)> also = nullptr;
  };
  void PartitionRows(const std::vector<PartitionRow> &rows)
  {
    KeepThreePartitions();
    for (const PartitionRow &r : rows) {
      SCOPED_TRACE(r.checks);
      g_EraseAll = 1;
      const auto onPost = sink_.onPost;
      if (r.bench)
        r.bench();
      if (!r.module.empty())
        PutOnBench(r.module);
      const Mark m = Marked(onPost);
      if (Copied(r.ends)) {
        const FirstEnd end = r.ends == kStoppedWritingItBack ? kStoppedWritingBack
                             : r.ends == kEraseFailed        ? kEraseFails
                                                             : kFails;
        EXPECT_EQ(end == kStoppedWritingBack ? 2 : 0, FirstPartitionRun(r.sn, end));
      } else {
        EXPECT_EQ(Trace(r.ends), PartitionRunHere(r.sn));
      }
      EXPECT_EQ(r.flashAfter, FlashHolds());
      const std::string log = After(m, r.run, r.ends, r.writtenBack, r.waiting);
      if (r.also)
        r.also(log);
    }
  }

  // Erase-all runs from the diagnostics port of a module with NV items 10 and 20 (ErasingDiagRun).
  struct ItemRow {
    const char *checks;
    const char *run;
    std::function<void()> bench;
    std::function<void(DiagSim &)> module;  // what it holds and how it answers; nullptr: as ErasingDiagRun has it
    Ends ends;
    std::vector<int> writes;           // here: the items the run writes, in order
    std::map<int, std::string> holds;  // here: the module's items at the end
    std::map<std::string, int> writtenBack;  // by run: the items written back from its backup
    std::vector<Waits> waiting;
    std::function<void(const std::string &log)> also = nullptr;
  };
  void ItemRows(const std::vector<ItemRow> &rows)
  {
    for (const ItemRow &r : rows) {
      SCOPED_TRACE(r.checks);
      const auto onPost = sink_.onPost;
      if (r.bench)
        r.bench();
      const Mark m = Marked(onPost);
      if (Copied(r.ends)) {
        const int status = RunInACopy([&] {
          ErasingDiagRun run(*this);
          if (r.module)
            r.module(run.diag);
          Run(kDiagPort);
        });
        EXPECT_EQ(r.ends == kKilled ? -1 : 0, status);
      } else {
        ErasingDiagRun run(*this);
        if (r.module)
          r.module(run.diag);
        EXPECT_EQ(Trace(r.ends), Run(kDiagPort));
        clock_.settled = nullptr;
        EXPECT_EQ(r.writes, run.diag.Writes());
        std::map<int, std::string> holds;
        for (const auto &[id, bytes] : run.diag.Items())
          holds[id] = bytes.substr(0, bytes.find('\0'));
        EXPECT_EQ(r.holds, holds);
      }
      world_ = World();
      const std::string log = After(m, r.run, r.ends, r.writtenBack, r.waiting);
      if (r.also)
        r.also(log);
    }
  }

  // The erase takes the module's partitions labels as it is sent (as an erase that then answers
  // failure may have); first a new story, or not.
  std::function<void()> EraseTakes(std::vector<std::string> labels, bool fresh = true)
  {
    return [this, labels, fresh] {
      if (fresh)
        Fresh();
      AtText("Start erase operation: EraseAll...", [this, labels] {
        for (const std::string &label : labels)
          WriteBytes(Flash() / label, PartitionBytes(label, ""));
      });
    };
  }
  // The one line that tells how label's earlier backup of run is let go, the module having changed
  // the partition in use, in the status line and the log.
  void ExpectLetGo(const std::string &run, const std::string &label, const std::string &log)
  {
    const std::string line = "[Restore NV] : NV partition " + label + " is not written back from the earlier backup " +
                             BackupOf(run, label) +
                             ", which no longer waits: the last run that found it as backed up did not erase the "
                             "module, which has changed it in use since.";
    EXPECT_EQ(1u, Count(log, line + "\n")) << log;
    EXPECT_TRUE(Has(Statuses(), line));
  }

  std::map<std::string, std::vector<PendingBackup>> runs_;  // by the rows' name, as first listed
};

// Two modules without serial numbers on one bench: the backups of one are never written onto the
// other, whose own reads go back, blank partitions included; where the runs of both fit the module
// the run stops before its erase, naming them; a backup moved away is not judged, and comes back
// into use when it is moved back.
TEST_F(BenchTest, BackupsOfTwoModulesOnOneBenchGoBackOnlyToTheirOwn)
{
  const auto fresh = [this] { Fresh(); };
  const std::string erased = "erased erased erased";
  PartitionRows({
      {"A fails after its erase: its three backups wait", "A", "A A A", fresh, "", kFailsAfterErase, erased, {},
       {{"A", kThis, 3}}},
      {"B, fsg never written: nothing of A's goes onto B, which gets its own reads back", "B", "erased B B", nullptr,
       "", kSucceedsPointing, "erased B B", {}, {{"A", kAnother, 3}}},
      {"B, modemst2 never written: the same", "B", "B B erased", nullptr, "", kSucceedsPointing, "B B erased", {},
       {{"A", kAnother, 3}}},
      {"A's retry writes A's three back", "A", erased, nullptr, "", kSucceeds, "A A A", {{"A", 3}}, {}},
      {"A fails again, and is put aside", "A", "A A A", fresh, "", kFailsAfterErase, erased, {}, {{"A", kThis, 3}}},
      {"C, another module, fails an hour later", "C", "C C C", [this] { clock_.Advance(3600000); }, "",
       kFailsAfterErase, erased, {},
       {{"A", kAnother, 3}, {"C", kThis, 3}}},
      {"C's retry: both runs fit, it stops before its erase naming each backup", "C", erased, nullptr, "",
       kStopsBeforeErase, erased, {}, {{"A", kMaybe, 3}, {"C", kMaybe, 3}},
       [this](const std::string &log) { ExpectStopTellsTheWayOutLast({"A", "C"}, log); }},
      {"A's files moved away: C's retry writes C's back, A's keep their lines, named as missing", "C", erased,
       [this] { MoveAside("A", false); }, "", kSucceedsNoted, "C C C", {{"C", 3}}, {{"A", kMaybe, 3}},
       [this](const std::string &log) {
         for (const PendingBackup &b : runs_["A"])
           EXPECT_EQ(1u, Count(log, "The file is missing: it is written back once it is in its place again; "
                                    "deleting its line from " + ListName() + " lets it go. Its backup: " +
                                        mfplat::WideToAnsi(b.file) + "\n"));
       }},
      {"A's files moved back: A's retry writes A's back, the list ends empty", "A", erased,
       [this] { MoveAside("A", true); }, "", kSucceeds, "A A A", {{"A", 3}}, {}},
  });
}

// The retry on the module a failed run erased, or may have: a partition cut in its write-back, a
// file system the module made anew after the erase (the same serial number), a serial number read
// by one run only, and an erase that leaves zeros are written back; after an erase that failed, a
// partition the module changed in use is let go, not written over.
TEST_F(BenchTest, TheRetryWritesBackWhatTheFailedRunsEraseMayHaveTaken)
{
  const auto fresh = [this] { Fresh(); };
  const std::string erased = "erased erased erased";
  const auto modemst1LetGo = [this](const std::string &log) {
    const std::string file = BackupOf("A", "modemst1");
    std::vector<std::string> told;
    for (const std::string &line : Statuses())
      if (line.find(file) != std::string::npos && line.find("no longer waits") != std::string::npos)
        told.push_back(line);
    ASSERT_EQ(1u, told.size()) << log;
    EXPECT_EQ("", FirstMissing(Logged(log), told));
  };
  PartitionRows({
      {"A stopped as it starts writing back", "A", "A A A", fresh, "", kStoppedWritingItBack, erased, {},
       {{"A", kThis, 3}}},
      {"its fsg cut halfway through its write-back: the retry writes it back whole", "A", "",
       [this] {
         std::string half = PartitionBytes("fsg", "A");
         std::fill(half.begin() + 2048, half.end(), '\xFF');
         WriteBytes(Flash() / "fsg", half);
       },
       "", kSucceeds, "A A A", {{"A", 3}}, {},
       [this](const std::string &) { EXPECT_TRUE(PartitionBytes("fsg", "A") == ReadText(Flash() / "fsg")); }},
      {"A, SN0001, fails after its erase", "A", "A A A", fresh, "SN0001", kFailsAfterErase, erased, {},
       {{"A", kThis, 3}}},
      {"its file system made anew after the erase: the retry with SN0001 writes back", "A", "F F F", nullptr,
       "SN0001", kSucceeds, "A A A", {{"A", 3}}, {}},
      {"A, SN0001, fails after its erase", "A", "A A A", fresh, "SN0001", kFailsAfterErase, erased, {},
       {{"A", kThis, 3}}},
      {"the retry from the download port reads no serial number: its parts read erased, written back", "A", "",
       nullptr, "", kSucceeds, "A A A", {{"A", 3}}, {}},
      {"A, SN0001, fails in its erase: nothing erased", "A", "A A A", fresh, "SN0001", kEraseFailed, "A A A", {},
       {{"A", kThis, 3}}},
      {"modemst1 changed in use: the retry with SN0001 lets it go, not written over", "A", "A M A", nullptr,
       "SN0001", kSucceeds, "A M A", {}, {}, modemst1LetGo},
      {"A, SN0001, fsg and modemst2 never written, fails in its erase", "A", "erased A erased", fresh, "SN0001",
       kEraseFailed, "erased A erased", {}, {{"A", kThis, 3}}},
      {"modemst1 changed in use, the others blank: let go, told so", "A", "erased M erased", nullptr, "SN0001",
       kSucceeds, "erased M erased", {}, {}, modemst1LetGo},
      {"A fails after an erase that leaves 0x00, as eMMC erases", "A", "A A A",
       [this] {
         Fresh();
         WriteBytes(dir_.path() / "BinLoader.exe.erased", "0x00");
       },
       "", kFailsAfterErase, erased, {}, {{"A", kThis, 3}}},
      {"the retry finds its partitions all 0x00: written back", "A", "", nullptr, "", kSucceeds, "A A A", {{"A", 3}},
       {}},
  });
}

// A backup that is not what its run read (emptied, or holding another partition's bytes of the same
// size) is not written back: the module keeps its own read of that partition, and the backup keeps
// waiting, named; the run's other backup is written back.
TEST_F(BenchTest, ABackupThatIsNotWholeIsNotWrittenBack)
{
  const std::string erased = "erased erased erased";
  PartitionRows({
      {"A fails after its erase", "A", "A A A", [this] { Fresh(); }, "", kFailsAfterErase, erased, {},
       {{"A", kThis, 3}}},
      {"fsg's backup emptied, modemst1's holding modemst2's bytes: only modemst2 written back", "A", erased,
       [this] {
         WriteBytes(NativeOf(BackupOf("A", "fsg")), "");
         std::filesystem::copy_file(NativeOf(BackupOf("A", "modemst2")), NativeOf(BackupOf("A", "modemst1")),
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "", kSucceedsNoted, "erased erased A", {{"A", 1}}, {{"A", kThis, 2}},
       [this](const std::string &log) {
         std::vector<std::string> told;
         for (const std::string label : {"fsg", "modemst1"})
           told.push_back("[Restore NV] : The earlier backup " + BackupOf("A", label) + " of NV partition " + label +
                          " is not written back, it keeps waiting: it is not what its run read: its size or "
                          "checksum differs.");
         ExpectTold(told, log);
         std::vector<std::string> waiting;
         for (const PendingBackup &b : PendingBackups())
           waiting.push_back(mfplat::WideToAnsi(b.label));
         EXPECT_EQ((std::vector<std::string>{"fsg", "modemst1"}), waiting);
       }},
  });
}

// The list of backups that wait cannot be read once, or at all, or cannot be written: a run that
// would erase stops before its erase, naming the list and why; one that erases nothing goes on and
// says so at its end; what the list holds is kept for the run after.
TEST_F(BenchTest, AListThatCannotBeReadOrWrittenStopsARunBeforeItsErase)
{
  const std::string busy = "[Restore NV] : " + ListName() + " cannot be read (Device or resource busy): ";
  PartitionRows({
      {"A fails after its erase", "A", "A A A", [this] { Fresh(); }, "", kFailsAfterErase, "erased erased erased", {},
       {{"A", kThis, 3}}},
      {"B's run cannot read the list once: it stops before its erase", "B", "B B B", [this] { ListFails(1, false); },
       "", kStopsBeforeErase, "B B B", {}, {{"A", kMaybe, 3}},
       [&](const std::string &log) {
         ExpectTold({busy + "which NV backups wait to be written back is not known, update stopped before the erase! "
                            "Nothing on the module was erased. Close the program that holds the file, or make it "
                            "readable, and start again."},
                    log);
       }},
      {"B's run without erase-all cannot read the list at all: it goes on and says so at its end", "B", "B B B",
       [this] {
         g_EraseAll = 0;
         ListFails(1000, false);
       },
       "", kSucceedsNoted, "B B B", {}, {{"A", kNotNamed, 3}},
       [&](const std::string &log) {
         ExpectTold({busy + "NV backups of this module may wait to be written back. Close the program that holds it, "
                            "or make it readable, and start again."},
                    log);
       }},
      {"B cannot write the list with its own backups: it stops before its erase", "B", "B B B",
       [this] { ListFails(0, true); }, "", kStopsBeforeErase, "B B B", {}, {{"A", kAnother, 3}},
       [this](const std::string &log) {
         ExpectTold({"[Restore NV] : " + ListName() + " cannot be written (Read-only file system): a later run would "
                     "not know of this run's NV backups, update stopped before the erase! Nothing on the module was "
                     "erased. Make the program folder writable, or close the program that holds the file, and start "
                     "again."},
                    log);
       }},
      {"A's retry writes A's back", "A", "erased erased erased", nullptr, "", kSucceeds, "A A A", {{"A", 3}}, {}},
  });
}

// NV items 10 and 20 kept by erase-all runs from the diagnostics port: the run after one whose
// write-back was cut after item 10 (killed there, or its write of item 20 refused) finds item 10 as
// backed up and item 20 not set, and writes item 20 back from that backup, which then leaves the
// list; where the backups of two modules' runs both fit a module whose items are not set, the run
// stops before its erase, naming both, and writes neither back.
TEST_F(BenchTest, ItemBackupsGoBackItemByItemAndOnlyWhereOneRunFits)
{
  const auto fresh = [this] { Fresh(); };
  const auto tenBack = [](DiagSim &d) {
    d.SetItems({{10, "imei-data"}});
    d.FailReads({{20, diag::kNvNotActive}});
  };
  const std::map<int, std::string> both = {{10, "imei-data"}, {20, "cal-data"}};
  const auto twentyFromA = [this](const std::string &log) {
    const std::string file = mfplat::WideToAnsi(runs_["A"].at(0).file);
    EXPECT_EQ(1u, Count(log, "[Restore NV] : NV item 20 is written back from its earlier backup " + file +
                                 ", not from this run's read.\n"));
    EXPECT_EQ(1u, Count(log, "[Restore NV] : NV item 10 holds what the earlier backup " + file +
                                 kStandsFor));
  };
  ItemRows({
      {"A's write of item 20 refused after item 10 was written back: its backup waits", "A", fresh,
       [](DiagSim &d) { d.FailWrites({20}); }, kFailsAfterErase, {}, {}, {}, {{"A", kThis, 1}}},
      {"the retry writes item 20 back from A's backup, which leaves the list", "A", nullptr, tenBack, kSucceeds,
       {10, 20}, both, {{"A", 1}}, {}, twentyFromA},
      {"A killed right after item 10 was written back", "A", fresh,
       [](DiagSim &d) {
         d.OnWrite([](int item) {
           if (item == 10)
             kill(getpid(), SIGKILL);
         });
       },
       kKilled, {}, {}, {}, {{"A", kNotNamed, 1}}},
      {"the same retry", "A", nullptr, tenBack, kSucceeds, {10, 20}, both, {{"A", 1}}, {}, twentyFromA},
      {"A fails with its items erased", "A", fresh, [](DiagSim &d) { d.FailWrites({10, 20}); }, kFailsAfterErase, {},
       {}, {}, {{"A", kThis, 1}}},
      {"C, with other values, fails so an hour later", "C", [this] { clock_.Advance(3600000); },
       [](DiagSim &d) {
         d.SetItems({{10, "c-imei"}, {20, "c-cal"}});
         d.FailWrites({10, 20});
       },
       kFailsAfterErase, {}, {}, {}, {{"A", kAnother, 1}, {"C", kThis, 1}}},
      {"C's retry, its items not set: both backups fit, it stops before its erase and writes neither", "C", nullptr,
       [](DiagSim &d) {
         d.SetItems({});
         d.FailReads({{10, diag::kNvNotActive}, {20, diag::kNvNotActive}});
       },
       kStopsBeforeErase, {},
       {}, {}, {{"A", kMaybe, 1}, {"C", kMaybe, 1}},
       [this](const std::string &log) { ExpectStopTellsTheWayOutLast({"A", "C"}, log); }},
  });
}

// One module that fails again and again, without a serial number: a part its retry finds as the
// backup holds it (a partition never written, or one a cut write-back put back; an NV item written
// back) stays with the run that kept it, and the retry keeps no backup of its own for it. So
// however often the module fails after its erase, its backups are one run, and the next run writes
// them all back: it never stops as if they were two modules'.
TEST_F(BenchTest, AModuleFailingAgainAndAgainKeepsItsBackupsInOneRun)
{
  const auto fresh = [this] { Fresh(); };
  const std::string erased = "erased erased erased";
  PartitionRows({
      // fsg never written: the erase leaves it as it was.
      {"A, fsg never written, fails after its erase", "A", "erased A A", fresh, "", kFailsAfterErase, erased, {},
       {{"A", kThis, 3}}},
      {"its retry finds fsg as backed up and fails after its erase too", "A", "", nullptr, "", kFailsAfterErase,
       erased, {{"A", 2}}, {{"A", kThis, 3}}},
      {"and again", "A", "", nullptr, "", kFailsAfterErase, erased, {{"A", 2}}, {{"A", kThis, 3}}},
      {"the next retry writes A's back", "A", "", nullptr, "", kSucceeds, "erased A A", {{"A", 2}}, {}},

      // An erase that took fsg and answered failure.
      {"A's erase takes fsg and answers failure", "A", "A A A", EraseTakes({"fsg"}), "", kEraseFailed,
       "erased A A", {}, {{"A", kThis, 3}}},
      {"its retry writes fsg back, finds the others as backed up, fails after its erase", "A", "", nullptr, "",
       kFailsAfterErase, erased, {{"A", 1}}, {{"A", kThis, 3}}},
      {"the next retry writes A's back", "A", "", nullptr, "", kSucceeds, "A A A", {{"A", 3}}, {}},

      // A retry cut in its write-back once fsg was back.
      {"A fails after its erase", "A", "A A A", fresh, "", kFailsAfterErase, erased, {}, {{"A", kThis, 3}}},
      {"its retry is stopped writing back", "A", "", nullptr, "", kStoppedWritingItBack, erased, {{"A", 3}},
       {{"A", kThis, 3}}},
      {"fsg was back: the next retry finds it as backed up, fails after its erase", "A", "A erased erased", nullptr,
       "", kFailsAfterErase, erased, {{"A", 2}}, {{"A", kThis, 3}}},
      {"the next retry writes A's back", "A", "", nullptr, "", kSucceeds, "A A A", {{"A", 3}}, {}},
  });
}

// The same for NV items from the diagnostics port: the retry finds item 10 as written back and
// writes item 20 back, then fails after its erase; the next run writes both back.
TEST_F(BenchTest, AModuleFailingAgainAndAgainKeepsItsItemBackupInOneRun)
{
  const std::map<int, std::string> both = {{10, "imei-data"}, {20, "cal-data"}};
  ItemRows({
      {"A's write of item 20 refused after item 10 was written back", "A", [this] { Fresh(); },
       [](DiagSim &d) { d.FailWrites({20}); }, kFailsAfterErase, {}, {}, {}, {{"A", kThis, 1}}},
      {"its retry finds item 10 as backed up and fails after its erase", "A",
       [this] { WriteBytes(dir_.path() / "BinLoader.exe.fail", "rawprogram"); },
       [](DiagSim &d) {
         d.SetItems({{10, "imei-data"}});
         d.FailReads({{20, diag::kNvNotActive}});
       },
       kFailsAfterErase, {}, {}, {{"A", 1}}, {{"A", kThis, 1}},
       [this](const std::string &log) {
         EXPECT_EQ(1u, Count(log, "[Restore NV] : NV item 10 holds what the earlier backup " +
                                      mfplat::WideToAnsi(runs_["A"].at(0).file) + kStandsFor));
       }},
      {"the next retry writes both back", "A", nullptr,
       [](DiagSim &d) {
         d.SetItems({});
         d.FailReads({{10, diag::kNvNotActive}, {20, diag::kNvNotActive}});
       },
       kSucceeds, {10, 20}, both, {{"A", 2}}, {}},
  });
}

// A part a retry found as backed up just before an erase that answered failure: found changed
// later, the module changed it in use, and the data it wrote is kept, whether or not a serial
// number tells the module; found erased, the failed erase took it, and it is written back. The
// erase of a run that writes earlier backups back is noted on them: a file system the module made
// anew after it is written over with them.
TEST_F(BenchTest, ARetrysEraseTellsWhatBecomesOfTheBackupsItTook)
{
  const auto fresh = [this] { Fresh(); };
  const std::string erased = "erased erased erased";
  const auto fsgLetGo = [this](const std::string &log) { ExpectLetGo("A", "fsg", log); };
  PartitionRows({
      {"A, SN0001, fsg never written, fails after its erase", "A", "erased A A", fresh, "SN0001", kFailsAfterErase,
       erased, {}, {{"A", kThis, 3}}},
      {"its retry finds fsg as backed up, its erase answers failure", "A", "", nullptr, "SN0001", kEraseFailed,
       erased, {{"A", 2}}, {{"A", kThis, 3}}},
      {"fsg changed in use: the next run keeps it, writes the others back", "A", "M erased erased", nullptr,
       "SN0001", kSucceeds, "M A A", {{"A", 2}}, {}, fsgLetGo},

      {"the same without a serial number", "A", "erased A A", fresh, "", kFailsAfterErase, erased, {},
       {{"A", kThis, 3}}},
      {"its retry's erase answers failure", "A", "", nullptr, "", kEraseFailed, erased, {{"A", 2}},
       {{"A", kThis, 3}}},
      {"fsg changed in use: kept, the others written back", "A", "M erased erased", nullptr, "", kSucceeds, "M A A",
       {{"A", 2}}, {}, fsgLetGo},

      {"A fails after its erase", "A", "A A A", fresh, "", kFailsAfterErase, erased, {}, {{"A", kThis, 3}}},
      {"fsg back, the retry's erase takes all and answers failure", "A", "A erased erased",
       EraseTakes({"fsg", "modemst1", "modemst2"}, false), "", kEraseFailed, erased, {{"A", 2}}, {{"A", kThis, 3}}},
      {"the next run writes fsg back with the others", "A", "", nullptr, "", kSucceeds, "A A A", {{"A", 3}}, {}},

      {"A, SN0001: its erase takes fsg and answers failure", "A", "A A A", EraseTakes({"fsg"}), "SN0001",
       kEraseFailed, "erased A A", {}, {{"A", kThis, 3}}},
      {"its retry fails after its erase", "A", "", nullptr, "SN0001", kFailsAfterErase, erased, {{"A", 1}},
       {{"A", kThis, 3}}},
      {"a file system made anew: written over with A's", "A", "F F F", nullptr, "SN0001", kSucceeds, "A A A",
       {{"A", 3}}, {}},

      {"A, SN0001: its erase takes all and answers failure", "A", "A A A",
       EraseTakes({"fsg", "modemst1", "modemst2"}), "SN0001", kEraseFailed, erased, {}, {{"A", kThis, 3}}},
      {"its retry writes all back and fails after its erase", "A", "", nullptr, "SN0001", kFailsAfterErase, erased,
       {{"A", 3}}, {{"A", kThis, 3}}},
      {"a file system made anew: written over with A's", "A", "F F F", nullptr, "SN0001", kSucceeds, "A A A",
       {{"A", 3}}, {}},
  });
}

// The same for an NV item: item 10, found as backed up before an erase that answered failure, is
// kept where the module changed it in use, and written back where it reads not set.
TEST_F(BenchTest, ARetrysFailedEraseHoldsTheItemsItFound)
{
  const auto eraseFails = [this] { WriteBytes(dir_.path() / "BinLoader.exe.fail", "FHLoaderErase"); };
  const auto tenBack = [](DiagSim &d) {
    d.SetItems({{10, "imei-data"}});
    d.FailReads({{20, diag::kNvNotActive}});
  };
  for (const bool changed : {true, false}) {
    SCOPED_TRACE(changed ? "item 10 changed in use" : "item 10 not set");
    const std::map<int, std::string> holds = {{10, changed ? "imei-new" : "imei-data"}, {20, "cal-data"}};
    ItemRows({
        {"A's write of item 20 refused", "A", [this] { Fresh(); }, [](DiagSim &d) { d.FailWrites({20}); },
         kFailsAfterErase, {}, {}, {}, {{"A", kThis, 1}}},
        {"its retry finds item 10 as backed up, its erase answers failure", "A", eraseFails, tenBack, kEraseFailed,
         {}, {}, {{"A", 1}}, {{"A", kThis, 1}}},
        {"the next run", "A", nullptr,
         [changed](DiagSim &d) {
           d.SetItems(changed ? std::map<int, std::string>{{10, "imei-new"}} : std::map<int, std::string>{});
           d.FailReads(changed ? std::map<int, int>{{20, diag::kNvNotActive}}
                               : std::map<int, int>{{10, diag::kNvNotActive}, {20, diag::kNvNotActive}});
         },
         kSucceeds, {10, 20}, holds, {{"A", changed ? 1 : 2}}, {}},
    });
  }
}

// An erase-all run whose read of a kept partition left no file, or an empty one, stops before its
// erase naming the partition: nothing on the module changes, and the retry goes on.
TEST_F(BenchTest, AnEraseAllRunStopsWhenTheReadOfAKeptPartitionLeftNoBackup)
{
  const std::string erased = "erased erased erased";
  // From the moment the run starts its backup: a folder stands where fsg's read goes.
  const auto noFile = [this] {
    AtText("Start backing up files...", [] {
      const std::string xml = ReadText("Vantrel_NVBak_Read.xml");
      const size_t label = xml.find("label=\"fsg\""), element = xml.rfind("<read", label);
      const size_t name = xml.find("filename=\"", element) + 10;
      std::filesystem::create_directories(NativeOf(xml.substr(name, xml.find('"', name) - name)));
    });
  };
  const auto stopped = [this](const char *why) {
    return [this, why](const std::string &log) {
      const std::vector<std::string> told = Logged(log, "[Restore NV] : The read of NV partition fsg left no backup (");
      ASSERT_EQ(1u, told.size()) << log;
      const std::string tail = std::string(why) +
                               "): it would be erased with no backup on disk, update stopped before the erase! "
                               "Nothing on the module was erased.";
      EXPECT_EQ(tail, told[0].substr(told[0].size() - std::min(told[0].size(), tail.size())));
      ExpectTold(told, log);
      EXPECT_EQ("An NV partition's read left no backup: see the log.", RunEndNote());
    };
  };
  PartitionRows({
      {"B fails after its erase", "B", "B B B", [this] { Fresh(); }, "", kFailsAfterErase, erased, {},
       {{"B", kThis, 3}}},
      {"A's read of fsg leaves no file: it stops before its erase", "A", "A A A", noFile, "", kStopsBeforeErase,
       "A A A", {}, {{"B", kAnother, 3}}, stopped(" is missing")},
      {"the module lacks fsg, its read leaves an empty file: the same", "A", "",
       [this] { std::filesystem::remove(Flash() / "fsg"); }, "", kStopsBeforeErase, "<missing> A A", {},
       {{"B", kAnother, 3}}, stopped(" is empty")},
      {"A's retry goes on", "A", "A A A", nullptr, "", kSucceedsPointing, "A A A", {}, {{"B", kAnother, 3}}},
  });
}

// Parts an earlier backup of the module cannot stand for (its file moved away or not whole, an NV
// item it does not hold) are backed up by the retry into the same run: a module that fails again
// and again has one run of backups waiting, and the next run writes back all it can.
TEST_F(BenchTest, WhatAnEarlierBackupCannotStandForIsKeptInItsRun)
{
  const std::string erased = "erased erased erased";
  const auto oneRun = [](const std::string &) {
    std::set<std::string> runs;
    for (const PendingBackup &b : PendingBackups())
      runs.insert(b.run);
    EXPECT_EQ(1u, runs.size());
  };
  const std::filesystem::path away = dir_.path() / "fsg_away.bin";
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "fsg's backup moved away" : "fsg's backup emptied");
    std::vector<PartitionRow> rows = {
        {"A fails after its erase", "A", "A A A", [this] { Fresh(); }, "", kFailsAfterErase, erased, {},
         {{"A", kThis, 3}}},
        {"the retry keeps its own read of fsg and fails after its erase", "A2", "",
         [&] {
           if (moved)
             std::filesystem::rename(NativeOf(BackupOf("A", "fsg")), away);
           else
             WriteBytes(NativeOf(BackupOf("A", "fsg")), "");
         },
         "", kFailsAfterErase, erased, {{"A", 2}}, {{"A", kThis, 3}, {"A2", kThis, 1}}, oneRun},
        {"the next retry writes the others back, fsg's backup waits", "A3", "", nullptr, "", kSucceedsNoted,
         "erased A A", {{"A", 2}}, {{"A", kThis, 1}}},
    };
    if (moved)
      rows.push_back({"the backup moved back: it is written back", "A4", "",
                      [&] { std::filesystem::rename(away, NativeOf(BackupOf("A", "fsg"))); }, "", kSucceeds,
                      "A A A", {{"A", 1}}, {}});
    PartitionRows(rows);
  }

  // The module with NV item 30 in its list, holding the items given, the others not set.
  const auto withThirty = [this](std::map<int, std::string> holds) {
    return [this, holds](DiagSim &d) {
      WriteBytes(dir_.path() / "pkg" / "NVbackup_modem.txt", "10 IMEI\n20 CAL\n30 WIFI\n");
      d.SetItems(holds);
      std::map<int, int> notSet;
      for (int id : {10, 20, 30})
        if (!holds.count(id))
          notSet[id] = diag::kNvNotActive;
      d.FailReads(notSet);
    };
  };
  const auto failing = [this](const char *step) {
    return [this, step] { WriteBytes(dir_.path() / "BinLoader.exe.fail", step); };
  };
  const auto twentyRefused = [this](std::vector<ItemRow> rows) {
    rows.insert(rows.begin(), {"A's write of item 20 refused", "A", [this] { Fresh(); },
                               [](DiagSim &d) { d.FailWrites({20}); }, kFailsAfterErase, {}, {}, {},
                               {{"A", kThis, 1}}});
    ItemRows(rows);
  };
  twentyRefused({
      {"the list gains item 30: the retry keeps its read of it and fails after its erase", "A2",
       failing("rawprogram"), withThirty({{10, "imei-data"}, {30, "wifi-data"}}), kFailsAfterErase, {}, {},
       {{"A", 1}}, {{"A", kThis, 1}, {"A2", kThis, 1}}, oneRun},
      {"the next retry writes all three back", "A3", nullptr, withThirty({}), kSucceeds, {10, 20, 30},
       {{10, "imei-data"}, {20, "cal-data"}, {30, "wifi-data"}}, {{"A", 2}, {"A2", 1}}, {}},
  });
  // Read just before an erase that answered failure, item 30 is then changed in use: kept.
  twentyRefused({
      {"the list gains item 30: the retry's erase answers failure", "A2", failing("FHLoaderErase"),
       withThirty({{10, "imei-data"}, {30, "wifi-data"}}), kEraseFailed, {}, {}, {{"A", 1}},
       {{"A", kThis, 1}, {"A2", kThis, 1}}, oneRun},
      {"item 30 changed in use: the next run writes item 20 back and keeps item 30", "A3", nullptr,
       withThirty({{10, "imei-data"}, {30, "wifi-new"}}), kSucceeds, {10, 20, 30},
       {{10, "imei-data"}, {20, "cal-data"}, {30, "wifi-new"}}, {{"A", 1}}, {}},
  });
}

}  // namespace
}  // namespace mftest
