// Whole-package runs stopped, or failing, while they hold backups not yet written back.
#include "whole_update_test_util.h"

namespace mftest {
namespace {

// The program stopped once the download has ended well, while the run looks for the diagnostics
// port to write the NV items back: the record then holds what a program killed there leaves, this
// run's failure with nothing of a success; the program's own stop, made there in a copy of the
// process, keeps that failure and names the backup still to be written back. The run itself goes
// on, writes the items back and only then records its success.
TEST_F(WholeUpdateTest, StopAfterTheDownloadLeavesFailAndNamesTheBackup)
{
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nTime=\n" + kSucceeded);
  ErasingDiagRun run(*this);
  struct Then {
    bool goingOn = false;
    std::string record, stoppedRecord, stopLog;
    int stopStatus = -1;
  } then;
  AtText("[Restore NV] : try 2 (times) to check Diagnostics port, please wait...", [&] {
    then.goingOn = WholeRunGoingOn();
    then.record = Recorded();
    const std::string log0 = WholeLog();
    then.stopStatus = InACopy(StopWholeRun);
    then.stoppedRecord = Recorded();
    then.stopLog = WholeLogSince(log0);
  });
  EXPECT_EQ(kDownloaded + " 8528(100) 8530(2)", Run(kDiagPort));
  clock_.settled = nullptr;

  EXPECT_TRUE(then.goingOn);
  EXPECT_EQ(PointingAtPending(kRunFailed), then.record);
  EXPECT_EQ(0, then.stopStatus);
  EXPECT_EQ(PointingAtPending(kRunFailed), then.stoppedRecord);
  std::string backupName;
  for (const auto &e : std::filesystem::directory_iterator(dir_.path() / "NVBAK"))
    if (e.path().extension() == ".bin")
      backupName = e.path().filename().string();
  ASSERT_FALSE(backupName.empty());
  const std::string named = kItemsOfThisModuleWait;
  const size_t at = then.stopLog.find(named);
  ASSERT_NE(std::string::npos, at) << then.stopLog;
  const std::string line = then.stopLog.substr(at, then.stopLog.find('\n', at) - at);
  EXPECT_EQ(backupName, line.substr(line.size() - std::min(line.size(), backupName.size()))) << line;
  EXPECT_NE(std::string::npos, then.stopLog.find("[ERROR] Stopped before the end: the update did not finish."));

  EXPECT_EQ((std::vector<int>{10, 20}), run.diag.Writes());
  EXPECT_EQ(kSucceeded, Recorded());
  EXPECT_FALSE(WholeRunGoingOn());
  EXPECT_TRUE(PendingBackups().empty());
}

// The session ending (log-off, shutdown) while the run waits to write the NV items back: the
// window holds it with a reason while the run goes on, and the end that comes anyway stops the run
// as the window's X does, made in a copy of the process: the process ends (code 2) only once the
// record says FAIL and the log tells the stop and names the backup. Before and after the run the
// session may end, and the stop does nothing.
TEST_F(WholeUpdateTest, SessionEndDuringTheNvRestoreWaitStopsAsTheXDoes)
{
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nTime=\n" + kSucceeded);
  ErasingDiagRun run(*this);
  struct Then {
    bool mayEnd = true;
    std::string reason, stoppedRecord, stopLog;
    int stopStatus = -1;
  } then;
  AtText("[Restore NV] : try 2 (times) to check Diagnostics port, please wait...", [&] {
    then.mayEnd = SessionMayEnd();
    then.reason = mfplat::WideToAnsi(SessionHoldReason());
    const std::string log0 = WholeLog();
    then.stopStatus = InACopy(StopWindowRunAndEnd);  // code 0: it returned, the run was not stopped
    then.stoppedRecord = Recorded();
    then.stopLog = WholeLogSince(log0);
  });
  EXPECT_TRUE(SessionMayEnd());
  EXPECT_EQ(kDownloaded + " 8528(100) 8530(2)", Run(kDiagPort));
  clock_.settled = nullptr;

  EXPECT_FALSE(then.mayEnd);
  EXPECT_NE(std::string::npos, then.reason.find("update")) << then.reason;
  ASSERT_TRUE(WIFEXITED(then.stopStatus)) << then.stopStatus;
  EXPECT_EQ(2, WEXITSTATUS(then.stopStatus));
  EXPECT_EQ(PointingAtPending(kRunFailed), then.stoppedRecord);
  std::string backupName;
  for (const auto &e : std::filesystem::directory_iterator(dir_.path() / "NVBAK"))
    if (e.path().extension() == ".bin")
      backupName = e.path().filename().string();
  ASSERT_FALSE(backupName.empty());
  EXPECT_NE(std::string::npos, then.stopLog.find("[ERROR] Stopped before the end: the update did not finish."))
      << then.stopLog;
  EXPECT_NE(std::string::npos, then.stopLog.find(kItemsOfThisModuleWait)) << then.stopLog;
  EXPECT_NE(std::string::npos, then.stopLog.find(backupName)) << then.stopLog;

  // The run itself went on to its end: nothing holds the session, nothing is stopped.
  EXPECT_EQ(kSucceeded, Recorded());
  EXPECT_TRUE(SessionMayEnd());
  StopWindowRunAndEnd();
  EXPECT_EQ(kSucceeded, Recorded());
}

// A program folder some 190 characters deep makes the line naming the NV backup longer than a log
// line is otherwise let be: stopped while it waits to write the items back, and failing there, the
// run names the whole backup file in the log and on standard output.
TEST_F(WholeUpdateTest, DeepProgramFolderNamesTheWholeBackup)
{
  std::string deepName;
  while (deepName.size() < 190)
    deepName += "Modflash_program_folder_";
  const std::filesystem::path deep = dir_.path() / deepName;
  InstallFakeTool(deep / "ProtocolServer.exe", "ok\n");
  InstallFakeTool(deep / "BinLoader.exe", "100%\n");
  mfplat::SetProgramDirectory((deep / "").wstring());
  ErasingDiagRun run(*this);
  world_.after = "USB\\VID_3C5A&PID_0100&MI_00\\7&1&0&0\tVantrel USB Diagnostics (COM4)\tCOM4\n";  // no answer
  world_.backAfterMs = 0;
  int stopStatus = -1;
  AtText("Prepare to Restore NV, please wait...", [&] {
    stopStatus = InACopy([] {
      StopWholeRun();
      fflush(stdout);
    });
  });
  const std::string log0 = WholeLog();
  testing::internal::CaptureStdout();
  const std::string trace = Run(kDiagPort);
  const std::string out = testing::internal::GetCapturedStdout();
  clock_.settled = nullptr;
  EXPECT_EQ(kDownloaded + " 8531(-1)", trace);
  EXPECT_EQ(0, stopStatus);

  std::filesystem::path backup;
  for (const auto &e : std::filesystem::directory_iterator(deep / "NVBAK"))
    if (e.path().extension() == ".bin")
      backup = e.path();
  ASSERT_FALSE(backup.empty());
  const std::string named = kItemsOfThisModuleWait;
  const std::string whole = named + deep.string() + "\\NVBAK\\" + backup.filename().string();
  ASSERT_GT(whole.size(), 255u);
  // The stop's line and the failure's, each whole.
  const std::string log = WholeLogSince(log0);
  EXPECT_EQ(2u, Count(log, named)) << log;
  EXPECT_EQ(2u, Count(log, "]: " + whole + "\n")) << log;
  EXPECT_EQ(2u, Count(out, named)) << out;
  EXPECT_EQ(2u, Count(out, whole + "\n")) << out;
  EXPECT_EQ(1u, Count(log, "[ERROR] Stopped before the end: the update did not finish."));
}
// The program's own stop made in the run's own process once the download has ended well: the run
// goes on to its end there, writes the items back and comes to its success, which must not reach
// the record: the stop's failure stands. In a process of its own, since the stop ends that
// process's tools for good.
TEST_F(WholeUpdateTest, StopInTheRunsOwnProcessKeepsFailToItsEnd)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole of it in the child; a failure there is its exit code.
  auto stopAndGoOn = [&] {
    WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nTime=\n" + kSucceeded);
    ErasingDiagRun run(*this);
    bool stopped = false;
    AtText("[Restore NV] : try 2 (times) to check Diagnostics port, please wait...", [&] {
      EXPECT_EQ(PointingAtPending(kRunFailed), Recorded());
      StopWholeRun();
      stopped = true;
    });
    EXPECT_EQ(kDownloaded + " 8528(100) 8530(2)", Run(kDiagPort));
    clock_.settled = nullptr;
    EXPECT_TRUE(stopped);
    EXPECT_EQ((std::vector<int>{10, 20}), run.diag.Writes());  // the run went on to its end
    EXPECT_EQ(1u, Count(WholeLog(), "WholePackageUpdate SUCCEED"));
    EXPECT_EQ(kRunFailed, Recorded());
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  };
  EXPECT_EXIT(stopAndGoOn(), ::testing::ExitedWithCode(0), "");
}

// An erase-all run that keeps an NV partition has its data in the backup file alone from the read
// until the write-back. A failure in between names that file in the status line, the log view and
// the log; a stop in between (made in a copy of the process) in the log. Before the read and after
// the write-back nothing is named, nor by a run that ends well.
TEST_F(WholeUpdateTest, StopOrFailureBeforeThePartitionWriteBackNamesItsBackup)
{
  struct Case {
    const char *name;
    const char *failOn;  // the tool run that fails; empty: none
    const char *stopAt;  // the status text at which the program is stopped; nullptr: never
    bool named;
  } const cases[] = {
      {"erase fails", "FHLoaderErase", nullptr, true},
      {"program fails", "rawprogram", nullptr, true},
      {"patch fails", "patch", nullptr, true},
      {"write-back fails", "NVBak_Write", nullptr, true},
      {"backup read fails", "NVBak_Read", nullptr, false},
      {"reset fails after the write-back", "--reset", nullptr, false},
      {"stopped before the read", "", "Start backing up files...", false},
      {"stopped in the program step", "", "rawprogram0.xml is start upgrading: step1...", true},
      {"stopped before the write-back", "", "Start restore NV files...", true},
      {"stopped after the write-back", "", "Start set active partition...", false},
      {"ends well", "", nullptr, false},
  };
  Settings("NVRESERVE1=fsg\n");
  g_EraseAll = 1;
  g_BackupNv = 1;
  WriteBytes(dir_.path() / "pkg" / "rawprogram0.xml",
             "<data><program label=\"fsg\" num_partition_sectors=\"8\" physical_partition_number=\"0\" "
             "start_sector=\"10\"/></data>");
  world_.before = kQdlDev;
  const std::string named = PartitionOfThisModuleWaits("fsg");
  std::filesystem::create_directories(dir_.path() / "BinLoader.exe.flash");  // the fake tool keeps fsg there
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_.path() / "BinLoader.exe.flash" / "fsg", std::string(4096, 'f'));
    std::filesystem::remove(dir_.path() / "RestorePending.txt");
    std::filesystem::remove(dir_.path() / "BinLoader.exe.fail");
    if (*c.failOn)
      WriteBytes(dir_.path() / "BinLoader.exe.fail", c.failOn);
    std::string stopLog;
    int stopStatus = -1;
    const auto track = AtText(c.stopAt ? c.stopAt : "", [&] {
      if (!c.stopAt)
        return;
      const std::string log0 = WholeLog();
      stopStatus = InACopy(StopWholeRun);
      stopLog = WholeLogSince(log0);
    });
    const std::string log0 = WholeLog();
    const std::string trace = Run(kQdlPort);
    sink_.onPost = track;
    const std::string log = WholeLogSince(log0);
    const bool fails = *c.failOn != 0;
    EXPECT_EQ(fails, trace.find("8531(-1)") != std::string::npos) << trace;
    EXPECT_EQ(!fails, trace.find("8530(2)") != std::string::npos) << trace;
    // The file the write-back programs the partition from, named from the current folder.
    const std::string xml = ReadText(dir_.path() / "Vantrel_NVBak_Write.xml");
    const size_t at = xml.find("filename=\"");
    ASSERT_NE(std::string::npos, at) << xml;
    const std::string file = xml.substr(at + 10, xml.find('"', at + 10) - at - 10);
    EXPECT_EQ(0u, file.rfind("FBAK\\Time", 0)) << file;
    const std::string line = named + mfplat::WideToAnsi(mfplat::CurrentDirectory()) + file;
    const auto posted = sink_.posted();
    const bool inLogView = std::any_of(posted.begin(), posted.end(), [&](const RecordingSink::Posted &p) {
      return p.message == WM_UPD_TOOL_TEXT && p.text == line;
    });
    if (c.stopAt) {
      EXPECT_EQ(0, stopStatus);
      EXPECT_NE(std::string::npos, stopLog.find("[ERROR] Stopped before the end: the update did not finish."));
      EXPECT_EQ(c.named ? 1u : 0u, Count(stopLog, line + "\n")) << stopLog;
      EXPECT_EQ(c.named ? 1u : 0u, Count(stopLog, named));
    } else {
      EXPECT_EQ(c.named, Has(Statuses(), line));
      EXPECT_EQ(c.named, inLogView);
      EXPECT_EQ(c.named ? 1u : 0u, Count(log, line + "\n")) << log;
      EXPECT_EQ(c.named ? 1u : 0u, Count(log, named));
    }
    // The run's own lines name the backup only when the run failed before its write-back.
    if (c.stopAt || !c.named) {
      EXPECT_EQ(0u, Count(log, named) - (c.stopAt ? Count(stopLog, named) : 0)) << log;
      EXPECT_FALSE(inLogView);
    }
    EXPECT_FALSE(WholeRunGoingOn());
    // What the run failed to write back waits for the next run; the stopped copy's run went on.
    EXPECT_EQ(c.named && !c.stopAt ? 1u : 0u, PendingBackups().size());
  }
}

}  // namespace
}  // namespace mftest
