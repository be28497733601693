// The whole-package update on the worker's type-1 thread: prepare the module on the port the
// user chose, wait for its download port, run the platform's download, then wait for the module
// to come back and write its identity back. One end message per run.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "com_thread.h"
#include "config_updater_ex.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"
#include "update_flags.h"
#include "update_procedure.h"
#include "whole_update.h"
#include "window_sink.h"

namespace {

void Log(const CStringA &text) { WriteWholePkLog(text.c_str()); }

int LeadingInt(const CStringW &text)
{
  int v = 0;
  for (wchar_t c : std::wstring(text)) {
    if (c < L'0' || c > L'9' || v > 100000000)
      break;
    v = v * 10 + (c - L'0');
  }
  return v;
}

// The text after (or before) the first sep; the whole text when sep is missing.
CStringA After(const CStringA &t, const char *sep)
{
  size_t at = t.find(sep);
  return at == std::string::npos ? t : CStringA(t.substr(at + strlen(sep)));
}
CStringA Before(const CStringA &t, const char *sep)
{
  size_t at = t.find(sep);
  return at == std::string::npos ? t : CStringA(t.substr(0, at));
}

class WholeRun {
 public:
  explicit WholeRun(ComThread_Process &w) : w_(w), window_(w.m_wholeThread.window) {}
  void Run();

 private:
  void Status(const CStringA &t) { ComThread_Process::PostText(window_, t); }
  void StatusLog(const CStringA &t) { Status(t); Log(t); }
  void RecordUpdateFail()
  {
    CConfigUpdaterEx &record = CConfigUpdaterEx::GetInstance();
    record.Load();
    record.SetResult(L"FAIL");
    record.Save();
  }
  bool AtPort();
  bool PackageCheck();
  bool Download();
  void RestartWait();
  void End();

  ComThread_Process &w_;
  UpdWindow window_;
  CUpdateProcedure *proc_ = nullptr;
  int result_ = -1, failCode_ = -1, portKind_ = 0;
  CStringW fwVersion_;
};

bool WholeRun::PackageCheck()
{
  CStringA answer;
  if (w_.Get_Modual_Name(0, w_.m_port, answer) == -1) {
    StatusLog("Get module information failed!");
    return false;
  }
  Log("**************************TEST**************************----2");
  CStringA prefix = Before(After(After(Before(After(answer, ":"), "\r\n"), ","), "\""), "\"");
  prefix.MakeUpper();
  Log("**************************TEST**************************----3");
  CStringA line;
  int found = MatchPackageWithModule(w_.m_strFwFile, line);
  Log("**************************TEST**************************----3-4");
  if (found == 0) {
    StatusLog("FW package miss modem_ver.txt, can not to match module!");
    return false;
  }
  Log("**************************TEST**************************----4");
  line.MakeUpper();
  if (line.find(prefix) == std::string::npos) {
    StatusLog("FW information not match module information, match failed!");
    return false;
  }
  proc_->m_nMatchState = 0;
  return true;
}

bool WholeRun::AtPort()
{
  Status("Waiting, check and get AT port informations...");
  int com = ComThread_Process::ParseComNumber(w_.m_strPortText);
  if (com <= 0)
    return false;
  mfplat::Sleep(1000);
  Status("Waiting, connecting the AT port...");
  if (w_.OpenPort(com, &w_.m_wholeThread.threadId, w_.m_port, 0) != 1)
    return false;
  mfplat::Sleep(1000);
  Status("Waiting, connect AT port success...");
  if (LeadingInt(proc_->m_strNvFastFlash) != 0) {
    Status("Waiting, prepare get module FW version informations...");
    if (w_.IsModuleReady(0, w_.m_port, 60) == -1) {
      StatusLog("Module AT over time!");
      w_.ClosePort(w_.m_port);
      return false;
    }
    mfplat::Sleep(1000);
    Status("Waiting, get module FW version informations success, prepare get module SN and IMEI informations...");
    if (g_CheckFw != 0) {
      if (!PackageCheck()) {
        w_.ClosePort(w_.m_port);
        return false;
      }
    } else {
      Log("[Info]---->: In AT Port(Step 0-4): Ignore module information match check!!!");
      proc_->m_nMatchState = 0;
    }
    Log("**************************TEST**************************----5");
    w_.Get_SN_IMEI(0, w_.m_port, proc_->m_csSN, proc_->m_csIMEI);
    Status(kit::Format("SN=%s    IMEI=%s", proc_->m_csSN.c_str(), proc_->m_csIMEI.c_str()));
    Log("Get module SN and IMEI informations!");
  }
  Log("**************************TEST**************************----5-tmp");
  mfplat::Sleep(500);
  CStringW version;
  if (w_.Get_VER_WholePk(0, w_.m_port, version) == 1 && !version.IsEmpty()) {
    std::wstring v = version;
    if (v.find(L'"') != std::wstring::npos) {
      v.erase(std::remove(v.begin(), v.end(), L'"'), v.end());
      printf("[Info]---->: In AT Port(Step 0-5-tmp): Current Read Module FW=%s !!! \n", mfplat::WideToAnsi(v).c_str());
    }
    fwVersion_ = v;
    StatusLog(kit::Format("Current Read Module FW=%s", mfplat::WideToAnsi(v).c_str()));
  }
  Log("**************************TEST**************************----6");
  mfplat::Sleep(1000);
  Status("Waiting, preparing to switch port(AT port -> QDLoad port)...");
  Log("+++++Waiting, preparing to switch port(AT port -> QDLoad port)...+++++");
  char *command = nullptr;
  int length = 0;
  if (proc_->SwitchToEdl(w_.m_strPortText, command, length) == 1)
    w_.SendWaitMatch(0, w_.m_port, 15000, command, length, nullptr);
  Status("Switch normal port to flash port success!");
  Log("+++++Switch normal port to flash port: SUCCESS!!!+++++");
  w_.ClosePort(w_.m_port);
  return true;
}

bool WholeRun::Download()
{
  if (fwVersion_.IsEmpty())
    CUpdateProcedure::ReadFwVersionFromRegistry(fwVersion_, L"FWVersion", L"SOFTWARE\\Vantrel\\Proj\\ZR501\\");
  StatusLog("Switching, please wait a moment...");
  int qdl = 0;
  bool found = false;
  for (int i = 0; i < 150 && !found; ++i) {
    found = proc_->FindQDLoaderPort(qdl) != 0;
    if (!found)
      mfplat::Sleep(200);
  }
  if (!found) {
    StatusLog("Switch fail! Please check the port...");
    RecordUpdateFail();
    return false;
  }
  StatusLog("Switch success! Prepare to update firmware...");
  for (int n = 5; n >= 1; --n) {
    Status(kit::Format("[Countdown] : %d (s) to update firmware, please wait...", n));
    mfplat::Sleep(1000);
  }
  Status("Start to update firmware, please wait...");
  result_ = proc_->DownloadFirmware(window_, w_.m_strFwFile, qdl, fwVersion_);
  return result_ == 0;
}

void WholeRun::RestartWait()
{
  Status("Waiting, prepare check port in device manager...");
  uint32_t start = mfplat::TickCount();
  int com = 0;
  for (;;) {
    if (w_.EnumModulePorts(com) == 1)
      break;
    uint32_t elapsed = mfplat::TickCount() - start;
    if (elapsed > 360000) {
      Status("Waiting device reboot timeout, the timeout is 6 minutes. Error(1)");
      Log("Module do not start-up!(1)");
      result_ = failCode_ = 556;
      return;
    }
    Status(kit::Format("Waiting device reboot and set SN=\"%s\", IMEI=\"%s\". Now is %d s", proc_->m_csSN.c_str(),
                       proc_->m_csIMEI.c_str(), static_cast<int>(elapsed / 1000)));
    mfplat::Sleep(1000);
  }
  Status("[After Reset]: Waiting, check port in device manager success, and module reboot success...");
  mfplat::Sleep(500);
  for (int n = 5; n >= 1; --n) {
    Status(kit::Format("[After Reset]: Waiting %d (s) to Connect AT Port...", n));
    mfplat::Sleep(1000);
  }
  Status("[After Reset]: Connecting AT Port...");
  mfplat::Sleep(500);
  for (int n = g_ReconnectDelayMs / 1000; n >= 1; --n) {
    Status(kit::Format("[After Reset]: Waiting %d (s)..., Prepare to open COM port!", n));
    mfplat::Sleep(1000);
  }
  if (w_.OpenPort(com, &w_.m_wholeThread.threadId, w_.m_port, 0) != 1) {
    StatusLog("Connect module AT Port Failed!");
    result_ = -1;
    return;
  }
  Status("Waiting module ready...");
  mfplat::Sleep(1000);
  if (w_.IsModuleReady(0, w_.m_port, 90) == -1) {
    StatusLog("Module AT over time!");
    w_.ClosePort(w_.m_port);
    // The run's one end message: a failure with code -1.
    result_ = -1;
    return;
  }
  if (!proc_->m_csSN.IsEmpty() && !proc_->m_csIMEI.IsEmpty()) {
    mfplat::Sleep(1000);
    int r = w_.Set_SN_IMEI(0, w_.m_port, proc_->m_csSN, proc_->m_csIMEI);
    if (r == 0) {
      StatusLog("[INFO]: The SN and IMEI is exist!");
    } else if (r == 1) {
      mfplat::Sleep(500);
      w_.Set_SYS_Backup(0, w_.m_port);
    } else {
      StatusLog("[INFO]: The SN and IMEI maybe lost!!!");
    }
  }
  for (int n = 3; n >= 1; --n) {
    StatusLog(kit::Format("[INFO]: Prepare to disconnect the port, waiting (%d) s...!!!", n));
    mfplat::Sleep(1000);
  }
  w_.ClosePort(w_.m_port);
}

void WholeRun::End()
{
  if (result_ == 0) {
    Log("************  WholePackageUpdate SUCCEED  ************");
    CurrentWindowSink().Post(window_, WM_UPD_PROGRESS, 100, 0);
    CurrentWindowSink().Post(window_, WM_UPD_REBOOT_SUCCEED, portKind_ == 1 && g_EnableReset != 0 ? 1 : 2, 0);
  } else {
    Log("************  WholePackageUpdate FAILED  ************");
    CurrentWindowSink().Post(window_, WM_UPD_REBOOT_FAILED, 0, failCode_);
  }
  w_.m_wholeThread = ThreadRecord();
  w_.m_strPortText.Empty();
  w_.m_strFwFile.Empty();
  delete proc_;
  proc_ = nullptr;
}

void WholeRun::Run()
{
  Log("************************************************");
  Log("*************  WholePackageUpdate  *************");
  Log("************************************************");
  const int value = w_.m_wholeThread.value;
  if (value == 2) {
    proc_ = new CUpdateProcedure;
    result_ = proc_->DownloadMtk(window_, w_.m_strFwFile, 0);
  } else if (value == 1) {
    proc_ = new CUpdateProcedure;
    portKind_ = CUpdateProcedure::ClassifyPort(w_.m_strPortText);
    bool ready = false;
    if (portKind_ == 1)
      ready = AtPort();
    else if (portKind_ == 2)
      ready = true;
    else
      RecordUpdateFail();  // the diagnostics port's NV backup is not part of this build yet
    if (ready && Download()) {
      mfplat::Sleep(2000);
      if (portKind_ == 1 && g_EnableReset != 0)
        RestartWait();
    }
  }
  End();
}

}  // namespace

int MatchPackageWithModule(const CStringW &fwFile, CStringA &line)
{
  Log("**************************TEST**************************----3-1");
  line.Empty();
  if (fwFile.IsEmpty())
    return 0;
  Log("**************************TEST**************************----3-2");
  std::wstring path = fwFile;
  size_t sep = path.size();
  while (sep > 0 && !mfplat::IsPathSeparator(path[sep - 1]))
    --sep;
  std::wstring file = path.substr(0, sep) + L"modem_ver.txt";
  std::string text;
  if (!mfplat::FileExists(file) || !mfplat::ReadWholeFile(file, text))
    return 0;
  Log("**************************TEST**************************----3-3");
  // One line; a second one when the first is empty.
  for (int i = 0; i < 2; ++i) {
    size_t nl = text.find('\n');
    std::string l = text.substr(0, nl);
    if (!l.empty() && l.back() == '\r')
      l.pop_back();
    line = l;
    if (!l.empty() || nl == std::string::npos)
      break;
    text.erase(0, nl + 1);
  }
  Log("**************************TEST**************************----3-3");
  return 1;
}

unsigned WholePackageUpdate(void *worker)
{
  WholeRun(*static_cast<ComThread_Process *>(worker)).Run();
  return 0;
}
