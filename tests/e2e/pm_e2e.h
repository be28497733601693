// The pm module's end-to-end fixture: the daemon with the wake locks, autosleep and the USB mode as
// fixture files in the sandbox's /sys and the pm configuration device as the simulated driver
// behind the modem's control socket, once the module's own set-up after start has run.
#pragma once

#include <unistd.h>

#include "daemon_fixture.h"
#include "modem_ctl.h"
#include "store_fault.h"

namespace e2e {
namespace pm {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";
constexpr char kWakeLock[] = "/sys/power/wake_lock";
constexpr char kWakeUnlock[] = "/sys/power/wake_unlock";
constexpr char kAutosleep[] = "/sys/power/autosleep";
constexpr char kUsbMode[] = "/sys/devices/platform/8a00000.ssusb/mode";
constexpr char kPmDev[] = "/dev/vant_pm_config";

inline bool starts_with(const std::string &text, const std::string &head)
{
  return text.compare(0, head.size(), head) == 0;
}

class PmTest : public StoreTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    ASSERT_EQ(system("rm -rf /data/*.db /sys/power /sys/devices"), 0);
    for (const char *f : {kWakeLock, kWakeUnlock, kAutosleep, kUsbMode, kPmDev})
      write_file(f, "");
    start();
    connect();
    wait_set_up();
  }
  void TearDown() override
  {
    StoreTest::TearDown();
    unlink(kPmDev);
  }
  void restart()
  {
    stop(SIGTERM);
    start();
    connect();
    wait_set_up();
  }
  // The module's set-up runs on its own after start; driving the wake-host output to rest is its
  // last step.
  void wait_set_up()
  {
    ASSERT_TRUE(wait_until([this] { return !drives().empty(); })) << "no set-up";
  }
  std::string last_request(const char *msg)
  {
    std::string r = modem_ctl(std::string(R"({"cmd":"last_request","service":"pm","msg_id":")") + msg + "\"}");
    size_t at = r.find("\"hex\":\"");
    return at == std::string::npos ? "" : r.substr(at + 7, r.find('"', at + 7) - at - 7);
  }
  // Every wake-host drive so far as "mode,level,mode,level...".
  std::string drives() { return modem_get_list("pm_wake_host_drives"); }
};

}  // namespace pm
}  // namespace e2e
