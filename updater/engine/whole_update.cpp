// The whole-package update on the worker's type-1 thread: prepare the module on the port the
// user chose (its identity on the AT port, its NV items on the diagnostics port), wait for its
// download port, run the platform's download, then wait for the module to come back and write
// back what was kept. One end message per run, and every run leaves its outcome in the result
// record: a failure from its start, which a failure of the download replaces with its own, and
// the download's success only once every step after it has ended well.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "com_thread.h"
#include "config_updater_ex.h"
#include "foat_log.h"
#include "kformat.h"
#include "nv_list.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"
#include "restore_pending.h"
#include "run_notice.h"
#include "run_stop.h"
#include "text_convert.h"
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

// The diagnostic request that restarts the module on its download port: four request bytes, their
// CRC-16/X-25 low byte first, and the HDLC flag.
const char kSwitchToDownload[] = {0x4B, 0x65, 0x01, 0x00, 0x54, 0x0F, 0x7E};

class WholeRun {
 public:
  explicit WholeRun(ComThread_Process &w) : w_(w), window_(w.m_wholeThread.window) {}
  void Run();

 private:
  void Status(const CStringA &t) { ComThread_Process::PostText(window_, t); }
  void StatusLog(const CStringA &t) { Status(t); Log(t); }
  void Warn(const CStringA &t) { TellNamingFile(window_, t); }
  void TellPendingBackups();
  // What of the identity was not written back, as the record notes it: "SN_IMEI_NOT_RESTORED".
  CStringW IdentityNote() const
  {
    if (identityLost_.IsEmpty())
      return L"";
    return CStringAToW((identityLost_ == "SN and IMEI" ? CStringA("SN_IMEI") : identityLost_) + "_NOT_RESTORED");
  }
  // A failure before the download: its texts, a message box and pause when given, the open port
  // closed, the failure record. The end then posts the run's one failure message.
  bool Fail(const char *status, const char *log, bool box = false, uint32_t waitMs = 0);
  bool OpenPort(int com)
  {
    portOpen_ = w_.OpenPort(com, &w_.m_wholeThread.threadId, w_.m_port, 0) == 1;
    return portOpen_;
  }
  void ClosePort()
  {
    w_.ClosePort(w_.m_port);
    portOpen_ = false;
  }
  bool PackageXml();
  bool AtPort();
  bool PackageCheck();
  bool DiagPort();
  bool Download();
  void RestartWait();
  void RestoreNv();
  void End();

  ComThread_Process &w_;
  UpdWindow window_;
  CUpdateProcedure *proc_ = nullptr;
  int result_ = -1, failCode_ = -1, portKind_ = 0;
  int nvMethod_ = 0, nvCount_ = 0;
  bool restoreItems_ = false;  // the NV items this run backs up are erased and written back
  bool portOpen_ = false;
  CStringA identityLost_;  // what of the identity could not be written back after the restart
  CStringW fwVersion_;
};

bool WholeRun::Fail(const char *status, const char *log, bool box, uint32_t waitMs)
{
  if (status)
    Status(status);
  if (log)
    Log(log);
  if (box)
    ShowMessageBox(CStringAToW(status));
  if (waitMs)
    mfplat::Sleep(waitMs);
  if (portOpen_)
    ClosePort();
  RecordUpdateFail();
  return false;
}

bool WholeRun::PackageCheck()
{
  CStringA answer;
  if (w_.Get_Modual_Name(0, w_.m_port, answer) == -1) {
    const char *t = "Get module information failed!";
    return Fail(t, t, false, 2000);
  }
  Log("**************************TEST**************************----2");
  CStringA prefix = Before(After(After(Before(After(answer, ":"), "\r\n"), ","), "\""), "\"");
  prefix.MakeUpper();
  Log("**************************TEST**************************----3");
  CStringA line;
  int found = MatchPackageWithModule(w_.m_strFwFile, line);
  Log("**************************TEST**************************----3-4");
  if (found == 0) {
    const char *t = "FW package miss modem_ver.txt, can not to match module!";
    return Fail(t, t, true, 1000);
  }
  Log("**************************TEST**************************----4");
  line.MakeUpper();
  if (line.find(prefix) == std::string::npos) {
    const char *t = "FW information not match module information, match failed!";
    return Fail(t, t, true, 2000);
  }
  proc_->m_nMatchState = 0;
  return true;
}

// Without the programming files the download would send, it would hand the flash tool no file to
// program after the module left its normal mode: the package is refused while the module is
// untouched, as is a programmer that is no .mbn or .elf file. NV items the package lists and this
// port does not back up are told before anything is sent.
bool WholeRun::PackageXml()
{
  if (proc_->CheckPackage(window_, w_.m_strFwFile, g_EraseAll == 1) != 0)
    return false;
  const CStringA unkept = g_EraseAll == 1 ? NvItemsNotKeptWarning(w_.m_strPortText, w_.m_strFwFile, nvMethod_) : "";
  if (!unkept.IsEmpty())
    Warn(unkept);
  return true;
}

bool WholeRun::AtPort()
{
  Status("Waiting, check and get AT port informations...");
  int com = ComThread_Process::ParseComNumber(w_.m_strPortText);
  if (com <= 0)
    return Fail(nullptr, nullptr);
  mfplat::Sleep(1000);
  Status("Waiting, connecting the AT port...");
  if (!OpenPort(com))
    return Fail(nullptr, nullptr);
  mfplat::Sleep(1000);
  Status("Waiting, connect AT port success...");
  if (LeadingInt(proc_->m_strNvFastFlash) != 0) {
    Status("Waiting, prepare get module FW version informations...");
    if (w_.IsModuleReady(0, w_.m_port, 60) == -1)
      return Fail("Module AT over time!", "Module AT over time!");
    mfplat::Sleep(1000);
    Status("Waiting, get module FW version informations success, prepare get module SN and IMEI informations...");
    if (g_CheckFw != 0) {
      if (!PackageCheck())
        return false;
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
  ClosePort();
  return true;
}

bool WholeRun::DiagPort()
{
  Status("Retrieving port...");
  int com = ComThread_Process::ParseComNumber(w_.m_strPortText);
  if (com <= 0)
    return Fail(nullptr, "[QCN]Retrieve port failed!");
  if (nvMethod_ != 1) {
    Status("Getting NVbackup_modem.txt information...");
    const CStringW list = NvListPath(w_.m_strFwFile);
    // A list that is there and cannot be read names items no backup would hold; an erase would
    // take them. A list that is not there names none.
    if (proc_->GetBackupNvInfos(list, nvCount_) == -1 && g_EraseAll == 1) {
      Warn("[QCN]NV list " + mfplat::WideToAnsi(list) +
           " cannot be read. Its items would be erased with no backup, update stopped!");
      return Fail(nullptr, nullptr);
    }
    if (g_EraseAll == 1 && !proc_->m_nvLinesWithoutNumber.IsEmpty()) {
      Warn("[QCN]NV list line(s) without an item number: " + proc_->m_nvLinesWithoutNumber +
           ". Their items would be erased with no backup, update stopped!");
      return Fail(nullptr, nullptr);
    }
    std::wstring programDir = mfplat::ProgramDirectory();
    while (!programDir.empty() && mfplat::IsPathSeparator(programDir.back()))
      programDir.pop_back();
    if (programDir.empty())
      programDir = L".";
    if (proc_->BackupNVData(programDir, nvCount_, com) == 0)
      return Fail(nullptr, "[QCN]Getting NVbackup_modem.txt information fail...");
    // The erase-all download takes every item with it: one the backup could not read would be
    // lost for good, so the run stops while the module still holds it.
    const CStringA unread = g_EraseAll == 1 ? proc_->NvItemsNotBackedUp(nvCount_) : CStringA();
    if (!unread.IsEmpty()) {
      Warn("[QCN]NV item(s) not read: " + unread + ". They would be erased with no backup, update stopped!");
      return Fail(nullptr, nullptr);
    }
    // Held in memory only, the items would be lost with the run should their write-back fail.
    if (g_EraseAll == 1 && !proc_->m_strNvBackupNotWhole.IsEmpty()) {
      Warn("[QCN]NV backup " + mfplat::WideToAnsi(proc_->m_strNvBackupNotWhole) +
           " not written whole. The NV items would be erased with no backup on disk, update stopped!");
      return Fail(nullptr, nullptr);
    }
    restoreItems_ = g_EraseAll == 1;
    Status("Getting NVbackup_modem.txt information success...");
  }
  CStringW version;
  if (GetCurModuleFwInfo(version) != 0) {
    fwVersion_ = version;
    StatusLog(kit::Format("Current Read Module FW=%s", mfplat::WideToAnsi(version).c_str()));
  }
  mfplat::Sleep(2000);
  if (!OpenPort(com))
    return Fail(nullptr, "[QCN]Connect_Po Failed!");
  Status("Prepare to switch to QDLoader port...");
  Log("[QCN]Switch port to 9008!");
  w_.m_port.WriteToPort(kSwitchToDownload, static_cast<int>(sizeof kSwitchToDownload));
  mfplat::Sleep(2000);
  ClosePort();
  mfplat::Sleep(1000);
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
  if (result_ != 0 && proc_->m_strResult.IsEmpty())
    RecordUpdateFail();  // a failure the download leaves unrecorded must not keep an older record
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
      RecordUpdateFail();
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
  if (!OpenPort(com)) {
    StatusLog("Connect module AT Port Failed!");
    RecordUpdateFail();
    result_ = -1;
    return;
  }
  Status("Waiting module ready...");
  mfplat::Sleep(1000);
  if (w_.IsModuleReady(0, w_.m_port, 90) == -1) {
    // The one end message of this failure carries code 0.
    StatusLog("Module AT over time!");
    ClosePort();
    RecordUpdateFail();
    result_ = -1;
    failCode_ = 0;
    return;
  }
  if (!proc_->m_csSN.IsEmpty() && !proc_->m_csIMEI.IsEmpty()) {
    mfplat::Sleep(1000);
    int r = w_.Set_SN_IMEI(0, w_.m_port, proc_->m_csSN, proc_->m_csIMEI, &identityLost_);
    // 0 also comes when one value was there and the other could not be written: that one is lost.
    if (r == 0 && identityLost_.IsEmpty()) {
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
  ClosePort();
}

// The NV items go back once the module is on its diagnostics port again. Without that port, or
// when the items cannot be written, the run fails: the module has lost them, and the download's
// success record must not outlive that.
void WholeRun::RestoreNv()
{
  int diag = 0;
  bool found = false;
  for (int attempt = 1; attempt <= 120 && !found; ++attempt) {
    Status(kit::Format("[Restore NV] : try %d (times) to check Diagnostics port, please wait...", attempt));
    found = proc_->FindDiagPort(diag) != 0;
    if (!found)
      mfplat::Sleep(3000);
  }
  if (!found) {
    StatusLog("[Restore NV] : No Diagnostics port, NV not restored!");
    RecordUpdateFail();
    result_ = -1;
    return;
  }
  for (int n = 5; n >= 1; --n) {
    Status(kit::Format("[Restore NV] : %d (s) to restore NV, please wait...", n));
    mfplat::Sleep(1000);
  }
  Status("Prepare to Restore NV, please wait...");
  if (proc_->RestoreNVData(nvCount_, diag) == 0) {
    Log("Restore NV Failed!");
    RecordUpdateFail();
    result_ = -1;
    return;
  }
  proc_->ReleaseWrittenItems();
}

// Every run ends naming each backup that still waits to be written back, saying whose it is as far
// as the run can tell and what writes it back: its own, should it have failed, and those of earlier
// runs it did not write back. Where one may be this module's, the end the person looks at says so.
void WholeRun::TellPendingBackups()
{
  for (const CStringA &line : PendingBackupLines())
    Warn(line);
  CStringA note, status;
  if (proc_) {
    for (const std::string &line : proc_->m_stopLines)
      Warn(line);
    note = proc_->m_strStopNote;
    status = proc_->m_strStopStatus;
  }
  if (note.IsEmpty() && PendingMayBeThisModules())
    note = PendingListProblem().empty() ? "NV backups that may be this module's wait to be written back: see the log."
                                        : "The list of NV backups cannot be read: see the log.";
  SetRunEndNote(note);
  SetRunEndStatus(status);
}

void WholeRun::End()
{
  TellPendingBackups();
  if (result_ == 0) {
    // The one place a run's success is written: every step has ended well.
    proc_->SaveDownloadResult(IdentityNote());
    if (!identityLost_.IsEmpty())
      Warn(kit::Format("[WARNING]: %s not written back after the update!", identityLost_.c_str()));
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
  NoteWholeRunGoingOn(false);
}

void WholeRun::Run()
{
  NoteWholeRunGoingOn(true);
  Log("************************************************");
  Log("*************  WholePackageUpdate  *************");
  Log("************************************************");
  SetRunEndNote("");
  SetRunEndStatus("");
  LoadPendingBackups();
  // Before the module is touched: a run cut short anywhere, even killed outright, leaves this
  // failure and nothing of an earlier run.
  RecordNewRunFail();
  const int value = w_.m_wholeThread.value;
  if (value == 2) {
    proc_ = new CUpdateProcedure;
    result_ = proc_->DownloadMtk(window_, w_.m_strFwFile, 0);
  } else if (value == 1) {
    proc_ = new CUpdateProcedure;
    nvMethod_ = LeadingInt(proc_->m_strNvMethod);
    portKind_ = CUpdateProcedure::ClassifyPort(w_.m_strPortText);
    bool ready = false;
    if (!PackageXml())
      ready = false;  // refused and recorded before the module is touched
    else if (portKind_ == 1)
      ready = AtPort();
    else if (portKind_ == 9)
      ready = DiagPort();
    else if (portKind_ == 2)
      ready = true;
    else
      RecordUpdateFail();
    if (ready && Download()) {
      if (!restoreItems_)
        proc_->ReleaseWrittenItems();  // the download ended well without taking them
      mfplat::Sleep(2000);
      if (portKind_ == 1 && g_EnableReset != 0)
        RestartWait();
      else if (restoreItems_)
        RestoreNv();
    }
  } else {
    RecordUpdateFail();  // no platform to run: the run fails, and says so in the record
  }
  End();
}

}  // namespace

void RecordNewRunFail()
{
  CConfigUpdaterEx &record = CConfigUpdaterEx::GetInstance();
  record.SetStep(L"0");  // as a record that was never written reads
  record.SetNeedRte(L"");
  record.SetRtePath(L"");
  record.SetRteFile(L"");
  record.SetResult(L"FAIL");
  record.SetIdentity(L"");
  record.Save();
}

void RecordUpdateFail()
{
  CConfigUpdaterEx &record = CConfigUpdaterEx::GetInstance();
  record.Load();
  record.SetResult(L"FAIL");
  record.Save();
}

int MatchPackageWithModule(const CStringW &fwFile, CStringA &line)
{
  Log("**************************TEST**************************----3-1");
  line.Empty();
  if (fwFile.IsEmpty())
    return 0;
  Log("**************************TEST**************************----3-2");
  std::wstring file = mfplat::FolderOf(fwFile) + L"modem_ver.txt";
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
