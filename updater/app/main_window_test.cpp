// The main window over the headless kit: start-up, the settings and NV combos, the worker's
// messages and the external tools' handles.
#include <algorithm>
#include <tuple>

#include "foat_log.h"
#include "run_notice.h"
#include "text_convert.h"
#include "window_test_util.h"

namespace {

using wintest::WindowTest;

const std::string kNvSlots13 = "[NV_INFO]\nNVRESERVE1=modem_nv\nNVRESERVE3=fsg\n";

class MainWindowTest : public WindowTest {
 protected:
  void Post(unsigned msg, const char *text, intptr_t lParam = 0)
  {
    main_->SendMessage(msg, reinterpret_cast<uintptr_t>(text ? NewWindowText(text) : nullptr), lParam);
  }
  std::vector<CDuiString> Items(const wchar_t *combo)
  {
    std::vector<CDuiString> out;
    auto *c = C<CComboUI>(combo);
    for (int i = 0; i < c->GetCount(); ++i)
      out.push_back(c->GetItemAt(i)->GetText());
    return out;
  }
  CDuiString Tips() { return C(L"Tips_LB")->GetText(); }
  uint32_t TipsColor() { return C<CLabelUI>(L"Tips_LB")->GetTextColor(); }

  // The status band as a paint lays it out: its height, the result's text, whether the note line
  // lies under the result filling the rest of the band, the note (empty when its line is hidden)
  // and the log view's height.
  struct Status {
    int height;
    CDuiString tips;
    bool noteUnderTips;
    CDuiString note;
    int logHeight;
    bool operator==(const Status &o) const
    {
      return std::tie(height, tips, noteUnderTips, note, logHeight) ==
             std::tie(o.height, o.tips, o.noteUnderTips, o.note, o.logHeight);
    }
    friend void PrintTo(const Status &s, std::ostream *out)
    {
      *out << "{band " << s.height << ", tips \"" << CStringWToA(s.tips) << "\", note "
           << (s.noteUnderTips ? "under the tips " : "") << "\"" << CStringWToA(s.note) << "\", log " << s.logHeight
           << "}";
    }
  };
  Status Band()
  {
    main_->Layout();
    CControlUI *tips = C(L"Tips_LB"), *band = C(L"Status_band"), *line = C(L"Note_LB");
    band = band ? band : tips;  // a skin whose band is the result's line alone
    const bool shown = line && line->IsVisible();
    const KRect b = band->GetPos(), l = shown ? line->GetPos() : KRect{};
    return Status{b.GetHeight(), Tips(),
                  shown && l.top == tips->GetPos().bottom && l.bottom == b.bottom && l.left == b.left &&
                      l.right == b.right,
                  shown ? line->GetText() : L"", C(L"DownLoadStatus_ED")->GetHeight()};
  }
  // The band without a note, as it has always been: the result's line alone.
  Status Today() { return Status{30, Tips(), false, L"", 538}; }
};

TEST_F(MainWindowTest, StartUpSetsTheInputsWarnsOfToolsAndFitsTheHostDialog)
{
  Settings("ATSettings.ini", kNvSlots13);
  desk_.hasVersion = true, desk_.versionMs = (2u << 16) | 7, desk_.versionLs = (0u << 16) | 13;
  desk_.processes = {{40, L"sscom5.13.exe"}, {41, L"QPSTServer.exe"}};
#ifndef _WIN32
  Devices({{"USB\\VID_1234&PID_0001\\1", "Other", ""}, {"USB\\VID_05C6&PID_9008\\5&3F", "QDLoader", ""}});
#endif
  g_ReconnectDelayMs = 8000;
  g_EraseAll = 1, g_BackupNv = 1, g_EnableReset = 0, g_CheckFw = 0;
  CDuiFrameWnd &w = Open();

  EXPECT_EQ(g_pLog, CFoatLog::GetInstance());
  EXPECT_EQ(C(L"Instance_Name_LB")->GetText(), L"Modflash  V2.7.0.13");
  EXPECT_EQ(C(L"Connect_Reset_ED")->GetText(), L"5000");
  EXPECT_EQ(g_ReconnectDelayMs, 5000);  // the delay shown is the delay used
  EXPECT_TRUE(C<COptionUI>(L"Enable_Reset_CKB")->IsSelected());
  EXPECT_TRUE(C<COptionUI>(L"Enable_CheckFW_CKB")->IsSelected());
  EXPECT_FALSE(C<COptionUI>(L"Erase_All_CB")->IsSelected());
  EXPECT_TRUE(C<COptionUI>(L"Backup_CHB")->IsSelected());
  EXPECT_FALSE(C(L"Backup_CHB")->IsVisible());
  EXPECT_FALSE(C(L"Opt_X_co")->IsVisible());
  EXPECT_FALSE(C(L"SaharaBTN")->IsEnabled());
  EXPECT_EQ((std::vector<int>{g_EraseAll, g_BackupNv, g_EnableReset, g_CheckFw}), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(Items(L"Support_NVSection_CB"), (std::vector<CDuiString>{L"modem_nv", L"fsg"}));
  EXPECT_EQ(C(L"Support_NVSection_CB")->GetText(), L"modem_nv");
  EXPECT_EQ(w.m_nNvSectionCount, 2);
  EXPECT_EQ(Tips(), L"");
  EXPECT_EQ(C(L"Update_progress")->GetText(), L"0%");
  // "radio2" then "radio1": the whole-package type is left chosen, its frame highlighted.
  EXPECT_EQ(w.m_nUpdateType, 1);
  EXPECT_EQ(C(L"Opt_1_co")->GetBorderSize(), (KRect{1, 1, 1, 1}));
  EXPECT_EQ(C(L"Opt_2_co")->GetBorderSize(), (KRect{}));
  EXPECT_TRUE(C(L"Enable_Reset_CKB")->IsEnabled());
#ifndef _WIN32
  // The first device of a known platform decides it; QPSTServer is looked for before SSCOM.
  EXPECT_EQ(w.m_nPlatform, 1);
  EXPECT_TRUE(C<COptionUI>(L"Plat_Qualcomm")->IsSelected());
  EXPECT_EQ(desk_.BoxTexts(),
            (std::vector<CDuiString>{
                L"QPSTServer is detected. We suggest that you close QPSTServer , otherwise it may cause update failed !",
                L"SSCOM is detected. We suggest that you close SSCOM , otherwise it may cause update failed !"}));
#endif

  // 15 ms later the host dialog takes the skin's size and is centred.
  EXPECT_TRUE(desk_.Args(L"size").empty());
  uiheadless::Advance(15);
  EXPECT_EQ(desk_.Args(L"size"), std::vector<CDuiString>{L"1000,680"});
  EXPECT_EQ(desk_.Args(L"center").size(), 1u);
  uiheadless::Advance(1000);
  EXPECT_EQ(desk_.Args(L"size").size(), 1u);  // once only
}

#ifndef _WIN32
TEST_F(MainWindowTest, PlatformFollowsTheFirstKnownDevice)
{
  struct Case {
    std::vector<std::vector<std::string>> devices;
    int platform;
    int boxes;  // SSCOM runs: only the Qualcomm platform also warns of QPSTServer
  } cases[] = {
      {{}, 0, 1},
      {{{"USB\\VID_0E8D&PID_2000\\1", "MTK", ""}, {"USB\\VID_05C6&PID_9008\\1", "QDL", ""}}, 2, 1},
      {{{"USB\\VID_05C6&PID_9008\\1", "QDL", ""}}, 1, 2},
  };
  desk_.processes = {{40, L"SSCOM.exe"}, {41, L"qpstserver.exe"}};
  for (const Case &c : cases) {
    Devices(c.devices);
    desk_.boxes.clear();
    CDuiFrameWnd &w = Open();
    EXPECT_EQ(w.m_nPlatform, c.platform);
    EXPECT_EQ(C<COptionUI>(L"Plat_MTK")->IsSelected(), c.platform == 2);
    EXPECT_EQ(C(L"SelectPoName")->GetText(), c.platform == 2 ? L"MTK Platform Mode, Auto Detected Port..." : L"");
    EXPECT_EQ(C(L"SelectPo")->IsEnabled(), c.platform != 2);
    EXPECT_EQ(C(L"Update_progress")->IsVisible(), c.platform != 2);
    EXPECT_EQ(static_cast<int>(desk_.boxes.size()), c.boxes);
  }
}
#endif

TEST_F(MainWindowTest, SettingsComboListsTheProgramFoldersSettingsFilesAndLoadsTheChosenOne)
{
  Settings("ATSettings.ini", kNvSlots13);
  Settings("atsettings_old.ini", "[NV_INFO]\nNVRESERVE2=efs\n");
  Settings("config.ini", "[NV_INFO]\nNVRESERVE1=never\n");
  Settings("atsettings.txt", "");
  std::filesystem::create_directory(dir_.path() / "atsettings_dir.ini");
  CDuiFrameWnd &w = Open();

  std::vector<CDuiString> files = Items(L"Support_Update_Settings_CB");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<CDuiString>{L"ATSettings.ini", L"atsettings_old.ini"}));
  auto *combo = C<CComboUI>(L"Support_Update_Settings_CB");
  EXPECT_EQ(combo->GetCurSel(), 0);

  for (int i = 0; i < 2; ++i) {
    combo->SelectItem(i);  // "itemselect" loads that file and lists its sections
    bool old = combo->GetText() == L"atsettings_old.ini";
    EXPECT_EQ(Items(L"Support_NVSection_CB"),
              old ? std::vector<CDuiString>{L"efs"} : (std::vector<CDuiString>{L"modem_nv", L"fsg"}));
    EXPECT_EQ(w.m_nNvSectionCount, old ? 1 : 2);
    EXPECT_EQ(C(L"Support_NVSection_CB")->GetText(), old ? L"efs" : L"modem_nv");
    EXPECT_EQ(CConfigUpdater::GetInstance().GetNVRESERVE(2), old ? L"efs" : L"");
  }
  auto *item = dynamic_cast<CListLabelElementUI *>(combo->GetItemAt(0));
  EXPECT_EQ(item->GetToolTip(), item->GetText());
  EXPECT_EQ(item->GetFixedHeight(), 30);
}

TEST_F(MainWindowTest, WorkerTextsProgressAndStatusReachTheirControls)
{
  Open();
  Post(WM_UPD_LOG_TEXT, "Step 1");
  Post(WM_UPD_TOOL_TEXT, "raw ");
  Post(WM_UPD_TOOL_TEXT, "output", 99);
  Post(WM_UPD_TOOL_TEXT, "engine line", 0);
  Post(WM_UPD_LOG_TEXT, nullptr);  // null texts change nothing
  Post(WM_UPD_STATUS_TEXT, nullptr);
  auto *log = C<CRichEditUI>(L"DownLoadStatus_ED");
  EXPECT_EQ(log->GetText(), L"Step 1\r\nraw \r\noutputengine line\r\n");
  EXPECT_TRUE(log->IsAtEnd());

  Post(WM_UPD_STATUS_TEXT, "Waiting, connecting the AT port...");
  EXPECT_EQ(Tips(), L"Waiting, connecting the AT port...");
  main_->SendMessage(WM_UPD_PROGRESS, 45, 0);
  EXPECT_EQ(C<CProgressUI>(L"Update_progress")->GetValue(), 45);
  EXPECT_EQ(C(L"Update_progress")->GetText(), L"45%");
}

// The note a whole-package run's end leaves shows whole on a line of its own under the result, in
// the status band, which grows by that line (the log view giving way), and in a line of its own in
// the result window, grown by that line; without one both show what they always have. The delta
// runs' ends leave none. A whole-package run that stopped for a reason of its own leaves a status
// too: its failure's status line says that in place of a reboot and a retry, in the failure's
// colour; no other end shows it.
TEST_F(MainWindowTest, EndMessagesSetTheStatusReenableTheInputsAndShowOneResultWindow)
{
  struct Case {
    unsigned msg;
    uintptr_t wParam;
    const wchar_t *tips;
    uint32_t color;  // 0: left as it was
    const wchar_t *result;
    bool takesNote, takesStatus;
  } cases[] = {
      {WM_UPD_SUCCEED, 0, L"Update Succeed!", 0, L"Update SUCCESS!!!", false, false},
      {WM_UPD_FAILED, 0, L"Update Failed!", 0, L"Update FAIL!!!", false, false},
      {WM_UPD_REBOOT_SUCCEED, 1, L"Update Succeed! Reboot Succeed!", 0xFF66FF55, L"Update SUCCESS!!!", true, false},
      {WM_UPD_REBOOT_SUCCEED, 2, L"Update Succeed! Please Reboot The Device!", 0xFF66FF55, L"Update SUCCESS!!!", true,
       false},
      {WM_UPD_REBOOT_FAILED, 0, L"Update Failed! Reboot The Device And Retry!", 0xFFEE2200, L"Update FAIL!!!", true,
       true},
  };
  struct End {
    const char *note, *status;  // as the run left them
  } const ends[] = {
      {"", ""},
      {"NV backups that may be this module's wait to be written back: see the log.", ""},
      {"Move the NV backups not this module's aside and start again: see the log.",
       "Stopped Before Erase! 2+ Modules' NV Match!"},
  };
  struct Box {
    CDuiString result, note;  // note: empty when its line is hidden
    int height;
  };
  for (const End &end : ends)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(end.note) + " / " + end.status + " / " + std::to_string(c.msg) + "," +
                   std::to_string(c.wParam));
      CDuiFrameWnd &w = Open();
      w.SetPlatformMode(1);
      w.PrepareUpdateUi();
      EXPECT_EQ(TipsColor(), 0xFFEEEE00u);
      EXPECT_FALSE(C(L"DownLoadBt")->IsEnabled());
      SetText(L"SelectPoName", L"USB AT Port (COM7)");
      std::vector<Box> boxes;
      uiheadless::SetModalDriver([&](CWindowWnd &wnd) {
        auto *notify = dynamic_cast<WindowImplBase *>(&wnd);
        if (notify && boxes.empty()) {
          const CControlUI *line = notify->GetManager().FindControl(L"notify_note");
          boxes.push_back(Box{notify->GetManager().FindControl(L"notify_warnmsg")->GetText(),
                              line->IsVisible() ? line->GetText() : L"",
                              uiheadless::Info(wnd.GetHWND())->rect.GetHeight()});
        }
        return false;  // the result window counts down and closes itself
      });
      SetRunEndNote(end.note);
      SetRunEndStatus(end.status);
      main_->SendMessage(c.msg, c.wParam, 0);
      SetRunEndNote("");
      SetRunEndStatus("");
      const CDuiString shown = c.takesNote ? CDuiString(CStringAToW(end.note)) : L"";
      const CDuiString tips = c.takesStatus && *end.status ? CDuiString(CStringAToW(end.status)) : c.tips;
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].result, c.result);
      EXPECT_EQ(boxes[0].note, shown);
      EXPECT_EQ(boxes[0].height, shown.IsEmpty() ? 190 : 226);
      EXPECT_EQ(std::string(CStringWToA(Tips())), std::string(CStringWToA(tips)));  // the band: only with a note
      EXPECT_EQ(Band(), shown.IsEmpty() ? Today() : (Status{30 + 22, tips, true, shown, 538 - 22}));
      EXPECT_EQ(TipsColor(), c.color ? c.color : 0xFFEEEE00u);
      for (const wchar_t *name : {L"DownLoadBt", L"SelectPo", L"Plat_MTK", L"Connect_Reset_ED", L"radio2"})
        EXPECT_TRUE(C(name)->IsEnabled()) << name;
      EXPECT_FALSE(C(L"Backup_CHB")->IsEnabled());
      EXPECT_EQ(C(L"SelectPoName")->GetText(), L"");
      EXPECT_TRUE(C<COptionUI>(L"Plat_Qualcomm")->IsSelected());
      EXPECT_EQ(uiheadless::LiveWindows().size(), 1u);  // the result window is gone again
      uiheadless::SetModalDriver(nullptr);
    }
  // The next start makes the status yellow and empty again.
  main_->PrepareUpdateUi();
  EXPECT_EQ(TipsColor(), 0xFFEEEE00u);
  EXPECT_EQ(Tips(), L"");
}

// The note stays until the next run starts, whole-package or delta: the band is as it was before.
TEST_F(MainWindowTest, TheNextStartTakesTheEndNoteAway)
{
  struct Case {
    const wchar_t *radio, *port, *file;
  } const cases[] = {
      {L"radio1", L"USB AT Port (COM7)", L"C:\\pkg\\prog_firehose.mbn"},
      {L"radio2", L"USB AT Port (COM7)", L"C:\\pkg\\update_diff.zip"},
  };
  const CDuiString note = L"The list of NV backups cannot be read: see the log.";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.radio);
    Open();
    Click(L"Plat_Qualcomm");
    Click(c.radio);
    SetRunEndNote(CStringWToA(note));
    main_->SendMessage(WM_UPD_REBOOT_FAILED, 0, 0);  // the result window closes itself
    SetRunEndNote("");
    EXPECT_EQ(Band(), (Status{30 + 22, L"Update Failed! Reboot The Device And Retry!", true, note, 538 - 22}));
    SetText(L"SelectPoName", c.port);
    SetText(L"SelectFwFilesEd", c.file);
    Click(L"DownLoadBt");
    EXPECT_EQ(Runs().size(), &c - cases + 1u);
    EXPECT_EQ(Band(), Today());
  }
}

TEST_F(MainWindowTest, ToolHandlesAreKeptInTwentySlotsAndEndedWithTheWindow)
{
  CDuiFrameWnd &w = Open();
  for (uintptr_t h = 101; h <= 121; ++h)
    w.SendMessage(WM_UPD_CHILD_STARTED, h, 0);
  EXPECT_EQ(w.m_hChildProcess[19], 120u);  // the twenty-first is dropped
  w.SendMessage(WM_UPD_CHILD_ENDED, 105, 0);
  w.SendMessage(WM_UPD_CHILD_ENDED, 999, 0);  // unknown: nothing
  EXPECT_EQ(w.m_hChildProcess[4], 0u);
  w.SendMessage(WM_UPD_CHILD_STARTED, 130, 0);  // the first free slot
  EXPECT_EQ(w.m_hChildProcess[4], 130u);
  main_.reset();
  std::vector<uintptr_t> ended = desk_.ended;
  std::sort(ended.begin(), ended.end());
  std::vector<uintptr_t> expected;
  for (uintptr_t h = 101; h <= 120; ++h)
    if (h != 105)
      expected.push_back(h);
  expected.push_back(130);
  EXPECT_EQ(ended, expected);  // each ended (and its handle closed) once
}

TEST_F(MainWindowTest, CaptionMouseMessagesGoToTheHostDialog)
{
  Open();
  main_->SendMessage(ui::kMsgNcLButtonDown, 2, 0x00200010);
  main_->SendMessage(ui::kMsgNcMouseMove, 2, 0x00200011);
  EXPECT_EQ(desk_.Args(L"send"), (std::vector<CDuiString>{L"161,2,2097168", L"160,2,2097169"}));
  EXPECT_EQ(desk_.calls.back().window, kOwner);
}

}  // namespace
