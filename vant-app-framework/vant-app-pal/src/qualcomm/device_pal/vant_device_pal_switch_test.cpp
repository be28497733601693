// Switches and reboots. The reboot tools are the sandbox's recording stubs: what they were asked
// to do lands in /.sandbox/commands.log.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "qmi_dms_v01.h"
#include "vant_device_pal_test_util.h"
#include "vant_file_ops.h"

namespace {

const char kFifo[] = "/tmp/diagen.fifo";
const char kCommands[] = "/.sandbox/commands.log";

using SwitchTest = DevicePalTest;

TEST_F(SwitchTest, DownloadModeRebootsPickTheRowByPrefix)
{
  struct Case {
    const char *name;
    int want;
    const char *command;  // the stub's log line
  } cases[] = {
      {"edl", 0, "sys_reboot edl"},
      {"fast", 0, "sys_reboot bootloader"},
      {"rec", 0, "sys_reboot recovery"},
      {"boot", 3, nullptr},
      {"edlx", 3, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = read_file(kCommands).size();
    EXPECT_EQ(vant_device_pal_set_gtdlmode(c.name), c.want);
    if (c.command) {
      EXPECT_TRUE(file_gets(kCommands, std::string(c.command) + "\n"));
    } else {
      EXPECT_EQ(read_file(kCommands).size(), before);
    }
  }
  EXPECT_EQ(vant_device_pal_set_gtdlmode(nullptr), 3);
}

TEST_F(SwitchTest, RebootGoesToLowPowerThenRestarts)
{
  ASSERT_EQ(system("mkdir -p /sys/power && touch /sys/power/autosleep"), 0);
  EXPECT_EQ(vant_device_pal_reboot(), 0);
  EXPECT_EQ(sim_get("operating_mode"), "1");
  EXPECT_EQ(read_file("/sys/power/autosleep"), "off\n");
  EXPECT_TRUE(file_gets("/.sandbox/kmsg.log", "cread cfun thread ok"));
  EXPECT_TRUE(file_gets(kCommands, "sys_reboot\n"));
}

TEST_F(SwitchTest, DumpAndAdbSwitches)
{
  const char node[] = "/sys/module/msm_poweroff/parameters/download_mode";
  unlink(node);
  EXPECT_EQ(vant_device_pal_set_dumpen(1), VANT_FILE_OPEN_FAILED);  // no such node
  ASSERT_EQ(system("mkdir -p /sys/module/msm_poweroff/parameters"), 0);
  std::ofstream(node) << "0";
  EXPECT_EQ(vant_device_pal_set_dumpen(1), 0);
  EXPECT_EQ(read_file(node), "1");

  EXPECT_EQ(vant_device_set_adben(1), 0);
  EXPECT_TRUE(exists("/data/adbdlock"));
  EXPECT_EQ(vant_device_set_adben(0), 0);
  EXPECT_FALSE(exists("/data/adbdlock"));
  // A lock that cannot be made (its path leads into a missing folder) is reported.
  ASSERT_EQ(symlink("/no-such-folder/adbdlock", "/data/adbdlock"), 0);
  EXPECT_EQ(vant_device_set_adben(1), -1);
  unlink("/data/adbdlock");
}

volatile sig_atomic_t g_sigints = 0;

// A stop request (SIGINT) that comes while a switch runs its shell command still reaches the
// daemon's handler: the command must not be run the way system() runs it, which ignores SIGINT
// in the caller meanwhile.
TEST_F(SwitchTest, StopRequestDuringAShellCommandIsNotLost)
{
  const std::string bin = "/tmp/switch-test-bin";
  ASSERT_EQ(system(("mkdir -p " + bin).c_str()), 0);
  std::ofstream(bin + "/touch") << "#!/bin/sh\nkill -INT " << getpid() << "\n";
  ASSERT_EQ(chmod((bin + "/touch").c_str(), 0755), 0);
  std::string path = getenv("PATH");
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  g_sigints = 0;
  struct sigaction count = {}, old = {};
  count.sa_handler = [](int) { g_sigints = g_sigints + 1; };
  sigaction(SIGINT, &count, &old);

  EXPECT_EQ(vant_device_set_adben(1), 0);
  // Another thread of this process may take the signal a moment later.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       g_sigints == 0 && std::chrono::steady_clock::now() < end;)
    usleep(10000);

  sigaction(SIGINT, &old, nullptr);
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(system(("rm -rf " + bin).c_str()), 0);
  EXPECT_EQ(g_sigints, 1);
}

// The reader is another process; without one the switch fails at once instead of waiting.
TEST_F(SwitchTest, DiagSwitchNeverWaitsForTheFifoReader)
{
  unlink(kFifo);
  EXPECT_EQ(vant_device_pal_set_diagen(1), VANT_FILE_OPEN_FAILED);
  struct stat st;
  ASSERT_EQ(lstat(kFifo, &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  int reader = open(kFifo, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(vant_device_pal_set_diagen(0), 0);
  char got[8] = {0};
  EXPECT_EQ(read(reader, got, sizeof got - 1), 1);
  EXPECT_STREQ(got, "0");
  close(reader);
  unlink(kFifo);
}

TEST_F(SwitchTest, DiagSwitchWritesOnlyIntoItsOwnFifo)
{
  std::ofstream("/tmp/victim") << "keep";
  struct Case {
    const char *what;
    std::function<void()> plant;
  } cases[] = {
      {"link to a file", [] { ASSERT_EQ(symlink("/tmp/victim", kFifo), 0); }},
      {"plain file", [] { std::ofstream(kFifo) << "keep"; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    unlink(kFifo);
    c.plant();
    EXPECT_EQ(vant_device_pal_set_diagen(1), VANT_FILE_OPEN_FAILED);
    EXPECT_EQ(read_file("/tmp/victim"), "keep");
    EXPECT_EQ(read_file(kFifo), "keep");
  }

  // A link to a FIFO that has a reader is not followed either.
  unlink(kFifo);
  ASSERT_EQ(mkfifo("/tmp/other.fifo", 0664), 0);
  int reader = open("/tmp/other.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(symlink("/tmp/other.fifo", kFifo), 0);
  EXPECT_EQ(vant_device_pal_set_diagen(1), VANT_FILE_OPEN_FAILED);
  char got[4];
  EXPECT_EQ(read(reader, got, sizeof got), 0);  // nothing arrived
  close(reader);
  for (const char *f : {kFifo, "/tmp/other.fifo", "/tmp/victim"})
    unlink(f);
}

}  // namespace
