// The SIM service of the real daemon, following the simulated card: card state and identities
// over AT, the SIM URCs with their record file, and the low-power rule at run time and start-up.
#include <sys/stat.h>

#include "daemon_fixture.h"
#include "modem_ctl.h"
#include "vant_client_test_util.h"

namespace e2e {
namespace {

constexpr char kRecord[] = "/tmp/vant_sim_urc_record";
constexpr char kRadioState[] = "/data/mbimd/0/radio_state";
constexpr char kScenario[] = "/tmp/usim-e2e-scenario.json";
constexpr char kCheckMark[] = "Vant_PC_set_lpw_mode_by_sim_status exec";
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";

struct Client : vant_test_client {
  Client() : vant_test_client(VANT_CLIENT_SOCKET_NAME, kLimitMs) {}
};

class UsimE2eTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    for (const char *f : {kRecord, kRadioState, kScenario})
      unlink(f);
  }
  void start_with(const std::string &scenario)
  {
    write_file(kScenario, scenario);
    start({{"VANT_MODEM_SCENARIO", kScenario}});
  }
  // Waits (bounded) until the command answers want: the usim thread takes a card change a
  // moment after the simulator reported it.
  bool answers(Client &c, const std::string &cmd, const std::string &want)
  {
    std::string last;
    bool ok = wait_until([&] { return (last = c.text(cmd)) == want; });
    EXPECT_TRUE(ok) << cmd << " answered " << last;
    return ok;
  }
  // Gives the card a new ICCID and waits until +CCID shows it: every card change reported
  // before has then been taken in by the usim thread.
  void settle(Client &c, int n)
  {
    std::string iccid = "8900000000000000000" + std::to_string(n % 10);
    modem_set("sim_iccid", "\"" + iccid + "\"");
    answers(c, "AT+CCID", "\r\n+CCID: " + iccid + "\r\n" + kOk);
  }
  bool mode_is(const std::string &mode)
  {
    return wait_until([&] { return modem_get("operating_mode") == mode; });
  }
  static std::vector<std::string> record() { return lines_of(read_file(kRecord)); }
};

TEST_F(UsimE2eTest, IdentitiesAndTestForms)
{
  start_with("{}");
  Client c;
  const std::pair<std::string, std::string> steps[] = {
      {"AT+CPIN?", "\r\n+CPIN: READY\r\n" + kOk},
      {"AT+CIMI", "\r\n001010123456789\r\n" + kOk},
      {"AT+CIMI?", "\r\n+CIMI: 001010123456789\r\n" + kOk},
      {"AT+CCID", "\r\n+CCID: 89001012345678901234\r\n" + kOk},
      {"AT+CCID?", "\r\n+CCID: 89001012345678901234\r\n" + kOk},
      {"AT+GTUSIM", "\r\n+GTUSIM: 1\r\n" + kOk},
      {"AT+GTUSIM?", "\r\n+GTUSIM: 1\r\n" + kOk},
      {"AT+CPIN=?", kOk},
      {"AT+CCID=?", kOk},
      {"AT+CPINR=?", kOk},
      {"AT+CLCK=?", "\r\n+CLCK: (\"SC\",\"AO\",\"OI\",\"OX\",\"AI\",\"IR\",\"AB\",\"AG\",\"AC\",\"PS\",\"FD\",\"PN\","
                    "\"PU\",\"PP\",\"PC\")\r\n" + kOk},
      {"AT+CPWD=?", "\r\n+CPWD: (\"SC\",8),(\"P2\",8),(\"AO\",4),(\"OI\",4),(\"OX\",4),(\"AI\",4),(\"IR\",4),"
                    "(\"AB\",4),(\"AG\",4),(\"AC\",4)\r\n" + kOk},
      {"AT+GTFTIDAUTH=?", "\r\n+GTFTIDAUTH: { (0|2) }, { 1, <RSA Key> }\r\n" + kOk},
      {"AT+TPIN", kError},
      {"AT+TPIN=?", kError},
      {"AT+TPIN=1", kError},
  };
  for (const auto &s : steps)
    EXPECT_EQ(s.second, c.text(s.first)) << s.first;
  vant_client_frame f = c.command("AT+CLCK=\"SC\",1,\"1234\",2");
  EXPECT_EQ(302, f.code);  // no row for four parameters: the modem's to serve

  // A 14-digit IMSI ends at its filler nibble.
  modem_set("sim_imsi", "\"00101012345678\"");
  EXPECT_EQ("\r\n00101012345678\r\n" + kOk, c.text("AT+CIMI"));
  // A SIM (not USIM) application: type 0, files under the GSM directory.
  modem_set("sim_app_type", "\"sim\"");
  answers(c, "AT+GTUSIM", "\r\n+GTUSIM: 0\r\n" + kOk);
  EXPECT_EQ("\r\n00101012345678\r\n" + kOk, c.text("AT+CIMI"));
  // The card in the second of two slots, with a new ICCID: +CCID follows the slot.
  modem_set("sim_slots", "2");
  modem_set("sim_iccid", "\"8988211000000123456F\"");
  modem_set("sim_active_slot", "1");
  answers(c, "AT+CCID", "\r\n+CCID: 8988211000000123456F\r\n" + kOk);
}

TEST_F(UsimE2eTest, CardStatesInEveryCmeeMode)
{
  start_with(R"({"sim_detect_ms": 600000})");
  Client c;
  struct Row {
    const char *app_state;
    std::string cmee0, cmee1, cmee2;
  };
  const Row rows[] = {
      {"\"ready\"", "\r\n+CPIN: READY\r\n" + kOk, "\r\n+CPIN: READY\r\n" + kOk, "\r\n+CPIN: READY\r\n" + kOk},
      {"\"pin\"", "\r\n+CPIN: SIM PIN\r\n" + kOk, "\r\n+CPIN: SIM PIN\r\n" + kOk, "\r\n+CPIN: SIM PIN\r\n" + kOk},
      {"\"puk\"", "\r\n+CPIN: SIM PUK\r\n" + kOk, "\r\n+CPIN: SIM PUK\r\n" + kOk, "\r\n+CPIN: SIM PUK\r\n" + kOk},
      {"\"detected\"", kError, kError, kError},
      {"\"perso\"", kError, kError, kError},
      {"\"blocked\"", kError, kError, kError},
  };
  int n = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.app_state);
    modem_set("sim_app_state", r.app_state);
    settle(c, n++);
    c.command("AT+CMEE=0");
    EXPECT_EQ(r.cmee0, c.text("AT+CPIN?"));
    c.command("AT+CMEE=1");
    EXPECT_EQ(r.cmee1, c.text("AT+CPIN?"));
    c.command("AT+CMEE=2");
    EXPECT_EQ(r.cmee2, c.text("AT+CPIN?"));
  }
  modem_set("sim_card", "\"absent\"");
  c.command("AT+CMEE=1");
  answers(c, "AT+CPIN?", "\r\n+CME ERROR: 10\r\n");
  c.command("AT+CMEE=2");
  EXPECT_EQ("\r\n+CME ERROR: SIM not inserted\r\n", c.text("AT+CPIN?"));
  c.command("AT+CMEE=0");
  EXPECT_EQ(kError, c.text("AT+CPIN?"));
  // Without a card the identity commands fail too.
  EXPECT_EQ(kError, c.text("AT+CIMI"));
  EXPECT_EQ(kError, c.text("AT+CCID"));
  EXPECT_EQ(kError, c.text("AT+GTUSIM"));
}

TEST_F(UsimE2eTest, RemovalAndInsertionGiveUrcsRecordAndLowPower)
{
  // The card stays "detected" after insertion until the test makes it ready.
  start_with(R"({"sim_detect_ms": 600000})");
  Client c;
  EXPECT_EQ("\r\n+CPIN: READY\r\n" + kOk, c.text("AT+CPIN?"));
  // The SIM-ready switch is cached once the device service has started.
  EXPECT_EQ("\r\n+MSTART: 1,1\r\n" + kOk, c.text("AT+MSTART?"));
  unlink(kRecord);

  modem_set("sim_card", "\"absent\"");
  ASSERT_TRUE(mode_is("1"));  // no SIM: low power
  EXPECT_TRUE(wait_until([] { return record().size() >= 2; }));
  modem_set("sim_card", "\"absent\"");  // again: no new URC, the mode rule runs again
  modem_set("sim_card", "\"present\"");
  EXPECT_TRUE(wait_until([] { return record().size() >= 3; }));
  EXPECT_EQ("1", modem_get("operating_mode"));  // detected is not ready
  modem_set("sim_app_state", "\"pin\"");
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n" + kOk);
  modem_set("sim_app_state", "\"ready\"");
  ASSERT_TRUE(mode_is("0"));  // back online: this rule had set low power
  EXPECT_TRUE(wait_until([] { return record().size() >= 4; }));
  EXPECT_EQ((std::vector<std::string>{"+SIM: Removed", "+SIM DROP", "+SIM: Inserted", "+SIM READY"}), record());

  // A "+SIM READY" of the start-up may come first (when the switch was cached by then).
  std::vector<std::string> urcs;
  vant_client_frame f;
  while (urcs.size() < 4 && c.wait_type(VANT_FRAME_URC, &f))
    if (!urcs.empty() || vant_client_frame_text(f).find("+SIM: Removed") != std::string::npos)
      urcs.push_back(vant_client_frame_text(f));
  std::vector<std::string> want = {"+SIM: Removed", "+SIM DROP", "+SIM: Inserted", "+SIM READY"};
  ASSERT_EQ(want.size(), urcs.size());
  for (size_t i = 0; i < want.size(); i++)
    EXPECT_NE(urcs[i].find(want[i]), std::string::npos) << urcs[i];

  // Low power set by someone else is left alone when the SIM becomes ready.
  modem_set("operating_mode", "1");
  modem_set("sim_app_state", "\"pin\"");
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n" + kOk);
  modem_set("sim_app_state", "\"ready\"");
  answers(c, "AT+CPIN?", "\r\n+CPIN: READY\r\n" + kOk);
  EXPECT_EQ("1", modem_get("operating_mode"));
}

TEST_F(UsimE2eTest, InsertedCardSettlesToItsPowerUpState)
{
  start_with(R"({"sim_card": "absent", "sim_pin1_state": "enabled"})");
  Client c;
  answers(c, "AT+CPIN?", kError);
  modem_set("sim_detect_ms", "100");
  modem_set("sim_card", "\"present\"");
  // Protection on: the card asks for its PIN once it has settled.
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n" + kOk);
  EXPECT_EQ("\"enabled\"", modem_get("sim_pin1_state"));
}

TEST_F(UsimE2eTest, StartWithoutCardGoesToLowPowerQuietly)
{
  write_file(kRadioState, "01");
  start_with(R"({"sim_card": "absent"})");
  ASSERT_TRUE(mode_is("1"));
  EXPECT_TRUE(wait_until([this] { return kmsg().find(kCheckMark) != std::string::npos; }));
  EXPECT_EQ("1", modem_get("operating_mode"));
  EXPECT_FALSE(exists(kRecord));  // no Removed or DROP at start-up
  EXPECT_NE(kmsg().find("usim qmi inited OK"), std::string::npos);
}

TEST_F(UsimE2eTest, StartUpCheckKeepsTheModeWhenTheCardServiceIsSilent)
{
  write_file(kRadioState, "01");
  start_with(R"({"services": {"uim": {"present": false}}})");
  ASSERT_TRUE(wait_until([this] { return kmsg().find(kCheckMark) != std::string::npos; }));
  EXPECT_EQ("0", modem_get("operating_mode"));
  EXPECT_TRUE(log_shows("operating mode kept"));
}

TEST_F(UsimE2eTest, PlantedRecordLinkIsNotFollowed)
{
  write_file("/tmp/usim-e2e-target", "keep\n");
  ASSERT_EQ(symlink("/tmp/usim-e2e-target", kRecord), 0);
  start_with(R"({"sim_detect_ms": 600000})");
  Client c;
  EXPECT_EQ(kOk, c.text("AT"));  // now a client the URCs go to
  modem_set("sim_card", "\"absent\"");
  vant_client_frame f;
  bool removed = false;  // the URC still goes out
  while (!removed && c.wait_type(VANT_FRAME_URC, &f))
    removed = vant_client_frame_text(f).find("+SIM: Removed") != std::string::npos;
  EXPECT_TRUE(removed);
  EXPECT_EQ("keep\n", read_file("/tmp/usim-e2e-target"));
  unlink("/tmp/usim-e2e-target");
}

}  // namespace
}  // namespace e2e
