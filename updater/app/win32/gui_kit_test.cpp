// The kit's windows on the system: mouse messages become clicks, control timers run as system
// timers, and the program's edit lays a real system edit over itself that typed keys reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <functional>
#include <vector>

#include "control_factory.h"
#include "crc32.h"
#include "gui_budget_test_util.h"
#include "kxe_edit.h"
#include "ui_list.h"
#include "platform_test_util.h"
#include "tool_test_util.h"
#include "ui_window.h"
#include "ui_win32.h"
#include "window_services_win32.h"

namespace mftest {
namespace {

const char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,180">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Button name="btn" height="40" text="Press" />
    <Cst_Edit name="edit" height="30" text="" />
    <Label name="lbl" height="30" />
    <HorizontalLayout height="20">
      <Control name="pic" width="40" bkimage="red.png" />
      <Control name="box" width="40" bkcolor="#FF0000FF" bordersize="3,3,3,3" bordercolor="#FF00FF00" />
    </HorizontalLayout>
    <List name="list" height="40">
      <ListLabelElement name="row0" height="20" text="COM7" />
      <ListLabelElement name="row1" height="20" text="COM8" />
    </List>
  </VerticalLayout>
</Window>
)";

class KitWindow : public WindowImplBase {
 public:
  std::vector<std::pair<CDuiString, CDuiString>> notes;  // type, sender

  const wchar_t *GetWindowClassName() const override { return L"ModflashKitTest"; }
  CControlUI *CreateControl(const wchar_t *className) override { return m_factory.CreateControl(className); }
  void Notify(TNotifyUI &msg) override
  {
    notes.emplace_back(msg.sType, msg.pSender ? msg.pSender->GetName() : CDuiString());
    WindowImplBase::Notify(msg);
  }
  int Count(const wchar_t *type, const wchar_t *sender) const
  {
    int n = 0;
    for (const auto &note : notes)
      n += note.first == type && note.second == sender;
    return n;
  }

 protected:
  CDuiString GetSkinFile() override { return L"kit_test.xml"; }
  CDuiString GetSkinFolder() override { return L""; }

 private:
  CControlFactory m_factory;
};

// Runs the thread's queue until done holds, within a generous ceiling.
bool PumpUntil(const std::function<bool()> &done)
{
  const ULONGLONG start = GetTickCount64();
  const DWORD limit = BudgetLeft(30000);
  MSG msg;
  while (!done()) {
    if (GetTickCount64() - start > limit)
      return false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!done())
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return true;
}

// A PNG of w x h pixels of one colour, its image data in stored (uncompressed) deflate blocks.
std::string SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const char *type, const std::string &data) {
    std::string body = std::string(type) + data;
    return be32(static_cast<uint32_t>(data.size())) + body + be32(kit::Crc32(body));
  };
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < w; ++x)
      raw += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  }
  uint32_t a = 1, bsum = 0;
  for (unsigned char ch : raw)
    a = (a + ch) % 65521, bsum = (bsum + a) % 65521;
  uint16_t len = static_cast<uint16_t>(raw.size());
  std::string z = "\x78\x01\x01";  // zlib header, then one final stored block
  z += std::string{static_cast<char>(len & 0xFF), static_cast<char>(len >> 8), static_cast<char>(~len & 0xFF),
                   static_cast<char>((~len >> 8) & 0xFF)};
  z += raw + be32((bsum << 16) | a);
  std::string ihdr = be32(static_cast<uint32_t>(w)) + be32(static_cast<uint32_t>(h)) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

COLORREF PixelAt(HWND hwnd, int x, int y)
{
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

void Click(HWND hwnd, CControlUI *control)
{
  const KRect &rc = control->GetPos();
  LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

class KitWindowTest : public ::testing::Test {
 protected:
  KitWindowTest()
  {
    std::ofstream(dir_.path() / "kit_test.xml") << kSkin;
    std::ofstream(dir_.path() / "red.png", std::ios::binary) << SolidPng(4, 4, 255, 0, 0);
    oldPath_ = CPaintManagerUI::GetResourcePath();
    CPaintManagerUI::SetResourcePath(dir_.dir().c_str());
  }
  ~KitWindowTest() override
  {
    if (IsWindow(static_cast<HWND>(wnd_.GetHWND())))
      DestroyWindow(static_cast<HWND>(wnd_.GetHWND()));
    CPaintManagerUI::SetResourcePath(oldPath_.c_str());
  }

  ScratchDir dir_;
  CDuiString oldPath_;
  KitWindow wnd_;
};

TEST_F(KitWindowTest, MouseClicksTimersAndTypingIntoTheNativeEdit)
{
  HWND hwnd = static_cast<HWND>(wnd_.Create(nullptr, L"kit", WS_POPUP | WS_VISIBLE, 0, 100, 100, 300, 180));
  ASSERT_NE(nullptr, hwnd);
  ASSERT_TRUE(PumpUntil([&] { return wnd_.Count(L"windowinit", L"") == 1; }));
  CPaintManagerUI &pm = wnd_.GetManager();
  CControlUI *button = pm.FindControl(L"btn");
  auto *edit = dynamic_cast<KXE_CEditUI *>(pm.FindControl(L"edit"));
  ASSERT_TRUE(button && edit);

  // Colours, borders and pictures reach the screen.
  UpdateWindow(hwnd);
  const KRect pic = pm.FindControl(L"pic")->GetPos(), box = pm.FindControl(L"box")->GetPos();
  EXPECT_EQ(RGB(255, 0, 0), PixelAt(hwnd, (pic.left + pic.right) / 2, (pic.top + pic.bottom) / 2));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(hwnd, (box.left + box.right) / 2, (box.top + box.bottom) / 2));
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(hwnd, box.left + 1, (box.top + box.bottom) / 2));

  // A press and release over the button is its click.
  Click(hwnd, button);
  EXPECT_EQ(1, wnd_.Count(L"click", L"btn"));

  // A control timer of the manager fires through the system's timers.
  pm.SetTimer(pm.FindControl(L"lbl"), 7, 20);
  SendMessageW(hwnd, WM_NULL, 0, 0);  // the backend takes the manager's timers after a message
  EXPECT_TRUE(PumpUntil([&] { return wnd_.Count(L"timer", L"lbl") >= 2; }));
  pm.KillTimer(pm.FindControl(L"lbl"), 7);

  // A click on the edit lays a system edit over it; typed characters reach the control's text.
  Click(hwnd, edit);
  ASSERT_NE(nullptr, edit->GetEditWnd());
  HWND native = FindWindowExW(hwnd, nullptr, L"KXE_CEditWnd", nullptr);
  ASSERT_NE(nullptr, native);
  EXPECT_EQ(native, GetFocus());
  for (wchar_t c : {L'4', L'1'})
    SendMessageW(native, WM_CHAR, c, 0);
  EXPECT_EQ(L"41", edit->GetText());
  EXPECT_GE(wnd_.Count(L"textchanged", L"edit"), 2);

  // The arrow steps the number; Enter is the kit's "return", not the system edit's.
  SendMessageW(native, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(L"42", edit->GetText());
  wchar_t shown[16] = {};
  GetWindowTextW(native, shown, 16);
  EXPECT_STREQ(L"42", shown);
  SendMessageW(native, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(1, wnd_.Count(L"return", L"edit"));

  // Clicking elsewhere takes the keys away: the system edit closes, the text stays.
  Click(hwnd, button);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(native) && edit->GetEditWnd() == nullptr; }));
  EXPECT_EQ(L"42", edit->GetText());
  EXPECT_EQ(2, wnd_.Count(L"click", L"btn"));

  // A click on a row selects it and gives the list the focus; a double-click raises nothing more.
  auto *list = dynamic_cast<CListUI *>(pm.FindControl(L"list"));
  ASSERT_NE(nullptr, list);
  CControlUI *row = pm.FindControl(L"row1");
  Click(hwnd, row);
  EXPECT_EQ(1, list->GetCurSel());
  EXPECT_TRUE(list->IsFocused());
  const KRect &rc = row->GetPos();
  SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.left + 2, rc.top + 2));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 2, rc.top + 2));
  EXPECT_EQ(0, wnd_.Count(L"itemdbclick", L"row1"));
}

// The main window ends the tools still running when it goes: each one dies and its handle is
// closed, so no handle of the window outlives the process it named.
TEST(WindowServicesTest, EndProcessEndsTheToolAndClosesItsHandle)
{
  std::wstring cmd = L"\"" + ToolPath(MODFLASH_FAKE_TOOL) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Suspended, the tool stays alive until it is ended.
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  HANDLE watch = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), pi.hProcess, GetCurrentProcess(), &watch, SYNCHRONIZE |
                              PROCESS_QUERY_INFORMATION, FALSE, 0));

  CWin32WindowServices services;
  services.EndProcess(reinterpret_cast<uintptr_t>(pi.hProcess));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watch, BudgetLeft(30000)));
  DWORD code = 0;
  GetExitCodeProcess(watch, &code);
  EXPECT_EQ(static_cast<DWORD>(-1), code);
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(pi.hProcess, &flags)) << "the handle was left open";
  CloseHandle(watch);
}

}  // namespace
}  // namespace mftest
