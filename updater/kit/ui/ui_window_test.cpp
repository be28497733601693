// The portable window over the headless backend: skin load, "windowinit", caption hit test,
// posted close ending a modal loop, window and control timers on the virtual clock.
#include <gtest/gtest.h>

#include "platform_test_util.h"
#include "ui_controls.h"
#include "ui_window_headless.h"

namespace {

// The 30-high caption band runs across the whole width. The header row holds a title label and, at
// its right end, a 40-wide close button spanning x 260..299.
const char *kSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,30">
  <VerticalLayout name="root">
    <HorizontalLayout height="30"><Label name="title" /><Button name="closebtn" width="40" /></HorizontalLayout>
    <Label name="body" />
  </VerticalLayout>
</Window>)";

// Logs InitWindow, every notification, each window timer message with the virtual time, and the
// final message, so the tests can read the order of events.
class TestWindow : public WindowImplBase {
 public:
  const wchar_t *GetWindowClassName() const override { return L"TestWnd"; }
  CDuiString GetSkinFile() override { return L"skin.xml"; }
  CDuiString GetSkinFolder() override { return L""; }
  void InitWindow() override { log.push_back(L"init:" + m_pm.FindControl(L"body")->GetName()); }
  void Notify(TNotifyUI &msg) override
  {
    log.push_back(msg.sType);
    WindowImplBase::Notify(msg);
  }
  intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override
  {
    if (msg == ui::kMsgTimer)
      log.push_back(kit::Format(L"wm_timer:%u@%u", static_cast<unsigned>(wParam),
                                static_cast<unsigned>(uiheadless::Now())));
    return WindowImplBase::HandleMessage(msg, wParam, lParam);
  }
  void OnFinalMessage(UIHWND) override { log.push_back(L"final"); }
  std::vector<CDuiString> log;
};

struct WindowTest : ::testing::Test {
  WindowTest()
  {
    // The skin is written to a scratch folder named as the resource path, and the empty skin
    // folder leaves "skin.xml" to be found there.
    mftest::WriteBytes(dir.path() / "skin.xml", kSkin);
    CPaintManagerUI::SetResourcePath(dir.dir().c_str());
  }
  // Clears the headless backend's windows, timers, clock and modal driver between tests.
  ~WindowTest() override { uiheadless::Reset(); }
  mftest::ScratchDir dir;
};

TEST_F(WindowTest, CreateBuildsTheSkinSizesTheWindowAndRaisesWindowInitOnTheFirstPaint)
{
  TestWindow w;
  // The size asked for is 200 by 600, but the skin's 300,200 replaces it.
  ASSERT_NE(w.Create(nullptr, L"t", ui::kStyleDialog, 0, 0, 0, 200, 600), nullptr);
  // Only InitWindow has run so far; "windowinit" waits for the paint that Pump delivers.
  EXPECT_EQ(w.log, std::vector<CDuiString>{L"init:body"});
  EXPECT_EQ(w.GetClientRect(), (KRect{0, 0, 300, 200}));
  uiheadless::Pump();
  EXPECT_EQ(w.log.back(), L"windowinit");
  EXPECT_EQ(w.GetManager().GetRoot()->GetWidth(), 300);
  w.CenterWindow();
  EXPECT_EQ(uiheadless::Info(w.GetHWND())->rect, (KRect{810, 420, 1110, 620}));
}

TEST_F(WindowTest, CaptionBandAnswersCaptionExceptOverButtons)
{
  TestWindow w;
  w.Create(nullptr, L"t", ui::kStyleDialog, 0, 0, 0, 0, 0);
  uiheadless::Pump();
  // 10,10 is over the title label in the band (caption), 280,10 is over the close button (client),
  // and 10,100 is below the band (client).
  EXPECT_EQ(w.HitTest({10, 10}), ui::kHitCaption);
  EXPECT_EQ(w.HitTest({280, 10}), ui::kHitClient);  // the close button
  EXPECT_EQ(w.HitTest({10, 100}), ui::kHitClient);
}

TEST_F(WindowTest, ModalLoopEndsWithTheCloseCodeAndTimersRunOnTheVirtualClock)
{
  TestWindow w;
  w.Create(nullptr, L"t", ui::kStyleDialog, 0, 0, 0, 0, 0);
  unsigned long long start = uiheadless::Now();
  // The window timer is due at 100 ms and the body's control timer at 250 ms, so the first idle
  // stops at 100.
  w.SetTimer(7, 100);
  CControlUI *body = w.GetManager().FindControl(L"body");
  w.GetManager().SetTimer(body, 9, 250);
  int ticks = 0;
  // The driver is called on each pass of the modal loop. The first call returns false and lets
  // time pass; the second posts a close with 42 and returns true.
  uiheadless::SetModalDriver([&](CWindowWnd &) {
    if (++ticks == 1)
      return false;  // let time pass
    w.Close(42);
    return true;
  });
  // Idle once: the clock runs to the first timer (the window's, at 100 ms).
  EXPECT_EQ(w.ShowModal(), 42);
  EXPECT_EQ(uiheadless::Now() - start, 100u);
  // The close destroyed the window: the handle is null and OnFinalMessage was the last thing
  // logged.
  EXPECT_EQ(w.GetHWND(), nullptr);
  EXPECT_EQ(w.log.back(), L"final");
}

TEST_F(WindowTest, ControlTimersRaiseTimerNotificationsAndAModalLoopWithNothingToDoClosesItself)
{
  TestWindow w;
  w.Create(nullptr, L"t", ui::kStyleDialog, 0, 0, 0, 0, 0);
  w.GetManager().SetTimer(w.GetManager().GetRoot(), 999, 15);
  // A 15 ms timer over 40 ms fires at 15 and 30, hence two "timer" notifications.
  uiheadless::Advance(40);
  EXPECT_EQ(std::count(w.log.begin(), w.log.end(), L"timer"), 2);
  w.GetManager().KillTimer(w.GetManager().GetRoot(), 999);
  // With no timer left and no modal driver, the loop has nothing to wait for and ends at once with
  // -1.
  EXPECT_EQ(w.ShowModal(), -1);
}

}  // namespace
