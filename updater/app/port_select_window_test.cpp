// The port picker: the list built from the present devices, confirming, closing and double-clicks.
#include "foat_log.h"
#include "port_select_window.h"
#include "window_test_util.h"

namespace {

using wintest::WindowTest;

const std::string kAtId = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002";  // supported
const std::string kDiagId = "USB\\VID_3C5A&PID_0100&MI_00\\6&1A2B&0&0000";
const std::string kModemId = "USB\\VID_3C5A&PID_0100&MI_03\\6&1A2B&0&0003";
const std::string kEdlId = "USB\\VID_05C6&PID_9008\\5&3F&0&4";
const std::string kOtherId = "USB\\VID_1234&PID_5678\\1";  // not supported

class PortSelectTest : public WindowTest {
 protected:
  // Opens the picker as the main window does; act runs when it waits, then it is closed.
  CDuiString Pick(const std::function<void(CDuiFrameWndComSelect &)> &act)
  {
    CDuiFrameWndComSelect picker;
    picker.Create(kOwner, L"pownd", ui::kStyleDialog, 0, 0, 0, 200, 600);
    picker.CenterWindow();
    rows_.clear();
    for (int i = 0; i < picker.m_pPortList->GetCount(); ++i) {
      auto *row = dynamic_cast<CListTextElementUI *>(picker.m_pPortList->GetItemAt(i));
      rows_.push_back(row->GetText(0));
      EXPECT_EQ(row->GetFixedHeight(), 30);
      EXPECT_EQ(row->GetKeptAttribute(L"font"), L"7");
    }
    bool acted = false;
    uiheadless::SetModalDriver([&](CWindowWnd &) {
      if (acted)
        return false;
      acted = true;
      act(picker);
      return true;
    });
    picker.ShowModal();
    EXPECT_EQ(picker.GetHWND(), nullptr);
    return picker.m_strSelectedPort;
  }
  static void ClickIn(CDuiFrameWndComSelect &p, const wchar_t *name)
  {
    p.GetManager().SendNotify(p.GetManager().FindControl(name), L"click");
  }
  std::vector<CDuiString> rows_;
};

#ifndef _WIN32
TEST_F(PortSelectTest, ListsSupportedPortsOnceAndModemsWithTheirPortName)
{
  Devices({
      {kAtId, "Vantrel USB AT Port (COM7)"},
      {kAtId, "Vantrel USB AT Port (COM7)"},          // same name: once
      {kModemId, "Vantrel USB Modem", "COM9"},         // no "(COM": PortName appended
      {kModemId, "Vantrel USB Modem", "COM9"},         // built from PortName: no duplicate check
      {kModemId, "Vantrel USB Modem #2", ""},          // no PortName: left out
      {kDiagId, "Vantrel USB Diagnostics (COM5)"},
      {kEdlId, "Qualcomm HS-USB QDLoader 9008 (COM3)"},
      {kAtId, "vantrel at port (COM8)"},             // "at" in lower case only
      {kDiagId, "Vantrel NMEA (COM6)"},              // no mark of a module port
      {kOtherId, "Other USB AT Port (COM4)"},        // not a supported device
      {kAtId, ""},
  });
  Pick([](CDuiFrameWndComSelect &p) { ClickIn(p, L"closebtn"); });
  EXPECT_EQ(rows_, (std::vector<CDuiString>{L"Vantrel USB AT Port (COM7)", L"Vantrel USB Modem(COM9)",
                                            L"Vantrel USB Modem(COM9)", L"Vantrel USB Diagnostics (COM5)",
                                            L"Qualcomm HS-USB QDLoader 9008 (COM3)"}));
}

// A failed device walk is logged as such; the ports found before the failure stay listed.
TEST_F(PortSelectTest, DeviceWalkFailuresAreLogged)
{
  CFoatLog log;
  log.Enable(true);
  CFoatLog *const old = g_pLog;
  g_pLog = &log;
  struct Case {
    std::vector<std::vector<std::string>> devices;
    bool whole;
    std::vector<CDuiString> rows;
    const char *error;
  } const cases[] = {
      {{{"!no-device-set"}}, false, {}, "[error] SetupDiGetClassDevs failed"},
      {{{kAtId, "Vantrel USB AT Port (COM7)"}, {"!instance-id-fails"}, {kDiagId, "Vantrel USB Diagnostics (COM5)"}},
       false, {L"Vantrel USB AT Port (COM7)"}, "[error] SetupDiGetDeviceInstanceId failed"},
      {{{kAtId, "Vantrel USB AT Port (COM7)"}}, true, {L"Vantrel USB AT Port (COM7)"}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error ? c.error : "whole walk");
    Devices(c.devices);
    const std::string before = mftest::ReadText(dir_.path() / "Modflash_Foat.log");
    CDuiFrameWndComSelect picker;
    EXPECT_EQ(c.whole, picker.ListPorts());
    EXPECT_EQ(c.rows, picker.m_arrPorts);
    const std::string added = mftest::ReadText(dir_.path() / "Modflash_Foat.log").substr(before.size());
    EXPECT_NE(std::string::npos, added.find("[info] SearchCommPort"));
    EXPECT_EQ(c.error ? added.find(c.error) : std::string::npos, added.find("[error]")) << added;
  }
  g_pLog = old;
}

TEST_F(PortSelectTest, ConfirmTakesTheSelectedRowAndRefusesWithoutOne)
{
  Devices({{kAtId, "Vantrel USB AT Port (COM7)"}, {kDiagId, "Vantrel USB Diagnostics (COM5)"}});
  CDuiString chosen = Pick([&](CDuiFrameWndComSelect &p) {
    ClickIn(p, L"ComPortConfirm");
    EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{L"Please Choose Port!"});
    EXPECT_NE(p.GetHWND(), nullptr);  // still open
    p.m_pPortList->SelectItem(1);
    ClickIn(p, L"ComPortConfirm");
  });
  EXPECT_EQ(chosen, L"Vantrel USB Diagnostics (COM5)");

  // A double-click takes the selected row only while the list has the focus; the row itself
  // raises no "itemdbclick", so its box never shows.
  desk_.boxes.clear();
  chosen = Pick([&](CDuiFrameWndComSelect &p) {
    p.m_pPortList->SelectItem(0);
    TEventUI dbl;
    dbl.Type = UIEVENT_DBLCLICK;
    dbl.pSender = p.m_pPortList->GetItemAt(0);
    dbl.pSender->Event(dbl);
    p.SendMessage(ui::kMsgLButtonDblClk, 0, 0);
    EXPECT_NE(p.GetHWND(), nullptr);
    p.GetManager().SetFocus(p.m_pPortList);
    p.SendMessage(ui::kMsgLButtonDblClk, 0, 0);
  });
  EXPECT_EQ(chosen, L"Vantrel USB AT Port (COM7)");
  EXPECT_TRUE(desk_.boxes.empty());
}
#endif

TEST_F(PortSelectTest, ClosingLeavesNoChoice)
{
  EXPECT_EQ(Pick([](CDuiFrameWndComSelect &p) {
              p.m_pPortList->SelectItem(0);
              ClickIn(p, L"closebtn");
            }),
            L"");
}

}  // namespace
