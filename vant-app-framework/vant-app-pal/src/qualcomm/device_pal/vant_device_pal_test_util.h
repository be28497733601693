// Helpers of the device adapter's tests. They run against the simulated modem, inside the sandbox
// only: the adapter writes under /tmp, /data and /sys and starts reboot tools.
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

inline std::string read_file(const char *path)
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

// A state key of the simulated modem, as text.
inline std::string sim_get(const std::string &key)
{
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"get","key":")" + key + "\"}"));
  return r.str("value");
}

inline void sim_set(const std::string &key, const std::string &json_value)
{
  sim_ctl(R"({"cmd":"set","key":")" + key + R"(","value":)" + json_value + "}");
}

// Waits (bounded) until the file holds the text; for logs the sandbox fills a moment later.
inline bool file_gets(const char *path, const std::string &text, int ms = 5000)
{
  for (int waited = 0; waited < ms; waited += 10) {
    if (read_file(path).find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
