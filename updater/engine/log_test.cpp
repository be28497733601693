/*
 * Tests CFoatLog and WriteWholePkLog on the fixture's virtual clock, which stands at 01-05
 * 09:03:07.250. CFoatLog writes Modflash_Foat.log in the program directory: a banner, then one
 * line per message stamped "MM-DD hh:mm:ss:mmm: ". Whether the log is open is settled by the first
 * Enable or write. WriteWholePkLog appends stamped lines to WholePKUpdate.log in the current
 * folder and echoes each message to standard output.
 */
#include <filesystem>
#include <thread>

#include "engine_test_util.h"
#include "foat_log.h"

namespace {

class LogTest : public mftest::EngineTest {
 protected:
  std::string LogText() { return mftest::ReadText(dir_.path() / "Modflash_Foat.log"); }
};

const std::string kRule(94, '-');
// Each banner line is 94 characters wide: 1 + 42 + 9 for "log start" + 41 + 1.
const std::string kBanner = kRule + "\n|" + std::string(42, ' ') + "log start" + std::string(41, ' ') + "|\n" + kRule + "\n";

TEST_F(LogTest, BannerThenOneStampedLinePerMessage)
{
  CFoatLog log;
  log.Enable(true);
  // No arguments are given, and the expected line keeps %d, %s and the CR as written.
  log.WriteFormat(3, "Get_VER(): send = [ATI8\r], recv = [%d %s]");
  clock_.Advance(1);
  // Wide text is stored as UTF-8: é becomes C3 A9 and 中 becomes E4 B8 AD.
  log.Write(1, L"caf\u00e9 \u4e2d");
  EXPECT_EQ(LogText(), kBanner +
                           "01-05 09:03:07:250: Get_VER(): send = [ATI8\r], recv = [%d %s]\n"
                           "01-05 09:03:07:251: caf\xc3\xa9 \xe4\xb8\xad\n");
#ifdef _WIN32
  std::string bytes;
  ASSERT_TRUE(mfplat::ReadWholeFile(dir_.file("Modflash_Foat.log"), bytes));
  // The first 96 bytes hold the 94 dashes and CR LF.
  EXPECT_EQ(bytes.substr(0, 96), kRule + "\r\n");  // text mode stores CR LF
#endif
}

TEST_F(LogTest, EnableDecidesOnce)
{
  {
    CFoatLog log;
    log.WriteFormat(1, "before enable");  // initialises the log closed
    log.Enable(true);
    log.WriteFormat(1, "after enable");
  }
  // A write before Enable(true) leaves no log file.
  EXPECT_EQ(LogText(), "<missing>");
  {
    CFoatLog log;
    log.Enable(false);
    log.Enable(true);
    log.WriteFormat(1, "x");
  }
  EXPECT_EQ(LogText(), "<missing>");
  {
    CFoatLog log;
    log.Enable(true);
    log.Enable(false);  // an open log stays open
    log.WriteFormat(1, "kept");
  }
  EXPECT_EQ(LogText(), kBanner + "01-05 09:03:07:250: kept\n");
}

TEST_F(LogTest, MissingFoldersAreMadeAndLongMessagesCut)
{
  // The program directory is a nested a/b path that is not there yet.
  mfplat::SetProgramDirectory(dir_.dir() + L"a" + mfplat::NativePath(L"\\") + L"b");
  CFoatLog log;
  log.Enable(true);
  log.WriteFormat(1, std::string(5000, 'm').c_str());
  std::string text = mftest::ReadText(dir_.path() / "a" / "b" / "Modflash_Foat.log");
  // The 5000-character message keeps 4095 characters.
  EXPECT_EQ(text, kBanner + "01-05 09:03:07:250: " + std::string(4095, 'm') + "\n");
}

TEST_F(LogTest, ConcurrentWritersKeepWholeLines)
{
  CFoatLog log;
  log.Enable(true);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i)
        log.WriteFormat(1, std::string(300, static_cast<char>('a' + t)).c_str());
    });
  for (auto &w : writers)
    w.join();
  std::istringstream in(LogText());
  std::string line;
  int lines = 0;
  // Skips the three banner lines.
  for (int i = 0; i < 3; ++i)
    std::getline(in, line);
  while (std::getline(in, line)) {
    ++lines;
    // 20 characters of stamp plus 300 copies of one letter: no line mixes two writers.
    ASSERT_EQ(line.size(), 20u + 300u);
    EXPECT_EQ(line.find_first_not_of(line[20], 20), std::string::npos);
  }
  // 4 writers times 200 messages.
  EXPECT_EQ(lines, 800);
}

class WholePkLogTest : public mftest::EngineTest {
 protected:
  // WholePKUpdate.log goes to the current folder, so each test runs inside its temporary directory
  // and the destructor restores the old one.
  WholePkLogTest() : oldCwd_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~WholePkLogTest() override { std::filesystem::current_path(oldCwd_); }

  // Writes one message; returns what was echoed to standard output.
  std::string Write(const std::string &message)
  {
    testing::internal::CaptureStdout();
    WriteWholePkLog(message.c_str());
    return testing::internal::GetCapturedStdout();
  }

 private:
  std::filesystem::path oldCwd_;
};

TEST_F(WholePkLogTest, StampedLinesInTheCurrentFolder)
{
  EXPECT_EQ(Write("Sahara 100%d done"), "Sahara 100%d done\n");
  clock_.Advance(3000);
  // A 300-character message is cut to 255 on standard output and in the log. The 3000 ms advance
  // shows as 09:03:10.
  EXPECT_EQ(Write(std::string(300, 'z')), std::string(255, 'z') + "\n");
  EXPECT_EQ(mftest::ReadText(dir_.path() / "WholePKUpdate.log"),
            "[2026/01/05/ 09:03:07]: Sahara 100%d done\n"
            "[2026/01/05/ 09:03:10]: " + std::string(255, 'z') + "\n");
}

// A line that names a file keeps all of it, in the log and on standard output.
TEST_F(WholePkLogTest, LineNamingAFileIsWrittenWhole)
{
  // Longer than the 255-character cut, yet kept whole by the file-naming variant.
  const std::string named = "Their backup: " + std::string(300, 'd') + "\\NVBAK\\Time_1000_nvbak.bin";
  testing::internal::CaptureStdout();
  WriteWholePkLogNamingFile(named.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), named + "\n");
  EXPECT_EQ(mftest::ReadText(dir_.path() / "WholePKUpdate.log"), "[2026/01/05/ 09:03:07]: " + named + "\n");
}

TEST_F(WholePkLogTest, NoEchoWhenTheFileCannotBeOpened)
{
  // A folder with the log's name cannot be opened as a file, and nothing is echoed.
  std::filesystem::create_directory(dir_.path() / "WholePKUpdate.log");  // a folder in the way
  EXPECT_EQ(Write("lost"), "");
}

}  // namespace
