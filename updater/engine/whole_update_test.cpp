#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "config_updater_ex.h"
#include "module_sim.h"
#include "platform_files.h"
#include "platform_text.h"
#include "run_stop.h"
#include "serial_test_util.h"
#include "tool_test_util.h"
#include "update_flags.h"
#include "update_procedure.h"
#include "whole_update.h"
#include "window_stop.h"
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mftest {
namespace {

const std::string kAtDev = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel USB AT Port (COM7)\tCOM7\n";
const std::string kDiagDev = "USB\\VID_3C5A&PID_0100&MI_00\\6&1A2B&0&0000\tVantrel USB Diagnostics (COM3)\tCOM3\n";
const std::string kQdlDev = "USB\\VID_05C6&PID_9008\\5&3F&0&4\tQualcomm HS-USB QDLoader 9008 (COM12)\tCOM12\n";
const wchar_t kAtPort[] = L"Vantrel USB AT Port (COM7)";
const wchar_t kDiagPort[] = L"Vantrel USB Diagnostics (COM3)";
const wchar_t kQdlPort[] = L"Qualcomm HS-USB QDLoader 9008 (COM12)";

// The ports the host lists as the module goes through an update: `before` until the module takes
// the switch request, `download` from then on, `after` once it has restarted, backAfterMs after
// the download finished (never when negative). Once the flow has shown switchText the module is
// given time to take the request: bytes on their way through a pty are not always counted yet.
struct World {
  std::string before;
  std::string download = kQdlDev;
  std::string after;
  int backAfterMs = 10000;
  const char *switchText = nullptr;  // nullptr: the module is on its download port already
  std::function<bool()> switched = [] { return true; };
  std::function<void()> onSwitch;  // what the download does to the module
};

// Whole-package runs on the virtual clock: the flow runs on the worker's thread, the host's device
// list follows the world's script, the flash tools are fakes in the program folder.
class WholeUpdateTest : public SerialTest {
 protected:
  WholeUpdateTest() : use_(clock_)
  {
    ComThread_Process::SetThreadProcedures(WholePackageUpdate, nullptr);
    SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
    InstallFakeTool(dir_.path() / "ProtocolServer.exe", "ok\n");
    InstallFakeTool(dir_.path() / "BinLoader.exe", "100%\n");
    InstallFakeTool(dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe", "ok\n");
    std::filesystem::create_directories(dir_.path() / "pkg");
    for (const char *f : {"prog_firehose.mbn", "rawprogram0.xml", "patch0.xml"})
      WriteBytes(dir_.path() / "pkg" / f, "<data/>");
    WriteBytes(dir_.path() / "pkg" / "modem_ver.txt", "\nzr501glv02\n");
    Settings("NVFASTFLASH=1\nNVMETHOD=3\n");
    g_ReconnectDelayMs = 0;
    clock_.port = &worker_.m_port;
    clock_.onSleep = [this](uint32_t now) { Script(now); };
    sink_.onPost = [this](const RecordingSink::Posted &p) {
      if (world_.switchText && p.text == world_.switchText)
        switchSent_ = true;
      if (p.text == "Upgrade finish, Prepare to Reset Module...")
        downloadedAt_ = clock_.TickCount();
    };
  }
  ~WholeUpdateTest() override
  {
    ComThread_Process::SetThreadProcedures(nullptr, nullptr);
    sink_.onPost = nullptr;
    g_EraseAll = 0;
    g_BackupNv = 0;
    g_EnableReset = 1;
    g_CheckFw = 1;
    g_ReconnectDelayMs = 8000;
  }

  void Settings(const std::string &nvInfo)
  {
    WriteBytes(dir_.path() / "settings.ini",
               "[PROJECT_TYPE]\nMODULE=ZR501\n[MARK_TYPE]\nCGMM=AT+CGMM\nCGMR=AT+CGMR\n[SYS_TYPE]\nSYSCMD=AT+SYSCMD\n"
               "[NV_TYPE]\nGTSN=AT+GTSN\nCFSN=AT+CFSN\nCGSN=AT+CGSN\n[NV_INFO]\n" + nvInfo);
    CConfigUpdater::GetInstance().LoadFromFile(dir_.file("settings.ini"));
  }
  void Devices(const std::string &lines) { WriteBytes(dir_.path() / "devices.txt", lines); }

  // Moves the world on; called on the flow's thread at every pause.
  void Script(uint32_t now)
  {
    if (phase_ == 0 && (!world_.switchText || (switchSent_ && WaitUntil(world_.switched)))) {
      phase_ = 1;
      Devices(world_.download);
      if (world_.onSwitch)
        world_.onSwitch();
    }
    uint32_t done = downloadedAt_;
    if (phase_ == 1 && done && world_.backAfterMs >= 0 && now - done >= static_cast<uint32_t>(world_.backAfterMs)) {
      phase_ = 2;
      Devices(world_.after);
    }
  }

  // One run to its end: the messages that are neither texts nor tool notices, such as
  // "8528(100) 8530(1)" (wParam of 8528 and 8530, lParam of 8531).
  std::string Run(const wchar_t *port, int value = 1)
  {
    phase_ = 0;
    switchSent_ = false;
    downloadedAt_ = 0;
    Devices(world_.before);
    sink_.Clear();
    worker_.m_strPortText = port;
    worker_.m_strFwFile = ToolPath(dir_.path() / "pkg" / programmer_);
    worker_.StartThread(kWholeWindow, value, 1);
    worker_.WaitWholeThread();
    EXPECT_EQ(0u, worker_.m_wholeThread.handle);
    EXPECT_TRUE(worker_.m_strPortText.IsEmpty());
    EXPECT_TRUE(worker_.m_strFwFile.IsEmpty());
    std::ostringstream trace;
    int ends = 0;
    for (const auto &p : sink_.posted()) {
      if (p.text.size() || p.message == WM_UPD_STATUS_TEXT || p.message == WM_UPD_TOOL_TEXT ||
          p.message == WM_UPD_LOG_TEXT || p.message == WM_UPD_CHILD_STARTED || p.message == WM_UPD_CHILD_ENDED)
        continue;
      ends += p.message == WM_UPD_REBOOT_FAILED || p.message == WM_UPD_REBOOT_SUCCEED;
      trace << (trace.tellp() > 0 ? " " : "") << p.message << "("
            << (p.message == WM_UPD_REBOOT_FAILED ? static_cast<long long>(p.lParam) : static_cast<long long>(p.value))
            << ")";
    }
    EXPECT_EQ(1, ends) << trace.str();
    return trace.str();
  }

  // A run that must fail over an earlier run's SUCCESS record: it leaves a FAIL record. What it
  // logged, and the message boxes it showed.
  struct FailedRun {
    std::string log;
    std::vector<std::wstring> boxes;
  };
  FailedRun RunFailingOverASuccess(const wchar_t *port)
  {
    WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nStep=10\nResult=SUCCESS\n");
    const size_t boxes0 = sink_.boxes().size();
    const std::string log0 = WholeLog();
    EXPECT_EQ("8531(-1)", Run(port));
    EXPECT_NE(std::string::npos, Record().find("Result=FAIL"));
    const auto boxes = sink_.boxes();
    return {WholeLogSince(log0), {boxes.begin() + static_cast<std::ptrdiff_t>(boxes0), boxes.end()}};
  }

  std::vector<std::string> Statuses()
  {
    std::vector<std::string> v;
    for (const auto &p : sink_.posted())
      if (p.message == WM_UPD_STATUS_TEXT)
        v.push_back(p.text);
    return v;
  }
  // The first of want that does not follow the ones before it in have; empty when all do.
  static std::string FirstMissing(const std::vector<std::string> &have, const std::vector<std::string> &want)
  {
    size_t at = 0;
    for (const std::string &w : want) {
      while (at < have.size() && have[at] != w)
        ++at;
      if (at == have.size())
        return w;
      ++at;
    }
    return "";
  }
  static bool Has(const std::vector<std::string> &have, const std::string &text)
  {
    return std::find(have.begin(), have.end(), text) != have.end();
  }
  std::string Record() { return ReadText(dir_.path() / "UpgradeResult.ini"); }
  // The record from its Step on, with plain line ends.
  std::string Recorded()
  {
    std::string r = Record();
    r.erase(std::remove(r.begin(), r.end(), '\r'), r.end());
    return r.substr(std::min(r.size(), r.find("Step=")));
  }
  size_t Count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

#ifndef _WIN32  // the peers are ptys
  // Makes `stop` in a copy of this process, which ends there: what the stop does to the files shows
  // while this process goes on. Gives the copy's wait status (code 0 when the stop returned).
  static int InACopy(const std::function<void()> &stop)
  {
    int status = -1;
    const pid_t copy = fork();
    if (copy == 0) {
      stop();
      _exit(0);
    }
    waitpid(copy, &status, 0);
    return status;
  }

  // An erase-all run from the diagnostics port (COM3, the AT port COM7) of a module holding NV
  // items 10 and 20, both in the package's list: the download erases them, and the module comes
  // back on the same ports. The clock settles on both peers; a test sets clock_.settled to nullptr
  // once its run is over.
  struct ErasingDiagRun {
    explicit ErasingDiagRun(WholeUpdateTest &t) : module(t.dir_.path(), 7), diag(t.dir_.path(), 3)
    {
      t.Settings("NVMETHOD=3\n");
      g_EraseAll = 1;
      WriteBytes(t.dir_.path() / "pkg" / "NVbackup_modem.txt", "10 IMEI\n20 CAL\n");
      diag.SetItems({{10, "imei-data"}, {20, "cal-data"}});
      t.clock_.settled = [this] { return module.Answered() && diag.Idle(); };
      t.world_.before = kDiagDev + kAtDev;
      t.world_.after = kDiagDev + kAtDev;
      t.world_.switchText = "Prepare to switch to QDLoader port...";
      t.world_.switched = [this] { return diag.Switched(); };
      t.world_.onSwitch = [this] { diag.SetItems({}); };
    }
    ErasingDiagRun(const ErasingDiagRun &) = delete;
    ErasingDiagRun &operator=(const ErasingDiagRun &) = delete;

    PtyModule module;
    DiagSim diag;
  };
#endif

  FlowClock clock_;
  mfplat::ScopedClock use_;
  World world_;
  std::string programmer_ = "prog_firehose.mbn";  // in the package folder
  std::atomic<int> phase_{0};
  std::atomic<bool> switchSent_{false};
  std::atomic<uint32_t> downloadedAt_{0};
};

// What the download itself posts: the programming run's 100% (scaled to 90), after the patch run
// and after setting the active partition, then 95 after the reset run (or 100 without a reset).
const std::string kDownloaded = "8528(90) 8528(91) 8528(91) 8528(95)";
const std::string kDownloadedNoReset = "8528(90) 8528(91) 8528(91) 8528(100)";
// The download's success record, written once the whole run has ended well, and the failure record
// a run starts with, which stands when no failure of the download replaces it.
const std::string kSucceeded = "Step=10\nNeedRte=Upgrade_SUCCSESS\nRtePath=\nRteFile=\nResult=SUCCESS\n";
const std::string kRunFailed = "Step=0\nNeedRte=\nRtePath=\nRteFile=\nResult=FAIL\n";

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
    EXPECT_EQ(c.record, Recorded());
    // The items that are not back: the backup is named where the technician looks, and logged.
    const std::string named = "[Restore NV] : NV items not restored! Their backup: ";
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
  const auto track = sink_.onPost;
  sink_.onPost = [&, track](const RecordingSink::Posted &p) {
    track(p);
    if (p.text != "[Restore NV] : try 2 (times) to check Diagnostics port, please wait...")
      return;
    then.goingOn = WholeRunGoingOn();
    then.record = Recorded();
    const std::string log0 = WholeLog();
    then.stopStatus = InACopy(StopWholeRun);
    then.stoppedRecord = Recorded();
    then.stopLog = WholeLogSince(log0);
  };
  EXPECT_EQ(kDownloaded + " 8528(100) 8530(2)", Run(kDiagPort));
  clock_.settled = nullptr;

  EXPECT_TRUE(then.goingOn);
  EXPECT_EQ(kRunFailed, then.record);
  EXPECT_EQ(0, then.stopStatus);
  EXPECT_EQ(kRunFailed, then.stoppedRecord);
  std::string backupName;
  for (const auto &e : std::filesystem::directory_iterator(dir_.path() / "NVBAK"))
    if (e.path().extension() == ".bin")
      backupName = e.path().filename().string();
  ASSERT_FALSE(backupName.empty());
  const std::string named = "[Restore NV] : NV items not restored! Their backup: ";
  const size_t at = then.stopLog.find(named);
  ASSERT_NE(std::string::npos, at) << then.stopLog;
  const std::string line = then.stopLog.substr(at, then.stopLog.find('\n', at) - at);
  EXPECT_EQ(backupName, line.substr(line.size() - std::min(line.size(), backupName.size()))) << line;
  EXPECT_NE(std::string::npos, then.stopLog.find("[ERROR] Stopped before the end: the update did not finish."));

  EXPECT_EQ((std::vector<int>{10, 20}), run.diag.Writes());
  EXPECT_EQ(kSucceeded, Recorded());
  EXPECT_FALSE(WholeRunGoingOn());
  EXPECT_TRUE(NvBackupToRestore().IsEmpty());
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
  const auto track = sink_.onPost;
  sink_.onPost = [&, track](const RecordingSink::Posted &p) {
    track(p);
    if (p.text != "[Restore NV] : try 2 (times) to check Diagnostics port, please wait...")
      return;
    then.mayEnd = SessionMayEnd();
    then.reason = mfplat::WideToAnsi(SessionHoldReason());
    const std::string log0 = WholeLog();
    then.stopStatus = InACopy(StopWindowRunAndEnd);  // code 0: it returned, the run was not stopped
    then.stoppedRecord = Recorded();
    then.stopLog = WholeLogSince(log0);
  };
  EXPECT_TRUE(SessionMayEnd());
  EXPECT_EQ(kDownloaded + " 8528(100) 8530(2)", Run(kDiagPort));
  clock_.settled = nullptr;

  EXPECT_FALSE(then.mayEnd);
  EXPECT_NE(std::string::npos, then.reason.find("update")) << then.reason;
  ASSERT_TRUE(WIFEXITED(then.stopStatus)) << then.stopStatus;
  EXPECT_EQ(2, WEXITSTATUS(then.stopStatus));
  EXPECT_EQ(kRunFailed, then.stoppedRecord);
  std::string backupName;
  for (const auto &e : std::filesystem::directory_iterator(dir_.path() / "NVBAK"))
    if (e.path().extension() == ".bin")
      backupName = e.path().filename().string();
  ASSERT_FALSE(backupName.empty());
  EXPECT_NE(std::string::npos, then.stopLog.find("[ERROR] Stopped before the end: the update did not finish."))
      << then.stopLog;
  EXPECT_NE(std::string::npos, then.stopLog.find("NV items not restored! Their backup: ")) << then.stopLog;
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
  const auto track = sink_.onPost;
  sink_.onPost = [&, track](const RecordingSink::Posted &p) {
    track(p);
    if (p.text != "Prepare to Restore NV, please wait...")
      return;
    stopStatus = InACopy([] {
      StopWholeRun();
      fflush(stdout);
    });
  };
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
  const std::string named = "[Restore NV] : NV items not restored! Their backup: ";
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
    const auto track = sink_.onPost;
    sink_.onPost = [&, track](const RecordingSink::Posted &p) {
      track(p);
      if (p.text == "[Restore NV] : try 2 (times) to check Diagnostics port, please wait...") {
        EXPECT_EQ(kRunFailed, Recorded());
        StopWholeRun();
        stopped = true;
      }
    };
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
  const std::string named = "[Restore NV] : NV partition fsg not restored! Its backup: ";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.path() / "BinLoader.exe.fail");
    if (*c.failOn)
      WriteBytes(dir_.path() / "BinLoader.exe.fail", c.failOn);
    std::string stopLog;
    int stopStatus = -1;
    const auto track = sink_.onPost;
    sink_.onPost = [&, track](const RecordingSink::Posted &p) {
      track(p);
      if (!c.stopAt || p.text != c.stopAt)
        return;
      const std::string log0 = WholeLog();
      stopStatus = InACopy(StopWholeRun);
      stopLog = WholeLogSince(log0);
    };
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
    EXPECT_TRUE(BackupsNotRestored().empty());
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
