#include <gtest/gtest.h>

#include "config_updater_ex.h"
#include "serial_test_util.h"
#include "tool_test_util.h"
#include "update_flags.h"
#include "whole_update.h"

namespace mftest {
namespace {

class WholeUpdateTest : public SerialTest {
 protected:
  WholeUpdateTest()
  {
    ComThread_Process::SetThreadProcedures(WholePackageUpdate, nullptr);
    SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
    InstallFakeTool(dir_.path() / "ProtocolServer.exe", "ok\n");
    InstallFakeTool(dir_.path() / "BinLoader.exe", "100%\n");
    InstallFakeTool(dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe", "ok\n");
    std::filesystem::create_directories(dir_.path() / "pkg");
    for (const char *f : {"prog_firehose.mbn", "rawprogram0.xml", "patch0.xml"})
      WriteBytes(dir_.path() / "pkg" / f, "<data/>");
  }
  ~WholeUpdateTest() override { ComThread_Process::SetThreadProcedures(nullptr, nullptr); }

  void Devices(const std::string &lines) { WriteBytes(dir_.path() / "devices.txt", lines); }
  // One run to its end; the messages that are not texts.
  std::vector<std::pair<unsigned, intptr_t>> Run(const wchar_t *port, int value)
  {
    worker_.m_strPortText = port;
    worker_.m_strFwFile = ToolPath(dir_.path() / "pkg" / "prog_firehose.mbn");
    worker_.StartThread(kWholeWindow, value, 1);
    worker_.WaitWholeThread();
    EXPECT_EQ(0u, worker_.m_wholeThread.handle);
    EXPECT_TRUE(worker_.m_strPortText.IsEmpty());
    EXPECT_TRUE(worker_.m_strFwFile.IsEmpty());
    std::vector<std::pair<unsigned, intptr_t>> ends;
    for (const auto &p : sink_.posted())
      if (p.message == WM_UPD_REBOOT_FAILED || p.message == WM_UPD_REBOOT_SUCCEED)
        ends.push_back({p.message, p.message == WM_UPD_REBOOT_SUCCEED ? static_cast<intptr_t>(p.value) : p.lParam});
    return ends;
  }
  std::string Record() { return ReadText(dir_.path() / "UpgradeResult.ini"); }

  const std::string kQdl = "USB\\VID_05C6&PID_9008\\5&3F&0&4\tQualcomm HS-USB QDLoader 9008 (COM12)\tCOM12\n";
};

TEST_F(WholeUpdateTest, DownloadPortChosenDirectly)
{
  Devices(kQdl);
  using End = std::vector<std::pair<unsigned, intptr_t>>;
  EXPECT_EQ((End{{WM_UPD_REBOOT_SUCCEED, 2}}), Run(L"Qualcomm HS-USB QDLoader 9008 (COM12)", 1));
  EXPECT_NE(std::string::npos, Record().find("Result=SUCCESS"));
  auto runs = FakeToolRuns(dir_.path() / "BinLoader.exe");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ("--port=\\\\.\\COM12", runs[0][0]);
  EXPECT_NE(std::string::npos, WholeLog().find("************  WholePackageUpdate SUCCEED  ************"));

  // The download fails: one end message with code -1.
  sink_.Clear();
  WriteBytes(dir_.path() / "BinLoader.exe.fail", "patch");
  EXPECT_EQ((End{{WM_UPD_REBOOT_FAILED, -1}}), Run(L"Qualcomm HS-USB QDLoader 9008 (COM12)", 1));
  EXPECT_NE(std::string::npos, Record().find("NeedRte=UpgradeStep2_Fail"));
}

TEST_F(WholeUpdateTest, PlatformsAndMissingDownloadPort)
{
  using End = std::vector<std::pair<unsigned, intptr_t>>;
  Devices("");
  EXPECT_EQ((End{{WM_UPD_REBOOT_FAILED, -1}}), Run(L"Qualcomm HS-USB QDLoader 9008 (COM12)", 3));
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "BinLoader.exe").empty());

  sink_.Clear();
  EXPECT_EQ((End{{WM_UPD_REBOOT_SUCCEED, 2}}), Run(L"anything", 2));
  EXPECT_EQ(1u, FakeToolRuns(dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe").size());

  // No download port within the search: the failure record, a failed end.
  sink_.Clear();
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nStep=10\nResult=SUCCESS\n");
  EXPECT_EQ((End{{WM_UPD_REBOOT_FAILED, -1}}), Run(L"Qualcomm HS-USB QDLoader 9008 (COM12)", 1));
  EXPECT_NE(std::string::npos, Record().find("Result=FAIL"));
  EXPECT_NE(std::string::npos, Record().find("Step=10"));
  EXPECT_NE(std::string::npos, WholeLog().find("Switch fail! Please check the port..."));
}

}  // namespace
}  // namespace mftest
