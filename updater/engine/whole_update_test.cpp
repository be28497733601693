#include <gtest/gtest.h>

#include "config_updater_ex.h"
#include "module_sim.h"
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

#ifndef _WIN32
// The device list is the POSIX stand-in; under Windows the present devices come from the system.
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

#endif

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

#ifndef _WIN32
namespace mftest {
namespace {

// The AT port of a simulated module on a pty, in real time with the fixed pauses shortened.
class WholeAtPortTest : public WholeUpdateTest {
 protected:
  WholeAtPortTest()
  {
    mfplat::SetClock(nullptr);
    SetEnv("MODFLASH_TIME_SCALE", "1000");
    g_ReconnectDelayMs = 0;
    WriteBytes(dir_.path() / "settings.ini",
               "[PROJECT_TYPE]\nMODULE=ZR501\n[MARK_TYPE]\nCGMM=AT+CGMM\nCGMR=AT+CGMR\n[SYS_TYPE]\nSYSCMD=AT+SYSCMD\n"
               "[NV_TYPE]\nGTSN=AT+GTSN\nCFSN=AT+CFSN\nCGSN=AT+CGSN\n[NV_INFO]\nNVFASTFLASH=1\n");
    CConfigUpdater::GetInstance().LoadFromFile(dir_.file("settings.ini"));
    WriteBytes(dir_.path() / "pkg" / "modem_ver.txt", "\nzr501glv02\n");
  }
  ~WholeAtPortTest() override
  {
    UnsetEnv("MODFLASH_TIME_SCALE");
    g_ReconnectDelayMs = 8000;
  }
};

TEST_F(WholeAtPortTest, PackageCheckIdentityRestartAndWriteBack)
{
  Scenario s;
  s.sn = "SN0042";
  s.imei = "861234567890123";
  s.unlocked = true;
  PtyModule module(dir_.path(), 7, s);
  // The module's AT port and its download port are both listed, so the restart wait ends at once.
  Devices("USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel USB AT Port (COM7)\tCOM7\n" + kQdl);
  using End = std::vector<std::pair<unsigned, intptr_t>>;
  EXPECT_EQ((End{{WM_UPD_REBOOT_SUCCEED, 1}}), Run(L"Vantrel USB AT Port (COM7)", 1));
  const std::string got = module.sim().Received();
  EXPECT_NE(std::string::npos, got.find("AT+CGMM?\r\n")) << got;
  // Serial number read before the download and checked again after the restart.
  size_t first = got.find("AT+GTSN=0,5\r\n");
  ASSERT_NE(std::string::npos, first) << got;
  EXPECT_NE(std::string::npos, got.find("AT+GTSN=0,5\r\n", first + 1)) << got;
  EXPECT_NE(std::string::npos, WholeLog().find("[INFO]: The SN and IMEI is exist!"));
  EXPECT_EQ(4u, FakeToolRuns(dir_.path() / "BinLoader.exe").size());
  EXPECT_NE(std::string::npos, WholeLog().find("Current Read Module FW=ZR501GLV01A02T01"));

  // A package for another model stops the run before the switch.
  sink_.Clear();
  WriteBytes(dir_.path() / "pkg" / "modem_ver.txt", "ZT200GLV02\n");
  EXPECT_EQ((End{{WM_UPD_REBOOT_FAILED, -1}}), Run(L"Vantrel USB AT Port (COM7)", 1));
  EXPECT_NE(std::string::npos, WholeLog().find("FW information not match module information, match failed!"));
}

}  // namespace
}  // namespace mftest
#endif
