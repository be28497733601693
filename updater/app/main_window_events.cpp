// What the main window's controls do: caption buttons, platform and update type, file and port
// choice, flags, NV sections, the settings file and the start of an update on the worker.
#include <algorithm>

#include "com_thread.h"
#include "config_updater.h"
#include "config_updater_ex.h"
#include "main_window.h"
#include "nv_list.h"
#include "port_select_window.h"
#include "text_convert.h"
#include "ui_attr.h"
#include "update_flags.h"

namespace {

KRect g_savedOwnerRect;  // the host dialog's rectangle before "maxbtn"; all zero until then

void Box(const wchar_t *text) { WindowServices().MessageBox(nullptr, text, nullptr, ui::kMbOk); }

// Text of a frame's options that reads on the frame: light on the highlighted near-black, dark on
// the plain frame (which lets the window's light background through).
void SetFrameTextColors(CControlUI *control, bool onDark)
{
  if (auto *label = dynamic_cast<CLabelUI *>(control)) {
    label->SetAttribute(L"textcolor", onDark ? L"#FFF4F6F8" : L"#FF1F2933");
    label->SetAttribute(L"disabledtextcolor", onDark ? L"#FF9AA5B1" : L"#FF8A96A3");
  }
  if (auto *box = dynamic_cast<CContainerUI *>(control))
    for (int i = 0; i < box->GetCount(); ++i)
      SetFrameTextColors(box->GetItemAt(i), onDark);
}

}  // namespace

void CDuiFrameWnd::Notify(TNotifyUI &msg)
{
  CDuiString sender = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (msg.sType == L"click") {
    bool stop = false;
    OnClickSender(sender, stop);
    if (stop)
      return;
  } else if (msg.sType == L"killfocus" && sender == L"Connect_Reset_ED") {
    CheckReconnectDelay();
  } else if (msg.sType == L"itemselect" && sender == L"Support_Update_Settings_CB") {
    CConfigUpdater::GetInstance().Load(m_pSettings->GetText());
    ApplyConfigToUi();
  } else if (msg.sType == L"timer" && msg.wParam == kFitTimer) {
    FitOwner(msg.pSender);
    return;
  }
  WindowImplBase::Notify(msg);
}

void CDuiFrameWnd::OnClickSender(const CDuiString &name, bool &stop)
{
  stop = true;
  IWindowServices &desk = WindowServices();
  if (name == L"minbtn") {
    desk.Minimize(m_hOwner);
  } else if (name == L"maxbtn") {
    if (CControlUI *restore = m_pm.FindControl(L"restorebtn"))
      restore->SetVisible(true);
    if (CControlUI *max = m_pm.FindControl(L"maxbtn"))
      max->SetVisible(false);
    g_savedOwnerRect = desk.GetWindowRect(m_hOwner);
    KRect work = desk.GetWorkArea();
    desk.MoveWindow(m_hOwner, 0, 0, work.right, work.bottom, true);
  } else if (name == L"restorebtn") {
    if (CControlUI *max = m_pm.FindControl(L"maxbtn"))
      max->SetVisible(true);
    if (CControlUI *restore = m_pm.FindControl(L"restorebtn"))
      restore->SetVisible(false);
    const KRect &r = g_savedOwnerRect;
    desk.MoveWindow(m_hOwner, r.left, r.top, r.GetWidth(), r.GetHeight(), true);
  } else if (name == L"closebtn") {
    desk.SendMessage(m_hOwner, ui::kMsgClose, 0, 0);
  } else {
    stop = false;
    if (name == L"radio1" || name == L"radio2")
      SetUpUpdateType(name == L"radio1" ? 1 : 2);
    else if (name == L"BrowseFileBT")
      BrowseFile();
    else if (name == L"Add_NewSection_BT")
      AddNvSection();
    else if (name == L"DownLoadBt")
      StartUpdate();
    else if (name == L"SelectPo")
      ChoosePort();
    else if (name == L"Plat_Qualcomm" || name == L"Plat_MTK")
      SetPlatformMode(m_nPlatform = name == L"Plat_Qualcomm" ? 1 : 2);
    else if (name == L"Manual_CKB")
      EnableInputControls((m_bManual = !m_bManual) != 0);
    else if (name == L"Enable_Reset_CKB")
      g_EnableReset = m_bResetOn = !m_bResetOn;
    else if (name == L"Enable_CheckFW_CKB")
      g_CheckFw = m_bCheckFwOn = !m_bCheckFwOn;
  }
}

void CDuiFrameWnd::SetOptionHighlight(int on, CControlUI *control)
{
  control->SetAttribute(L"bkcolor", on == 1 ? L"#0FF222222" : L"#00222222");
  control->SetAttribute(L"bordersize", on == 1 ? L"1,1,1,1" : L"0,0,0,0");
  SetFrameTextColors(control, on == 1);
  m_pm.NeedUpdate();
}

void CDuiFrameWnd::SetUpUpdateType(int type)
{
  bool whole = type == 1;
  if (m_nUpdateType == (whole ? 2 : 1))
    m_pFwFile->SetText(L"");  // a file of the other type does not carry over
  m_nUpdateType = type;
  m_pEraseAll->Selected(false);
  SetControlEnabled(m_pEraseAll, whole);
  m_pBackup->Selected(true);
  SetControlEnabled(m_pBackup, false);
  m_pBackup->SetVisible(false);
  for (CControlUI *c : {static_cast<CControlUI *>(m_pEnableReset), static_cast<CControlUI *>(m_pEnableCheckFw),
                        m_pReconnectDelay})
    c->SetEnabled(whole);
  SetOptionHighlight(whole ? 1 : 0, m_pm.FindControl(L"Opt_1_co"));
  SetOptionHighlight(whole ? 0 : 1, m_pm.FindControl(L"Opt_2_co"));
}

void CDuiFrameWnd::BrowseFile()
{
  const wchar_t *filter = nullptr, *ext = nullptr;
  if (m_pPlatQualcomm->IsSelected() && m_nUpdateType == 1)
    filter = L"Programmer Files (*.mbn;*.elf)|*firehose*.mbn;*firehose*.elf||", ext = L"*.mbn";
  else if (m_pPlatQualcomm->IsSelected() && m_nUpdateType == 2)
    filter = L"Programmer Files (*.zip)|*diff.zip||", ext = L"*.zip";
  else if (m_pPlatMtk->IsSelected() && m_nUpdateType == 1)
    filter = L"Programmer Files (*.xml)|*flash*.xml||", ext = L"*.xml";
  if (!filter)
    return;
  CDuiString path;
  if (WindowServices().OpenFileDialog(GetHWND(), filter, ext, path))
    m_pFwFile->SetText(path.c_str());
}

void CDuiFrameWnd::AddNvSection()
{
  // Blanks around a name are no part of it: "fsg " names the partition "fsg".
  CStringW text = m_pNewSection->GetText();
  if (text.Trim().IsEmpty()) {  // empty, or blanks that name no section
    Box(L"Please enter a valid NV section!");
    return;
  }
  // The first empty slot: the settings may leave gaps, and a filled slot keeps its section. A
  // section listed already would take one of the ten slots, which the backup would never use.
  CConfigUpdater &settings = CConfigUpdater::GetInstance();
  int slot = 0;
  for (int k = 1; k <= CConfigUpdater::kNvReserveCount; ++k) {
    const CStringW stored = settings.GetNVRESERVE(k);
    if (stored == text) {
      Box(L"The NV section is already in the list!");
      return;
    }
    if (stored.IsEmpty() && !slot)
      slot = k;
  }
  if (!slot) {  // listed without a slot it would be backed up nowhere
    Box(L"The NV section list is full (10 sections at most)!");
    return;
  }
  AddComboItem(m_pNvSections, text);
  settings.SetNVRESERVE(slot, text);
  ++m_nNvSectionCount;
  m_pNewSection->SetText(L"");
}

void CDuiFrameWnd::StartUpdate()
{
  WarnIfToolRunning(2);
  CDuiString portText, file;
  int portNumber = 0, updateType = 0;
  GatherInputs(portText, portNumber, updateType, file);
  if (ValidateInputs(portText, portNumber, updateType, file) == -1) {
    Box(L"Invalid File or Port, Please Check Them!!!");
    return;
  }
  ComThread_Process &worker = ComThread_Process::GetInstance();
  if (updateType == 1) {
    if (m_pEraseAll->IsSelected()) {
      g_EraseAll = 1;
      CStringW question = L"Are you sure to erase all partition before update ？";
      // The person decides knowing what the erase takes with it.
      const CStringA unkept = NvItemsNotKeptWarning(
          portText, file, ui::ParseInt(CConfigUpdater::GetInstance().GetNVMETHOD().c_str()));
      if (!unkept.IsEmpty())
        question += L"\n\n" + CStringAToW(unkept);
      int answer = WindowServices().MessageBox(GetHWND(), question.c_str(), L"Query",
                                               ui::kMbOkCancel | ui::kMbIconExclamation);
      if (answer != ui::kIdOk)
        return;
    } else {
      g_EraseAll = 0;
    }
    g_BackupNv = m_pBackup->IsSelected() ? 1 : 0;
    int platform = 0;
    if (m_pPlatQualcomm->IsSelected()) {
      platform = 1;
      WarnIfToolRunning(1);
    } else if (m_pPlatMtk->IsSelected()) {
      platform = 2;
    } else {
      Box(L"Please Choose Upgrade Platform First!!!");
      return;
    }
    PrepareUpdateUi();
    worker.m_strPortText = portText;
    worker.m_strFwFile = file;
    CConfigUpdaterEx::GetInstance().ResetWriteState();  // this run's record writes are yet to come
    worker.StartThread(GetHWND(), platform, 1);
    return;
  }
  if (portText.Find(L"AT") < 0 && portText.Find(L"USB Modem") < 0) {
    Box(L"Diff package need AT port!");
    m_pSelectPoName->SetText(L"");
    return;
  }
  // The worker takes the path as at most 511 bytes of the system code page: a longer one would be
  // cut into another file's name.
  CStringA narrow = CStringWToA(file);
  if (narrow.size() >= sizeof(worker.m_szDeltaFile)) {
    Box(L"File Path Is Invalid!");
    return;
  }
  PrepareUpdateUi();
  worker.m_nDeltaPort = portNumber;
  std::fill(std::begin(worker.m_szDeltaFile), std::end(worker.m_szDeltaFile), '\0');
  std::copy(narrow.begin(), narrow.end(), worker.m_szDeltaFile);
  worker.StartThread(GetHWND(), 1, 2);
}

void CDuiFrameWnd::ChoosePort()
{
  CDuiFrameWndComSelect picker;
  picker.Create(GetHWND(), L"pownd", ui::kStyleDialog, 0, 0, 0, 200, 600);
  picker.CenterWindow();
  picker.ShowModal();
  WindowServices().BringToTop(m_hOwner);
  m_pSelectPoName->SetText(picker.m_strSelectedPort.c_str());
  g_SelectedPort = picker.m_strSelectedPort;
  g_SelectedPort.MakeUpper();
  g_PortKind = PortKindOf(g_SelectedPort);
}

int CDuiFrameWnd::PortKindOf(const CStringW &upperText)
{
  return PortKindOfName(upperText);  // the console's rule too
}

void CDuiFrameWnd::CheckReconnectDelay()
{
  CDuiString text = m_pReconnectDelay->GetText();
  if (text.IsEmpty()) {
    Box(L"The set-time for connect the COM port after download is NULL!!!");
    g_ReconnectDelayMs = 5000;
    m_pReconnectDelay->SetText(L"5000");
    return;
  }
  int value = ui::ParseInt(text.c_str());
  if (value < 1000) {
    Box(L"The set-time for connect the COM port after download is less than 1000 (ms)!!!");
    m_pReconnectDelay->SetText(L"5000");
    value = 5000;
  }
  g_ReconnectDelayMs = value;
}

void CDuiFrameWnd::FitOwner(CControlUI *sender)
{
  m_pm.KillTimer(sender, kFitTimer);
  CControlUI *root = m_pm.GetRoot();
  WindowServices().SetWindowSize(m_hOwner, root->GetWidth(), root->GetHeight());
  WindowServices().CenterWindow(m_hOwner);
}
