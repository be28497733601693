#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "config_updater.h"
#include "kformat.h"
#include "platform_process.h"
#include "platform_text.h"
#include "serial_test_util.h"
#include "tool_output.h"
#include "tool_test_util.h"
#include "update_procedure.h"

namespace mftest {
namespace {

struct ScanCase {
  std::vector<const char *> chunks;
  std::string digits;  // of the last chunk
  int scaled;
  bool failed;         // in the last chunk
};

TEST(ToolOutputScan, PercentagesAndFailAcrossChunks)
{
  const ScanCase cases[] = {
      {{"Progress 12%"}, "12", 10, false},
      {{"12.5%"}, "12.5", 10, false},
      {{"100%"}, "100", 90, false},
      {{"99%"}, "99", 89, false},
      {{"1/2 75%"}, "75", 67, false},
      {{"%50"}, "", 0, false},
      {{"ab%"}, "", 0, false},
      {{"10% then 20% done"}, "20", 18, false},
      {{"ok"}, "", 0, false},
      {{"Download fail"}, "", 0, true},
      {{"Failed!"}, "", 0, true},
      {{"...FA", "IL..."}, "", 0, true},
      {{"progress 5", "0%"}, "50", 45, false},
      {{"x 5", " 0%"}, "0", 0, false},
  };
  for (const ScanCase &c : cases) {
    ToolOutputScan scan;
    bool failed = false;
    std::string digits;
    for (const char *chunk : c.chunks) {
      failed = scan.Failed(chunk);
      digits = scan.Percent(chunk);
      scan.Next(chunk);
    }
    EXPECT_EQ(c.digits, digits) << c.chunks.back();
    EXPECT_EQ(c.scaled, ToolOutputScan::ScaledProgress(digits)) << c.chunks.back();
    EXPECT_EQ(c.failed, failed) << c.chunks.back();
  }
}

TEST(ToolOutputLines, LinesJoinedAcrossChunks)
{
  struct Case {
    std::vector<const char *> chunks;
    std::vector<std::string> lines;
    std::string rest;
  } const cases[] = {
      {{"a\nb", "c\n"}, {"a", "bc"}, ""},
      {{"x\r", "\ny\r\n"}, {"x", "y"}, ""},
      {{"\n\n", "tail"}, {}, "tail"},
  };
  for (const Case &c : cases) {
    ToolOutputLines split;
    std::vector<std::string> lines;
    for (const char *chunk : c.chunks)
      for (const std::string &l : split.Take(chunk))
        lines.push_back(l);
    EXPECT_EQ(c.lines, lines) << c.chunks.front();
    EXPECT_EQ(c.rest, split.Rest()) << c.chunks.front();
  }
}

TEST(ToolCommandLine, WindowsQuotingKeepsEachArgumentWhole)
{
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"C:\\My Tools\\a.exe", L"\"C:\\My Tools\\a.exe\""},
      {L"13:C:\\fw dir\\prog.mbn", L"\"13:C:\\fw dir\\prog.mbn\""},
      {L"--search_path=C:\\fw dir\\", L"\"--search_path=C:\\fw dir\\\\\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {L"tab\there", L"\"tab\there\""},
      {L"C:\\no\\blank\\", L"C:\\no\\blank\\"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.second, mfplat::QuoteArgument(c.first));
  EXPECT_FALSE(mfplat::IsSafeArgument(L"a\nb"));
  EXPECT_FALSE(mfplat::IsSafeArgument(L"a\rb"));
  EXPECT_FALSE(mfplat::IsSafeArgument(std::wstring(L"a\0b", 3)));
  EXPECT_TRUE(mfplat::IsSafeArgument(L"a b\t\"c\""));
}

class ToolRunnerTest : public SerialTest {
 protected:
  // Each case takes its own tool name: under Windows a tool that is still ending keeps its file busy.
  std::filesystem::path Tool(const char *output, const std::string &name = "ProtocolServer.exe")
  {
    std::filesystem::path tool = dir_.path() / "My Tools" / name;
    InstallFakeTool(tool, output);
    return tool;
  }
  std::vector<unsigned> Messages()
  {
    std::vector<unsigned> m;
    for (const auto &p : sink_.posted())
      m.push_back(p.message);
    return m;
  }
  CUpdateProcedure proc_;
};

TEST_F(ToolRunnerTest, ProgramRunWithWindowReportsAndPassesArgumentsWhole)
{
  auto tool = Tool("Progress 100%\n");
  std::vector<std::wstring> argv = {ToolPath(tool), L"13:C:\\fw dir\\prog.mbn", L"x --reset", L"say \"hi\""};
  EXPECT_EQ(1, proc_.RunToolWithPipe(kWholeWindow, argv, 2));
  EXPECT_EQ(90, proc_.m_nProgress);

  auto posted = sink_.posted();
  ASSERT_EQ((std::vector<unsigned>{WM_UPD_CHILD_STARTED, WM_UPD_TOOL_TEXT, WM_UPD_TOOL_TEXT, WM_UPD_PROGRESS,
                                   WM_UPD_CHILD_ENDED}),
            Messages());
  EXPECT_NE(0u, posted[0].value);
  EXPECT_EQ(posted[0].value, posted[4].value);
  EXPECT_EQ("[info] Downloading, please wait...\n", posted[1].text);
  EXPECT_EQ(0, posted[1].lParam);
  EXPECT_EQ("Progress 100%\n", posted[2].text);
  EXPECT_EQ(99, posted[2].lParam);
  EXPECT_EQ(90u, posted[3].value);

  auto runs = FakeToolRuns(tool);
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ((std::vector<std::string>{"13:C:\\fw dir\\prog.mbn", "x --reset", "say \"hi\""}), runs[0]);
  EXPECT_NE(std::string::npos, WholeLog().find("[info] command:"));
  EXPECT_NE(std::string::npos, WholeLog().find("[info] stop pipe read file!"));
}

// Each line of the output is a line of its own in the whole-package log, also one split between
// two reads (a read takes at most 2047 bytes) or left without its end. A line that names a file is
// written whole, any other cut at 255 bytes; the window is sent the output as it was read.
TEST_F(ToolRunnerTest, EachLineOfTheOutputIsALogLine)
{
  struct Case {
    std::string output;
    std::vector<std::string> lines;
    int result;
  };
  std::vector<Case> cases(3);
  const std::string error = "Error: FAIL cannot read FBAK\\Time1_fsg_nvbak.fbak";
  for (int i = 0; i < 20; ++i) {
    cases[0].lines.push_back(kit::Format("step %02d done", i));
    cases[0].output += cases[0].lines.back() + "\n";
  }
  cases[0].output += error;
  cases[0].lines.push_back(error);
  const std::string progress = "Progress " + std::string(300, '.');
  cases[1] = {progress + "\r\nnext line", {progress.substr(0, 255), "next line"}, 1};
  const std::string backup = "Backup written: C:\\fw dir\\" + std::string(2100, 'd') + "\\NVBAK\\Time_1000_nvbak.bin";
  cases[2] = {backup + "\n", {backup}, 1};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    sink_.Clear();
    auto tool = Tool(c.output.c_str(), "lines" + std::to_string(n++) + ".exe");
    const std::string log0 = WholeLog();
    EXPECT_EQ(c.result, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool)}, 1));
    // The messages from the run's start to its end, without their stamps.
    std::vector<std::string> lines;
    bool started = false;
    const std::string log = WholeLogSince(log0);
    for (size_t pos = 0, nl; (nl = log.find('\n', pos)) != std::string::npos; pos = nl + 1) {
      const std::string line = log.substr(pos, nl - pos);
      if (line.size() < 24 || line[0] != '[' || line.compare(21, 3, "]: ") != 0)
        continue;
      const std::string message = line.substr(24);
      if (message.rfind("[info] stop pipe", 0) == 0 || message.rfind("[error] find [Fail]", 0) == 0)
        break;
      if (started)
        lines.push_back(message);
      started = started || message == "[info] Downloading, please wait...";
    }
    EXPECT_EQ(c.lines, lines);
    std::string shown;
    for (const auto &p : sink_.posted())
      if (p.message == WM_UPD_TOOL_TEXT && p.lParam == 99)
        shown += p.text;
    EXPECT_EQ(c.output, shown);
  }
}

// The verdict: "FAIL" in the output, the program run's progress, and a non-zero exit status or an
// ending signal whatever the tool printed.
TEST_F(ToolRunnerTest, VerdictByOutputStepAndExitStatus)
{
  struct Case {
    const char *output;  // null: a silent tool
    int step;
    int result;
    int progress;
    int exit = 0;
    int signal = 0;
  } const cases[] = {
      {"Progress 99%\n", 2, 0, 89},  // the program run must reach 90
      {"Progress 99%\n", 1, 1, 0},   // other runs post no progress
      {nullptr, 1, 1, 0},
      {nullptr, 2, 0, 0},
      {"Sahara fail\n", 1, 0, 0},
      {"firehose: Failed to open\n", 2, 0, 0},
      {"ERROR: no device found\n", 1, 0, 0, 1},
      {"Progress 100%\n", 2, 0, 90, 2},
      {nullptr, 1, 0, 0, 3},
#ifndef _WIN32
      {"Progress 100%\n", 2, 0, 90, 0, 9},
#endif
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    sink_.Clear();
    proc_.m_nProgress = 0;
    auto tool = Tool(c.output, "tool" + std::to_string(n++) + ".exe");
    if (c.exit)
      WriteBytes(tool.string() + ".exit", std::to_string(c.exit));
    if (c.signal)
      WriteBytes(tool.string() + ".signal", std::to_string(c.signal));
    const std::string log0 = WholeLog();
    EXPECT_EQ(c.result, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool)}, c.step));
    EXPECT_EQ(c.progress, proc_.m_nProgress);
    auto m = Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(WM_UPD_CHILD_STARTED, m.front());
    EXPECT_EQ(WM_UPD_CHILD_ENDED, m.back());
    const bool failedEnd = c.exit != 0 || c.signal != 0;
    const std::string end = c.signal ? "[error] The tool was ended by signal " + std::to_string(c.signal) + "!\n"
                                     : "[error] The tool ended with exit status " + std::to_string(c.exit) + "!\n";
    const std::string log = WholeLogSince(log0);
    EXPECT_EQ(failedEnd, log.find(end) != std::string::npos) << log;
    EXPECT_EQ(c.exit != 0, log.find("exit status") != std::string::npos) << log;
    auto texts = sink_.texts();
    EXPECT_EQ(failedEnd, std::find(texts.begin(), texts.end(), end) != texts.end());
  }
  EXPECT_NE(std::string::npos, WholeLog().find("[error] find [Fail] from info"));
}

// A tool that closes its output and goes on: the run waits for its exit and takes its status.
// The tool ends only once the run has seen the end of its output.
TEST_F(ToolRunnerTest, ToolThatOutlivesItsOutputIsWaitedFor)
{
  const std::pair<int, int> cases[] = {{0, 1}, {1, 0}};  // exit status, result
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    auto tool = Tool("Progress 100%\n", "linger" + std::to_string(n++) + ".exe");
    WriteBytes(tool.string() + ".detach", "");
    WriteBytes(tool.string() + ".exit", std::to_string(c.first));
    const std::string log0 = WholeLog();
    std::thread go([&] {
      WaitUntil([&] { return WholeLogSince(log0).find("[info] stop pipe read file!") != std::string::npos; },
                std::chrono::seconds(60));
      WriteBytes(tool.string() + ".go", "");
    });
    EXPECT_EQ(c.second, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool)}, 2));
    go.join();
  }
}

// A tool that fails by how it ends, leaving a helper running with its output closed, is ended
// with that helper: one in its group, also without the mark of the run in its environment, and
// one in a session of its own. The helper is gone once the run is over.
TEST_F(ToolRunnerTest, ToolThatFailsByItsEndIsEndedWithItsHelper)
{
  struct Case {
    const char *where;  // the fake tool's option that puts the helper there; null: in the group
    int exit;
    int signal;
  } const cases[] = {
      {nullptr, 1, 0},
#ifndef _WIN32
      {".bare", 1, 0},
      {".session", 1, 0},
      {nullptr, 0, 9},
#endif
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    auto tool = Tool("Progress 100%\n", "helper" + std::to_string(n++) + ".exe");
    WriteBytes(tool.string() + ".helper", "");
    if (c.where)
      WriteBytes(tool.string() + c.where, "");
    WriteBytes(tool.string() + (c.signal ? ".signal" : ".exit"), std::to_string(c.signal ? c.signal : c.exit));
    EXPECT_EQ(0, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool)}, 2));
    auto pids = FakeToolPids(tool);
    ASSERT_EQ(2u, pids.size());
    for (unsigned long pid : pids)
      EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }, std::chrono::seconds(60))) << pid;
  }
}

// A tool that ends while a helper it started holds its output open is judged when it ends, by its
// output and exit status: the engine's clock never nears the ceiling. A failed one (by its status,
// or a program run short of 90) is ended with its helper; a successful one is not failed for it,
// and its helper is left running. Should the run wait for the output's end, the clock passes the
// ceiling after a minute and the case fails instead of hanging.
TEST_F(ToolRunnerTest, ToolIsJudgedWhenItEndsWhileAHelperHoldsItsOutput)
{
  WriteBytes(dir_.path() / "ceiling.ini", "[TOOL_INFO]\nTOOLTIMEOUT=45\n");
  CConfigUpdater::GetInstance().LoadFromFile(dir_.file("ceiling.ini"));
  struct Case {
    int exit;
    const char *output;
    int result;
  } const cases[] = {
      {1, "Progress 100%\n", 0},
      {0, "Progress 100%\n", 1},
      {0, "Progress 50%\n", 0},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    proc_.m_nProgress = 0;
    auto tool = Tool(c.output, "holder" + std::to_string(n++) + ".exe");
    for (const char *ext : {".helper", ".holder"})
      WriteBytes(tool.string() + ext, "");
    WriteBytes(tool.string() + ".exit", std::to_string(c.exit));
    const uint32_t start = clock_.TickCount();
    std::atomic<bool> over{false};
    std::thread rescue([&] {
      if (!WaitUntil([&] { return over.load(); }, std::chrono::seconds(60)))
        clock_.Advance(45001);
    });
    const std::string log0 = WholeLog();
    EXPECT_EQ(c.result, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool)}, 2));
    over = true;
    rescue.join();
    EXPECT_EQ(0u, clock_.TickCount() - start);
    const std::string log = WholeLogSince(log0);
    EXPECT_EQ(c.exit != 0, log.find("[error] The tool ended with exit status 1!\n") != std::string::npos) << log;
    EXPECT_EQ(std::string::npos, log.find("did not finish")) << log;
    auto pids = FakeToolPids(tool);
    ASSERT_EQ(2u, pids.size());
    if (c.result == 0) {
      EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pids[1]); }, std::chrono::seconds(60))) << pids[1];
    } else {
      EXPECT_FALSE(ProcessEnded(pids[1])) << pids[1];  // it goes with the test's folder or this process
    }
  }
}

// A tool that hangs, silent, after a "FAIL" or with its output closed, is ended together with the
// child it started, also one in a session of its own: at once on "FAIL", or once the engine's
// clock has passed the ceiling of the settings (the test moves it when the tool is up). Either
// way the run fails. A child that starts a session of its own has done so before the tool prints
// anything, so only the end's search for the run's mark can reach it.
TEST_F(ToolRunnerTest, HangingToolIsEndedWithItsChild)
{
  WriteBytes(dir_.path() / "ceiling.ini", "[TOOL_INFO]\nTOOLTIMEOUT=45\n");
  CConfigUpdater::GetInstance().LoadFromFile(dir_.file("ceiling.ini"));
  struct Case {
    const char *output;
    const char *fail;  // the argument text that makes it print FAIL
    bool timedOut;
    bool session = false;  // the child starts a session of its own
    bool detach = false;   // the tool and its child close their output
  } const cases[] = {
      {"Progress 50%\n", nullptr, true},
      {nullptr, nullptr, true},
      {"Progress 50%\n", "13:", false},
      {"Progress 50%\n", "13:", false, true},
      {"Progress 100%\n", nullptr, true, true, true},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    sink_.Clear();
    proc_.m_nProgress = 0;
    auto tool = Tool(c.output, "hang" + std::to_string(n++) + ".exe");
    WriteBytes(tool.string() + ".hang", "");
    if (c.fail)
      WriteBytes(tool.string() + ".fail", c.fail);
    if (c.session)
      WriteBytes(tool.string() + ".session", "");
    if (c.detach)
      WriteBytes(tool.string() + ".detach", "");
    const std::string log0 = WholeLog();
    const uint32_t start = clock_.TickCount();
    std::thread time([&] {
      if (!c.timedOut)
        return;
      WaitUntil([&] { return FakeToolPids(tool).size() == 2; });  // checked below
      // A tool that closed its output has its time run out once the run has seen that end.
      if (c.detach)
        WaitUntil([&] { return WholeLog().find("[info] stop pipe read file!", log0.size()) != std::string::npos; });
      clock_.Advance(45001);
    });
    EXPECT_EQ(0, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool), L"13:prog.mbn"}, 2));
    time.join();
    EXPECT_EQ(c.timedOut ? 45001u : 0u, clock_.TickCount() - start);

    auto pids = FakeToolPids(tool);
    ASSERT_EQ(2u, pids.size());
    for (unsigned long pid : pids)
      EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); })) << pid;
    auto m = Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(WM_UPD_CHILD_ENDED, m.back());
    const std::string log = WholeLogSince(log0);
    EXPECT_EQ(c.timedOut, log.find("[error] The tool did not finish within 45 s, it is stopped!\n") != std::string::npos);
    EXPECT_EQ(!c.timedOut, log.find("[error] find [Fail] from info") != std::string::npos);
  }
}

// The ceiling counts from the tool's start whatever it prints: once the engine's clock has passed
// it, no more output is taken and the tool is ended with its child. The clock moves once the tool
// is up, when the run tells so (what the run did until then counts too), or while the first chunk
// is handled; the rest of the output, written at once, is waiting by then. A run that did not
// count that move would wait for ever: the clock moves once more after a minute.
TEST_F(ToolRunnerTest, CeilingHoldsWhileTheToolKeepsPrinting)
{
  WriteBytes(dir_.path() / "ceiling.ini", "[TOOL_INFO]\nTOOLTIMEOUT=45\n");
  CConfigUpdater::GetInstance().LoadFromFile(dir_.file("ceiling.ini"));
  std::string output;
  for (int i = 0; i < 200; ++i)  // more than one read takes, less than one write
    output += "Progress " + std::to_string(i % 10) + "%\n";
  const std::pair<intptr_t, int> cases[] = {{0, 0}, {99, 1}};  // lParam of the text that moves it, chunks
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    sink_.Clear();
    auto tool = Tool(output.c_str(), "print" + std::to_string(n++) + ".exe");
    WriteBytes(tool.string() + ".hang", "");
    const uint32_t start = clock_.TickCount();
    int chunks = 0;
    bool moved = false;
    sink_.onPost = [&](const RecordingSink::Posted &p) {
      if (p.message != WM_UPD_TOOL_TEXT)
        return;
      chunks += p.lParam == 99;
      if (p.lParam == c.first && !moved) {
        moved = true;
        WaitUntil([&] { return FakeToolPids(tool).size() == 2; });  // the tool and its child are up
        clock_.Advance(45001);
      }
    };
    std::atomic<bool> over{false};
    std::thread rescue([&] {
      if (!WaitUntil([&] { return over.load(); }, std::chrono::seconds(60)))
        clock_.Advance(45001);
    });
    EXPECT_EQ(0, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool)}, 2));
    over = true;
    rescue.join();
    sink_.onPost = nullptr;
    EXPECT_EQ(45001u, clock_.TickCount() - start);
    EXPECT_EQ(c.second, chunks);
    EXPECT_NE(std::string::npos, WholeLog().find("[error] The tool did not finish within 45 s, it is stopped!\n"));
    auto pids = FakeToolPids(tool);
    ASSERT_EQ(2u, pids.size());
    for (unsigned long pid : pids)
      EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); })) << pid;
    EXPECT_EQ(WM_UPD_CHILD_ENDED, Messages().back());
  }
}

// The command names the tool and the files it programs: it is logged whole, however deep their folder.
TEST_F(ToolRunnerTest, CommandLineIsLoggedWhole)
{
  auto tool = Tool("Progress 100%\n", "deep.exe");
  std::wstring prog = L"13:C:\\fw dir";
  for (int i = 0; i < 12; ++i)
    prog += L"\\package " + std::to_wstring(i) + L" of the firmware";
  prog += L"\\prog.mbn";
  ASSERT_LT(255u, prog.size());
  EXPECT_EQ(1, proc_.RunToolWithPipe(kWholeWindow, {ToolPath(tool), prog}, 1));
  const std::string command = "[info] command:\"" + mfplat::WideToAnsi(ToolPath(tool)) + "\" \"" +
                              mfplat::WideToAnsi(prog) + "\"";
  EXPECT_NE(std::string::npos, WholeLog().find("]: " + command + "\n")) << WholeLog();
}

TEST_F(ToolRunnerTest, StartFailuresSendNothing)
{
  std::vector<std::vector<std::wstring>> bad = {
      {ToolPath(dir_.path() / "missing.exe")},
      {ToolPath(Tool("100%")), L"line\nbreak"},
  };
  for (const auto &argv : bad) {
    EXPECT_EQ(0, proc_.RunToolWithPipe(kWholeWindow, argv, 1));
    EXPECT_TRUE(sink_.posted().empty());
  }
  EXPECT_TRUE(FakeToolRuns(dir_.path() / "My Tools" / "ProtocolServer.exe").empty());
  EXPECT_NE(std::string::npos, WholeLog().find("[error] Create process fail"));
}

TEST_F(ToolRunnerTest, ConsoleLinesWithoutWindow)
{
  auto tool = Tool("Progress 100%");
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, proc_.RunToolWithPipe(nullptr, {ToolPath(tool)}, 2));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(sink_.posted().empty());
  for (const char *line : {"[CALL]---->: Prepare execute command...\n", "[CALL]---->: Downloading, please wait...\n",
                           "[CALL]---->: Progress 100% \n", "[CALL]---->: ###### [90] !!! \n",
                           "[Info]---->: ############################## !!! \n"})
    EXPECT_NE(std::string::npos, out.find(line)) << line;
}

}  // namespace
}  // namespace mftest
