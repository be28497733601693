// Helpers of the device module's tests: act calls with a request built from values, the answer's
// elements, the simulated modem's state and files of the sandbox (with the adapter's helpers).
// The tests run only inside tests/sandbox (ctest does it): the acts write under /tmp and /data
// and start reboot tools.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "qmi_test_util.h"
#include "vant_act.h"
#include "vant_act_call_test_util.h"
#include "vant_data_find.h"
#include "vant_device_internal.h"
#include "vant_device_pal_test_util.h"
#include "vant_modem_sim.h"
#include "vant_tlv.h"

namespace device_test {

// Writes a file, making its folders.
inline void write_file(const std::string &path, const std::string &text)
{
  std::string cmd = "mkdir -p '" + path.substr(0, path.rfind('/')) + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

inline void remove_file(const std::string &path)
{
  unlink(path.c_str());
}

// The next request of that message fails at the modem.
inline void sim_fail(const char *service, unsigned msg_id)
{
  sim_ctl(std::string(R"({"cmd":"fail","service":")") + service + R"(","msg_id":)" +
          std::to_string(msg_id) + R"(,"result":1,"error":3,"count":1})");
}

inline void sim_reset()
{
  sim_ctl(R"({"cmd":"reset"})");
}

using act_test::act_call;
using act_test::num;
using act_test::param;
using act_test::str;

}  // namespace device_test
