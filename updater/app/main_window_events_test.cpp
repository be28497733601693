// The main window's control events: refusals before a start, the starts themselves, the erase-all
// question, the port choice, the reconnect delay and the caption buttons.
#include "config_updater_ex.h"
#include "contrast_test_util.h"
#include "port_select_window.h"
#include "window_test_util.h"

namespace {

using wintest::WindowTest;

const wchar_t *const kInvalid = L"Invalid File or Port, Please Check Them!!!";

// EventsTest adds two helpers to WindowTest. Ready puts each case's window into a known input
// state, and InputsEnabled reports whether that window still takes input, which tells a refused
// start from a started one.
class EventsTest : public WindowTest {
 protected:
  // The main window with a platform, an update type, a port text and a file.
  CDuiFrameWnd &Ready(int platform, const wchar_t *radio, const wchar_t *port, const wchar_t *file)
  {
    // Ready opens a new window through the fixture's Open and returns it, so cases in a loop share
    // no control state. Runs, however, keeps counting across windows, as the MediaTek start later
    // shows.
    CDuiFrameWnd &w = Open();
    // A platform of 0 clicks neither platform option and leaves whatever start-up chose; 1 clicks
    // Qualcomm, and any other nonzero value clicks MediaTek.
    if (platform)
      Click(platform == 1 ? L"Plat_Qualcomm" : L"Plat_MTK");
    // The type is clicked before the file is typed because switching the update type empties the
    // file edit; typing first would lose the file.
    Click(radio);
    SetText(L"SelectPoName", port);
    SetText(L"SelectFwFilesEd", file);
    // Boxes raised while opening, such as the tool warnings at start-up, are dropped here, so each
    // case's expected boxes are only those its click produces.
    desk_.boxes.clear();
    return w;
  }
  // Two controls stand for all the inputs: a started run disables both, and a refusal leaves both
  // enabled.
  bool InputsEnabled() { return C(L"DownLoadBt")->IsEnabled() && C(L"radio1")->IsEnabled(); }
};

TEST_F(EventsTest, RefusedInputsShowTheirReasonThenTheCommonBoxAndStartNothing)
{
  // Each case holds the inputs Ready takes and the specific reason box, which must be followed by
  // the common kInvalid box.
  struct Case {
    int platform;
    const wchar_t *radio, *port, *file, *reason;
  } cases[] = {
      {1, L"radio1", L"", L"a_firehose.mbn", L"ComPort Is Invalid!"},
      {1, L"radio1", L"USB AT Port COM12", L"a_firehose.mbn", L"ComPort Is Invalid!"},  // no "(COM..)"
      {1, L"radio1", L"USB AT Port (COM0)", L"a_firehose.mbn", L"ComPort Is Invalid!"},
      {2, L"radio1", L"", L"", L"File Path Is Invalid!"},
      {2, L"radio1", L"", L"flash.bin", L"File Path Is Invalid!"},
      {1, L"radio2", L"USB AT Port (COM7)", L"a_firehose.mbn", L"File Path Is Invalid!"},
      {1, L"radio1", L"USB AT Port (COM7)", L"update_diff.zip", L"File Path Is Invalid!"},
  };
  // Each case reopens the window, so one refusal's state cannot leak into the next.
  for (const Case &c : cases) {
    Ready(c.platform, c.radio, c.port, c.file);
    Click(L"DownLoadBt");
    // The file and the port are streamed so a failing case names itself.
    EXPECT_EQ(desk_.BoxTexts(), (std::vector<CDuiString>{c.reason, kInvalid})) << c.file << " " << c.port;
    EXPECT_TRUE(InputsEnabled());
  }
  CDuiFrameWnd &w = Ready(2, L"radio1", L"", L"flash.xml");
  // The update type is forced to 3, which neither radio produces. The platform 2 with flash.xml
  // would otherwise start, as the MediaTek start in the next test shows, so only the type check
  // can refuse it.
  w.m_nUpdateType = 3;
  Click(L"DownLoadBt");
  EXPECT_EQ(desk_.BoxTexts(), (std::vector<CDuiString>{L"Download Type Is Invalid!", kInvalid}));
  // Runs accumulates over every window opened in this test, so one empty check here covers every
  // case in the loop as well.
  EXPECT_TRUE(Runs().empty());
}

TEST_F(EventsTest, WholePackageStartFillsTheWorkerAndDisablesTheInputs)
{
  // The port text has its "(COM7)" in the form the refusal cases lacked. The programmer's
  // extension is upper-case, and the start is still accepted.
  CDuiFrameWnd &w = Ready(1, L"radio1", L"Vantrel USB AT Port (COM7)", L"C:\\pkg\\prog_firehose_ddr.MBN");
  // A running QPSTServer only adds a warning box; the start still goes ahead.
  desk_.processes = {{9, L"QPSTServer.exe"}};
  Click(L"DownLoadBt");
  EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{
                                  L"QPSTServer is detected. We suggest that you close QPSTServer , otherwise it may "
                                  L"cause update failed !"});
  // The erase-all check is left clear, so the start writes 0 to g_EraseAll.
  EXPECT_EQ(g_EraseAll, 0);
  EXPECT_EQ(g_BackupNv, 1);
  std::vector<wintest::Started> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].type, 1);
  EXPECT_EQ(runs[0].window, w.GetHWND());
  // The worker's value equals the platform chosen: 1 for Qualcomm here and 2 for the MediaTek
  // start below.
  EXPECT_EQ(runs[0].value, 1);
  EXPECT_EQ(runs[0].portText, L"Vantrel USB AT Port (COM7)");
  EXPECT_EQ(runs[0].fwFile, L"C:\\pkg\\prog_firehose_ddr.MBN");
  EXPECT_FALSE(InputsEnabled());
  EXPECT_FALSE(C(L"Connect_Reset_ED")->IsMouseEnabled());
  // The status line takes the colour a start sets. The end messages change it to a success or a
  // failure colour.
  EXPECT_EQ(C<CLabelUI>(L"Tips_LB")->GetTextColor(), 0xFFEEEE00u);

  // MediaTek: no port needed, platform 2.
  Ready(2, L"radio1", L"", L"MT6xxx_flash_all.xml");
  Click(L"DownLoadBt");
  runs = Runs();
  // The count is two because Runs keeps the first window's start.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].value, 2);
  EXPECT_EQ(runs[1].portText, L"");
}

// A record the run could not write is told with the end status and, in full, in the log view; the
// next whole-package start forgets it.
TEST_F(EventsTest, EndStatusTellsOfARecordNotWrittenUntilTheNextWholeStart)
{
  const std::filesystem::path record = dir_.path() / "UpgradeResult.ini";
  // A directory at the record's path can be neither written nor removed, so Save must fail.
  std::filesystem::create_directory(record);  // neither written nor removed
  CConfigUpdaterEx &r = CConfigUpdaterEx::GetInstance();
  // The singleton's write state is reset so that the failure recorded by Save below is this test's
  // alone.
  r.ResetWriteState();
  EXPECT_FALSE(r.Save());
  const CDuiString failed = L"Update Failed! Reboot The Device And Retry!";
  const CDuiString problem =
      L"UpgradeResult.ini could not be written or removed: what it holds is not this run's result!";
  Ready(1, L"radio1", L"USB AT Port (COM7)", L"prog_firehose.mbn");
  SetText(L"DownLoadStatus_ED", L"what the run said\r\n");
  // The end status carries the problem after a single space, and the log view gets it on a line of
  // its own, ending in CR LF.
  main_->SendMessage(WM_UPD_REBOOT_FAILED, 0, 0);
  EXPECT_EQ(C(L"Tips_LB")->GetText(), failed + L" " + problem);
  EXPECT_EQ(C(L"DownLoadStatus_ED")->GetText(), L"what the run said\r\n" + problem + L"\r\n");

  // This window starts a whole-package run before the same end message arrives. After that start
  // only the plain failure text shows.
  Ready(1, L"radio1", L"USB AT Port (COM7)", L"prog_firehose.mbn");
  Click(L"DownLoadBt");
  EXPECT_EQ(Runs().size(), 1u);
  main_->SendMessage(WM_UPD_REBOOT_FAILED, 0, 0);
  EXPECT_EQ(C(L"Tips_LB")->GetText(), failed);
  EXPECT_EQ(C(L"DownLoadStatus_ED")->GetText(), L"");
  // Removing the directory and resetting the write state leaves later tests a writable record.
  std::filesystem::remove(record);
  r.ResetWriteState();
}

TEST_F(EventsTest, EraseAllAsksFirstAndACancelStartsNothing)
{
  Ready(1, L"radio1", L"USB AT Port (COM7)", L"prog_firehose.elf");
  C<COptionUI>(L"Erase_All_CB")->Selected(true);
  // The queued answer is what the question box returns: Cancel here, OK on the second click.
  desk_.answers = {ui::kIdCancel};
  Click(L"DownLoadBt");
  ASSERT_EQ(desk_.boxes.size(), 1u);
  // The question text is matched as written, including its full-width question mark.
  EXPECT_EQ(desk_.boxes[0].text, L"Are you sure to erase all partition before update ？");
  EXPECT_EQ(desk_.boxes[0].caption, L"Query");
  EXPECT_EQ(desk_.boxes[0].type, ui::kMbOkCancel | ui::kMbIconExclamation);
  EXPECT_EQ(desk_.boxes[0].owner, main_->GetHWND());
  // The check sets g_EraseAll before the question is asked, and a cancel leaves it set.
  EXPECT_EQ(g_EraseAll, 1);  // stays until the next start
  EXPECT_TRUE(InputsEnabled());
  EXPECT_TRUE(Runs().empty());

  desk_.answers = {ui::kIdOk};
  Click(L"DownLoadBt");
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_EQ(g_EraseAll, 1);
}

// Before an erase-all run that would lose the NV items the package lists, the question says so:
// only the diagnostics port backs them up.
TEST_F(EventsTest, EraseAllQuestionTellsOfNvItemsThePortDoesNotKeep)
{
  const std::wstring question = L"Are you sure to erase all partition before update ？";
  const std::wstring unkept =
      L"\n\nNVbackup_modem.txt lists 1 NV item(s) that this update does not back up: erasing all partitions loses "
      L"them. Only an update from the diagnostics port, with NVMETHOD other than 1, backs NV items up.";
  // The backup list holds one line, which gives the "1 NV item(s)" in the expected warning.
  mftest::WriteBytes(dir_.path() / "NVbackup_modem.txt", "550\tNV_UE_IMEI_I\n");
  // The programmer sits in the same folder as NVbackup_modem.txt, so the start's check finds the
  // list beside it.
  const std::wstring programmer = dir_.dir() + L"prog_firehose.mbn";
  struct Case {
    const wchar_t *port;
    const char *settings;
    std::wstring text;
  } const cases[] = {
      {L"USB AT Port (COM7)", "", question + unkept},
      {L"Qualcomm HS-USB QDLoader 9008 (COM9)", "", question + unkept},
      {L"Vantrel USB Diagnostics (COM3)", "[NV_INFO]\nNVMETHOD=1\n", question + unkept},
      {L"Vantrel USB Diagnostics (COM3)", "[NV_INFO]\nNVMETHOD=3\n", question},
  };
  for (const Case &c : cases) {
    // The settings file is rewritten for each case. The AT and QDLoader ports warn whatever the
    // settings say; a diagnostics port warns with NVMETHOD=1 and stays silent with 3.
    Settings("ATSettings.ini", c.settings);
    Ready(1, L"radio1", c.port, programmer.c_str());
    C<COptionUI>(L"Erase_All_CB")->Selected(true);
    // Every case cancels, so the final check can expect no run at all.
    desk_.answers = {ui::kIdCancel};
    Click(L"DownLoadBt");
    ASSERT_EQ(desk_.boxes.size(), 1u) << c.port;
    EXPECT_EQ(std::wstring(desk_.boxes[0].text.c_str()), c.text) << c.port;
  }
  EXPECT_TRUE(Runs().empty());
}

TEST_F(EventsTest, WholePackageWithoutAPlatformIsRefused)
{
  CDuiFrameWnd &w = Ready(0, L"radio1", L"", L"flash.xml");
  // Clearing the platform mode undoes any platform that device detection at start-up may have
  // chosen, so the start finds none.
  w.SetPlatformMode(0);
  SetText(L"SelectFwFilesEd", L"flash.xml");
  Click(L"DownLoadBt");
  // This refusal shows its own box alone, without the common kInvalid box.
  EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{L"Please Choose Upgrade Platform First!!!"});
  EXPECT_TRUE(InputsEnabled());
  EXPECT_TRUE(Runs().empty());
}

TEST_F(EventsTest, DeltaNeedsAnAtOrModemPortAndABoundedPath)
{
  struct Case {
    const wchar_t *port;
    std::wstring file;
    const wchar_t *box;  // null: started
  } cases[] = {
      {L"Vantrel USB Diagnostics (COM5)", L"a_diff.zip", L"Diff package need AT port!"},
      {L"Vantrel usb modem (COM5)", L"a_diff.zip", L"Diff package need AT port!"},  // letter case as written
      {L"Vantrel USB AT Port (COM7)", L"/pkg/" + std::wstring(503, L'x') + L".zip", L"File Path Is Invalid!"},
      {L"Vantrel USB AT Port (COM7)", L"/pkg/" + std::wstring(502, L'x') + L".zip", nullptr},  // 511 bytes
      {L"Vantrel USB Modem (COM9)", L"C:\\d\\v2_diff.zip", nullptr},
  };
  size_t started = 0;
  for (const Case &c : cases) {
    Ready(1, L"radio2", c.port, c.file.c_str());
    Click(L"DownLoadBt");
    if (c.box) {
      EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{c.box}) << c.port;
      // A port refusal, whose box begins with 'D', empties the port name; a path refusal keeps it.
      EXPECT_EQ(C(L"SelectPoName")->GetText(), c.box[0] == L'D' ? L"" : c.port);
      EXPECT_TRUE(InputsEnabled());
      continue;
    }
    std::vector<wintest::Started> runs = Runs();
    // started counts the accepted cases, so each start must add exactly one run.
    ASSERT_EQ(runs.size(), ++started);
    EXPECT_EQ(runs.back().type, 2);
    EXPECT_EQ(runs.back().value, 1);
    EXPECT_EQ(runs.back().window, main_->GetHWND());
    // The worker receives the COM number parsed from the chosen text, not the text itself.
    EXPECT_EQ(runs.back().deltaPort, ComThread_Process::ParseComNumber(c.port));
    // The expected narrow path copies each wide character as it is, which matches for these ASCII
    // paths.
    EXPECT_EQ(runs.back().deltaFile, std::string(c.file.begin(), c.file.end()));
    EXPECT_FALSE(InputsEnabled());
  }
}

TEST_F(EventsTest, UpdateTypeSwitchesEmptyTheFileAndSetTheFlags)
{
  CDuiFrameWnd &w = Open();
  SetText(L"SelectFwFilesEd", L"a_firehose.mbn");
  Click(L"radio1");
  // Clicking the type already chosen keeps the file.
  EXPECT_EQ(C(L"SelectFwFilesEd")->GetText(), L"a_firehose.mbn");  // same type: kept
  Click(L"radio2");
  EXPECT_EQ(C(L"SelectFwFilesEd")->GetText(), L"");
  EXPECT_EQ(w.m_nUpdateType, 2);
  EXPECT_FALSE(C(L"Erase_All_CB")->IsEnabled());
  EXPECT_FALSE(C(L"Connect_Reset_ED")->IsEnabled());
  EXPECT_EQ(C(L"Opt_2_co")->GetBkColor(), 0xFF222222u);  // "#0FF222222": hex read up to eight digits
  SetText(L"SelectFwFilesEd", L"a_diff.zip");
  Click(L"radio1");
  EXPECT_EQ(C(L"SelectFwFilesEd")->GetText(), L"");
  EXPECT_TRUE(C(L"Erase_All_CB")->IsEnabled());

  // The flags follow clicks, not the checks' state.
  Click(L"Enable_Reset_CKB");
  Click(L"Enable_CheckFW_CKB");
  // Start-up turns reset and firmware check on, so one click each turns all four values off.
  EXPECT_EQ((std::vector<int>{w.m_bResetOn, g_EnableReset, w.m_bCheckFwOn, g_CheckFw}), (std::vector<int>{0, 0, 0, 0}));
  Click(L"Enable_Reset_CKB");
  EXPECT_EQ(g_EnableReset, 1);
  // Manual_CKB shows Opt_X_co and enables the backup button; a second click disables the button
  // again.
  Click(L"Manual_CKB");
  EXPECT_TRUE(C(L"Opt_X_co")->IsVisible());
  EXPECT_TRUE(C(L"BackupBTN")->IsEnabled());
  Click(L"Manual_CKB");
  EXPECT_FALSE(C(L"BackupBTN")->IsEnabled());
}

// Clicked as a user does: after every switch one update type and one platform show chosen, and
// the type the window works with is the one shown.
TEST_F(EventsTest, OneUpdateTypeAndOnePlatformShowChosenAfterEachSwitch)
{
  CDuiFrameWnd &w = Open();
  struct Step {
    const wchar_t *click, *first, *second;
    // firstChosen tells which of the two options in the pair must show selected after the click.
    bool firstChosen;
  } const steps[] = {
      {L"radio2", L"radio1", L"radio2", false},
      {L"radio1", L"radio1", L"radio2", true},
      {L"radio2", L"radio1", L"radio2", false},
      {L"radio2", L"radio1", L"radio2", false},  // the chosen one again: still chosen
      {L"Plat_MTK", L"Plat_Qualcomm", L"Plat_MTK", false},
      {L"Plat_Qualcomm", L"Plat_Qualcomm", L"Plat_MTK", true},
      {L"Plat_MTK", L"Plat_Qualcomm", L"Plat_MTK", false},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.click);
    Click(s.click);
    EXPECT_EQ(C<COptionUI>(s.first)->IsSelected(), s.firstChosen);
    EXPECT_EQ(C<COptionUI>(s.second)->IsSelected(), !s.firstChosen);
    // The type the window works with is read from the option shown: 1 when radio1 is selected,
    // else 2.
    EXPECT_EQ(w.m_nUpdateType, C<COptionUI>(L"radio1")->IsSelected() ? 1 : 2);
  }
}

// The highlighted frame is near-black, the plain one lets the window's light background through:
// every option's text must read on the frame it stands in, in either update type; so must the
// status line in each of its colours, and the end's note under it.
TEST_F(EventsTest, OptionTextReadsOnItsFrameInBothUpdateTypes)
{
  Open();
  // The colour behind a control: the nearest opaque background up its parents.
  auto background = [](CControlUI *c) {
    for (; c; c = c->GetParent())
      if ((c->GetBkColor() >> 24) != 0)
        return c->GetBkColor();
    // When no parent paints, the background is taken as opaque white.
    return 0xFFFFFFFFu;
  };
  // radio2 comes first and radio1 last, so each type's highlighted frame is checked with the
  // options inside it.
  for (const wchar_t *radio : {L"radio2", L"radio1"}) {
    Click(radio);
    for (const wchar_t *name : {L"radio1", L"Erase_All_CB", L"Enable_Reset_CKB", L"Enable_CheckFW_CKB", L"radio2"}) {
      auto *option = C<COptionUI>(name);
      SCOPED_TRACE(std::wstring(radio) + L" " + name);
      const uint32_t text = option->IsEnabled() ? option->GetTextColor() : option->GetDisabledTextColor();
      // Enabled text must reach a contrast of 4.5; disabled text is held to 2.5.
      EXPECT_GE(mftest::ContrastRatio(text, background(option)), option->IsEnabled() ? 4.5 : 2.5);
    }
  }
  // These are the colours the start, a reboot success and a reboot failure give the status line.
  for (uint32_t status : {0xFFEEEE00u, 0xFF66FF55u, 0xFFEE2200u})  // the status line's three colours
    EXPECT_GE(mftest::ContrastRatio(status, background(C(L"Tips_LB"))), 4.0);
  EXPECT_GE(mftest::ContrastRatio(C<CLabelUI>(L"Note_LB")->GetTextColor(), background(C(L"Note_LB"))), 4.5);
}

TEST_F(EventsTest, FileDialogFollowsPlatformAndType)
{
  struct Case {
    const wchar_t *platform, *radio, *dialog;  // null: no dialog
  } cases[] = {
      {L"Plat_Qualcomm", L"radio1", L"Programmer Files (*.mbn;*.elf)|*firehose*.mbn;*firehose*.elf|||*.mbn"},
      {L"Plat_Qualcomm", L"radio2", L"Programmer Files (*.zip)|*diff.zip|||*.zip"},
      {L"Plat_MTK", L"radio1", L"Programmer Files (*.xml)|*flash*.xml|||*.xml"},
      {L"Plat_MTK", L"radio2", nullptr},
  };
  // The faked dialog returns this path whenever one opens. The MediaTek delta case opens none, so
  // its file edit stays empty.
  desk_.chosenFile = L"C:\\chosen.bin";
  for (const Case &c : cases) {
    Open();
    Click(c.platform);
    Click(c.radio);
    // Boxes and dialogs raised by the platform and type clicks are cleared, so only the browse
    // click's dialog is compared.
    desk_.dialogs.clear();
    Click(L"BrowseFileBT");
    EXPECT_EQ(desk_.dialogs, c.dialog ? std::vector<CDuiString>{c.dialog} : std::vector<CDuiString>{});
    EXPECT_EQ(C(L"SelectFwFilesEd")->GetText(), c.dialog ? L"C:\\chosen.bin" : L"");
  }
}

TEST_F(EventsTest, NewNvSectionsAreListedAndStoredInTheFirstFreeSlotUpToTen)
{
  // The settings fill all ten NVRESERVE slots, leaving none free for the click below.
  std::string ten = "[NV_INFO]\n";
  for (int i = 1; i <= 10; ++i)
    ten += "NVRESERVE" + std::to_string(i) + "=s" + std::to_string(i) + "\n";
  Settings("ATSettings.ini", ten);
  CDuiFrameWnd &w = Open();
  // The edit is still empty here, so the first click is refused as an invalid name.
  Click(L"Add_NewSection_BT");
  EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{L"Please enter a valid NV section!"});
  // No slot left: refused with a box, neither listed nor stored, the text kept in the edit.
  desk_.boxes.clear();
  SetText(L"Add_NewSection_Ed", L"extra");
  Click(L"Add_NewSection_BT");
  EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{L"The NV section list is full (10 sections at most)!"});
  EXPECT_EQ(C<CComboUI>(L"Support_NVSection_CB")->GetCount(), 10);
  EXPECT_EQ(w.m_nNvSectionCount, 10);
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(CConfigUpdater::GetInstance().GetNVRESERVE(k), (L"s" + std::to_wstring(k)).c_str());
  EXPECT_EQ(C(L"Add_NewSection_Ed")->GetText(), L"extra");

  // Gaps are filled first; a filled slot keeps its section.
  Settings("ATSettings.ini", "[NV_INFO]\nNVRESERVE1=a\nNVRESERVE3=c\nNVRESERVE5=e\n");
  CDuiFrameWnd &w2 = Open();
  for (const wchar_t *section : {L"efs2", L"fsg", L"modemst"}) {
    SetText(L"Add_NewSection_Ed", section);
    Click(L"Add_NewSection_BT");
  }
  EXPECT_EQ(w2.m_nNvSectionCount, 6);
  std::vector<CStringW> slots;
  for (int k = 1; k <= 6; ++k)
    slots.push_back(CConfigUpdater::GetInstance().GetNVRESERVE(k));
  EXPECT_EQ(slots, (std::vector<CStringW>{L"a", L"efs2", L"c", L"fsg", L"e", L"modemst"}));
}

// A name of blanks only, or one listed already (blanks around it are no part of a name), is
// refused as an empty one is: a box, nothing listed or stored, the text kept in the edit.
TEST_F(EventsTest, BlankOrListedNvSectionIsRefused)
{
  const std::pair<const wchar_t *, const wchar_t *> cases[] = {
      {L"   ", L"Please enter a valid NV section!"},
      {L" \t ", L"Please enter a valid NV section!"},
      {L"fsg", L"The NV section is already in the list!"},
      {L"efs2", L"The NV section is already in the list!"},
      {L"fsg ", L"The NV section is already in the list!"},
      {L" \tefs2\t ", L"The NV section is already in the list!"},
  };
  for (const auto &c : cases) {
    // The settings and the window are renewed for each case, so refused names cannot add up.
    Settings("ATSettings.ini", "[NV_INFO]\nNVRESERVE1=efs2\nNVRESERVE3=fsg\n");
    CDuiFrameWnd &w = Open();
    desk_.boxes.clear();
    SetText(L"Add_NewSection_Ed", c.first);
    Click(L"Add_NewSection_BT");
    EXPECT_EQ(desk_.BoxTexts(), std::vector<CDuiString>{c.second}) << c.first;
    EXPECT_EQ(C<CComboUI>(L"Support_NVSection_CB")->GetCount(), 2);
    EXPECT_EQ(w.m_nNvSectionCount, 2);
    std::vector<CStringW> slots;
    for (int k = 1; k <= 10; ++k)
      slots.push_back(CConfigUpdater::GetInstance().GetNVRESERVE(k));
    // Only slots 1 and 3 hold sections, exactly as the settings wrote them.
    EXPECT_EQ(slots, (std::vector<CStringW>{L"efs2", L"", L"fsg", L"", L"", L"", L"", L"", L"", L""}));
    EXPECT_EQ(C(L"Add_NewSection_Ed")->GetText(), c.first);
  }
  // A name in another letter case is another section: the backup matches names exactly. It is
  // listed and stored without the blanks around it.
  SetText(L"Add_NewSection_Ed", L" FSG\t");
  Click(L"Add_NewSection_BT");
  EXPECT_EQ(CConfigUpdater::GetInstance().GetNVRESERVE(2), L"FSG");
  CComboUI *list = C<CComboUI>(L"Support_NVSection_CB");
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetItemAt(2)->GetText(), L"FSG");
}

TEST_F(EventsTest, ReconnectDelayBelowOneSecondOrEmptyBecomesFiveSeconds)
{
  struct Case {
    const wchar_t *text;
    int delay;
    const wchar_t *box;
  } cases[] = {
      {L"", 5000, L"The set-time for connect the COM port after download is NULL!!!"},
      {L"999", 5000, L"The set-time for connect the COM port after download is less than 1000 (ms)!!!"},
      {L"abc", 5000, L"The set-time for connect the COM port after download is less than 1000 (ms)!!!"},
      {L"1000", 1000, nullptr},
      {L"12000", 12000, nullptr},
  };
  Open();
  for (const Case &c : cases) {
    desk_.boxes.clear();
    SetText(L"Connect_Reset_ED", c.text);
    // Losing focus is what makes the window read and check the delay.
    main_->GetManager().SendNotify(C(L"Connect_Reset_ED"), L"killfocus");
    EXPECT_EQ(g_ReconnectDelayMs, c.delay) << c.text;
    EXPECT_EQ(desk_.BoxTexts(), c.box ? std::vector<CDuiString>{c.box} : std::vector<CDuiString>{});
    // A refused entry is replaced in the edit by 5000, the delay actually used.
    EXPECT_EQ(C(L"Connect_Reset_ED")->GetText(), c.box ? L"5000" : c.text);
  }
}

TEST_F(EventsTest, PortKindFromTheChosenText)
{
  struct Case {
    const wchar_t *text;
    int kind;
  } cases[] = {
      {L"USB AT PORT (COM7)", 1},  {L"MODEM (COM8)", 2},       {L"VANTREL USB MODEM(COM9)", 2},
      {L"USB DIAGNOSTICS (COM5)", 3}, {L"DIAG (COM5)", 3}, {L"QUALCOMM HS-USB QDLOADER 9008 (COM9)", 4},
      {L"", 0},                    {L"SERIAL (COM1)", 0},
  };
  // An AT port gives 1 and a modem gives 2, with or without a blank before "(". Diagnostics or
  // DIAG gives 3, the QDLoader gives 4, and anything else, including an empty text, gives 0.
  for (const Case &c : cases)
    EXPECT_EQ(CDuiFrameWnd::PortKindOf(c.text), c.kind) << c.text;
}

TEST_F(EventsTest, ChoosingAPortSetsTheNameTheSharedPortAndItsKind)
{
#ifndef _WIN32
  // Off Windows two devices are faked, so the picker lists two ports.
  Devices({{"USB\\VID_05C6&PID_9008\\5&3F&0&4", "Qualcomm HS-USB QDLoader 9008 (COM9)"},
           {"USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B", "Vantrel USB AT Port (COM7)"}});
#endif
  Open();
  // The driver stands in for the user: it picks item 1 and confirms. With fewer than two items it
  // closes the picker without a choice.
  uiheadless::SetModalDriver([](CWindowWnd &wnd) {
    auto *picker = dynamic_cast<CDuiFrameWndComSelect *>(&wnd);
    if (!picker || picker->m_pPortList->GetCount() < 2)
      return false;  // nothing to choose: the user closes it
    picker->m_pPortList->SelectItem(1);
    picker->GetManager().SendNotify(picker->GetManager().FindControl(L"ComPortConfirm"), L"click");
    return true;
  });
  Click(L"SelectPo");
#ifndef _WIN32
  EXPECT_EQ(C(L"SelectPoName")->GetText(), L"Vantrel USB AT Port (COM7)");
  // The shared port keeps an upper-case copy of the chosen name, and its kind follows PortKindOf.
  EXPECT_EQ(g_SelectedPort, L"VANTREL USB AT PORT (COM7)");
  EXPECT_EQ(g_PortKind, 1);
  // With no devices the picker is closed unchosen, and the name, the shared port and the kind are
  // all emptied.
  Devices({});
  Click(L"SelectPo");
#endif
  EXPECT_EQ(C(L"SelectPoName")->GetText(), L"");
  EXPECT_EQ(g_SelectedPort, L"");
  EXPECT_EQ(g_PortKind, 0);
  // The last call brings the host dialog to the top.
  EXPECT_EQ(desk_.calls.back().what, L"top");
  EXPECT_EQ(desk_.calls.back().window, kOwner);
}

TEST_F(EventsTest, CaptionButtonsActOnTheHostDialog)
{
  Open();
  // Maximizing moves the host to the work area. Restoring moves it back as x, y, width and height:
  // 1100 - 100 = 1000 wide and 730 - 50 = 680 high.
  desk_.windowRect = KRect{100, 50, 1100, 730};
  desk_.workArea = KRect{0, 0, 1600, 860};
  Click(L"maxbtn");
  EXPECT_FALSE(C(L"maxbtn")->IsVisible());
  EXPECT_TRUE(C(L"restorebtn")->IsVisible());
  Click(L"restorebtn");
  EXPECT_TRUE(C(L"maxbtn")->IsVisible());
  EXPECT_EQ(desk_.Args(L"move"), (std::vector<CDuiString>{L"0,0,1600,860,1", L"100,50,1000,680,1"}));
  Click(L"minbtn");
  Click(L"closebtn");
  EXPECT_EQ(desk_.Args(L"minimize").size(), 1u);
  // The close button sends one message to the host dialog and does not destroy the main window
  // itself.
  EXPECT_EQ(desk_.Args(L"send"), std::vector<CDuiString>{L"16,0,0"});
  EXPECT_EQ(desk_.calls.back().window, kOwner);
  EXPECT_NE(main_->GetHWND(), nullptr);  // the dialog ends, and the main window with it
}

}  // namespace
