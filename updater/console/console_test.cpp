// The program seen from outside: started from a copy in a scratch folder, its output and exit
// code read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "com_module_sim.h"
#include "devices_test_util.h"
#include "kit_test_util.h"
#include "module_sim.h"
#include "platform_files.h"
#include "platform_instance.h"
#include "platform_process.h"
#include "platform_test_util.h"
#include "platform_text.h"
#include "tool_test_util.h"
#ifndef _WIN32
#include <signal.h>

#include "driven_clock_test_util.h"
#endif

namespace mftest {
namespace {

const std::string kStars(91, '*');
// The record of a run that failed before its download recorded anything of its own.
const std::string kRunFailed = "Step=0\nNeedRte=\nRtePath=\nRteFile=\nResult=FAIL\n";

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

// The program started as a user starts it, to be ended by the test: natively by a signal sent to it
// alone, its output read meanwhile; under Windows outright (exit code 9), outside any job of this
// test, its output not kept.
class StartedProgram {
 public:
  explicit StartedProgram(const std::vector<std::wstring> &argv)
  {
#ifdef _WIN32
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi = {};
    std::wstring line = mfplat::JoinCommandLine(argv);
    if (CreateProcessW(argv[0].c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
    CloseHandle(nul);
#else
    if (program_.Start(argv) != mfplat::ToolProcess::kStarted)
      return;
    started_ = true;
    reader_ = std::thread([this] {
      char buf[4096];
      for (int n; (n = program_.Read(buf, sizeof buf)) > 0;)
        out_.append(buf, static_cast<size_t>(n));
    });
#endif
  }
  ~StartedProgram()
  {
    if (started())
      End(0);
  }
  StartedProgram(const StartedProgram &) = delete;
  StartedProgram &operator=(const StartedProgram &) = delete;

#ifdef _WIN32
  bool started() const { return process_ != nullptr; }
#else
  bool started() const { return started_; }
#endif
  // Ends the program (natively by signal, SIGKILL when 0) and waits for it: its exit code, -1 when
  // a signal ended it.
  int End(int signal)
  {
    int code = -1;
#ifdef _WIN32
    (void)signal;
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    CloseHandle(process_);
    process_ = nullptr;
    code = static_cast<int>(status);
#else
    kill(static_cast<pid_t>(program_.Handle()), signal ? signal : SIGKILL);
    reader_.join();
    while (!program_.WaitExit(1000, code)) {
    }
    started_ = false;
#endif
    return code;
  }
  const std::string &out() const { return out_; }  // once ended

 private:
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  mfplat::ToolProcess program_;
  std::thread reader_;
  bool started_ = false;
#endif
  std::string out_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  // The program writes its whole-package log in the current folder: the scratch one.
  ConsoleTest() : exe_(dir_.path() / "Modflash.exe"), oldCwd_(std::filesystem::current_path())
  {
    std::filesystem::copy_file(MODFLASH_EXE, exe_);
    std::filesystem::current_path(dir_.path());
  }
  ~ConsoleTest() override { std::filesystem::current_path(oldCwd_); }

  // The result record from its Step on, with plain line ends.
  std::string Recorded()
  {
    std::string r = ReadText(dir_.path() / "UpgradeResult.ini");
    r.erase(std::remove(r.begin(), r.end(), '\r'), r.end());
    return r.substr(std::min(r.size(), r.find("Step=")));
  }
  void RecordSuccess()
  {
    WriteBytes(dir_.path() / "UpgradeResult.ini",
               "[RECORD_INFO]\nTime=\nStep=10\nNeedRte=Upgrade_SUCCSESS\nRtePath=\nRteFile=\nResult=SUCCESS\n");
  }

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
    RecordSuccess();
    auto r = Run(args);
    EXPECT_EQ(LineEnds("[ERROR] COM7is not found.\n"), r.first);
    EXPECT_EQ(2, r.second);
    // Nothing of an older success answers for this run.
    EXPECT_EQ(kRunFailed, Recorded());
  }
  UnsetEnv("MODFLASH_DEVICES");
}

// A record that cannot be written is said before the end (the exit code stays 2): a folder in its
// place can be neither written nor removed; natively a full disk is tried too, after which no older
// SUCCESS is left to answer for the run.
TEST_F(ConsoleTest, RecordThatCannotBeWrittenIsSaid)
{
  SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  const auto record = dir_.path() / "UpgradeResult.ini";
  {
    SCOPED_TRACE("port not found, a folder in the record's place");
    WriteBytes(dir_.path() / "devices.txt", "");
    std::filesystem::create_directory(record);
    auto r = Run({L"-p=7", L"-m=1", L"-f=prog.mbn"});
    std::filesystem::remove(record);
    EXPECT_EQ(LineEnds("[ERROR] COM7is not found.\n[ERROR] UpgradeResult.ini could not be written or removed: "
                       "what it holds is not this run's result!\n"),
              r.first);
    EXPECT_EQ(2, r.second);
  }
#ifndef _WIN32
  {
    SCOPED_TRACE("a run on a full disk");
    WriteBytes(dir_.path() / "devices.txt",
               "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel AT Port (COM7)\tCOM7\n");
    RecordSuccess();
    std::pair<std::string, int> r;
    {
      NoFileGrowth full;
      r = Run({L"-p=7", L"-m=3", L"-f=prog.mbn"});  // no known platform: a failed run
    }
    const std::string end =
        "[ERROR] UpgradeResult.ini could not be written: this run's result is not recorded!\nDone. \n";
    ASSERT_GE(r.first.size(), end.size()) << r.first;
    EXPECT_EQ(end, r.first.substr(r.first.size() - end.size()));
    EXPECT_EQ(2, r.second);
    EXPECT_FALSE(std::filesystem::exists(record));
  }
#endif
  UnsetEnv("MODFLASH_DEVICES");
}

// A run's end names each NV backup that waits once (the whole-package log echoes the line) and
// says last, before "Done.", that backups which may be this module's wait; with nothing waiting it
// ends as ever. The run (no known platform) fails before it touches any module.
TEST_F(ConsoleTest, RunEndNamesEachWaitingBackupOnceAndWarnsOfThem)
{
  TestDevices devices(dir_.path(), "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel AT Port (COM7)\tCOM7\n");
#ifdef _WIN32
  ASSERT_TRUE(devices.complete());
#endif
  std::filesystem::create_directories(dir_.path() / "FBAK");
  const std::string backup = mfplat::WideToAnsi(ToolPath(dir_.path() / "FBAK" / "fsg_1.bin"));
  WriteBytes(dir_.path() / "FBAK" / "fsg_1.bin", std::string(4096, 'f'));
  const std::string named = LineEnds(
      "[Restore NV] : NV partition fsg not restored, it may be this module's! A run with Erase all on the module it "
      "came from writes it back. Its backup: " +
      backup + "\n");
  for (bool waits : {true, false}) {
    SCOPED_TRACE(waits ? "a backup waits" : "none waits");
    if (waits)
      WriteBytes(dir_.path() / "RestorePending.txt", "partition\tfsg\t\t" + backup + "\r\n");
    else
      std::filesystem::remove(dir_.path() / "RestorePending.txt");
    auto r = Run({L"-p=7", L"-m=3", L"-f=prog.mbn"});
    EXPECT_EQ(2, r.second);
    size_t told = 0;
    for (size_t at = r.first.find(named); at != std::string::npos; at = r.first.find(named, at + 1))
      ++told;
    EXPECT_EQ(waits ? 1u : 0u, told) << r.first;
    const std::string end = LineEnds(
        waits ? "[WARNING] NV backups that may be this module's wait to be written back: see the log.\nDone. \n"
              : "Done. \n");
    ASSERT_GE(r.first.size(), end.size()) << r.first;
    EXPECT_EQ(end, r.first.substr(r.first.size() - end.size())) << r.first;
    EXPECT_EQ(waits, r.first.find("[WARNING]") != std::string::npos) << r.first;
  }
}

#ifndef _WIN32
// Every run leaves its own outcome in the record: no known platform fails; a MediaTek run records
// as the firehose download does, also when its tool hangs and is stopped at its ceiling. Only that
// run has a short ceiling, which a hanging tool meets however slowly it starts; the others have one
// far above the time a tool takes to start and print.
TEST_F(ConsoleTest, FoundPortRunsTheUpdateAndRecordsItsOutcome)
{
  SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  WriteBytes(dir_.path() / "devices.txt", "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel AT Port (COM7)\tCOM7\n");
  const auto tool = dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe";
  InstallFakeTool(tool, "done\n");
  const std::string failed = "Step=6\nNeedRte=UpgradeStep1_Fail\nRtePath=\nRteFile=\nResult=FAIL\n";
  struct Case {
    const char *name;
    const wchar_t *mode;
    const char *toolFile;  // made beside the tool: ".fail" or ".hang"
    const char *ceiling;   // TOOLTIMEOUT, seconds
    std::string record;
  } const cases[] = {
      {"no known platform", L"-m=3", nullptr, "60", kRunFailed},
      {"MediaTek", L"-m=2", nullptr, "60", "Step=10\nNeedRte=Upgrade_SUCCSESS\nRtePath=\nRteFile=\nResult=SUCCESS\n"},
      {"MediaTek tool fails", L"-m=2", ".fail", "60", failed},
      {"MediaTek tool hangs", L"-m=2", ".hang", "1", failed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_.path() / "ATSettings.ini", std::string("[TOOL_INFO]\nTOOLTIMEOUT=") + c.ceiling + "\n");
    RecordSuccess();
    if (c.toolFile)
      WriteBytes(tool.string() + c.toolFile, "auto");
    auto r = Run({L"-p=7", c.mode, L"-f=prog.mbn"});
    if (c.toolFile)
      std::filesystem::remove(tool.string() + c.toolFile);
    ASSERT_GE(r.first.size(), 7u);
    EXPECT_EQ("Done. \n", r.first.substr(r.first.size() - 7)) << r.first;
    EXPECT_EQ(2, r.second);
    EXPECT_EQ(c.record, Recorded());
    const bool hangs = c.toolFile && std::string(c.toolFile) == ".hang";
    EXPECT_EQ(hangs, r.first.find("the tool is out of time") != std::string::npos) << r.first;
  }
  UnsetEnv("MODFLASH_DEVICES");
}

// The program takes its stop signals on a thread of its own and blocks them everywhere else: a tool
// it starts must not inherit that, or Ctrl-C and a request to end would not reach the tool.
TEST_F(ConsoleTest, ToolStartsWithNoSignalBlocked)
{
  TestDevices devices(dir_.path(), "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel AT Port (COM7)\tCOM7\n");
  const auto tool = dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe";
  InstallFakeTool(tool, "done\n");
  WriteBytes(tool.string() + ".sigmask", "");
  auto r = Run({L"-p=7", L"-m=2", L"-f=prog.mbn"});
  EXPECT_EQ(2, r.second);
  EXPECT_EQ("", ReadText(tool.string() + ".blocked")) << r.first;
}
#endif

// A whole update on the module's AT port: the flash tools are fakes beside the program, the module
// a simulation on a pty; its AT port and download port are both listed, so neither the switch nor
// the restart waits. Its diagnostics port, listed last, has nothing behind it: the restart wait must
// come back to the AT port the run started on. Natively the test drives the program's clock: time
// moves only once the module has answered what it was sent and the answer was read, so the AT waits
// never close early however slowly the machine runs, and the pauses take no time. Under wine the
// module sits at the far end of a line whose near end is COM7 (the wine pty run joins them); there
// the pauses are shortened and the AT waits keep their real time-outs; without that run the test is
// skipped.
TEST_F(ConsoleTest, WholeAtPortUpdateEndToEnd)
{
#ifdef _WIN32
  if (!std::getenv("MODFLASH_WINE_PEER_COM"))
    GTEST_SKIP() << "no line is mapped to COM7 in this run (the wine pty run with a pair maps one)";
#endif
  InstallFakeTool(dir_.path() / "ProtocolServer.exe", "ok\n");
  InstallFakeTool(dir_.path() / "BinLoader.exe", "50%\n100%\n");
  std::filesystem::create_directories(dir_.path() / "fw dir");
  for (const char *f : {"prog_firehose.mbn", "rawprogram0.xml", "patch0.xml"})
    WriteBytes(dir_.path() / "fw dir" / f, "<data/>");
  WriteBytes(dir_.path() / "fw dir" / "modem_ver.txt", "ZR501GLV02\n");
  WriteBytes(dir_.path() / "ATSettings.ini",
             "[PROJECT_TYPE]\nMODULE=ZR501\n[MARK_TYPE]\nCGMM=AT+CGMM\nCGMR=AT+CGMR\n[SYS_TYPE]\nSYSCMD=AT+SYSCMD\n"
             "[NV_TYPE]\nGTSN=AT+GTSN\nCFSN=AT+CFSN\nCGSN=AT+CGSN\n[NV_INFO]\nNVFASTFLASH=1\n");
  TestDevices devices(dir_.path(),
                      "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel USB AT Port (COM7)\tCOM7\n"
                      "USB\\VID_05C6&PID_9008\\5&3F&0&4\tQualcomm HS-USB QDLoader 9008 (COM12)\tCOM12\n"
                      "USB\\VID_3C5A&PID_0100&MI_00\\6&1A2B&0&0000\tVantrel USB Diagnostics (COM3)\tCOM3\n");
  Scenario s;
  s.sn = "SN0042";
  s.imei = "861234567890123";
#ifdef _WIN32
  ASSERT_TRUE(devices.complete());
  PeerComModule module(s);
  ASSERT_TRUE(module.available()) << "the far end of the line did not open";
#else
  PtyModule module(dir_.path(), 7, s);
#endif
  const std::filesystem::path programmer = dir_.path() / "fw dir" / "prog_firehose.mbn";
#ifdef _WIN32
  SetEnv("MODFLASH_TIME_SCALE", "1000");
  auto r = Run({L"--port=7", L"-m=1", L"-f=" + programmer.wstring()});
  UnsetEnv("MODFLASH_TIME_SCALE");
#else
  ClockDriver clock(dir_.path() / "clock", [&] { return module.Idle(); });
  auto r = Run({L"--port=7", L"-m=1", L"-f=" + programmer.wstring()});
  EXPECT_GT(clock.Now(), 0u) << "the program's pauses did not go through the test";
#endif

  EXPECT_EQ(2, r.second);
  const std::string &out = r.first;
  EXPECT_NE(std::string::npos, out.find(LineEnds("Current Read Module FW=ZR501GLV01A02T01 !!! \n"))) << out;
  const std::string done = LineEnds("Done. \n");
  ASSERT_GE(out.size(), done.size());
  EXPECT_EQ(done, out.substr(out.size() - done.size())) << out;

  // The module was prepared, switched, and checked again after its restart.
  std::vector<std::string> want = {"AT+CGMM?", "AT+GTSN=0,5", "AT+GTSN=0,7", "ATI8", "at+syscmd=sys_reboot edl",
                                   "ATI8", "AT+GTSN=0,5"};
  std::vector<std::string> lines = module.sim().Lines();
  auto at = lines.begin();
  for (const std::string &w : want) {
    at = std::find(at, lines.end(), w);
    ASSERT_NE(lines.end(), at) << w;
    ++at;
  }
  // The tools got the package as single arguments, blank in its folder and all.
  auto sahara = FakeToolRuns(dir_.path() / "ProtocolServer.exe");
  ASSERT_EQ(1u, sahara.size());
  EXPECT_EQ((std::vector<std::string>{"-k", "-u", "12", "-s", "13:" + programmer.string()}), sahara[0]);
  auto loader = FakeToolRuns(dir_.path() / "BinLoader.exe");
  ASSERT_EQ(4u, loader.size());
  EXPECT_EQ("--sendxml=rawprogram0.xml", loader[0][1]);
  EXPECT_EQ("--search_path=" + (dir_.path() / "fw dir").string(), loader[0][2]);
  EXPECT_EQ("--reset", loader[3][1]);

  const std::string record = ReadText(dir_.path() / "UpgradeResult.ini");
  EXPECT_NE(std::string::npos, record.find("Step=10")) << record;
  EXPECT_NE(std::string::npos, record.find("Result=SUCCESS")) << record;
  const std::string log = ReadText(dir_.path() / "WholePKUpdate.log");
  for (const char *l : {"*************  WholePackageUpdate  *************", "Get module SN and IMEI informations!",
                        "Switch success! Prepare to update firmware...", "[INFO]: The SN and IMEI is exist!",
                        "************  WholePackageUpdate SUCCEED  ************"})
    EXPECT_NE(std::string::npos, log.find(l)) << l;
  EXPECT_EQ(std::string::npos, log.find("FAILED"));
}

// A run stopped after its download has ended well, while it waits for the module to answer again
// (it never does here): however the program ends, the record holds this run's failure and nothing of
// a success. The stop comes once the module was asked whether it is back. Natively the test then
// holds the program's clock at its next pause and stops it by SIGTERM, or kills it outright; under
// wine (with the line of WholeAtPortUpdateEndToEnd) it ends the program outright while the module's
// silence keeps the run waiting.
TEST_F(ConsoleTest, StopAfterTheDownloadEndToEnd)
{
#ifdef _WIN32
  if (!std::getenv("MODFLASH_WINE_PEER_COM"))
    GTEST_SKIP() << "no line is mapped to COM7 in this run (the wine pty run with a pair maps one)";
#endif
  InstallFakeTool(dir_.path() / "ProtocolServer.exe", "ok\n");
  InstallFakeTool(dir_.path() / "BinLoader.exe", "100%\n");
  std::filesystem::create_directories(dir_.path() / "fw");
  for (const char *f : {"prog_firehose.mbn", "rawprogram0.xml", "patch0.xml"})
    WriteBytes(dir_.path() / "fw" / f, "<data/>");
  WriteBytes(dir_.path() / "ATSettings.ini", "[PROJECT_TYPE]\nMODULE=ZR501\n[SYS_TYPE]\nSYSCMD=AT+SYSCMD\n");
  TestDevices devices(dir_.path(),
                      "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel USB AT Port (COM7)\tCOM7\n"
                      "USB\\VID_05C6&PID_9008\\5&3F&0&4\tQualcomm HS-USB QDLoader 9008 (COM12)\tCOM12\n");
#ifdef _WIN32
  ASSERT_TRUE(devices.complete());
#endif
  struct Case {
    const char *name;
    int signal;  // natively
    int code;    // the program's exit code; -1 when a signal ended it
  } const cases[] = {
#ifdef _WIN32
      {"ended", 0, 9},
#else
      {"SIGTERM", SIGTERM, 2},
      {"SIGKILL", SIGKILL, -1},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordSuccess();
    std::filesystem::remove(dir_.path() / "BinLoader.exe.args");
    Scenario s;
    s.silent = true;
#ifdef _WIN32
    PeerComModule module(s);
    ASSERT_TRUE(module.available()) << "the far end of the line did not open";
#else
    PtyModule module(dir_.path(), 7, s);
#endif
    // Anything sent after the switch comes from the wait for the module's return.
    auto askedBack = [&] {
      const std::vector<std::string> lines = module.sim().Lines();
      auto edl = std::find(lines.begin(), lines.end(), "at+syscmd=sys_reboot edl");
      return edl != lines.end() && edl + 1 != lines.end();
    };
    const std::vector<std::wstring> argv = {ToolPath(exe_), L"--port=7", L"-m=1",
                                            L"-f=" + (dir_.path() / "fw" / "prog_firehose.mbn").wstring()};
#ifdef _WIN32
    SetEnv("MODFLASH_TIME_SCALE", "1000");
    StartedProgram program(argv);
    UnsetEnv("MODFLASH_TIME_SCALE");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(WaitUntil(askedBack, std::chrono::seconds(120)));
#else
    std::atomic<bool> held{false}, ended{false};
    ClockDriver clock(dir_.path() / "clock", [&] {
      if (ended)
        return true;
      if (askedBack()) {
        held = true;
        return false;
      }
      return module.Idle();
    });
    StartedProgram program(argv);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }, std::chrono::seconds(120)));
#endif
    EXPECT_EQ(4u, FakeToolRuns(dir_.path() / "BinLoader.exe").size());  // the download ran to its end
    const int code = program.End(c.signal);
#ifndef _WIN32
    ended = true;
#endif
    const std::string &out = program.out();
    EXPECT_EQ(c.code, code) << out;
    EXPECT_EQ(c.code == 2, out.find("[ERROR] Stopped before the end: the update did not finish.\n") != std::string::npos)
        << out;
    EXPECT_EQ(kRunFailed, Recorded());
  }
}

// A run cut short while its tool programs leaves no SUCCESS standing: the record says FAIL from
// before the module is touched, so even a program killed outright leaves that. Natively a stop by
// SIGTERM or SIGINT also ends the tool with the child it started and exits with 2; under Windows
// a tool does not outlive the program that started it, however that ended. The tool hangs, and
// its ceiling is far off: only the stop ends it.
TEST_F(ConsoleTest, RunCutShortRecordsFailAndLeavesNoToolRunning)
{
  const std::string device = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel AT Port (COM7)\tCOM7\n";
  TestDevices devices(dir_.path(), device);
#ifdef _WIN32
  ASSERT_TRUE(devices.complete());
#endif
  WriteBytes(dir_.path() / "ATSettings.ini", "[TOOL_INFO]\nTOOLTIMEOUT=3600\n");
  const auto tool = dir_.path() / "MTK_Flash_Tool" / "ThinModemFlashTool.exe";
  struct Case {
    const char *name;
    int signal;     // natively; under Windows the program is ended outright
    int code;       // the program's exit code; -1 when a signal ended it
    bool toolEnds;  // the tool and its child go with the program
  } const cases[] = {
#ifdef _WIN32
      {"ended", 0, 9, true},
#else
      {"SIGTERM", SIGTERM, 2, true},
      {"SIGINT", SIGINT, 2, true},
      // Last: a tool in a group of its own is beyond a program killed outright; it goes with the
      // test's folder.
      {"SIGKILL", SIGKILL, -1, false},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tool);  // a new file: the one an earlier case's tool runs may stay busy
    InstallFakeTool(tool, "Progress 10%\n");
    WriteBytes(tool.string() + ".hang", "");
    std::filesystem::remove(tool.string() + ".pids");
    RecordSuccess();
    StartedProgram program({ToolPath(exe_), L"-p=7", L"-m=2", L"-f=prog.mbn"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(WaitUntil([&] { return FakeToolPids(tool).size() == 2; }, std::chrono::seconds(120)));
    const int code = program.End(c.signal);
    const std::string &out = program.out();
    EXPECT_EQ(c.code, code) << out;
    EXPECT_EQ(c.code == 2, out.find("[ERROR] Stopped before the end: the update did not finish.\n") != std::string::npos)
        << out;
    EXPECT_EQ(std::string::npos, out.find("Done. "));
    const std::string record = Recorded();
    EXPECT_NE(std::string::npos, record.find("Result=FAIL\n")) << record;
    if (c.toolEnds) {
      for (unsigned long pid : FakeToolPids(tool))
        EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }, std::chrono::seconds(60))) << pid;
    }
  }
}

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
