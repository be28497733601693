// What the device-act end-to-end tests share: the daemon that also serves the API-only device acts
// over AT, one client, the stubs' command log and fixture files written from inside the sandbox.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "daemon_fixture.h"

namespace e2e {

constexpr char kFakeBin[] = "/tmp/device-e2e-bin";
constexpr char kApiDaemonReady[] = "/tmp/vant_device_api_daemon_ready";
constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";

inline void write_fixture(const std::string &path, const std::string &text, mode_t mode = 0644)
{
  write_file(path, text);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

class DeviceActsTest : public DaemonTest {
 protected:
  void TearDown() override
  {
    DaemonTest::TearDown();
    ASSERT_EQ(system((std::string("rm -rf ") + kFakeBin).c_str()), 0);
  }

  // Starts the daemon with the API acts on AT and waits until its device module has finished its
  // self-init (an act queued behind it has been answered); commands() then starts afresh.
  // fake_bin: tools of kFakeBin come first on its PATH.
  void start_device(bool fake_bin = false)
  {
    std::vector<std::pair<std::string, std::string>> env;
    if (fake_bin)
      env.push_back({"PATH", std::string(kFakeBin) + ":" + getenv("PATH")});
    unlink(kApiDaemonReady);
    start(env, VANT_DEVICE_API_DAEMON_PATH);
    ASSERT_TRUE(wait_until([] { return exists(kApiDaemonReady); }));
    connect();
    at("AT+GTLOGLVL?");
    commands_from_ = read_file(kCommandsLog).size();
  }
  // A tool of the daemon's own PATH (see start_device).
  static void fake_tool(const std::string &name, const std::string &script)
  {
    write_fixture(std::string(kFakeBin) + "/" + name, "#!/bin/sh\n" + script, 0755);
  }

  // Waits (bounded) until a recorded line equals line.
  bool recorded(const std::string &line) const
  {
    return wait_until([&] {
      for (const std::string &l : commands())
        if (l == line)
          return true;
      return false;
    });
  }
};

}  // namespace e2e
