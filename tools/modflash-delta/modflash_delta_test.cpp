#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "driven_clock_test_util.h"
#include "module_sim.h"
#include "platform_test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string kAt = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002";

class DeltaToolTest : public ::testing::Test {
 protected:
  DeltaToolTest()
  {
    fs::copy_file(MODFLASH_DELTA_PATH, dir_.path() / "modflash-delta");
    mftest::WriteBytes(dir_.path() / "ATSettings.ini",
                       "[PROJECT_TYPE]\nMODULE=Common\n[MARK_TYPE]\nCGMR=AT+CGMR\nGTUDSET=AT+GTUDSET\nGTUD=AT+GTUD\n"
                       "GTUDCHECK=AT+GTUDCHECK\nGTDELTA=AT+GTDELTA\n");
    Devices("7");
    mftest::SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  }
  ~DeltaToolTest() override { mftest::UnsetEnv("MODFLASH_DEVICES"); }

  void Devices(const std::string &com)
  {
    std::string text = com.empty() ? "" : kAt + "\tVantrel USB AT Port (COM" + com + ")\t\n";
    mftest::WriteBytes(dir_.path() / "devices.new", text);
    fs::rename(dir_.path() / "devices.new", dir_.path() / "devices.txt");  // never seen half written
  }

  // Runs the tool; its standard output lines, and its exit code.
  int Run(const std::string &args, std::string &out)
  {
    std::string command = "cd '" + dir_.path().string() + "' && ./modflash-delta " + args + " 2>err.txt";
    FILE *p = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  mftest::ScratchDir dir_;
};

// The tool's clock is driven by the test: time moves only once the module has answered. The module
// restarts once it has taken the start command: its port vanishes, and comes back ten seconds later
// on the tool's clock. Time waits for the tool to have told each change, so that it sees the port's
// return as an arrival.
TEST_F(DeltaToolTest, RunsTheDeltaFlow)
{
  mftest::Scenario s;
  s.versionAfter = "ZR501GLV01A02T02";
  mftest::PtyModule module(dir_.path(), 7, s);
  mftest::WriteBytes(dir_.path() / "delta.zip", std::string(600000, 'x') + "\r\n\\end");
  std::atomic<int> changes{0};  // 1: the port is gone, 2: it is back
  uint64_t goneAt = 0;
  auto told = [&] {
    const std::string err = mftest::ReadText(dir_.path() / "err.txt");
    return err.find("port COM7 left") != std::string::npos &&
           (changes < 2 || err.find("port COM7 arrived") != std::string::npos);
  };
  mftest::ClockDriver clock(
      dir_.path() / "clock", [&] { return module.Idle() && (changes == 0 || told()); },
      [&](uint64_t now) {
        if (changes == 0 && module.sim().Delta().started > 0) {
          Devices("");
          goneAt = now;
          changes = 1;
        } else if (changes == 1 && now - goneAt >= 10000) {
          Devices("7");
          changes = 2;
        }
      });
  std::string out;
  int code = Run("7 delta.zip", out);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(code, 0) << out;
  for (const char *line : {"8533 [Foat Info]---> Step 1: Connect AT port...\n", "8528 40\n", "8528 80\n",
                           "8528 81\n", "8528 82\n", "8533 Device reboot succeeded !\n", "8528 100\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  EXPECT_EQ(out.substr(out.size() - 7), "8526 0\n");
  EXPECT_NE(out.find("8525 AT+GTUD=76742,"), std::string::npos);
  EXPECT_NE(out.find("\\r\\n"), std::string::npos);
  EXPECT_TRUE(module.sim().Delta().image == std::string(600000, 'x') + "\r\n\\end");
  EXPECT_NE(mftest::ReadText(dir_.path() / "Modflash_Foat.log").find("FoatUpdate SUCCEED"), std::string::npos);
}

TEST_F(DeltaToolTest, BadArgumentsAndFailedRuns)
{
  std::string out;
  for (const std::string &args : {std::string(""), std::string("x delta.zip"), std::string("7"),
                                  "7 " + std::string(512, 'a')}) {
    EXPECT_EQ(Run(args, out), 2) << args.substr(0, 20);
  }
  EXPECT_EQ(out, "");
  // No port behind COM9: one failure message, a box on standard error, exit code 1.
  EXPECT_EQ(Run("9 delta.zip", out), 1);
  EXPECT_EQ(out, "8533 [Foat Info]---> Step 1: Connect AT port...\n8527 0\n");
  EXPECT_EQ(mftest::ReadText(dir_.path() / "err.txt"), "box: Serial port open failed!\n");
}

}  // namespace
