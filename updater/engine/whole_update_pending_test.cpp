// The run a person starts after an erase-all run that failed or was stopped while it held backups:
// the first run is made in a copy of this process, which ends with it; the second runs here, in
// the same program folder, and knows of the first only what the first left on disk.
#include "whole_update_test_util.h"

namespace mftest {
namespace {

const char *const kLabels[] = {"fsg", "modemst1", "modemst2"};
const std::string kEdl = "at+syscmd=sys_reboot edl";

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
  // Each NV partition of the module holds its label behind tag, or is erased (tag empty).
  void FillFlash(const std::string &tag)
  {
    for (const char *label : kLabels) {
      std::string bytes = tag.empty() ? std::string() : tag + "-" + label;
      bytes.resize(4096, tag.empty() ? '\xFF' : '\0');
      WriteBytes(Flash() / label, bytes);
    }
  }
  // What each partition holds: its tag, or "erased".
  std::string FlashHolds()
  {
    std::string holds;
    for (const char *label : kLabels) {
      const std::string bytes = ReadText(Flash() / label);
      holds += (holds.empty() ? "" : " ") + (bytes.find_first_not_of('\xFF') == std::string::npos
                                                 ? std::string("erased")
                                                 : bytes.substr(0, bytes.find('-')));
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
  // a copy of this process. It fails in the program step, is stopped there (the program ends, as
  // after its X or a signal), fails in its erase, or ends well. The copy's exit code: 0 when its run
  // ended, 2 stopped.
  enum FirstEnd { kFails, kStopped, kEraseFails, kEndsWell };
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
      Run(sn.empty() ? kQdlPort : kAtPort);
    });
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
  Settings("NVFASTFLASH=1\nNVRESERVE1=fsg\nNVRESERVE2=modemst1\nNVRESERVE3=modemst2\n");
  std::string layout = "<data>";
  for (const char *label : kLabels)
    layout += std::string("<program label=\"") + label + "\" num_partition_sectors=\"8\" start_sector=\"10\"/>";
  WriteBytes(dir_.path() / "pkg" / "rawprogram0.xml", layout + "</data>");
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
    bool heldAgain = false;     // the module holds the first run's backup again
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
                                    f + " holds: it no longer waits to be written back.\n");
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

}  // namespace
}  // namespace mftest
