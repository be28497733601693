/*
 * Builds and runs the port picker. ListPorts walks the present devices and stores one row text in
 * m_arrPorts for each port that passes two checks: its upper-cased instance ID must be accepted by
 * the updater's settings, and its friendly name must mark a download, AT, diagnostics or modem
 * port. InitWindow clears any earlier choice and adds one list row per stored text. The Confirm
 * button, or a double-click while the list has the focus, copies the selected row's text into
 * m_strSelectedPort and closes the window; closing any other way leaves that field empty.
 */
#include "port_select_window.h"

#include <algorithm>

#include "config_updater.h"
#include "foat_log.h"
#include "platform_devices.h"

namespace {

// Writes only when a global log is set, so the picker also runs without one.
void Log(int level, const wchar_t *text)
{
  if (g_pLog)
    g_pLog->Write(level, text);
}

// The match is case-sensitive, so "vantrel at port (COM8)" fails the AT check.
bool Has(const CDuiString &text, const wchar_t *sub) { return text.Find(sub) >= 0; }

}  // namespace

void CDuiFrameWndComSelect::InitWindow()
{
  m_strSelectedPort.Empty();
  m_pm.FindControl(L"ComPortConfirm");
  m_pPortList = dynamic_cast<CListUI *>(m_pm.FindControl(L"SelectPo_List"));
  ListPorts();
  for (const CDuiString &port : m_arrPorts)
    AddPortRow(m_pPortList, {port});
}

bool CDuiFrameWndComSelect::ListPorts()
{
  Log(3, L"[info] SearchCommPort");
  m_arrPorts.clear();
  const CConfigUpdater &settings = CConfigUpdater::GetInstance();
  mfplat::DeviceWalk walk = mfplat::DeviceWalk::kWhole;
  // The walk result reports how far the walk got: to the end, not started, or stopped at an
  // unreadable ID.
  const std::vector<mfplat::DeviceRecord> devices = mfplat::PresentDevices(true, &walk);
  // Nothing was walked, so the list stays empty.
  if (walk == mfplat::DeviceWalk::kNoDeviceSet) {
    Log(1, L"[error] SetupDiGetClassDevs failed");
    return false;
  }
  for (const mfplat::DeviceRecord &d : devices) {
    CStringW id = d.instanceId;
    // Upper-casing first means the letter case of the ID never decides support.
    id.MakeUpper();
    if (!settings.IsSupportedDeviceId(id))
      continue;
    CDuiString name = d.friendlyName;
    if (name.IsEmpty())
      continue;
    // A name is kept when it holds any one of the four marks; "AT" matches any name containing
    // those capitals, such as "USB AT Port".
    if (!Has(name, L"QDLoader") && !Has(name, L"AT") && !Has(name, L"USB Diagnostics") && !Has(name, L"USB Modem"))
      continue;
    if (Has(name, L"(COM")) {
      // Names that already carry their port are added once, so two devices named "Port (COM7)"
      // give one row; modem rows built below skip this check and can repeat.
      if (std::find(m_arrPorts.begin(), m_arrPorts.end(), name) == m_arrPorts.end())
        m_arrPorts.push_back(name);
    } else if (Has(name, L"USB Modem") && d.hasPortName) {
      // A modem's name carries no port: its hardware key does.
      m_arrPorts.push_back(name + L"(" + d.portName + L")");
    }
  }
  // The devices before the one whose ID could not be read stay listed.
  if (walk == mfplat::DeviceWalk::kInstanceIdFailed) {
    Log(1, L"[error] SetupDiGetDeviceInstanceId failed");
    return false;
  }
  return true;
}

void CDuiFrameWndComSelect::AddPortRow(CListUI *list, const std::vector<CDuiString> &columns)
{
  // Each row gets one text column per entry of columns and a height of 30 pixels.
  auto *row = new CListTextElementUI;
  row->SetFixedHeight(30);
  list->Add(row);
  for (size_t i = 0; i < columns.size(); ++i) {
    row->SetAttribute(L"font", L"7");
    row->SetText(static_cast<int>(i), columns[i].c_str());
  }
}

void CDuiFrameWndComSelect::TakeSelectedRow()
{
  auto *row = dynamic_cast<CListTextElementUI *>(m_pPortList->GetItemAt(m_pPortList->GetCurSel()));
  // If no row is selected, the item is missing and the choice becomes empty.
  m_strSelectedPort = row ? row->GetText(0) : CDuiString();
  SendMessage(ui::kMsgClose, 0, 0);
}

void CDuiFrameWndComSelect::Notify(TNotifyUI &msg)
{
  CDuiString sender = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (msg.sType == L"click" && sender == L"closebtn") {
    SendMessage(ui::kMsgClose, 0, 0);
    return;
  }
  if (msg.sType == L"click" && sender == L"ComPortConfirm") {
    // With nothing selected, a message box asks for a port and the window stays open.
    if (m_pPortList->GetCurSel() < 0)
      WindowServices().MessageBox(GetHWND(), L"Please Choose Port!", nullptr, ui::kMbOk);
    else
      TakeSelectedRow();
    return;
  }
  // Our list raises no "itemdbclick" for its rows; a double-click is taken in HandleMessage.
  if (msg.sType == L"itemdbclick")
    WindowServices().MessageBox(GetHWND(), L"55", nullptr, ui::kMbOk);
  WindowImplBase::Notify(msg);
}

intptr_t CDuiFrameWndComSelect::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  // The double-click is taken only while the list has the focus and a row is selected; the message
  // still reaches the base class afterwards.
  if (msg == ui::kMsgLButtonDblClk && m_pPortList && m_pPortList->IsFocused() && m_pPortList->GetCurSel() >= 0)
    TakeSelectedRow();
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}
