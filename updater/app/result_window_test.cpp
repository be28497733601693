// The result window: its countdown on the virtual clock and its close button.
#include "result_window.h"
#include "window_test_util.h"

namespace {

using wintest::WindowTest;

struct Seen {
  unsigned long long at;
  CDuiString button, message;
  bool okEnabled;
};

class ResultWindowTest : public WindowTest {
 protected:
  // Shows the window as the main window does; the driver sees it whenever it waits.
  std::vector<Seen> Show(int result, const std::function<bool(CDuiFrameWndNotify &)> &act = nullptr)
  {
    std::vector<Seen> seen;
    unsigned long long start = uiheadless::Now();
    CDuiFrameWndNotify notify;
    UIHWND self = notify.Create(kOwner, L"NotifyWnd", ui::kStyleDialog, 0, 0, 0, 200, 600);
    notify.CenterWindow();
    notify.SetHandles(kOwner, self);
    notify.SetResult(result);
    uiheadless::SetModalDriver([&](CWindowWnd &) {
      seen.push_back(Seen{uiheadless::Now() - start, notify.m_pOkBtn->GetText(), notify.m_pWarnMsg->GetText(),
                          notify.m_pOkBtn->IsEnabled()});
      return act ? act(notify) : false;
    });
    notify.ShowModal();
    closedAfter_ = uiheadless::Now() - start;
    lastButton_ = notify.m_pOkBtn->GetText();
    return seen;
  }
  unsigned long long closedAfter_ = 0;
  CDuiString lastButton_;
};

TEST_F(ResultWindowTest, CountsFiveStepsOfNineHundredMillisecondsAndClosesOnTheSixth)
{
  std::vector<Seen> seen = Show(1);
  std::vector<std::pair<unsigned long long, CDuiString>> ticks;
  for (const Seen &s : seen) {
    ticks.emplace_back(s.at, s.button);
    EXPECT_EQ(s.message, L"Update SUCCESS!!!");
    EXPECT_FALSE(s.okEnabled);
  }
  EXPECT_EQ(ticks, (std::vector<std::pair<unsigned long long, CDuiString>>{
                       {0, L"5(s)"}, {900, L"5(s)"}, {1800, L"4(s)"}, {2700, L"3(s)"}, {3600, L"2(s)"}, {4500, L"1(s)"}}));
  EXPECT_EQ(closedAfter_, 5400u);
  EXPECT_EQ(lastButton_, L"OK");
}

TEST_F(ResultWindowTest, EveryResultButOneIsAFailure)
{
  for (int result : {0, 2, -1})
    EXPECT_EQ(Show(result).front().message, L"Update FAIL!!!") << result;
}

TEST_F(ResultWindowTest, CloseButtonEndsTheCountdownAtOnceAndTheDisabledOkDoesNot)
{
  Show(1, [&](CDuiFrameWndNotify &n) {
    if (n.m_pOkBtn->GetText() != L"4(s)")
      return false;
    n.GetManager().SendNotify(n.m_pOkBtn, L"click");  // counting: no effect
    n.GetManager().SendNotify(n.GetManager().FindControl(L"notify_closebtn"), L"click");
    return true;
  });
  EXPECT_EQ(lastButton_, L"4(s)");
  EXPECT_EQ(closedAfter_, 1800u);
  EXPECT_TRUE(uiheadless::LiveWindows().empty());
}

TEST_F(ResultWindowTest, OtherTimerIdsChangeNothing)
{
  bool sent = false;
  Show(1, [&](CDuiFrameWndNotify &n) {
    if (!sent) {
      sent = true;
      n.SendMessage(ui::kMsgTimer, 1800, 0);
      EXPECT_EQ(n.m_nCountdown, 5);
      EXPECT_EQ(n.m_pOkBtn->GetText(), L"5(s)");
    }
    return false;
  });
  EXPECT_EQ(closedAfter_, 5400u);
  EXPECT_EQ(lastButton_, L"OK");
}

}  // namespace
