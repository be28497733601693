#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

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
    mftest::SetEnv("MODFLASH_TIME_SCALE", "1000");  // fixed pauses shrink; answers keep their time-outs
  }
  ~DeltaToolTest() override
  {
    mftest::UnsetEnv("MODFLASH_DEVICES");
    mftest::UnsetEnv("MODFLASH_TIME_SCALE");
  }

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

TEST_F(DeltaToolTest, RunsTheDeltaFlowInRealTime)
{
  mftest::Scenario s;
  s.versionAfter = "ZR501GLV01A02T02";
  mftest::PtyModule module(dir_.path(), 7, s);
  mftest::WriteBytes(dir_.path() / "delta.zip", std::string(600000, 'x') + "\r\n\\end");
  // The module restarts after the start command: its port vanishes, then returns.
  std::atomic<bool> stop{false};
  std::thread reboot([&] {
    while (!stop && module.sim().Delta().started == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stop)
      return;
    Devices("");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Devices("7");
  });
  std::string out;
  int code = Run("7 delta.zip", out);
  stop = true;
  reboot.join();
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
