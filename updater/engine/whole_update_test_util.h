// The fixture of the whole-package run tests: a run on the virtual clock, the host's device list
// following a script, the flash tools fakes in the program folder.
#pragma once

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
#include "restore_pending.h"
#include "run_notice.h"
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

  // Besides what the fixture tracks, act runs on the posting thread each time the run shows text.
  // Gives the handler it takes the place of, to be put back.
  std::function<void(const RecordingSink::Posted &)> AtText(const std::string &text, std::function<void()> act)
  {
    const auto track = sink_.onPost;
    sink_.onPost = [track, text, act](const RecordingSink::Posted &p) {
      track(p);
      if (p.text == text)
        act();
    };
    return track;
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

  // The texts the run posted with message, in order: its status lines, the lines of its log view.
  std::vector<std::string> Texts(unsigned message)
  {
    std::vector<std::string> v;
    for (const auto &p : sink_.posted())
      if (p.message == message)
        v.push_back(p.text);
    return v;
  }
  std::vector<std::string> Statuses() { return Texts(WM_UPD_STATUS_TEXT); }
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
  // A record from its Step on, as it stands while backups wait to be written back: it points at
  // their list.
  static std::string PointingAtPending(std::string record)
  {
    std::string folder = mfplat::WideToAnsi(mfplat::ProgramDirectory());
    folder.pop_back();
    const std::string empty = "RtePath=\nRteFile=\n";
    const size_t at = record.find(empty);
    return at == std::string::npos ? record
                                   : record.replace(at, empty.size(),
                                                    "RtePath=" + folder + "\nRteFile=RestorePending.txt\n");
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
// How a run names a backup of this module that waits to be written back, up to its file.
const std::string kItemsOfThisModuleWait = "[Restore NV] : NV items not restored! A run from the diagnostics port "
                                           "with Erase all on this module writes them back. Their backup: ";
inline std::string PartitionOfThisModuleWaits(const std::string &label)
{
  return "[Restore NV] : NV partition " + label +
         " not restored! A run with Erase all on this module writes it back. Its backup: ";
}

}  // namespace
}  // namespace mftest
