#include "whole_update_test_util.h"

namespace mftest {
namespace {

// Every run leaves its own outcome in the record, also one of no known platform.
TEST_F(WholeUpdateTest, PlatformsAndMissingDownloadPort)
{
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nTime=\n" + kSucceeded);
  EXPECT_EQ("8531(-1)", Run(kQdlPort, 3));
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "BinLoader.exe").empty());
  EXPECT_EQ(kRunFailed, Recorded());

  // MediaTek ends with 2 even with the reset on, and records as the firehose download does.
  EXPECT_EQ("8528(100) 8530(2)", Run(L"anything", 2));
  EXPECT_EQ(1u, FakeToolRuns(dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe").size());
  EXPECT_EQ(kSucceeded, Recorded());
  WriteBytes(dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe.fail", "download");
  EXPECT_EQ("8531(-1)", Run(L"anything", 2));
  EXPECT_EQ("Step=6\nNeedRte=UpgradeStep1_Fail\nRtePath=\nRteFile=\nResult=FAIL\n", Recorded());

  // No download port within the search: the failure record, a failed end.
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nTime=\n" + kSucceeded);
  world_.download = "";
  EXPECT_EQ("8531(-1)", Run(kQdlPort));
  EXPECT_EQ(kRunFailed, Recorded());
  EXPECT_EQ(1u, Count(WholeLog(), "Switch fail! Please check the port..."));
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "BinLoader.exe").empty());
}

#ifndef _WIN32
// The device list is the POSIX stand-in; under Windows the present devices come from the system.
TEST_F(WholeUpdateTest, DownloadPortChosenDirectly)
{
  world_.before = kQdlDev;
  EXPECT_EQ(kDownloaded + " 8528(100) 8530(2)", Run(kQdlPort));
  EXPECT_NE(std::string::npos, Record().find("Result=SUCCESS"));
  auto runs = FakeToolRuns(dir_.path() / "BinLoader.exe");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ("--port=\\\\.\\COM12", runs[0][0]);
  EXPECT_EQ(4u, runs.size());  // step 1, step 2, active partition, reset
  EXPECT_EQ("", FirstMissing(Statuses(), {"Switching, please wait a moment...", "Switch success! Prepare to update firmware...",
                                          "[Countdown] : 5 (s) to update firmware, please wait...",
                                          "[Countdown] : 1 (s) to update firmware, please wait...",
                                          "Start to update firmware, please wait..."}));
  EXPECT_FALSE(Has(Statuses(), "Retrieving port..."));
  EXPECT_FALSE(Has(Statuses(), "Waiting, prepare check port in device manager..."));
  EXPECT_EQ(1u, Count(WholeLog(), "************  WholePackageUpdate SUCCEED  ************"));

  // The download fails: one end message with code -1, the download's own record.
  WriteBytes(dir_.path() / "BinLoader.exe.fail", "patch");
  EXPECT_EQ("8528(90) 8531(-1)", Run(kQdlPort));
  EXPECT_NE(std::string::npos, Record().find("NeedRte=UpgradeStep2_Fail"));
  EXPECT_EQ(1u, Count(WholeLog(), "************  WholePackageUpdate FAILED  ************"));

  // Setting the active partition fails, which the download does not record: the run's failure
  // record replaces the older success.
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nTime=\n" + kSucceeded);
  WriteBytes(dir_.path() / "BinLoader.exe.fail", "setactivepartition");
  EXPECT_EQ("8528(90) 8528(91) 8531(-1)", Run(kQdlPort));
  EXPECT_EQ(kRunFailed, Recorded());
}

// The AT port of a simulated module: how the run prepares the module, waits for its restart and
// writes its identity back.
TEST_F(WholeUpdateTest, AtPortRuns)
{
  struct Case {
    const char *name;
    int fastFlash;
    bool loseIdentity;  // the download wipes serial number and IMEI
    int reset;
    int backAfterMs;
    bool silentAfter;   // the module never answers after its restart
    int reconnectMs;
    std::string trace;
    std::vector<std::string> lines;   // the module's command lines, in this order
    std::vector<std::string> texts;   // status texts, in this order
    std::vector<std::string> absent;  // lines and texts that never occur
    const char *endLine;              // SUCCEED or FAILED
    std::string record;               // the record from its Step on
    bool locked = false;              // the module refuses to have its identity written
    std::string after = kAtDev;       // the ports once the module restarted
  };
  const std::string gtsn = "AT+GTSN=0,5";
  const std::string edl = "at+syscmd=sys_reboot edl";
  const std::string snWait = "Waiting device reboot and set SN=\"SN0042\", IMEI=\"861234567890123\". Now is 0 s";
  const std::vector<std::string> closing = {"[INFO]: Prepare to disconnect the port, waiting (3) s...!!!",
                                            "[INFO]: Prepare to disconnect the port, waiting (2) s...!!!",
                                            "[INFO]: Prepare to disconnect the port, waiting (1) s...!!!"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"identity kept", 1, false, 1, 10000, false, 0, kDownloaded + " 8528(100) 8530(1)",
       {"ATI8", "AT+CGMR?", "AT+CGMM?", gtsn, "AT+GTSN=0,7", "ATI8", edl, "ATI8", "AT+CGMR?", gtsn, "AT+GTSN=0,7"},
       with({"Waiting, check and get AT port informations...", "Waiting, connect AT port success...",
             "SN=SN0042    IMEI=861234567890123", "Current Read Module FW=ZR501GLV01A02T01",
             "Switch normal port to flash port success!", "Switch success! Prepare to update firmware...",
             "Waiting, prepare check port in device manager...", snWait,
             "[After Reset]: Waiting, check port in device manager success, and module reboot success...",
             "[After Reset]: Waiting 5 (s) to Connect AT Port...", "[After Reset]: Connecting AT Port...",
             "Waiting module ready...", "[INFO]: The SN and IMEI is exist!"},
            closing),
       {"AT+GTSN=1,5,\"SN0042\"", "[After Reset]: Waiting 1 (s)..., Prepare to open COM port!"}, "SUCCEED",
       kSucceeded},
      {"identity written back", 1, true, 1, 10000, false, 2000, kDownloaded + " 8528(100) 8530(1)",
       {edl, gtsn, "AT+GTSN=1,5,\"SN0042\"", "AT+GTSN=1,7,\"861234567890123\"", "at+syscmd=\"odm_upgrader backup\"",
        "at+gtflashop=backup", "at+backuprfnv"},
       with({"[After Reset]: Connecting AT Port...", "[After Reset]: Waiting 2 (s)..., Prepare to open COM port!",
             "[After Reset]: Waiting 1 (s)..., Prepare to open COM port!", "Waiting module ready..."},
            closing),
       {"[INFO]: The SN and IMEI is exist!", "[INFO]: The SN and IMEI maybe lost!!!"}, "SUCCEED",
       kSucceeded},
      {"no fast flash", 0, true, 1, 10000, false, 0, kDownloaded + " 8528(100) 8530(1)",
       {"ATI8", edl, "ATI8", "AT+CGMR?"},
       with({"Waiting, connect AT port success...", "Current Read Module FW=ZR501GLV01A02T01",
             "Waiting device reboot and set SN=\"\", IMEI=\"\". Now is 0 s", "Waiting module ready..."},
            closing),
       {"AT+CGMM?", gtsn, "AT+GTSN=1,5,\"SN0042\"", "Waiting, prepare get module FW version informations..."},
       "SUCCEED", kSucceeded},
      {"no reset", 1, false, 0, 10000, false, 0, kDownloadedNoReset + " 8528(100) 8530(2)",
       {gtsn, edl},
       {"Switch success! Prepare to update firmware..."},
       {"Waiting, prepare check port in device manager...", closing[0]}, "SUCCEED", kSucceeded},
      {"no restart within 6 minutes", 1, false, 1, -1, false, 0, kDownloaded + " 8531(556)",
       {edl},
       {"Waiting, prepare check port in device manager...", snWait,
        "Waiting device reboot and set SN=\"SN0042\", IMEI=\"861234567890123\". Now is 360 s",
        "Waiting device reboot timeout, the timeout is 6 minutes. Error(1)"},
       {"Waiting device reboot and set SN=\"SN0042\", IMEI=\"861234567890123\". Now is 361 s",
        "Waiting module ready..."},
       "FAILED", kRunFailed},
      {"AT port does not reopen", 1, false, 1, 10000, false, 0, kDownloaded + " 8531(-1)",
       {edl},
       {"[After Reset]: Connecting AT Port...", "Connect module AT Port Failed!"},
       {"Waiting module ready..."}, "FAILED", kRunFailed, false,
       "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel USB AT Port (COM9)\tCOM9\n"},
      // Its one end message carries code 0.
      {"silent after its restart", 1, false, 1, 10000, true, 0, kDownloaded + " 8531(0)",
       {edl},
       {"Waiting module ready...", "Module AT over time!"},
       {closing[0]}, "FAILED", kRunFailed},
      // The run keeps its success; the record and the end say what is missing.
      {"identity not written back", 1, true, 1, 10000, false, 0, kDownloaded + " 8528(100) 8530(1)",
       {edl, gtsn, "AT+GTSN=1,5,\"SN0042\"", "AT+GTSN=1,7,\"861234567890123\""},
       with({"Waiting module ready...", "[INFO]: The SN and IMEI maybe lost!!!"}, closing),
       {"[INFO]: The SN and IMEI is exist!", "at+gtflashop=backup"}, "SUCCEED",
       kSucceeded + "Identity=SN_IMEI_NOT_RESTORED\n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Settings("NVFASTFLASH=" + std::to_string(c.fastFlash) + "\n");
    g_EnableReset = c.reset;
    g_ReconnectDelayMs = c.reconnectMs;
    Scenario s;
    s.sn = "SN0042";
    s.imei = "861234567890123";
    s.unlocked = !c.locked;
    auto module = std::make_unique<PtyModule>(dir_.path(), 7, s);
    clock_.settled = [&] { return module->Idle(); };
    world_.before = kAtDev;
    world_.after = c.after;
    world_.backAfterMs = c.backAfterMs;
    world_.switchText = "Switch normal port to flash port success!";
    world_.switched = [&] {
      for (const std::string &l : module->sim().Lines())
        if (l == edl)
          return true;
      return false;
    };
    world_.onSwitch = [&] {
      module->sim().Change([&](Scenario &m) {
        if (c.loseIdentity)
          m.sn = m.imei = "";
        m.silent = c.silentAfter;
      });
    };
    const std::string log0 = WholeLog();
    EXPECT_EQ(c.trace, Run(kAtPort));
    clock_.settled = nullptr;
    const std::vector<std::string> lines = module->sim().Lines();
    EXPECT_EQ("", FirstMissing(lines, c.lines)) << ::testing::PrintToString(lines);
    EXPECT_EQ("", FirstMissing(Statuses(), c.texts));
    for (const std::string &a : c.absent)
      EXPECT_TRUE(!Has(lines, a) && !Has(Statuses(), a)) << a;
    const std::string log = WholeLogSince(log0);
    EXPECT_EQ(std::string(c.endLine) == "SUCCEED", Count(log, "WholePackageUpdate SUCCEED") == 1);
    EXPECT_EQ(std::string(c.endLine) == "FAILED", Count(log, "WholePackageUpdate FAILED") == 1);
    EXPECT_EQ(c.record, Recorded());
    // What could not be written back is the last text before the end, and stays in the log view.
    const std::string warning = "[WARNING]: SN and IMEI not written back after the update!";
    const size_t warned = log.find(warning);
    EXPECT_EQ(c.locked, warned != std::string::npos);
    if (warned != std::string::npos) {
      EXPECT_EQ(log.find('\n', warned) + 1, log.rfind('\n', log.find("WholePackageUpdate SUCCEED")) + 1);
    }
    const auto posted = sink_.posted();
    EXPECT_EQ(c.locked, std::any_of(posted.begin(), posted.end(), [&](const RecordingSink::Posted &p) {
                return p.message == WM_UPD_TOOL_TEXT && p.text == warning;
              }));
    if (c.loseIdentity && c.fastFlash && !c.locked) {
      EXPECT_EQ("SN0042", module->sim().State().sn);
      EXPECT_EQ("861234567890123", module->sim().State().imei);
    }
    EXPECT_EQ(3u + c.reset, FakeToolRuns(dir_.path() / "BinLoader.exe").size());
    std::filesystem::remove(dir_.path() / "BinLoader.exe.args");
    world_ = World();
  }
}

// The diagnostics port: the NV items kept across an erase-all download, or not, as NVMETHOD says.
// Whatever fails after the backup leaves the record failed and names the backup, whose index maps
// every record to its item.
TEST_F(WholeUpdateTest, DiagnosticsPortRuns)
{
  struct Case {
    const char *name;
    int nvMethod;
    int eraseAll;
    std::string after;  // the ports once the module restarted
    int backAfterMs;
    std::string trace;
    std::vector<int> written;  // items written back
    bool backup;               // a backup file was made
    std::vector<std::string> texts, absent;
    const char *logLine;
    const char *endLine;
    std::string record;
    bool warned = false;        // the backup is named: the items were not restored
    const char *failOn = "";    // the download fails at this tool run
    std::set<int> failWrites = {};
  };
  const std::string restoreTry1 = "[Restore NV] : try 1 (times) to check Diagnostics port, please wait...";
  const std::string restored = "Prepare to Restore NV, please wait...";
  const std::string listRead = "Getting NVbackup_modem.txt information...";
  const Case cases[] = {
      {"items restored", 3, 1, kDiagDev + kAtDev, 10000, kDownloaded + " 8528(100) 8530(2)", {10, 20}, true,
       {"Retrieving port...", listRead, "Getting NVbackup_modem.txt information success...",
        "Current Read Module FW=ZR501GLV01A02T01", "Prepare to switch to QDLoader port...",
        "Switch success! Prepare to update firmware...", restoreTry1,
        "[Restore NV] : try 4 (times) to check Diagnostics port, please wait...",
        "[Restore NV] : 5 (s) to restore NV, please wait...", "[Restore NV] : 1 (s) to restore NV, please wait...",
        restored},
       {"[Restore NV] : try 5 (times) to check Diagnostics port, please wait..."},
       "[QCN]RestoreNVData disconnect diag port.", "SUCCEED", kSucceeded},
      {"NVMETHOD 1 keeps nothing", 1, 1, kDiagDev, 10000, kDownloaded + " 8528(100) 8530(2)", {}, false,
       {"Retrieving port...", "Prepare to switch to QDLoader port..."}, {listRead, restoreTry1},
       "[QCN]Switch port to 9008!", "SUCCEED", kSucceeded},
      {"no erase, no restore", 3, 0, kDiagDev, 10000, kDownloaded + " 8528(100) 8530(2)", {}, true,
       {listRead, "Prepare to switch to QDLoader port..."}, {restoreTry1},
       "[QCN]BackupNVData disconnect diag port.", "SUCCEED", kSucceeded},
      {"no diagnostics port after the download", 3, 1, kDiagDev, -1, kDownloaded + " 8531(-1)", {}, true,
       {restoreTry1, "[Restore NV] : try 120 (times) to check Diagnostics port, please wait..."},
       {"[Restore NV] : try 121 (times) to check Diagnostics port, please wait...", restored},
       "[Restore NV] : No Diagnostics port, NV not restored!", "FAILED", kRunFailed, true},
      {"restore fails", 3, 1, "USB\\VID_3C5A&PID_0100&MI_00\\7&1&0&0\tVantrel USB Diagnostics (COM4)\tCOM4\n", 0,
       kDownloaded + " 8531(-1)", {}, true, {restoreTry1, restored}, {}, "Restore NV Failed!", "FAILED", kRunFailed,
       true},
      {"one item not written back", 3, 1, kDiagDev, 0, kDownloaded + " 8531(-1)", {10}, true, {restored}, {},
       "Restore NV Failed!", "FAILED", kRunFailed, true, "", {20}},
      {"download fails after erase-all", 3, 1, kDiagDev, 0, "8528(90) 8531(-1)", {}, true,
       {"Finish erase operation: EraseAll success..."}, {restoreTry1}, "[error] Update fail! Please Restart the Module!",
       "FAILED", "Step=7\nNeedRte=UpgradeStep2_Fail\nRtePath=\nRteFile=\nResult=FAIL\n", true, "patch"},
  };
  WriteBytes(dir_.path() / "pkg" / "NVbackup_modem.txt", "10 IMEI\n20 CAL\n");
  const std::map<int, std::string> items = {{10, "imei-data"}, {20, "cal-data"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Settings("NVMETHOD=" + std::to_string(c.nvMethod) + "\n");
    g_EraseAll = c.eraseAll;
    std::filesystem::remove_all(dir_.path() / "NVBAK");
    std::filesystem::remove(dir_.path() / "BinLoader.exe.fail");
    if (*c.failOn)
      WriteBytes(dir_.path() / "BinLoader.exe.fail", c.failOn);
    auto module = std::make_unique<PtyModule>(dir_.path(), 7);
    auto diag = std::make_unique<DiagSim>(dir_.path(), 3);
    diag->SetItems(items);
    diag->FailWrites(c.failWrites);
    // The AT port is only read by the direct connection, which reads it itself.
    clock_.settled = [&] { return module->Answered() && diag->Idle(); };
    world_.before = kDiagDev + kAtDev;
    world_.after = c.after;
    world_.backAfterMs = c.backAfterMs;
    world_.switchText = "Prepare to switch to QDLoader port...";
    world_.switched = [&] { return diag->Switched(); };
    world_.onSwitch = [&] { diag->SetItems({}); };  // the download erases them
    const std::string log0 = WholeLog();
    EXPECT_EQ(c.trace, Run(kDiagPort));
    clock_.settled = nullptr;
    EXPECT_EQ(c.written, diag->Writes());
    if (!c.written.empty()) {
      EXPECT_EQ(std::string("imei-data\0", 10), diag->Items()[10].substr(0, 10));
    }
    if (c.written.size() == 2) {
      EXPECT_EQ(128u, diag->Items()[20].size());
    }
    std::error_code ec;
    EXPECT_EQ(c.backup, std::filesystem::exists(dir_.path() / "NVBAK", ec));
    std::string backupName;
    if (c.backup) {
      // The index names every listed item and where its record lies in the backup.
      std::filesystem::path file;
      for (const auto &e : std::filesystem::directory_iterator(dir_.path() / "NVBAK"))
        if (e.path().extension() == ".bin")
          file = e.path();
      backupName = file.filename().string();
      const std::string bytes = ReadText(file);
      EXPECT_EQ(16384u, bytes.size());
      std::istringstream index(ReadText(file.string() + ".idx"));
      std::string number, name, read, offset;
      std::vector<std::string> names;
      while (index >> number >> name >> read >> offset) {
        names.push_back(number + " " + name);
        EXPECT_EQ("OK", read);
        std::string want = items.at(std::stoi(number));
        want.resize(8192, '\0');
        EXPECT_TRUE(bytes.compare(std::stoul(offset), 8192, want) == 0) << number;
      }
      EXPECT_EQ((std::vector<std::string>{"10 IMEI", "20 CAL"}), names);
    }
    EXPECT_EQ("", FirstMissing(Statuses(), c.texts));
    for (const std::string &a : c.absent)
      EXPECT_FALSE(Has(Statuses(), a)) << a;
    const std::string log = WholeLogSince(log0);
    EXPECT_NE(std::string::npos, log.find(c.logLine)) << c.logLine;
    EXPECT_EQ(1u, Count(log, std::string("WholePackageUpdate ") + c.endLine));
    EXPECT_EQ(c.warned ? PointingAtPending(c.record) : c.record, Recorded());
    // The items that are not back: the backup is named where the technician looks, and logged.
    const std::string named = kItemsOfThisModuleWait;
    auto statuses = Statuses();
    auto warning = std::find_if(statuses.begin(), statuses.end(), [&](const std::string &t) { return t.rfind(named, 0) == 0; });
    EXPECT_EQ(c.warned, warning != statuses.end());
    if (warning != statuses.end()) {
      EXPECT_EQ(backupName, warning->substr(warning->size() - backupName.size()));
      EXPECT_EQ(1u, Count(log, *warning));
    }
    world_ = World();
  }
}

// An erase-all run does not erase an item that is in no backup on disk: a read the module refused
// or never answered, a list that is there and cannot be read (a folder of its name), or a backup
// file that could not be made (a file where its folder should be) stops the run before the switch
// to the download port, naming what failed. An item the module reports as not set is no failure,
// nor is a missing list, nor a backup with no item read to keep, nor any of it when nothing is
// erased.
TEST_F(WholeUpdateTest, ErasingRunStopsForAnItemInNoBackup)
{
  enum List { kListed, kNoList, kListUnreadable };
  struct Case {
    const char *name;
    int fault;  // how item 20's read fails; 0: it does not
    int eraseAll;
    std::string stopped;  // the text that stops the run; empty when it goes on
    List list = kListed;
    bool noBackupFolder = false;
    const char *listText = "10 IMEI\n20 CAL\n";
  };
  const std::string unread = "[QCN]NV item(s) not read: No.20 CAL. They would be erased with no backup, update stopped!";
  const std::string listUnread = "[QCN]NV list " + (dir_.path() / "pkg" / "NVbackup_modem.txt").string() +
                                 " cannot be read. Its items would be erased with no backup, update stopped!";
  // The backup file's name holds the tick count of its making: its start and its end are known.
  const std::string notWhole = "[QCN]NV backup " + dir_.path().string() + "\\NVBAK\\Time_";
  const std::string notWholeEnd = "_nvbak.bin not written whole. The NV items would be erased with no backup on disk, "
                                  "update stopped!";
  const Case cases[] = {
      {"refused with a status", 4, 1, unread},
      {"refused request", DiagSim::kRefused, 1, unread},
      {"never answered", DiagSim::kNoAnswer, 1, unread},
      {"not set", diag::kNvNotActive, 1, ""},
      {"refused, nothing erased", 4, 0, ""},
      {"list cannot be read", 0, 1, listUnread, kListUnreadable},
      {"list cannot be read, nothing erased", 0, 0, "", kListUnreadable},
      {"no list", 0, 1, "", kNoList},
      {"backup file not made", 0, 1, notWhole, kListed, true},
      {"backup file not made, nothing erased", 0, 0, "", kListed, true},
      {"backup file not made, nothing read", 0, 1, "", kNoList, true},
      {"tabs between numbers and names", 0, 1, "", kListed, false, "10\tIMEI\n20\tCAL\n"},
      {"line without an item number", 0, 1,
       "[QCN]NV list line(s) without an item number: \"CAL\". Their items would be erased with no backup, update "
       "stopped!",
       kListed, false, "10 IMEI\nCAL\n"},
      {"line without an item number, nothing erased", 0, 0, "", kListed, false, "10 IMEI\nCAL\n"},
      // A number that is not whole, or not of 16 bits, names no item either.
      {"item number in hex", 0, 1,
       "[QCN]NV list line(s) without an item number: \"0x14 CAL\". Their items would be erased with no backup, "
       "update stopped!",
       kListed, false, "10 IMEI\n0x14 CAL\n"},
      {"negative item number", 0, 1,
       "[QCN]NV list line(s) without an item number: \"-65516 CAL\". Their items would be erased with no backup, "
       "update stopped!",
       kListed, false, "10 IMEI\n-65516 CAL\n"},
  };
  const std::filesystem::path list = dir_.path() / "pkg" / "NVbackup_modem.txt";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Settings("NVMETHOD=3\n");
    g_EraseAll = c.eraseAll;
    std::filesystem::remove_all(list);
    if (c.list == kListed)
      WriteBytes(list, c.listText);
    else if (c.list == kListUnreadable)
      std::filesystem::create_directory(list);
    std::filesystem::remove_all(dir_.path() / "NVBAK");
    if (c.noBackupFolder)
      WriteBytes(dir_.path() / "NVBAK", "not a folder");
    WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nStep=10\nResult=SUCCESS\n");
    const size_t flashes = FakeToolRuns(dir_.path() / "BinLoader.exe").size();
    auto diag = std::make_unique<DiagSim>(dir_.path(), 3);
    diag->SetItems({{10, "imei-data"}, {20, "cal-data"}});
    if (c.fault)
      diag->FailReads({{20, c.fault}});
    clock_.settled = [&] { return diag->Idle(); };
    world_.before = kDiagDev;
    world_.after = kDiagDev;
    world_.switchText = "Prepare to switch to QDLoader port...";
    world_.switched = [&] { return diag->Switched(); };
    world_.onSwitch = [&] { diag->SetItems({}); };
    const std::string log0 = WholeLog();
    const std::string trace = Run(kDiagPort);
    clock_.settled = nullptr;
    const std::string log = WholeLogSince(log0);
    const bool stops = !c.stopped.empty();
    // The one text that stopped the run: shown, and logged once.
    std::vector<std::string> stopTexts;
    for (const std::string &t : Statuses())
      if (t.find("update stopped!") != std::string::npos)
        stopTexts.push_back(t);
    ASSERT_EQ(stops ? 1u : 0u, stopTexts.size());
    if (stops) {
      EXPECT_EQ(0u, stopTexts[0].rfind(c.stopped, 0)) << stopTexts[0];
      if (c.stopped == notWhole) {
        EXPECT_EQ(notWholeEnd, stopTexts[0].substr(stopTexts[0].size() - std::min(stopTexts[0].size(), notWholeEnd.size())));
      } else {
        EXPECT_EQ(c.stopped, stopTexts[0]);
      }
      EXPECT_EQ(1u, Count(log, stopTexts[0]));
    }
    EXPECT_EQ(!stops, diag->Switched());
    EXPECT_EQ(stops, flashes == FakeToolRuns(dir_.path() / "BinLoader.exe").size());  // nothing flashed
    EXPECT_EQ(stops ? "8531(-1)" : kDownloaded + " 8528(100) 8530(2)", trace);
    EXPECT_NE(std::string::npos, Record().find(stops ? "Result=FAIL" : "Result=SUCCESS"));
    // What was read goes back after the erase; the item not set stays unset.
    std::vector<int> written;
    if (!stops && c.eraseAll && c.list == kListed)
      written = c.fault ? std::vector<int>{10} : std::vector<int>{10, 20};
    EXPECT_EQ(written, diag->Writes());
    world_ = World();
  }
}

// A package without the programming files the run would send, or a file that is no programmer, is
// refused before anything reaches the module: no switch, no NV backup, no flash tool.
TEST_F(WholeUpdateTest, PackageWithoutProgrammingFilesIsRefused)
{
  struct Case {
    const wchar_t *port;
    std::vector<const char *> absent, added;
    const char *programmer;
    std::string text;  // shown in a box and logged
    bool status;       // shown in the status line too
  };
  const std::string noStep1 = "FW package miss erase_dl*.xml or rawprogram*.xml, update stopped!";
  const Case cases[] = {
      {kAtPort, {"rawprogram0.xml"}, {}, "prog_firehose.mbn", noStep1, true},
      // An erase-all run sends no upgrade_dl file: the module would be left erased and unprogrammed.
      {kAtPort, {"rawprogram0.xml"}, {"upgrade_dl0.xml"}, "prog_firehose.mbn", noStep1, true},
      {kDiagPort, {"patch0.xml"}, {}, "prog_firehose.mbn", "FW package miss patch*.xml, update stopped!", true},
      {kQdlPort, {"rawprogram0.xml", "patch0.xml"}, {}, "prog_firehose.mbn",
       "FW package miss erase_dl*.xml or rawprogram*.xml and patch*.xml, update stopped!", true},
      {kAtPort, {}, {"prog_firehose.bin"}, "prog_firehose.bin", "[info] Please select [.mbn] or [.elf] file!\n", false},
  };
  WriteBytes(dir_.path() / "pkg" / "NVbackup_modem.txt", "10 IMEI\n");
  g_EraseAll = 1;
  Scenario s;
  s.sn = "SN0042";
  s.imei = "861234567890123";
  PtyModule module(dir_.path(), 7, s);
  DiagSim diag(dir_.path(), 3);
  diag.SetItems({{10, "imei-data"}});
  clock_.settled = [&] { return module.Idle() && diag.Idle(); };
  world_.before = kAtDev + kDiagDev + kQdlDev;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    for (const char *f : {"rawprogram0.xml", "patch0.xml"})
      WriteBytes(dir_.path() / "pkg" / f, "<data/>");
    for (const char *f : c.absent)
      std::filesystem::remove(dir_.path() / "pkg" / f);
    for (const char *f : c.added)
      WriteBytes(dir_.path() / "pkg" / f, "<data/>");
    programmer_ = c.programmer;
    const FailedRun run = RunFailingOverASuccess(c.port);
    for (const char *f : c.added)
      std::filesystem::remove(dir_.path() / "pkg" / f);
    EXPECT_EQ(1u, Count(run.log, c.text.substr(0, c.text.find('\n'))));
    EXPECT_EQ(c.status, Has(Statuses(), c.text));
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(c.text.begin(), c.text.end())}, run.boxes);
    EXPECT_NE(std::string::npos, Record().find("NeedRte=File_Mis-match"));
  }
  clock_.settled = nullptr;
  EXPECT_TRUE(module.sim().Lines().empty());
  EXPECT_FALSE(diag.Switched());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "NVBAK"));
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "ProtocolServer.exe").empty());
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "BinLoader.exe").empty());
  // Programming from an erase_dl file, or an upgrade_dl one without "Erase all", is no missing file.
  std::filesystem::remove(dir_.path() / "pkg" / "rawprogram0.xml");
  const CUpdateProcedure proc;
  for (const auto &pick : {std::make_pair("erase_dl0.xml", true), std::make_pair("erase_dl0.xml", false),
                           std::make_pair("upgrade_dl0.xml", false)}) {
    WriteBytes(dir_.path() / "pkg" / pick.first, "<data/>");
    EXPECT_EQ(CStringA(""), proc.MissingPackageXml(ToolPath(dir_.path() / "pkg" / "prog_firehose.mbn"), pick.second))
        << pick.first;
    std::filesystem::remove(dir_.path() / "pkg" / pick.first);
  }
}

// With NV partitions kept, a package whose layout has no partition for an NV slot (with "Erase
// all"), or whose layout cannot be read, is refused before anything reaches the module: no AT
// command, no NV backup, no switch to the download port.
TEST_F(WholeUpdateTest, NvSlotWithoutItsPartitionIsRefusedBeforeAnythingIsSent)
{
  struct Case {
    const char *name;
    const wchar_t *port;
    int eraseAll;
    bool layout;  // the package has its full layout, else an upgrade_dl file programs it
    std::string text;
  };
  const std::string unmatched =
      "[error] NV section(s) NVRESERVE1=modemst1 match no partition of rawprogram0.xml: the erase would take it with "
      "no backup, update stopped!";
  const Case cases[] = {
      {"AT port", kAtPort, 1, true, unmatched},
      {"diagnostics port", kDiagPort, 1, true, unmatched},
      {"layout that cannot be read", kAtPort, 0, false, "[error] GenerateReadWriteXML Failed\n"},
  };
  Scenario s;
  s.sn = "SN0042";
  s.imei = "861234567890123";
  PtyModule module(dir_.path(), 7, s);
  DiagSim diag(dir_.path(), 3);
  diag.SetItems({{10, "imei-data"}});
  WriteBytes(dir_.path() / "pkg" / "NVbackup_modem.txt", "10 IMEI\n");
  clock_.settled = [&] { return module.Idle() && diag.Idle(); };
  world_.before = kAtDev + kDiagDev + kQdlDev;
  g_BackupNv = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Settings("NVFASTFLASH=1\nNVMETHOD=3\nNVRESERVE1=modemst1\n");
    g_EraseAll = c.eraseAll;
    std::filesystem::remove(dir_.path() / "pkg" / "rawprogram0.xml");
    std::filesystem::remove(dir_.path() / "pkg" / "upgrade_dl0.xml");
    WriteBytes(dir_.path() / "pkg" / (c.layout ? "rawprogram0.xml" : "upgrade_dl0.xml"), "<data/>");
    const FailedRun run = RunFailingOverASuccess(c.port);
    EXPECT_EQ(1u, Count(run.log, c.text));
    EXPECT_EQ(c.layout, Has(Statuses(), c.text));
    EXPECT_EQ(c.layout ? 0u : 1u, run.boxes.size());  // the layout that cannot be read is named in a box
    // With no layout file picked its path is the package folder, which is not read as a file.
    if (!c.layout && run.boxes.size() == 1) {
      EXPECT_EQ(0u, run.boxes[0].rfind(L"Can't find flash xml file: ", 0)) << mfplat::WideToAnsi(run.boxes[0]);
    }
    EXPECT_NE(std::string::npos, Recorded().find("Step=2\n"));
    EXPECT_NE(std::string::npos, Recorded().find("NeedRte=BackupFile_CreateFail\n"));
    EXPECT_TRUE(module.sim().Lines().empty());
    EXPECT_FALSE(diag.Switched());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "NVBAK"));
  }
  clock_.settled = nullptr;
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "ProtocolServer.exe").empty());
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "BinLoader.exe").empty());
}

// An erase-all run from a port that backs no NV item up says so before anything is sent, when the
// package lists items: in the status line, the log view and the log. These runs fail at once after.
TEST_F(WholeUpdateTest, ErasingFromAPortThatKeepsNoNvItemSaysSoFirst)
{
  struct Case {
    const char *name;
    const wchar_t *port;  // without a COM number: the run stops at its first step
    int nvMethod, eraseAll;
    bool listed, warned;
  } const cases[] = {
      {"AT port", L"Vantrel USB AT Port", 3, 1, true, true},
      {"download port", L"Qualcomm HS-USB QDLoader 9008", 3, 1, true, true},
      {"diagnostics port, NVMETHOD 1", L"Vantrel USB Diagnostics", 1, 1, true, true},
      {"diagnostics port", L"Vantrel USB Diagnostics", 3, 1, true, false},
      {"nothing erased", L"Vantrel USB AT Port", 3, 0, true, false},
      {"no list", L"Vantrel USB AT Port", 3, 1, false, false},
  };
  const std::string warning =
      "NVbackup_modem.txt lists 2 NV item(s) that this update does not back up: erasing all partitions loses "
      "them. Only an update from the diagnostics port, with NVMETHOD other than 1, backs NV items up.";
  world_.download = "";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Settings("NVMETHOD=" + std::to_string(c.nvMethod) + "\n");
    g_EraseAll = c.eraseAll;
    std::filesystem::remove(dir_.path() / "pkg" / "NVbackup_modem.txt");
    if (c.listed)
      WriteBytes(dir_.path() / "pkg" / "NVbackup_modem.txt", "10 IMEI\n\n20\tCAL\n");
    const std::string log0 = WholeLog();
    EXPECT_EQ("8531(-1)", Run(c.port));
    const std::vector<std::string> statuses = Statuses();
    EXPECT_EQ(c.warned, !statuses.empty() && statuses[0] == warning);
    EXPECT_EQ(c.warned ? 1u : 0u, Count(WholeLogSince(log0), warning));
    const auto posted = sink_.posted();
    EXPECT_EQ(c.warned, std::any_of(posted.begin(), posted.end(), [&](const RecordingSink::Posted &p) {
                return p.message == WM_UPD_TOOL_TEXT && p.text == warning;
              }));
  }
}

// Failures before the download: the failure record replaces an old success, one end message.
TEST_F(WholeUpdateTest, EarlyFailures)
{
  struct Case {
    const char *name;
    const wchar_t *port;
    int nvMethod;
    const char *modemVer;  // nullptr: no such file
    std::string text;      // in the log (and shown when the AT port was chosen)
    std::vector<std::wstring> boxes;
  };
  const Case cases[] = {
      {"AT port without a COM number", L"Vantrel USB AT Port", 3, "zr501\n", "", {}},
      {"AT port that does not open", L"Vantrel USB AT Port (COM9)", 3, "zr501\n", "", {L"Serial port open failed!"}},
      {"no modem_ver.txt", kAtPort, 3, nullptr, "FW package miss modem_ver.txt, can not to match module!",
       {L"FW package miss modem_ver.txt, can not to match module!"}},
      {"package of another model", kAtPort, 3, "ZT200GLV02\n",
       "FW information not match module information, match failed!",
       {L"FW information not match module information, match failed!"}},
      {"diagnostics port without a COM number", L"Vantrel USB Diagnostics", 3, "", "[QCN]Retrieve port failed!", {}},
      {"NV backup without an answer", L"Vantrel USB Diagnostics (COM9)", 3, "",
       "[QCN]Getting NVbackup_modem.txt information fail...", {}},
      {"diagnostics port that does not open", L"Vantrel USB Diagnostics (COM9)", 1, "", "[QCN]Connect_Po Failed!",
       {L"Serial port open failed!"}},
      {"a port of no known kind", L"Some Port (COM7)", 3, "", "", {}},
  };
  Scenario s;
  s.sn = "SN0042";
  s.imei = "861234567890123";
  PtyModule module(dir_.path(), 7, s);
  // A run on the diagnostics port reads the AT port's version through the direct connection, which
  // reads the port itself and may close it with the rest of an answer unread.
  bool direct = false;
  clock_.settled = [&] { return direct ? module.Answered() : module.Idle(); };
  world_.before = world_.download = kAtDev + kQdlDev;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    direct = std::wstring(c.port).find(L"Diagnostics") != std::wstring::npos;
    Settings("NVFASTFLASH=1\nNVMETHOD=" + std::to_string(c.nvMethod) + "\n");
    std::filesystem::remove(dir_.path() / "pkg" / "modem_ver.txt");
    if (c.modemVer)
      WriteBytes(dir_.path() / "pkg" / "modem_ver.txt", c.modemVer);
    const FailedRun run = RunFailingOverASuccess(c.port);
    EXPECT_EQ(1u, Count(run.log, "WholePackageUpdate FAILED"));
    if (!c.text.empty()) {
      EXPECT_EQ(1u, Count(run.log, c.text));
      EXPECT_EQ(c.port == std::wstring(kAtPort), Has(Statuses(), c.text));
    }
    EXPECT_EQ(c.boxes, run.boxes);
    EXPECT_FALSE(Has(Statuses(), "Switching, please wait a moment..."));
  }
  clock_.settled = nullptr;
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "BinLoader.exe").empty());
}

#endif

}  // namespace
}  // namespace mftest
