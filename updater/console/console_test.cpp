// The program seen from outside: started from a copy in a scratch folder, its output and exit
// code read back.
#include <gtest/gtest.h>

#include "kit_test_util.h"
#include "platform_files.h"
#include "platform_instance.h"
#include "platform_process.h"
#include "platform_test_util.h"
#include "tool_test_util.h"

namespace mftest {
namespace {

const std::string kStars(91, '*');

// The usage text with the line ends the C runtime writes.
std::string Usage()
{
  std::string text = "\n\r" + kStars + "\n" + kStars + "\n\n" +
                     "Usage: Modflash.exe [options]\n"
                     "Options:\n\n"
                     "  -h, --help\n"
                     "    Display this help message\n\n"
                     "  -p, --port <port number>\n"
                     "    Notice: In QualComm plat, user can use Diagnostics port, AT port, Modem Port to update FW\n\n"
                     "  -m, --mode <mode number>\n"
                     "    Choose update mode. Current support mode:\n"
                     "    1: whole package + not erase all.\n"
                     "    2: whole package + erase all.\n"
                     "    Notice: if not set mode, the default mode is whole package + not erase all.\n\n"
                     "  -f, --file <filePath>\n"
                     "    Input need update file, the file in QualComm plat like this: prog_nand_firehose_xxxx.mbn.\n"
                     "    or the file in QualComm plat like this: prog_firehose_nand.elf.\n\n"
                     "  QualComm Plat FW Update Process Example:\n"
                     "    Modflash.exe -p=27 -m=1 -f=E:\\FW\\Maincode\\prog_nand_firehose_9x55.mbn\n\n" +
                     kStars + "\n" + kStars + "\n\n\n";
  return text;
}

std::string LineEnds(const std::string &text)
{
#ifdef _WIN32
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

class ConsoleTest : public ::testing::Test {
 protected:
  // The program writes its whole-package log in the current folder: the scratch one.
  ConsoleTest() : exe_(dir_.path() / "Modflash.exe"), oldCwd_(std::filesystem::current_path())
  {
    std::filesystem::copy_file(MODFLASH_EXE, exe_);
    std::filesystem::current_path(dir_.path());
  }
  ~ConsoleTest() override { std::filesystem::current_path(oldCwd_); }

  // Output and exit code of one run with these arguments.
  std::pair<std::string, int> Run(const std::vector<std::wstring> &args)
  {
    std::vector<std::wstring> argv = {ToolPath(exe_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunAndRead(argv);
  }

  ScratchDir dir_;
  std::filesystem::path exe_;
  std::filesystem::path oldCwd_;
};

TEST_F(ConsoleTest, UsageForEveryIncompleteOrHelpCommandLine)
{
  const std::vector<std::vector<std::wstring>> cases = {
#ifndef _WIN32
      {},  // on Windows no argument runs the window mode
#endif
      {L"-p=5", L"-m=1"},                          // no file
      {L"-h", L"-p=5", L"-m=1", L"-f=a.mbn"},      // help wins
      {L"/h"}, {L"--help"}, {L"/-HELP"},
      {L"-port=5", L"-m=1", L"-f=a.mbn"},          // a single dash with a long key is ignored
      {L"--p=5", L"-m=1", L"-f=a.mbn"},            // two dashes with a short key alike
      {L"word", L"-p=5", L"-m=1", L"-f=a.mbn"},    // no switch character
      {L"-p=x", L"-m=1", L"-f=a.mbn"},             // not a number: 0
      {L"-p=5", L"-m=1", L"-f=a.mbn", L"-m=0"},    // the later one counts
      {L"-p=5", L"-m=1", L"-x=a.mbn"},
  };
  for (const auto &args : cases) {
    auto r = Run(args);
    EXPECT_EQ(LineEnds(Usage()), r.first) << (args.empty() ? L"-" : args[0]).size();
    EXPECT_EQ(2, r.second);
  }
}

TEST_F(ConsoleTest, PortNotFoundForEveryAcceptedForm)
{
  SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  // A present port whose device is not a supported one counts as missing too.
  WriteBytes(dir_.path() / "devices.txt", "USB\\VID_1234&PID_5678\\1\tOther (COM7)\tCOM7\n");
  const std::vector<std::vector<std::wstring>> cases = {
      {L"-p=7", L"-m=1", L"-f=x=y.mbn"},
      {L"/P=7", L"/M=2", L"/F=C:\\fw\\prog.mbn"},
      {L"--port=7", L"--mode=3", L"--file=prog.mbn"},
      {L"/-PORT=7", L"/-Mode=1", L"/-file=prog.mbn", L"--other=1", L"-q"},
  };
  for (const auto &args : cases) {
    auto r = Run(args);
    EXPECT_EQ(LineEnds("[ERROR] COM7is not found.\n"), r.first);
    EXPECT_EQ(2, r.second);
  }
  UnsetEnv("MODFLASH_DEVICES");
}

#ifndef _WIN32
TEST_F(ConsoleTest, FoundPortRunsTheUpdateAndCloses)
{
  SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  WriteBytes(dir_.path() / "devices.txt", "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel AT Port (COM7)\tCOM7\n");
  auto r = Run({L"-p=7", L"-m=3", L"-f=prog.mbn"});
  UnsetEnv("MODFLASH_DEVICES");
  EXPECT_NE(std::string::npos, r.first.find("Done. \n")) << r.first;
  EXPECT_EQ(2, r.second);
}
#endif

// Last: under Windows the guard is a mutex this test process keeps until it ends.
TEST_F(ConsoleTest, SecondInstanceIsSilent)
{
  mfplat::SetProgramDirectory(dir_.dir());
  ASSERT_TRUE(mfplat::TakeInstanceGuard());
  mfplat::SetProgramDirectory(L"");
  for (const std::vector<std::wstring> &args : {std::vector<std::wstring>{}, {L"-p=7", L"-m=1", L"-f=a"}}) {
    auto r = Run(args);
    EXPECT_EQ("", r.first);
    EXPECT_EQ(2, r.second);
  }
}

}  // namespace
}  // namespace mftest
