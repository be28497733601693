/*
 * Builds the updater's main window from its skin and reacts to what the update worker posts back
 * to it. InitWindow finds the controls by their skin names, sets the default flags and globals,
 * and loads the first settings file found beside the program. It then detects the platform from
 * the connected devices and clicks the update-type radios itself so the whole-package set-up is in
 * place. During a run, HandleMessage turns the worker's messages into log text, progress, the
 * status line and the modal result window. It also keeps the worker's child process handles in a
 * fixed table, which the destructor empties by ending each one.
 */
#include "main_window.h"

#include "com_thread.h"
#include "config_updater.h"
#include "config_updater_ex.h"
#include "foat_log.h"
#include "kxe_edit.h"
#include "platform_devices.h"
#include "platform_files.h"
#include "result_window.h"
#include "run_notice.h"
#include "text_convert.h"
#include "ui_attr.h"
#include "update_flags.h"
#include "window_sink.h"

CStringW g_SelectedPort;

namespace {

// dynamic_cast gives null both when the skin lacks the name and when the control there has another
// class.
template <class T>
T *Find(CPaintManagerUI &pm, const wchar_t *name)
{
  return dynamic_cast<T *>(pm.FindControl(name));
}

}  // namespace

CDuiFrameWnd::CDuiFrameWnd() = default;

// Ends any child tool still recorded, so none keeps running once the window is gone.
CDuiFrameWnd::~CDuiFrameWnd() { TerminateChildProcesses(); }

CControlUI *CDuiFrameWnd::CreateControl(const wchar_t *className)
{
  // The factory is asked first, so its classes win; only names it does not know, other than
  // "Edit", come back null.
  if (CControlUI *own = m_factory.CreateControl(className))
    return own;
  // The kit has no edit of its own: the skin's plain edits are the program's edit.
  if (ui::EqualsNoCase(className, L"Edit"))
    return new KXE_CEditUI;
  return nullptr;
}

void CDuiFrameWnd::InitWindow()
{
  g_pLog = CFoatLog::GetInstance();
  g_pLog->Enable(true);

  // Most of these pointers are used later without a null check, so the skin must provide them
  // under these names and types; only the status band, the note label and the name label are
  // checked.
  m_pPlatQualcomm = Find<COptionUI>(m_pm, L"Plat_Qualcomm");
  m_pPlatMtk = Find<COptionUI>(m_pm, L"Plat_MTK");
  m_pSelectPoName = Find<CLabelUI>(m_pm, L"SelectPoName");
  m_pRadio1 = Find<COptionUI>(m_pm, L"radio1");
  m_pEraseAll = Find<COptionUI>(m_pm, L"Erase_All_CB");
  m_pBackup = Find<COptionUI>(m_pm, L"Backup_CHB");
  m_pRadio2 = Find<COptionUI>(m_pm, L"radio2");
  m_pFwFile = m_pm.FindControl(L"SelectFwFilesEd");
  m_pSelectPo = m_pm.FindControl(L"SelectPo");
  m_pBrowseFile = m_pm.FindControl(L"BrowseFileBT");
  m_pDownload = m_pm.FindControl(L"DownLoadBt");
  m_pConfig = m_pm.FindControl(L"configbtn");
  m_pLog = Find<CRichEditUI>(m_pm, L"DownLoadStatus_ED");
  m_pProgress = Find<CProgressUI>(m_pm, L"Update_progress");
  m_pTips = Find<CLabelUI>(m_pm, L"Tips_LB");
  m_pNote = Find<CLabelUI>(m_pm, L"Note_LB");
  m_pStatusBand = m_pm.FindControl(L"Status_band");
  // The band's height before any note grows it; ShowEndNote adds the note's line to this base.
  if (m_pStatusBand)
    m_nStatusBandHeight = m_pStatusBand->GetFixedHeight();
  m_pNvFile = m_pm.FindControl(L"NVBkFwFilesEd");
  m_pBrowseNv = m_pm.FindControl(L"BrowseNVBTN");
  m_pBackupBtn = m_pm.FindControl(L"BackupBTN");
  m_pRestoreBtn = m_pm.FindControl(L"RestoreBTN");
  m_pSaharaBtn = m_pm.FindControl(L"SaharaBTN");
  m_pManual = Find<COptionUI>(m_pm, L"Manual_CKB");
  m_pEnableReset = Find<COptionUI>(m_pm, L"Enable_Reset_CKB");
  m_pEnableCheckFw = Find<COptionUI>(m_pm, L"Enable_CheckFW_CKB");
  m_pReconnectDelay = m_pm.FindControl(L"Connect_Reset_ED");
  m_pOptX = m_pm.FindControl(L"Opt_X_co");
  m_pOptY = m_pm.FindControl(L"Opt_Y_co");
  m_pNvSections = Find<CComboUI>(m_pm, L"Support_NVSection_CB");
  m_pSettings = Find<CComboUI>(m_pm, L"Support_Update_Settings_CB");
  m_pAddSection = m_pm.FindControl(L"Add_NewSection_BT");
  m_pNewSection = m_pm.FindControl(L"Add_NewSection_Ed");

  // These mirror the checkboxes and are toggled by their clicks, so they must agree with the
  // Selected calls below: manual off, reset and firmware check on.
  m_bManual = 0;
  m_bResetOn = 1;
  m_bCheckFwOn = 1;
  EnableInputControls(false);

  m_pEnableReset->Selected(true);
  m_pEnableCheckFw->Selected(true);
  // 5000 ms is also the value CheckReconnectDelay falls back to.
  m_pReconnectDelay->SetText(L"5000");
  // The delay shown is the delay used.
  g_ReconnectDelayMs = ui::ParseInt(m_pReconnectDelay->GetText().c_str());

  FillSettingsCombo();
  // Loads the file named by the combo's first item; ApplyConfigToUi must come after, since it
  // reads the sections from the loaded settings.
  CConfigUpdater::GetInstance().Load(m_pSettings->GetText());
  ApplyConfigToUi();

  m_pTips->SetText(L"");
  SetProgress(m_pProgress, 0);
  m_nUpdateType = 1;

  CDuiString title;
  title.Format(L"%s  V%s", L"Modflash", ProgramVersion().c_str());
  if (CControlUI *name = m_pm.FindControl(L"Instance_Name_LB"))
    name->SetText(title.c_str());

  // StartUpdate sets g_EraseAll and g_BackupNv again from the checkboxes before each whole-package
  // run.
  g_EraseAll = 0;
  g_BackupNv = 0;
  g_EnableReset = 1;
  g_CheckFw = 1;
  // 0 marks a free slot in the child process table.
  for (uintptr_t &slot : m_hChildProcess)
    slot = 0;

  // Leaves m_nPlatform at 0 when no present device is recognised.
  DetectConnectedDevice();
  m_pEraseAll->Selected(false);
  m_pBackup->Selected(true);

  // Only platform 1 adds the QPSTServer warning; the SSCOM warning below is given whatever the
  // platform.
  if (m_nPlatform == 1) {
    SetPlatformMode(1);
    WarnIfToolRunning(1);
  } else if (m_nPlatform == 2) {
    SetPlatformMode(2);
  } else {
    SetPlatformMode(0);
  }
  WarnIfToolRunning(2);

  // radio2 first, then radio1, so SetUpUpdateType runs for both and ends in whole-package mode (1)
  // with its highlight drawn; the reverse order would leave delta mode.
  m_pm.SendNotify(m_pRadio2, L"click");
  m_pm.SendNotify(m_pRadio1, L"click");
  // After 15 ms the layout exists, and FitOwner sizes the host dialog to the root, centres it and
  // kills this timer, so it fires once.
  m_pm.SetTimer(m_pm.GetRoot(), kFitTimer, 15);
}

CDuiString CDuiFrameWnd::ProgramVersion()
{
  uint32_t ms = 0, ls = 0;
  if (!WindowServices().ProductVersion(ms, ls))
    return L"";
  CDuiString v;
  v.Format(L"%d.%d.%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF), static_cast<int>(ls >> 16),
           static_cast<int>(ls & 0xFFFF));
  return v;
}

void CDuiFrameWnd::DetectConnectedDevice()
{
  // The first device whose upper-cased instance id the settings recognise decides the platform;
  // later devices are not looked at.
  for (const mfplat::DeviceRecord &d : mfplat::PresentDevices(false)) {
    CStringW id = d.instanceId;
    id.MakeUpper();
    if (CConfigUpdater::GetInstance().DetectPlatformFromDeviceId(id, m_nPlatform))
      break;
  }
}

void CDuiFrameWnd::FillSettingsCombo()
{
  m_pSettings->RemoveAll();
  for (const mfplat::DirEntry &e : mfplat::ListDirectory(CConfig::GetModuleDirectory())) {
    // Keeps only files whose name holds both ".ini" and "atsettings" in any case, for example
    // "ATSettings_A.ini".
    if (e.directory || e.system)
      continue;
    CStringW lower = e.name;
    lower.MakeLower();
    if (lower.Find(L".ini") >= 0 && lower.Find(L"atsettings") >= 0)
      AddComboItem(m_pSettings, e.name);
  }
  m_pSettings->SelectItem(0);
}

void CDuiFrameWnd::AddComboItem(CComboUI *combo, const CDuiString &text)
{
  auto *item = new CListLabelElementUI;
  item->SetText(text.c_str());
  item->SetToolTip(text.c_str());
  item->SetFixedHeight(30);
  combo->Add(item);
}

void CDuiFrameWnd::ApplyConfigToUi()
{
  m_nNvSectionCount = 0;
  m_pNvSections->RemoveAll();
  CConfigUpdater &settings = CConfigUpdater::GetInstance();
  // Empty slots are skipped, so combo positions need not equal slot numbers, and m_nNvSectionCount
  // counts only filled slots.
  for (int k = 1; k <= CConfigUpdater::kNvReserveCount; ++k) {
    CStringW value = settings.GetNVRESERVE(k);
    if (value.IsEmpty())
      continue;
    AddComboItem(m_pNvSections, value);
    ++m_nNvSectionCount;
  }
  m_pNvSections->SelectItem(0);  // the combo shows the first section, not an empty box
}

void CDuiFrameWnd::SetOwner(UIHWND owner, UIHWND) { m_hOwner = owner; }

void CDuiFrameWnd::AddChildProcess(uintptr_t process)
{
  // When all kMaxChildProcesses slots hold handles, the new one is not recorded and
  // TerminateChildProcesses will not end it.
  for (uintptr_t &slot : m_hChildProcess)
    if (!slot) {
      slot = process;
      return;
    }
}

void CDuiFrameWnd::RemoveChildProcess(uintptr_t process)
{
  // Clears only the first matching slot; an unknown handle changes nothing.
  for (uintptr_t &slot : m_hChildProcess)
    if (slot == process) {
      slot = 0;
      return;
    }
}

void CDuiFrameWnd::TerminateChildProcesses()
{
  for (uintptr_t &slot : m_hChildProcess)
    if (slot) {
      WindowServices().EndProcess(slot);  // ends it and closes the handle
      slot = 0;
    }
}

// Mode 1 selects Qualcomm, 2 selects MTK, 0 selects neither. MTK detects its port itself, so the
// port button is disabled and the progress bar hidden. Every call clears the firmware path.
void CDuiFrameWnd::SetPlatformMode(int mode)
{
  m_pPlatQualcomm->SetEnabled(true);
  m_pPlatMtk->SetEnabled(true);
  m_pPlatQualcomm->Selected(mode == 1);
  m_pPlatMtk->Selected(mode == 2);
  m_pSelectPoName->SetText(mode == 2 ? L"MTK Platform Mode, Auto Detected Port..." : L"");
  m_pSelectPo->SetEnabled(mode != 2);
  m_pFwFile->SetText(L"");
  m_pProgress->SetVisible(mode != 2);
}

// The value goes to the given control, but the "37%"-style text and the repaint always go to
// m_pProgress.
void CDuiFrameWnd::SetProgress(CProgressUI *progress, int percent)
{
  progress->SetValue(percent);
  CDuiString text;
  text.Format(L"%d%%", percent);
  m_pProgress->SetText(text.c_str());
  m_pProgress->Invalidate();
}

// Manual mode shows Opt_X and Opt_Y and enables the NV file, browse, backup, restore and Sahara
// controls.
void CDuiFrameWnd::EnableInputControls(bool on)
{
  m_pOptX->SetVisible(on);
  m_pOptY->SetVisible(on);
  for (CControlUI *c : {m_pNvFile, m_pBrowseNv, m_pBackupBtn, m_pRestoreBtn, m_pSaharaBtn})
    c->SetEnabled(on);
}

void CDuiFrameWnd::SetControlEnabled(CControlUI *control, bool on)
{
  control->SetMouseEnabled(on);
  control->SetEnabled(on);
}

std::vector<CControlUI *> CDuiFrameWnd::UpdateInputs() const
{
  return {m_pSettings, m_pRadio1, m_pEraseAll,    m_pRadio2,         m_pPlatQualcomm,
          m_pPlatMtk,  m_pManual, m_pEnableReset, m_pEnableCheckFw, m_pReconnectDelay};
}

// Locks every input for the run, clears the log, note and progress, and turns the status text
// yellow.
void CDuiFrameWnd::PrepareUpdateUi()
{
  for (CControlUI *c : UpdateInputs())
    SetControlEnabled(c, false);
  SetControlEnabled(m_pBackup, false);
  EnableInputControls(false);
  for (CControlUI *c : {m_pSelectPo, m_pBrowseFile, m_pDownload})
    c->SetEnabled(false);
  m_pTips->SetText(L"");
  ShowEndNote(L"");
  m_pLog->SetText(L"");
  SetProgress(m_pProgress, 0);
  m_pTips->SetAttribute(L"textcolor", L"#FFEEEE00");
}

void CDuiFrameWnd::EnableControlsAfterUpdate()
{
  for (CControlUI *c : UpdateInputs())
    SetControlEnabled(c, true);
  // The backup option stays disabled after a run as well; only SetUpUpdateType decides its state.
  SetControlEnabled(m_pBackup, false);
  EnableInputControls(m_bManual != 0);
  for (CControlUI *c : {m_pSelectPo, m_pBrowseFile, m_pDownload})
    c->SetEnabled(true);
  m_pSelectPoName->SetText(L"");
}

void CDuiFrameWnd::OnUpdateFinished(int result, const CDuiString &note)
{
  // Blocks until the person closes it; result 1 is success and 2 is failure.
  CDuiFrameWndNotify notify;
  UIHWND self = notify.Create(GetHWND(), L"NotifyWnd", ui::kStyleDialog, 0, 0, 0, 200, 600);
  notify.CenterWindow();
  notify.ShowNote(note);
  notify.SetHandles(GetHWND(), self);
  notify.SetResult(result);
  notify.ShowModal();
}

void CDuiFrameWnd::GatherInputs(CDuiString &portText, int &portNumber, int &updateType, CDuiString &file)
{
  portText.Empty();
  portNumber = 0;
  // Only Qualcomm uses a chosen port; for MTK the text stays empty and the number 0, which
  // ValidateInputs accepts.
  if (m_pPlatQualcomm->IsSelected()) {
    portText = m_pSelectPoName->GetText();
    portNumber = ComThread_Process::ParseComNumber(portText);
  }
  updateType = m_nUpdateType;
  file = m_pFwFile->GetText();
}

// Returns 1 when the inputs pass and -1 after a message box. Extensions are matched anywhere in
// the upper-cased path: "d:\fw\prog_firehose.elf" fits type 1 through ".ELF", while type 2 needs
// ".ZIP".
int CDuiFrameWnd::ValidateInputs(const CDuiString &portText, int portNumber, int updateType, const CDuiString &file)
{
  auto refuse = [](const wchar_t *text) {
    WindowServices().MessageBox(nullptr, text, nullptr, ui::kMbOk);
    return -1;
  };
  if (m_pPlatQualcomm->IsSelected() && (portText.IsEmpty() || portNumber <= 0))
    return refuse(L"ComPort Is Invalid!");
  if (updateType != 1 && updateType != 2)
    return refuse(L"Download Type Is Invalid!");
  if (file.IsEmpty())
    return refuse(L"File Path Is Invalid!");
  CStringW upper = file;
  upper.MakeUpper();
  bool fits = false;
  if (updateType == 1)
    for (const wchar_t *ext : {L".MBN", L".ELF", L".XML", L".FBAK"})
      fits = fits || upper.Find(ext) >= 0;
  else
    fits = upper.Find(L".ZIP") >= 0;
  if (!fits)
    return refuse(L"File Path Is Invalid!");
  return 1;
}

uint32_t CDuiFrameWnd::FindProcessByName(const wchar_t *name)
{
  std::vector<ui::ProcessEntry> processes;
  if (!WindowServices().ProcessSnapshot(processes))
    return 0;
  CStringW wanted = name;
  wanted.MakeUpper();
  for (const ui::ProcessEntry &p : processes) {
    CStringW exe = p.exeName;
    exe.MakeUpper();
    if (exe.Find(wanted) >= 0)
      return p.pid;
  }
  return 0;
}

// Only warns and always returns 1; kind 1 looks for QPSTServer, kind 2 for SSCOM, and any other
// kind does nothing.
int CDuiFrameWnd::WarnIfToolRunning(int kind)
{
  if (kind == 1 && FindProcessByName(L"QPSTServer"))
    WindowServices().MessageBox(
        nullptr, L"QPSTServer is detected. We suggest that you close QPSTServer , otherwise it may cause update failed !",
        nullptr, ui::kMbOk);
  else if (kind == 2 && FindProcessByName(L"SSCOM"))
    WindowServices().MessageBox(
        nullptr, L"SSCOM is detected. We suggest that you close SSCOM , otherwise it may cause update failed !", nullptr,
        ui::kMbOk);
  return 1;
}

// wParam is a char array made with new[] by the sender; it is freed here, so each buffer must be
// posted once. lParam 99 means no line break is added.
void CDuiFrameWnd::OnWorkerText(uintptr_t wParam, intptr_t lParam)
{
  if (!wParam)
    return;
  char *buffer = reinterpret_cast<char *>(wParam);
  CStringW text = CStringAToW(CStringA(buffer));
  delete[] buffer;
  if (lParam != 99)
    text += L"\r\n";
  AppendLog(text);
}

void CDuiFrameWnd::AppendLog(const CStringW &text)
{
  m_pLog->AppendText(text.c_str());
  m_pLog->EndDown();
  m_pLog->Invalidate();
}

void CDuiFrameWnd::ReapplyPlatform()
{
  if (m_pPlatQualcomm->IsSelected())
    SetPlatformMode(1);
  else if (m_pPlatMtk->IsSelected())
    SetPlatformMode(2);
}

// wParam 1 on success means the reboot itself was confirmed. The modal result window comes last
// because it blocks.
void CDuiFrameWnd::OnRebootResult(bool succeeded, uintptr_t wParam)
{
  EnableControlsAfterUpdate();
  m_pTips->SetAttribute(L"textcolor", succeeded ? L"#FF66FF55" : L"#FFEE2200");
  // A run that stopped for a reason of its own says why; a reboot would not get past it.
  const CStringW stopped = CStringAToW(RunEndStatus());
  // Failure with a stored end status shows that status, and failure without one asks for a reboot
  // and retry. Success with wParam 1 reports the reboot done; any other success asks for a reboot.
  CStringW tips = !succeeded && !stopped.IsEmpty() ? stopped
                  : !succeeded                     ? L"Update Failed! Reboot The Device And Retry!"
                  : wParam == 1                    ? L"Update Succeed! Reboot Succeed!"
                                                   : L"Update Succeed! Please Reboot The Device!";
  const CStringW problem = CConfigUpdaterEx::GetInstance().WriteProblem();
  if (!problem.IsEmpty()) {
    tips += L" " + problem;  // the record is what others read of this run
    AppendLog(problem + L"\r\n");  // in full: the status line has room for its start only
  }
  m_pTips->SetText(tips.c_str());
  // What the person must not miss besides the result, such as NV backups still waiting.
  const CStringW note = CStringAToW(RunEndNote());
  ShowEndNote(note);
  // Restores the platform's set-up, which also clears the firmware path.
  ReapplyPlatform();
  OnUpdateFinished(succeeded ? 1 : 2, note);
}

void CDuiFrameWnd::ShowEndNote(const CStringW &note)
{
  if (!m_pNote || !m_pStatusBand)  // a skin without the note's line: the log and the result window tell it
    return;
  m_pNote->SetText(note.c_str());
  m_pNote->SetVisible(!note.IsEmpty());
  // With a band of 40 and a note line of 20, the band is 60 while a note shows and 40 again
  // without one.
  m_pStatusBand->SetFixedHeight(m_nStatusBandHeight + (note.IsEmpty() ? 0 : m_pNote->GetFixedHeight()));
}

// Every message, handled or not, still reaches the base class below.
intptr_t CDuiFrameWnd::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  switch (msg) {
    case ui::kMsgNcHitTest:
    case ui::kMsgNcMouseMove:
    case ui::kMsgNcLButtonDown:
      // Dragging the skin's caption moves the host dialog.
      WindowServices().SendMessage(m_hOwner, msg, wParam, lParam);
      break;
    case WM_UPD_LOG_TEXT:
    case WM_UPD_TOOL_TEXT:
      OnWorkerText(wParam, lParam);
      break;
    case WM_UPD_SUCCEED:
    case WM_UPD_FAILED:
      // The plain end of a run shows no note and keeps the platform set-up, unlike the reboot
      // results.
      EnableControlsAfterUpdate();
      m_pTips->SetText(msg == WM_UPD_SUCCEED ? L"Update Succeed!" : L"Update Failed!");
      OnUpdateFinished(msg == WM_UPD_SUCCEED ? 1 : 2);
      break;
    case WM_UPD_PROGRESS:
      SetProgress(m_pProgress, static_cast<int>(wParam));
      break;
    case WM_UPD_REBOOT_SUCCEED:
    case WM_UPD_REBOOT_FAILED:
      OnRebootResult(msg == WM_UPD_REBOOT_SUCCEED, wParam);
      break;
    case WM_UPD_STATUS_TEXT:
      // Same ownership as the log text: the buffer is freed here, and its text goes to the status
      // line instead of the log.
      if (wParam) {
        char *buffer = reinterpret_cast<char *>(wParam);
        CStringW text = CStringAToW(CStringA(buffer));
        delete[] buffer;
        m_pTips->SetText(text.c_str());
      }
      break;
    case WM_UPD_CHILD_STARTED:
      // wParam is the process handle, kept so the destructor can end the process if it still runs.
      AddChildProcess(wParam);
      break;
    case WM_UPD_CHILD_ENDED:
      RemoveChildProcess(wParam);
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}
