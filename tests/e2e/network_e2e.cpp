// The network commands of the daemon as an AT client sees them, against the simulated modem's
// network: signal, registration state in every URC mode, reject causes, registration URCs, and
// the commands left to the modem.
#include "network_e2e.h"

namespace e2e {
namespace {

constexpr char kRegistered[] =
    R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[8],"srv_status":2,"srv_capability":3,)"
    R"("roaming_indicator":1,"cell_id":26640385,"lac":4660,"mcc":1,"mnc":1})";
constexpr char kLteSysInfo[] = R"({"lte":{"tac":255},"sim_reject":1})";

class NetworkE2e : public NetworkTest {
 protected:
  void SetUp() override
  {
    NetworkTest::SetUp();
    start();
    connect();
  }
};

TEST_F(NetworkE2e, TestAndReadForms)
{
  struct {
    const char *cmd;
    std::string answer;
  } cases[] = {
      {"AT+CSQ=?", ok("+CSQ: (0-31,99),(0-7,99)")},
      {"AT+CSQ", ok("+CSQ: 24,99")},  // LTE -65 dBm
      {"AT+CSQ?", ok("+CSQ: 24,99")},
      {"AT+CESQ=?", ok("+CESQ: (0-63,99),(0-7,99),(0-96,255),(0-49,255),(0-34,255),(0-97,255)")},
      {"AT+CREG=?", ok("+CREG: (0-3)")},
      {"AT+CGREG=?", ok("+CGREG: (0-3)")},
      {"AT+CEREG=?", ok("+CEREG: (0-3)")},
      {"AT+GTPING=?", ok("+GTPING: (0,1),64")},
      {"AT+GTPING?", "\r\nOK\r\n"},
      {"AT+CREG?", ok("+CREG: 0,1")},
      {"AT+GTEMMC?", ok("+GTEMMC: 0,0,0")},
      {"AT+CREG=4", "\r\nERROR\r\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(c.cmd), c.answer) << c.cmd;
}

// Loopback answers; any other target has no route in the sandbox, so its runs fail at once.
TEST_F(NetworkE2e, PingReachableAndUnreachable)
{
  struct {
    const char *cmd;
    const char *answer;
  } cases[] = {
      {"AT+GTPING=0,\"127.0.0.1\"", "+GTPING: 1"},
      {"AT+GTPING=1,\"::1\"", "+GTPING: 1"},
      {"AT+GTPING=0,\"192.0.2.1\"", "+GTPING: 0"},
      {"AT+GTPING=1,\"2001:db8::1\"", "+GTPING: 0"},
      {"AT+GTPING=0", "+GTPING: 0"},  // the default target, a public address
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(c.cmd), ok(c.answer)) << c.cmd;
  // Three runs each, from an argument vector; the default target comes from the setting.
  EXPECT_TRUE(log_shows("ping cmd:ping -4 -c 2 -W 3 127.0.0.1>>>"));
  EXPECT_TRUE(log_shows("ping cmd:ping6 -c 2 -W 3 ::1>>>"));
  EXPECT_TRUE(log_shows("ping cmd:ping -4 -c 2 -W 3 8.8.8.8>>>"));
}

TEST_F(NetworkE2e, PingRefusesBadAddressesBeforeRunning)
{
  const char *cmds[] = {
      "AT+GTPING=0,\"010.0.0.1\"",   "AT+GTPING=0,\"10.0.0.256\"",
      "AT+GTPING=0,127.0.0.1",        "AT+GTPING=0,\"127.0.0.1\"x",
      "AT+GTPING=0,\"::1\"",         "AT+GTPING=1,\"127.0.0.1\"",
      "AT+GTPING=1",                  "AT+GTPING=2",
      "AT+GTPING=2,\"127.0.0.1\"",   "AT+GTPING=-1,\"127.0.0.1\"",
      "AT+GTPING=0,\"\"",             "AT+GTPING=0,\"-h\"",
      "AT+GTPING=0,\"127.0.0.1;touch /tmp/gtping-ran\"",
      "AT+GTPING=0,\"$(touch /tmp/gtping-ran)\"",
  };
  for (const char *cmd : cmds)
    EXPECT_EQ(at(cmd), "\r\nERROR\r\n") << cmd;
  EXPECT_FALSE(exists("/tmp/gtping-ran"));
  EXPECT_EQ(settled_log().find("ping cmd:"), std::string::npos);
}

TEST_F(NetworkE2e, SignalOfEachTechnology)
{
  struct {
    const char *signal;
    const char *csq;
    const char *cesq;
  } cases[] = {
      {R"({"gsm":{"rssi":-113}})", "+CSQ: 0,99", "+CESQ: 0,99,255,255,255,255"},
      {R"({"gsm":{"rssi":-52},"gsm_ber":3})", "+CSQ: 31,3", "+CESQ: 31,3,255,255,255,255"},
      {R"({"gsm":{"rssi":-125}})", "+CSQ: 99,99", "+CESQ: 99,99,255,255,255,255"},
      // The later technology wins: LTE over GSM.
      {R"({"gsm":{"rssi":-60},"lte":{"rssi":-80,"rsrq":-11,"rsrp":-95}})", "+CSQ: 17,99",
       "+CESQ: 17,99,255,255,18,46"},
      {R"({"lte":{"rssi":-60,"rsrq":-2,"rsrp":-30}})", "+CSQ: 27,99", "+CESQ: 27,99,255,255,34,97"},
      {R"({"wcdma":{"rssi":-121,"ecio":-10}})", "+CSQ: 0,99", "+CESQ: 0,99,0,29,255,255"},
      {R"({"wcdma":{"rssi":-24,"ecio":1}})", "+CSQ: 31,99", "+CESQ: 31,99,255,255,255,255"},
      {R"({"tdscdma":{"rssi":-70,"rscp":-90,"ecio":-3}})", "+CSQ: 126,99", "+CESQ: 126,99,255,255,255,255"},
      // CDMA and HDR have no CSQ form: not known, rather than -113 dBm.
      {R"({"cdma":{"rssi":-80,"ecio":-5}})", "+CSQ: 99,99", "+CESQ: 99,99,255,255,255,255"},
      {R"({"hdr":{"rssi":-75,"ecio":-4,"sinr":8}})", "+CSQ: 99,99", "+CESQ: 99,99,255,255,255,255"},
      {"{}", "+CSQ: 99,99", "+CESQ: 99,99,255,255,255,255"},
  };
  for (const auto &c : cases) {
    modem_set("signal", c.signal);
    EXPECT_EQ(at("AT+CSQ"), ok(c.csq)) << c.signal;
    EXPECT_EQ(at("AT+CESQ"), ok(c.cesq)) << c.signal;
  }
  // A failed signal request leaves every value unknown.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"nas","msg_id":"0x4F","transport":-3})"), "");
  EXPECT_EQ(at("AT+CSQ"), ok("+CSQ: 99,99"));
}

// Registration read forms in every mode, over registered, roaming, searching and denied states.
TEST_F(NetworkE2e, RegistrationReadFormsInEveryMode)
{
  struct state {
    const char *serving;
    const char *sys_info;
    int current_act;
  };
  const state registered{kRegistered, kLteSysInfo, 7};
  const state wcdma{
      R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[5],"srv_status":2,"srv_capability":3,)"
      R"("roaming_indicator":1,"cell_id":305419896,"lac":43981,"mcc":1,"mnc":1})",
      R"({"wcdma":{"lac":43981,"rac":18},"sim_reject":1})", 2};
  const state roaming{
      R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[8],"srv_status":2,"srv_capability":3,)"
      R"("roaming_indicator":0,"cell_id":26640385,"lac":4660,"mcc":1,"mnc":1})",
      kLteSysInfo, 7};
  const state searching{R"({"reg_state":2,"radio_if":[8],"srv_status":0})", kLteSysInfo, 7};
  const state denied{
      R"({"reg_state":3,"cs_attach":2,"ps_attach":2,"radio_if":[8],"srv_status":1,"srv_capability":3})",
      R"({"lte":{"tac":255},"lte_reject":{"domain":3,"cause":15},"sim_reject":1})", 7};
  struct {
    const state *st;
    const char *set;
    const char *read;
    std::string answer;
  } cases[] = {
      {&registered, "AT+CREG=0", "AT+CREG?", ok("+CREG: 0,1")},
      {&registered, "AT+CREG=1", "AT+CREG?", ok("+CREG: 1,1")},
      {&registered, "AT+CREG=2", "AT+CREG?", ok("+CREG: 2,1,\"1234\",\"01968001\",7")},
      {&registered, "AT+CREG=3", "AT+CREG?", ok("+CREG: 3,1,\"1234\",\"01968001\",7")},
      {&registered, "AT+CGREG=2", "AT+CGREG?", ok("+CGREG: 2,1,\"1234\",\"01968001\",7")},
      {&registered, "AT+CEREG=2", "AT+CEREG?", ok("+CEREG: 2,1,\"00FF\",\"01968001\",7")},
      {&registered, "AT+CEREG=1", "AT+CEREG?", ok("+CEREG: 1,1")},
      // The RAC shows with UTRAN only.
      {&wcdma, "AT+CGREG=2", "AT+CGREG?", ok("+CGREG: 2,1,\"ABCD\",\"12345678\",2,\"12\"")},
      {&wcdma, "AT+CREG=2", "AT+CREG?", ok("+CREG: 2,1,\"ABCD\",\"12345678\",2")},
      {&roaming, "AT+CREG=0", "AT+CREG?", ok("+CREG: 0,5")},
      {&roaming, "AT+CEREG=3", "AT+CEREG?", ok("+CEREG: 3,5,\"00FF\",\"01968001\",7")},
      {&searching, "AT+CREG=2", "AT+CREG?", ok("+CREG: 2,2")},
      {&searching, "AT+CGREG=3", "AT+CGREG?", ok("+CGREG: 3,2")},
      {&denied, "AT+CREG=3", "AT+CREG?", ok("+CREG: 3,3,,,,0,15")},
      {&denied, "AT+CGREG=3", "AT+CGREG?", ok("+CGREG: 3,3,,,,,0,15")},
      {&denied, "AT+CEREG=3", "AT+CEREG?", ok("+CEREG: 3,3,,,,0,15")},
      {&denied, "AT+CEREG=2", "AT+CEREG?", ok("+CEREG: 2,3")},
  };
  for (const auto &c : cases) {
    modem_set("sys_info", c.st->sys_info);
    modem_set("current_act", std::to_string(c.st->current_act));
    modem_set("serving_system", c.st->serving);
    EXPECT_EQ(at(c.set), "\r\nOK\r\n") << c.set;
    EXPECT_EQ(at(c.read), c.answer) << c.read << " after " << c.st->serving;
  }
  // Denied on LTE: the EMM cause of the reject, cached from an indication that may still be on
  // its way.
  EXPECT_TRUE(wait_until([this] { return at("AT+GTEMMC?") == ok("+GTEMMC: 7,15,0"); }));
}

// Registration URCs: +CREG before +CGREG before +CEREG, in the forms of each mode, and none when
// an indication changes nothing.
TEST_F(NetworkE2e, RegistrationUrcs)
{
  modem_set("sys_info", kLteSysInfo);
  for (const char *cmd : {"AT+CREG=1", "AT+CGREG=2", "AT+CEREG=3"})
    ASSERT_EQ(at(cmd), "\r\nOK\r\n");

  modem_set("serving_system", R"({"reg_state":2,"radio_if":[8],"srv_status":0})");
  ASSERT_TRUE(urcs_until("+CEREG"));
  EXPECT_EQ(urcs_, (std::vector<std::string>{"+CREG: 2", "+CGREG: 2", "+CEREG: 2"}));

  // The same state again: nothing; then registered, with location.
  urcs_.clear();
  ASSERT_NE(modem(R"({"cmd":"indicate","service":"nas","msg":"serving_system"})"), "");
  modem_set("serving_system", kRegistered);
  ASSERT_TRUE(urcs_until("+CEREG"));
  EXPECT_EQ(urcs_, (std::vector<std::string>{"+CREG: 1", "+CGREG: 1,\"1234\",\"01968001\",7",
                                             "+CEREG: 1,\"00FF\",\"01968001\",7"}));

  // A new cell alone: mode 1 stays silent, modes 2 and 3 report it.
  urcs_.clear();
  std::string moved = kRegistered;
  moved.replace(moved.find("26640385"), 8, "26640386");
  modem_set("serving_system", moved);
  ASSERT_TRUE(urcs_until("+CEREG"));
  EXPECT_EQ(urcs_, (std::vector<std::string>{"+CGREG: 1,\"1234\",\"01968002\",7",
                                             "+CEREG: 1,\"00FF\",\"01968002\",7"}));

  // Denied in the packet domain with a cause: +CGREG (mode 2) has no form for it, +CEREG (mode 3)
  // carries the cause.
  urcs_.clear();
  modem_set("sys_info", R"({"lte":{"tac":255},"lte_reject":{"domain":2,"cause":7},"sim_reject":1})");
  modem_set("serving_system",
            R"({"reg_state":3,"cs_attach":1,"ps_attach":2,"radio_if":[8],"srv_status":1,"srv_capability":3})");
  ASSERT_TRUE(urcs_until("+CEREG"));
  EXPECT_EQ(urcs_, (std::vector<std::string>{"+CREG: 0", "+CEREG: 3,,,,0,7"}));

  // Denied in both domains: a new cell alone sends the short forms with the causes.
  ASSERT_EQ(at_keep("AT+CREG=3"), "\r\nOK\r\n");
  modem_set("sys_info", R"({"lte":{"tac":255},"lte_reject":{"domain":3,"cause":15},"sim_reject":1})");
  const std::string denied =
      R"({"reg_state":3,"cs_attach":2,"ps_attach":2,"radio_if":[8],"srv_status":1,"srv_capability":3,"cell_id":)";
  modem_set("serving_system", denied + "7}");
  ASSERT_TRUE(urcs_until("+CEREG: 3,,,,0,15"));
  urcs_.clear();
  modem_set("serving_system", denied + "8}");
  ASSERT_TRUE(urcs_until("+CEREG"));
  EXPECT_EQ(urcs_, (std::vector<std::string>{"+CREG: 3,,,,0,15", "+CEREG: 3,,,,0,15"}));
}

// The commands without a command record are passed on to the modem.
TEST_F(NetworkE2e, CommandsLeftToTheModem)
{
  for (const char *cmd : {"AT+COPS?", "AT+COPS=?", "AT+COPS=0", "AT+GTRAT?", "AT+GTRAT=10",
                          "AT+GTACT?", "AT+GTACT=10,3,0,1,3", "AT+GTCCINFO?", "AT+GTCAINFO?",
                          "AT+CEMODE?", "AT+CEMODE=2", "AT+CGATT=1", "AT+CGATT?",
                          "AT+GTPLMNLOCK?", "AT+GTPLMNLOCK=1,\"00101\"", "AT+GTCELLLOCK?",
                          "AT+GTCELLLOCK=1,0,0,1300,101,0,3"}) {
    int code = 0;
    at(cmd, &code);
    EXPECT_EQ(code, 302) << cmd;
  }
}

}  // namespace
}  // namespace e2e
