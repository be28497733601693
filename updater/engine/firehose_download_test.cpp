#include <gtest/gtest.h>

#include <algorithm>

#include "platform_text.h"
#include "project_values.h"
#include "serial_test_util.h"
#include "tool_test_util.h"
#include "update_flags.h"
#include "update_procedure.h"

namespace mftest {
namespace {

class DownloadTest : public SerialTest {
 protected:
  DownloadTest()
  {
    InstallFakeTool(dir_.path() / "ProtocolServer.exe", "Sahara ok\n");
    InstallFakeTool(dir_.path() / "BinLoader.exe", "Progress 100%\n");
    pkg_ = dir_.path() / "pkg";
    std::filesystem::create_directories(pkg_);
    for (const char *f : {"prog_firehose.mbn", "rawprogram0.xml", "patch0.xml"})
      WriteBytes(pkg_ / f, "<data/>");
    // The module's flash, which the loader reads NV partitions from (an erase takes nothing kept
    // without a backup on disk).
    std::filesystem::create_directories(dir_.path() / "BinLoader.exe.flash");
    for (const char *label : {"fsg", "modemst1"})
      WriteBytes(dir_.path() / "BinLoader.exe.flash" / label, std::string(4096, label[0]));
  }
  ~DownloadTest() override
  {
    g_EraseAll = 0;
    g_BackupNv = 0;
    g_EnableReset = 1;
  }
  // Makes the tool print "FAIL" for a run with an argument holding text.
  void FailOn(const char *tool, const std::string &text) { WriteBytes(dir_.path() / (std::string(tool) + ".fail"), text); }
  CStringW Programmer(const char *name = "prog_firehose.mbn") { return CStringW(ToolPath(pkg_ / name)); }
  std::string Pkg() { return mfplat::WideToAnsi(ToolPath(pkg_)); }
  auto Loader() { return FakeToolRuns(dir_.path() / "BinLoader.exe"); }
  std::string Record()
  {
    std::string text = ReadText(dir_.path() / "UpgradeResult.ini");
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }
  std::vector<uintptr_t> Progress()
  {
    std::vector<uintptr_t> v;
    for (const auto &p : sink_.posted())
      if (p.message == WM_UPD_PROGRESS)
        v.push_back(p.value);
    return v;
  }

  std::filesystem::path pkg_;
  CUpdateProcedure proc_;
};

TEST_F(DownloadTest, WholeRunWithItsCommandLinesProgressAndRecord)
{
  std::filesystem::create_directories(pkg_ / "dir with blank");
  WriteBytes(pkg_ / "dir with blank" / "prog_firehose.mbn", "");
  for (const char *f : {"rawprogram0.xml", "patch0.xml"})
    WriteBytes(pkg_ / "dir with blank" / f, "<data/>");
  pkg_ /= "dir with blank";
  ASSERT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 10, L""));

  auto sahara = FakeToolRuns(dir_.path() / "ProtocolServer.exe");
  ASSERT_EQ(1u, sahara.size());
  EXPECT_EQ((std::vector<std::string>{"-k", "-u", "10", "-s", "13:" + Pkg() + mftest::Sep() + "prog_firehose.mbn"}),
            sahara[0]);
  const std::string tail[] = {"--noprompt", "--showpercentagecomplete", "--zlpawarehost=1", "--memoryname=nand"};
  auto runs = Loader();
  ASSERT_EQ(4u, runs.size());
  EXPECT_EQ((std::vector<std::string>{"--port=\\\\.\\COM10", "--sendxml=rawprogram0.xml", "--search_path=" + Pkg(),
                                      tail[0], tail[1], tail[2], tail[3]}),
            runs[0]);
  EXPECT_EQ("--sendxml=patch0.xml", runs[1][1]);
  EXPECT_EQ((std::vector<std::string>{"--port=\\\\.\\COM10", "--setactivepartition=0", tail[0], tail[2], tail[3]}), runs[2]);
  EXPECT_EQ((std::vector<std::string>{"--port=\\\\.\\COM10", "--reset", tail[0], tail[2], tail[3]}), runs[3]);
  EXPECT_EQ((std::vector<uintptr_t>{90, 91, 91, 95}), Progress());
  // The success is the run's to write, once its later steps have ended well.
  EXPECT_EQ(L"10", proc_.m_strStep);
  EXPECT_EQ(L"Upgrade_SUCCSESS", proc_.m_strNeedRte);
  EXPECT_EQ(L"SUCCESS", proc_.m_strResult);
  EXPECT_EQ("<missing>", Record());
}

TEST_F(DownloadTest, EveryOutcomeOfTheTable)
{
  struct Case {
    const char *tool;  // the tool that fails, on a run with an argument holding text
    const char *text;
    int eraseAll, backupNv;
    int result;
    const char *step, *needRte;
  } const cases[] = {
      {"ProtocolServer.exe", "13:", 0, 0, 2, "3", "Sahara_Fail"},
      {"BinLoader.exe", "NVBak_Read", 0, 1, 10, "4", "BackupNV_Fail"},
      {"BinLoader.exe", "FHLoaderErase", 1, 0, 3, "5", "EraseAll_Fail"},
      {"BinLoader.exe", "rawprogram", 0, 0, 9, "6", "UpgradeStep1_Fail"},
      {"BinLoader.exe", "patch", 0, 0, 8, "7", "UpgradeStep2_Fail"},
      {"BinLoader.exe", "NVBak_Write", 1, 1, 11, "8", "RestoreNV_Fail"},
      {"BinLoader.exe", "--reset", 0, 0, 6, "9", "RestartModule_Fail"},
  };
  proc_.m_arrNvReserve[3] = L"fsg";
  WriteBytes(pkg_ / "rawprogram0.xml", "<data><program label=\"fsg\"/></data>");
  for (const Case &c : cases) {
    FailOn(c.tool, c.text);
    g_EraseAll = c.eraseAll;
    g_BackupNv = c.backupNv;
    EXPECT_EQ(c.result, proc_.DownloadFirmware(kWholeWindow, Programmer(), 9, L"")) << c.text;
    EXPECT_NE(std::string::npos, Record().find(std::string("Step=") + c.step + "\n")) << c.text;
    EXPECT_NE(std::string::npos, Record().find(std::string("NeedRte=") + c.needRte)) << c.text;
    EXPECT_NE(std::string::npos, Record().find("Result=FAIL")) << c.text;
    std::filesystem::remove(dir_.path() / (std::string(c.tool) + ".fail"));
  }

  // Port and programmer refused before any tool runs.
  std::filesystem::remove(dir_.path() / "BinLoader.exe.args");
  EXPECT_EQ(1, proc_.DownloadFirmware(kWholeWindow, Programmer(), 0, L""));
  EXPECT_NE(std::string::npos, Record().find("NeedRte=Incorrect COM port"));
  WriteBytes(pkg_ / "prog.bin", "");
  EXPECT_EQ(1, proc_.DownloadFirmware(kWholeWindow, Programmer("prog.bin"), 3, L""));
  EXPECT_NE(std::string::npos, Record().find("NeedRte=File_Mis-match"));
  EXPECT_TRUE(Loader().empty());
  EXPECT_EQ(2u, sink_.boxes().size());

  // A failed set-active run leaves no "SUCCESS" behind and keeps the step.
  WriteBytes(dir_.path() / "UpgradeResult.ini", "[RECORD_INFO]\nStep=10\nResult=SUCCESS\n");
  FailOn("BinLoader.exe", "setactive");
  EXPECT_EQ(5, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  EXPECT_NE(std::string::npos, Record().find("Step=10"));
  EXPECT_NE(std::string::npos, Record().find("Result=FAIL"));
}

TEST_F(DownloadTest, PartitionFileChoiceAndEraseCommand)
{
  for (const char *f : {"erase_dl.xml", "upgrade_dl.xml", "FHLoaderErase.xml"})
    WriteBytes(pkg_ / f, "<data/>");
  const std::wstring exempt = GetProjectValues().dlXmlExemptFamily;
  struct Case {
    std::wstring module;
    int eraseAll;
    const char *step1;
  } const cases[] = {
      {L"ZR500", 1, "erase_dl.xml"},
      {L"ZR500", 0, "upgrade_dl.xml"},
      {L"X" + exempt + L"ab", 1, "rawprogram0.xml"},  // the exempt code at the second character
      {exempt + L"abc", 0, "upgrade_dl.xml"},         // at the first it does not count
  };
  for (const Case &c : cases) {
    std::filesystem::remove(dir_.path() / "BinLoader.exe.args");
    proc_.m_strModule = CStringW(c.module);
    g_EraseAll = c.eraseAll;
    ASSERT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L"")) << mfplat::WideToAnsi(c.module);
    auto runs = Loader();
    ASSERT_EQ(c.eraseAll ? 5u : 4u, runs.size());
    if (c.eraseAll) {
      EXPECT_EQ("--sendxml=" + Pkg() + "\\FHLoaderErase.xml", runs[0][1]);
    }
    EXPECT_EQ(std::string("--sendxml=") + c.step1, runs[c.eraseAll ? 1 : 0][1]) << mfplat::WideToAnsi(c.module);
  }

  // Neither an erase file nor a PT pool: the bare name in the working directory.
  std::filesystem::remove(pkg_ / "FHLoaderErase.xml");
  std::filesystem::remove(dir_.path() / "BinLoader.exe.args");
  g_EraseAll = 1;
  ASSERT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  EXPECT_EQ("--sendxml=FHLoaderErase.xml", Loader()[0][1]);
  EXPECT_EQ("--search_path=.\\", Loader()[0][2]);
}

// A step is never started without its file: a package lacking the step-1 or patch file the run
// would send (as the family and "Erase all" pick it), or holding a folder in its place, is refused
// before any tool runs, so nothing is erased.
TEST_F(DownloadTest, PackageWithoutTheFilesItsStepsSendIsRefusedBeforeAnyTool)
{
  const std::wstring exempt = L"X" + GetProjectValues().dlXmlExemptFamily + L"ab";
  struct Case {
    std::wstring module;
    int eraseAll;
    std::vector<const char *> files, folders;
    const char *missing;
  } const cases[] = {
      {L"ZR500", 1, {"upgrade_dl.xml", "patch0.xml"}, {}, "erase_dl*.xml or rawprogram*.xml"},
      {exempt, 0, {"erase_dl.xml", "upgrade_dl.xml", "patch0.xml"}, {}, "rawprogram*.xml"},
      {L"ZR500", 0, {"patch0.xml"}, {"rawprogram_x.xml"}, "rawprogram_x.xml (not a file)"},
      {L"ZR500", 1, {"erase_dl.xml"}, {"patch0.xml"}, "patch0.xml (not a file)"},
      {L"ZR500", 0, {}, {}, "upgrade_dl*.xml, erase_dl*.xml or rawprogram*.xml and patch*.xml"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.missing);
    std::filesystem::remove_all(pkg_);
    std::filesystem::create_directories(pkg_);
    WriteBytes(pkg_ / "prog_firehose.mbn", "");
    for (const char *f : c.files)
      WriteBytes(pkg_ / f, "<data/>");
    for (const char *f : c.folders)
      std::filesystem::create_directory(pkg_ / f);
    proc_.m_strModule = CStringW(c.module);
    g_EraseAll = c.eraseAll;
    const size_t boxes = sink_.boxes().size();
    EXPECT_EQ(1, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
    ASSERT_EQ(boxes + 1, sink_.boxes().size());
    EXPECT_EQ(mfplat::AnsiToWide(std::string("FW package miss ") + c.missing + ", update stopped!"),
              sink_.boxes().back());
    EXPECT_EQ("Step=1\nNeedRte=File_Mis-match\nRtePath=\nRteFile=\nResult=FAIL\n",
              Record().substr(Record().find("Step=")));
  }
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "ProtocolServer.exe").empty());
  EXPECT_TRUE(Loader().empty());
}

// An NV section the package has no partition for would be in no backup: with "Erase all" the
// download stops before any tool runs, naming it; without, it is logged and the download goes on.
TEST_F(DownloadTest, NvSectionWithoutItsPartition)
{
  WriteBytes(pkg_ / "rawprogram0.xml", "<data><program label=\"fsg\" start_sector=\"3\"/></data>");
  g_BackupNv = 1;
  proc_.m_arrNvReserve[0] = L"fsg";
  proc_.m_arrNvReserve[2] = L"modemst1";
  proc_.m_arrNvReserve[4] = L"fsg";  // the same section again is kept with the first
  const std::string what = "NV section(s) NVRESERVE3=modemst1 match no partition of rawprogram0.xml";
  const std::string stop = "[error] " + what + ": the erase would take it with no backup, update stopped!";
  g_EraseAll = 1;
  EXPECT_EQ(1, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  EXPECT_EQ("Step=2\nNeedRte=BackupFile_CreateFail\nRtePath=\nRteFile=\nResult=FAIL\n",
            Record().substr(Record().find("Step=")));
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "ProtocolServer.exe").empty());
  int shown = 0;  // in the status line and the log view
  for (const auto &p : sink_.posted())
    shown += p.text == stop && (p.message == WM_UPD_STATUS_TEXT || p.message == WM_UPD_TOOL_TEXT);
  EXPECT_EQ(2, shown);
  EXPECT_NE(std::string::npos, WholeLog().find(stop));

  g_EraseAll = 0;
  EXPECT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  EXPECT_NE(std::string::npos, WholeLog().find("[info] " + what + ", not backed up."));
  EXPECT_EQ("--sendxml=Vantrel_NVBak_Read.xml", Loader().at(0).at(1));

  // Each section with its partition: the erase-all download runs; only the package's own
  // partitions count, not those an earlier download found.
  proc_.m_arrNvReserve[2].Empty();
  g_EraseAll = 1;
  EXPECT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  WriteBytes(pkg_ / "rawprogram0.xml", "<data/>");
  EXPECT_EQ(1, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  EXPECT_NE(std::string::npos, WholeLog().find("[error] NV section(s) NVRESERVE1=fsg match no partition"));

  // Programmed from an upgrade_dl file, the sections are still looked for in the package's full
  // layout.
  WriteBytes(pkg_ / "rawprogram0.xml", "<data><program label=\"fsg\" start_sector=\"3\"/></data>");
  WriteBytes(pkg_ / "upgrade_dl.xml", "<data/>");
  g_EraseAll = 0;
  const size_t logged = WholeLog().size();
  const size_t ran = Loader().size();
  EXPECT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
  EXPECT_EQ(std::string::npos, WholeLog().find("not backed up", logged));
  auto runs = Loader();
  ASSERT_LT(ran + 1, runs.size());
  EXPECT_EQ("--sendxml=Vantrel_NVBak_Read.xml", runs[ran].at(1));
  EXPECT_EQ("--sendxml=upgrade_dl.xml", runs[ran + 1].at(1));
}

// The family codes of the project values steer the Sahara command line and the memory name.
TEST_F(DownloadTest, FamilyCodesOfTheProjectValues)
{
  const ProjectValues &families = GetProjectValues();
  struct Case {
    std::wstring module;
    bool verbose, emmc;
  } const cases[] = {
      {L"Z" + families.saharaVerboseFamilies[1] + L"-A", true, false},
      {families.emmcFamilies[0], false, true},
      {L"ZR500", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(mfplat::WideToAnsi(c.module));
    std::filesystem::remove(dir_.path() / "ProtocolServer.exe.args");
    std::filesystem::remove(dir_.path() / "BinLoader.exe.args");
    proc_.m_strModule = CStringW(c.module);
    ASSERT_EQ(0, proc_.DownloadFirmware(kWholeWindow, Programmer(), 3, L""));
    auto sahara = FakeToolRuns(dir_.path() / "ProtocolServer.exe");
    ASSERT_EQ(1u, sahara.size());
    const std::string programmer = "13:" + Pkg() + mftest::Sep() + "prog_firehose.mbn";
    const std::vector<std::string> verbose = {"-v", "1", "-u", "3", "-s", programmer, "-c", "1", "-x"};
    const std::vector<std::string> plain = {"-k", "-u", "3", "-s", programmer};
    EXPECT_EQ(c.verbose ? verbose : plain, sahara[0]);
    for (const auto &run : Loader())
      EXPECT_EQ(c.emmc ? "--memoryname=emmc" : "--memoryname=nand", run.back());
  }
}

// The MediaTek tool's outcomes are recorded as the firehose download records its own: a success
// is left to the run.
TEST_F(DownloadTest, MediaTekToolAndItsResults)
{
  auto tool = dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe";
  InstallFakeTool(tool, "done\n");
  auto recorded = [&] {
    std::string r = Record();
    return r.substr(std::min(r.size(), r.find("Step=")));
  };
  const CStringW fw = L"C:\\fw dir\\flash.xml";
  EXPECT_EQ(0, proc_.DownloadMtk(kWholeWindow, fw, 0));
  EXPECT_EQ("<missing>", Record());
  EXPECT_EQ(L"Upgrade_SUCCSESS", proc_.m_strNeedRte);
  EXPECT_EQ(L"SUCCESS", proc_.m_strResult);
  g_EraseAll = 1;
  FailOn("MTK_Flash_Tool/ThinModemFlashTool.exe", "format");
  EXPECT_EQ(10, proc_.DownloadMtk(kWholeWindow, fw, 0));
  EXPECT_EQ("Step=6\nNeedRte=UpgradeStep1_Fail\nRtePath=\nRteFile=\nResult=FAIL\n", recorded());
  sink_.Clear();
  EXPECT_EQ(-1, proc_.DownloadMtk(kWholeWindow, L"", 0));
  EXPECT_EQ("Step=1\nNeedRte=File_Mis-match\nRtePath=\nRteFile=\nResult=FAIL\n", recorded());
  EXPECT_TRUE(sink_.posted().empty());
  auto runs = FakeToolRuns(tool);
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ((std::vector<std::string>{"-b", "-c", "download", "-t", "auto", "-f", "C:\\fw dir\\flash.xml"}), runs[0]);
  EXPECT_EQ("format-download", runs[1][2]);
}

}  // namespace
}  // namespace mftest
