// Helpers of the device adapter's tests, which the device module's tests share. They run against
// the simulated modem, inside the sandbox only: the adapter writes under /tmp, /data and /sys and
// starts reboot tools.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "qmi_test_util.h"
#include "vant_device_pal.h"
#include "vant_modem_sim.h"

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool exists(const char *path)
{
  struct stat st;
  return lstat(path, &st) == 0;
}

// The binary stops before any test when it is not in the sandbox (its exchange folder is there).
inline const bool g_in_sandbox = [] {
  if (!exists("/.sandbox/commands.log")) {
    fprintf(stderr, "these tests run inside tests/sandbox only (ctest does it)\n");
    _exit(2);
  }
  return true;
}();

// Waits (bounded) until the file holds the text: logs and background shell commands are written
// a moment later.
inline bool file_gets(const char *path, const std::string &text, int ms = 60000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Every test starts from the scenario's modem with the adapter initialised and no /tmp files.
class DevicePalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(vant_device_pal_init(), 0);
  }
  void SetUp() override
  {
    sim_ctl(R"({"cmd":"reset"})");
    for (const char *f : {"/tmp/imei", "/tmp/imei_svn", "/tmp/revid", "/tmp/cfsn"})
      unlink(f);
  }
};
