// The SMS tests' daemon fixture: a scenario for the simulated modem and its control requests.
#pragma once

#include <cstdio>

#include "daemon_fixture.h"
#include "vant_client_test_util.h"

namespace e2e {

inline constexpr char kScenario[] = "/tmp/sms-e2e-scenario.json";
inline constexpr uint32_t kSmsModule = 6;

// Received "Hello World!" from +31641600986, GSM 7-bit.
inline constexpr char kDeliver[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8329BFD065DDF72363904";
// Received "€Δé" from +31641600986, GSM 7-bit: an escape pair, a Greek capital, a Latin-1 letter.
inline constexpr char kDeliverEuro[] = "07911326040000F0040B911346610089F6000020806291731408049B32A400";
// Stored outgoing "hellohello" to +46708251358, relative validity 170.
inline constexpr char kSubmit[] = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
// Status report of message 1 to 1234, status 0.
inline constexpr char kStatusReport[] = "000601048121432080629173140820806291731408" "00";
// Command 1 on message 0 to 1234, no command data.
inline constexpr char kCommand[] = "0002010001000481214300";
// Ten UCS2 characters "AAAAAAAAAA".
inline constexpr char kUcs2[] =
    "00040481214300082080629173140814" "0041004100410041004100410041004100410041";

class SmsTest : public DaemonTest {
 protected:
  void TearDown() override
  {
    DaemonTest::TearDown();
    unlink(kScenario);
  }

  // One control request to the simulated modem of the running daemon; the reply line.
  static std::string modem(const std::string &json)
  {
    std::string cmd = std::string(VANT_MODEM_TOOL) + " send '" + json + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    if (p)
      pclose(p);
    EXPECT_NE(out.find("\"ok\":true"), std::string::npos) << json << " -> " << out;
    return out;
  }
  static std::string modem_get(const std::string &key)
  {
    return modem(R"({"cmd":"get","key":")" + key + "\"}");
  }
  static void store(const char *storage, const char *status, const std::string &pdu, int index)
  {
    modem(std::string(R"({"cmd":"sms_store","storage":")") + storage + R"(","status":")" + status +
          R"(","pdu":")" + pdu + R"(","index":)" + std::to_string(index) + "}");
  }
  void start_with(const std::string &scenario)
  {
    write_file(kScenario, scenario);
    start({{"VANT_MODEM_SCENARIO", kScenario}});
    connect();
  }
  // Data entries of +CMGS, +CMGW and +CNMA on client c.
  // Opens an entry with line on c; false when the command was answered instead of prompting.
  static bool prompt(vant_test_client &c, const std::string &line, int *code = nullptr)
  {
    uint32_t v = c.send_line(line);
    for (;;) {
      vant_client_frame f;
      if (!c.raw().recv_frame(&f, kLimitMs)) {
        ADD_FAILURE() << line << ": nothing came";
        return false;
      }
      if (f.type == VANT_FRAME_DATA_PROMPT && f.value == v) {
        c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kSmsModule) + u32le(0));
        return true;
      }
      if (f.type == VANT_FRAME_RESULT && f.value == v) {
        if (code)
          *code = f.code;
        return false;
      }
      c.others().push_back(f);
    }
  }
  // Types the chunks; the bytes the client saw until the exit frame, and its code.
  static std::string type(vant_test_client &c, const std::vector<std::string> &chunks, int *exit_code)
  {
    for (const auto &chunk : chunks)
      c.send(VANT_FRAME_DATA, 0, u32le(kSmsModule) + chunk);
    std::string seen;
    vant_client_frame f;
    for (;;) {
      vant_client_frame g;
      if (!c.raw().recv_frame(&g, kLimitMs)) {
        ADD_FAILURE() << "no exit frame";
        return seen;
      }
      if (g.type == VANT_FRAME_DATA_ECHO && g.payload.size() >= 12)
        seen += g.payload.substr(12);
      else if (g.type == VANT_FRAME_URC)
        c.others().push_back(g);
      if (g.type == VANT_FRAME_DATA_EXIT) {
        *exit_code = static_cast<int32_t>(u32_at(g.payload, 4));
        return seen;
      }
    }
  }
  // The answer of each command, in order.
  void expect_answers(const std::vector<std::pair<std::string, std::string>> &cases)
  {
    for (const auto &c : cases)
      EXPECT_EQ(at(c.first), c.second) << c.first;
  }
};

inline const std::string kError = "\r\nERROR\r\n";

}  // namespace e2e
