// The result window: its countdown on the virtual clock, its close button and the note under its
// result.
#include "result_window.h"
#include "ui_test_util.h"
#include "window_test_util.h"

namespace {

using wintest::WindowTest;

struct Seen {
  unsigned long long at;
  CDuiString button, message;
  bool okEnabled;
  CDuiString note;  // empty: no note line, or a hidden one
  KRect rect;       // the window's, on the screen
};

class ResultWindowTest : public WindowTest {
 protected:
  // Shows the window as the main window does; the driver sees it whenever it waits. Text is
  // measured at 7 pixels a character.
  std::vector<Seen> Show(int result, const std::function<bool(CDuiFrameWndNotify &)> &act = nullptr,
                         const CDuiString &note = L"")
  {
    std::vector<Seen> seen;
    unsigned long long start = uiheadless::Now();
    CDuiFrameWndNotify notify;
    UIHWND self = notify.Create(kOwner, L"NotifyWnd", ui::kStyleDialog, 0, 0, 0, 200, 600);
    notify.GetManager().SetTextMeasure(&measure_);
    notify.CenterWindow();
    notify.ShowNote(note);
    notify.SetHandles(kOwner, self);
    notify.SetResult(result);
    uiheadless::SetModalDriver([&](CWindowWnd &) {
      const CControlUI *line = notify.GetManager().FindControl(L"notify_note");
      seen.push_back(Seen{uiheadless::Now() - start, notify.m_pOkBtn->GetText(), notify.m_pWarnMsg->GetText(),
                          notify.m_pOkBtn->IsEnabled(), line && line->IsVisible() ? line->GetText() : L"",
                          uiheadless::Info(self)->rect});
      return act ? act(notify) : false;
    });
    notify.ShowModal();
    closedAfter_ = uiheadless::Now() - start;
    lastButton_ = notify.m_pOkBtn->GetText();
    return seen;
  }
  unsigned long long closedAfter_ = 0;
  CDuiString lastButton_;
  uitest::FixedAdvance measure_{7};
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

// The note is one line under the result: the window grows by that line (20 pixels and the column's
// padding of 16) and as wide as the text needs beside the column's margins (32 pixels), and is
// centred again (over the work area: the owner is no window here). A skin without the line, as
// an older one, shows the result alone.
TEST_F(ResultWindowTest, ANoteShowsUnderTheResultInAWindowThatHoldsIt)
{
  const CDuiString longNote = L"NV backups that may be this module's wait to be written back: see the log.";
  mftest::ScratchDir oldSkin;
  std::filesystem::create_directories(oldSkin.path() / "skin" / "xml");
  {
    std::string xml = mftest::ReadText(std::filesystem::path(CPaintManagerUI::GetResourcePath().c_str()) / "skin" /
                                       "xml" / "duilib_notify.xml");
    const size_t line = xml.find("      <Text name=\"notify_note\"");
    ASSERT_NE(std::string::npos, line);
    xml.erase(line, xml.find('\n', line) + 1 - line);
    mftest::WriteBytes(oldSkin.path() / "skin" / "xml" / "duilib_notify.xml", xml);
  }
  struct Case {
    const char *name;
    CDuiString note;
    bool oldSkin;
    CDuiString shown;
    int width, height;
  } const cases[] = {
      {"no note", L"", false, L"", 360, 190},
      {"a note that fits", L"See the log.", false, L"See the log.", 360, 226},
      {"a long note", longNote, false, longNote, 7 * longNote.GetLength() + 32, 226},
      {"a skin without the note's line", longNote, true, L"", 360, 190},
  };
  const CDuiString skins = CPaintManagerUI::GetResourcePath();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CPaintManagerUI::SetResourcePath(c.oldSkin ? oldSkin.dir().c_str() : skins.c_str());
    const std::vector<Seen> seen = Show(2, nullptr, c.note);
    CPaintManagerUI::SetResourcePath(skins.c_str());
    ASSERT_FALSE(seen.empty());
    const KRect area = uiheadless::WorkArea();
    for (const Seen &s : seen) {
      EXPECT_EQ(s.message, L"Update FAIL!!!");
      EXPECT_EQ(s.note, c.shown);
      EXPECT_EQ(s.rect.GetWidth(), c.width);
      EXPECT_EQ(s.rect.GetHeight(), c.height);
      EXPECT_EQ(s.rect.left, (area.GetWidth() - c.width) / 2);
      EXPECT_EQ(s.rect.top, (area.GetHeight() - c.height) / 2);
    }
    EXPECT_EQ(closedAfter_, 5400u);
  }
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
