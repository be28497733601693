// The SIM service's card and factory access of the real daemon against the simulated modem: PIN
// and PUK with their URCs and counters, logical channels and APDUs, the factory challenge with the
// serial numbers it guards, and raw NV and EFS items.
#include <cstdio>

#include "daemon_fixture.h"
#include "modem_ctl.h"
#include "vant_client_test_util.h"

namespace e2e {
namespace {

constexpr char kScenario[] = "/tmp/usim-access-scenario.json";
constexpr char kKeyDir[] = "/tmp/usim-access-keys";
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";

// Codes no other text of the daemon carries: any of them in a log line is a leak.
constexpr char kPin[] = "7395";
constexpr char kPuk[] = "86420975";
constexpr char kNewPin[] = "2468";

struct Client : vant_test_client {
  Client() : vant_test_client(VANT_CLIENT_SOCKET_NAME, kLimitMs) {}
  // Waits for a URC holding text; the URCs before it are kept.
  bool urc(const std::string &text)
  {
    return wait_urc([&text](const std::string &t) { return t.find(text) != std::string::npos; });
  }
  // The URC texts that have arrived so far and were not taken, without waiting.
  std::string pending_urcs()
  {
    std::string all;
    vant_client_frame f;
    while (wait_type(VANT_FRAME_URC, &f, 0))
      all += vant_client_frame_text(f);
    return all;
  }
};

std::string sh(const std::string &cmd)
{
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

class UsimAccessE2eTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    unlink(kScenario);
  }
  void start_with(const std::string &scenario, std::vector<std::pair<std::string, std::string>> env = {})
  {
    write_file(kScenario, scenario);
    env.push_back({"VANT_MODEM_SCENARIO", kScenario});
    start(env);
  }
  bool answers(Client &c, const std::string &cmd, const std::string &want)
  {
    std::string last;
    bool ok = wait_until([&] { return (last = c.text(cmd)) == want; });
    EXPECT_TRUE(ok) << cmd << " answered " << last;
    return ok;
  }
  std::string nv(const std::string &key_json)
  {
    std::string reply = modem_ctl(R"({"cmd":"nv_get",)" + key_json + "}");
    size_t at = reply.find("\"hex\":\"");
    return at == std::string::npos ? "" : reply.substr(at + 7, reply.find('"', at + 7) - at - 7);
  }
  // Everything the daemon logged since it started: a stopped daemon's log is whole already, a
  // running one's is settled by a marker line first.
  std::string logs() { return kmsg() + read_file(kDaemonOut) + (alive() ? settled_log() : read_file(kDaemonLog)); }
};

TEST_F(UsimAccessE2eTest, PinAndPukWithUrcsAndCounters)
{
  start_with(std::string(R"({"sim_pin1":")") + kPin + R"(","sim_puk1":")" + kPuk +
             R"(","sim_pin1_state":"enabled","sim_app_state":"pin"})");
  Client c;
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n" + kOk);
  EXPECT_EQ("\r\n+TPIN: 3,10,3,10\r\n" + kOk, c.text("AT+TPIN?"));
  const std::pair<const char *, std::string> cpinr[] = {
      {"AT+CPINR=\"SIM PIN\"", "\r\n+CPINR: SIM PIN,3,3\r\n" + kOk},
      {"AT+CPINR=\"sim puk2\"", "\r\n+CPINR: SIM PUK2,10,10\r\n" + kOk},
      {"AT+CPINR=\"SIM*\"",
       "\r\n+CPINR: SIM PIN,3,3\r\n+CPINR: SIM PUK,10,10\r\n+CPINR: SIM PIN2,3,3\r\n+CPINR: SIM PUK2,10,10\r\n" + kOk},
      {"AT+CPINR=\"PH-SIM\"", kError},
  };
  for (const auto &s : cpinr)
    EXPECT_EQ(s.second, c.text(s.first)) << s.first;

  // A wrong PIN: the count the card now reports. Too long a PIN never reaches the card.
  EXPECT_EQ(kError, c.text("AT+CPIN=\"0000\""));
  EXPECT_TRUE(c.urc("Incorrect code: 2 attempts remaining"));
  EXPECT_EQ(kError, c.text("AT+CPIN=\"123456789\""));
  EXPECT_EQ("2", modem_get("sim_pin1_retries"));
  EXPECT_EQ(kOk, c.text(std::string("AT+CPIN=\"") + kPin + "\""));
  EXPECT_TRUE(c.urc("Code Accepted"));
  answers(c, "AT+CPIN?", "\r\n+CPIN: READY\r\n" + kOk);
  EXPECT_EQ(kError, c.text(std::string("AT+CPIN=\"") + kPin + "\""));  // already verified

  // Change: digits only, facility SC in any case; another facility is the modem's own.
  EXPECT_EQ(kError, c.text(std::string("AT+CPWD=\"SC\",\"") + kPin + "\",\"12a4\""));
  EXPECT_EQ(302, c.command("AT+CPWD=\"P2\",\"1111\",\"2222\"").code);
  EXPECT_EQ(kOk, c.text(std::string("AT+CPWD=\"sc\",\"") + kPin + "\",\"" + kNewPin + "\""));
  EXPECT_TRUE(c.urc("PIN Changed"));
  EXPECT_EQ(std::string("\"") + kNewPin + "\"", modem_get("sim_pin1"));

  // Lock state and switch: the URC only once the card took the change.
  EXPECT_EQ("\r\n+CLCK: 1\r\n" + kOk, c.text("AT+CLCK=\"SC\",2"));
  EXPECT_EQ(kError, c.text("AT+CLCK=\"SC\",3"));
  EXPECT_EQ(302, c.command("AT+CLCK=\"AO\",2").code);
  EXPECT_EQ(kError, c.text("AT+CLCK=\"SC\",0,\"0000\""));
  EXPECT_EQ(kError, c.text("AT+CLCK=\"SC\",2,\"0000\""));  // mode 2 does not switch
  EXPECT_EQ(kOk, c.text(std::string("AT+CLCK=\"SC\",0,\"") + kNewPin + "\""));
  EXPECT_TRUE(c.urc("PIN DISable"));
  EXPECT_EQ("\r\n+CLCK: 0\r\n" + kOk, c.text("AT+CLCK=\"SC\",2"));
  EXPECT_EQ(kOk, c.text(std::string("AT+CLCK=\"SC\",1,\"") + kNewPin + "\""));
  EXPECT_TRUE(c.urc("PIN Enable"));
  std::string seen = c.pending_urcs();
  EXPECT_EQ(std::string::npos, seen.find("PIN DISable")) << seen;  // none for the refused switch

  // Blocked by wrong PINs after a restart of the application, then unblocked with the PUK.
  // The PIN state first: once +CPIN? tells of the application's new state, the card status that
  // carried the PIN's has been taken too.
  modem_set("sim_pin1_state", "\"enabled\"");
  modem_set("sim_app_state", "\"pin\"");
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n" + kOk);
  EXPECT_EQ(kError, c.text("AT+CPIN=\"0000\""));
  EXPECT_TRUE(c.urc("Incorrect code: 2 attempts remaining"));
  EXPECT_EQ(kError, c.text("AT+CPIN=\"0000\""));
  EXPECT_TRUE(c.urc("Incorrect code: 1 attempts remaining"));
  EXPECT_EQ(kError, c.text("AT+CPIN=\"0000\""));
  EXPECT_TRUE(c.urc("Incorrect code: PIN1 blocked"));
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PUK\r\n" + kOk);
  EXPECT_EQ(kError, c.text(std::string("AT+CPIN=\"") + kPuk + "\",\"123456789\""));
  EXPECT_EQ(kOk, c.text(std::string("AT+CPIN=\"") + kPuk + "\",\"" + kPin + "\""));
  EXPECT_TRUE(c.urc("PIN Unblock"));
  answers(c, "AT+CPIN?", "\r\n+CPIN: READY\r\n" + kOk);
  EXPECT_EQ("\r\n+CPINR: SIM PIN,3,3\r\n" + kOk, c.text("AT+CPINR=\"SIM PIN\""));

  // Without a card: CME code 10, and no verification.
  modem_set("sim_card", "\"absent\"");
  c.command("AT+CMEE=1");
  answers(c, "AT+CPIN?", "\r\n+CME ERROR: 10\r\n");
  EXPECT_EQ("\r\n+CME ERROR: 10\r\n", c.text(std::string("AT+CPIN=\"") + kPin + "\""));
  EXPECT_EQ(kError, c.text("AT+TPIN?"));

  std::string all = logs();
  for (const char *secret : {kPin, kPuk, kNewPin})
    EXPECT_EQ(std::string::npos, all.find(secret)) << secret << " logged";
}

// Codes that cannot be PIN1 (4 to 8 digits) or its PUK (8 digits) are refused before the card:
// the attempt counters stay and no PIN request reaches the modem. Other facilities stay the
// modem's own.
TEST_F(UsimAccessE2eTest, MalformedCodesNeverReachTheCard)
{
  start_with(std::string(R"({"sim_pin1":")") + kPin + R"(","sim_puk1":")" + kPuk +
             R"(","sim_pin1_state":"enabled","sim_app_state":"pin"})");
  Client c;
  answers(c, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n" + kOk);
  const char *refused[] = {
      "AT+CPIN=\"\"", "AT+CPIN=\"12AB\"", "AT+CPIN=\"1\"", "AT+CPIN=\"123\"", "AT+CPIN=\"123456789\"",
      "AT+CPIN=\"1234567\",\"1234\"", "AT+CPIN=\"123456789\",\"1234\"", "AT+CPIN=\"1234567a\",\"1234\"",
      "AT+CPIN=\"12345678\",\"\"", "AT+CPIN=\"12345678\",\"12x4\"", "AT+CLCK=\"SC\",1,\"\"",
      "AT+CLCK=\"sc\",0,\"12a4\"", "AT+CPWD=\"SC\",\"\",\"1234\"", "AT+CPWD=\"SC\",\"12a4\",\"1234\"",
      "AT+CPWD=\"SC\",\"1234\",\"\"", "AT+CPWD=\"SC\",\"1234\",\"123\"",
  };
  for (const char *cmd : refused)
    EXPECT_EQ(kError, c.text(cmd)) << cmd;
  EXPECT_EQ(302, c.command("AT+CLCK=\"AO\",1,\"\"").code);
  EXPECT_EQ("3", modem_get("sim_pin1_retries"));
  EXPECT_EQ("10", modem_get("sim_puk1_retries"));
  for (const char *msg : {"0x25", "0x26", "0x27", "0x28"})
    EXPECT_NE(std::string::npos,
              modem_ctl(std::string(R"({"cmd":"last_request","service":"uim","msg_id":")") + msg + "\"}")
                  .find("no request recorded"))
        << msg;
  // A code of the right form goes to the card, and a wrong one costs its attempt there.
  EXPECT_EQ(kError, c.text("AT+CPIN=\"00000000\""));
  EXPECT_TRUE(c.urc("Incorrect code: 2 attempts remaining"));
  EXPECT_EQ(kOk, c.text(std::string("AT+CPIN=\"") + kPin + "\""));
}

TEST_F(UsimAccessE2eTest, ChannelsAndApdus)
{
  start_with(R"({"sim_aids": ["A0000000871002FF49FF0589", "A000000063"],
                 "apdu": [{"command": "00A4040C00", "response": "9000"},
                          {"command": "80CA9F7F00", "response": "6A82"},
                          {"command": "00B0000004", "response": "6104"},
                          {"command": "00C0000004", "response": "61AB9000"}]})");
  Client c;
  EXPECT_EQ("\r\n+CCHO: 1\r\n" + kOk, c.text("AT+CCHO=\"a0000000871002ff49ff0589\""));
  EXPECT_EQ("\r\n+CCHO: 2\r\n" + kOk, c.text("AT+CCHO=\"A000000063\""));
  EXPECT_EQ(kError, c.text("AT+CCHO=\"A000000064\""));  // no such application
  EXPECT_EQ(kError, c.text("AT+CCHO=\"" + std::string(66, 'A') + "\""));  // over 32 bytes
  const std::pair<std::string, std::string> steps[] = {
      {"AT+CGLA=1,10,\"00A4040C00\"", "\r\n+CGLA: 4,\"9000\"\r\n" + kOk},
      {"AT+CGLA=2,10,\"01A4040C00\"", "\r\n+CGLA: 4,\"9000\"\r\n" + kOk},  // channel bits ignored
      {"AT+CGLA=1,10,\"80CA9F7F00\"", "\r\n+CGLA: 4,\"6a82\"\r\n" + kOk},
      {"AT+CGLA=1,10,\"00B2000000\"", "\r\n+CGLA: 4,\"6d00\"\r\n" + kOk},
      {"AT+CGLA=1,9,\"00A4040C00\"", kError},  // length mismatch
      {"AT+CGLA=3,10,\"00A4040C00\"", kError},  // channel not open
  };
  for (const auto &s : steps)
    EXPECT_EQ(s.second, c.text(s.first)) << s.first;
  // SW1 61: one GET RESPONSE on the same channel; data that starts with 61 is kept.
  EXPECT_EQ("\r\n+CGLA: 8,\"61ab9000\"\r\n" + kOk, c.text("AT+CGLA=2,10,\"00B0000004\""));
  std::string last = modem_ctl(R"({"cmd":"last_request","service":"uim","msg_id":"0x3B"})");
  EXPECT_NE(std::string::npos, last.find("0500000002C0000004")) << last;  // length 5, class 02

  // A response the modem would send in pieces fails; no text is cut.
  modem_ctl(R"({"cmd":"fail","service":"uim","msg_id":"0x3B","result":1,"error":68})");
  EXPECT_EQ(kError, c.text("AT+CGLA=1,10,\"00A4040C00\""));

  // Text that is not whole bytes of hex, and channels a client may not name, are refused before
  // anything is sent: never as zero bytes, never cut to 8 bits (257 would be channel 1, 256 the
  // basic channel).
  std::string open_before = modem_ctl(R"({"cmd":"last_request","service":"uim","msg_id":"0x42"})");
  std::string apdu_before = modem_ctl(R"({"cmd":"last_request","service":"uim","msg_id":"0x3B"})");
  const char *refused[] = {"AT+CCHO=\"ZZZZ\"",
                           "AT+CCHO=\"A00000006\"",
                           "AT+CGLA=1,14,\"00A4000C02ZZZZ\"",
                           "AT+CGLA=1,9,\"00A4040C0\"",
                           "AT+CGLA=256,10,\"00A4040C00\"",
                           "AT+CGLA=0,10,\"00A4040C00\"",
                           "AT+CGLA=20,10,\"00A4040C00\"",
                           "AT+CCHC=257",
                           "AT+CCHC=0",
                           "AT+CCHC=-1"};
  for (const char *cmd : refused)
    EXPECT_EQ(kError, c.text(cmd)) << cmd;
  // Nothing to send: no AID, or less than an APDU's header (CLA INS P1 P2).
  const char *empty[] = {"AT+CCHO=\"\"", "AT+CGLA=1,0,\"\"", "AT+CGLA=1,4,\"00A4\"",
                         "AT+CGLA=1,6,\"00A404\""};
  for (const char *cmd : empty)
    EXPECT_EQ(3, c.command(cmd).code) << cmd;
  EXPECT_EQ(open_before, modem_ctl(R"({"cmd":"last_request","service":"uim","msg_id":"0x42"})"));
  EXPECT_EQ(apdu_before, modem_ctl(R"({"cmd":"last_request","service":"uim","msg_id":"0x3B"})"));
  EXPECT_EQ("\r\n+CGLA: 4,\"9000\"\r\n" + kOk, c.text("AT+CGLA=1,10,\"00a4040c00\""));  // channel 1 open
  EXPECT_EQ("\r\n+CGLA: 4,\"6d00\"\r\n" + kOk, c.text("AT+CGLA=1,8,\"00A4040C\""));  // a header alone goes

  EXPECT_EQ(kOk, c.text("AT+CCHC=2"));
  EXPECT_EQ(kError, c.text("AT+CCHC=2"));
  EXPECT_EQ(kError, c.text("AT+CGLA=2,10,\"00A4040C00\""));
  EXPECT_EQ("\r\n+CCHO: 2\r\n" + kOk, c.text("AT+CCHO=\"A000000063\""));  // the lowest free one
}

TEST_F(UsimAccessE2eTest, FactoryChallengeSerialNumbersAndNvItems)
{
  std::string dir = kKeyDir;
  sh("rm -rf " + dir + " && mkdir -p " + dir);
  sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + dir + "/prv.pem 2>/dev/null");
  sh("openssl pkey -in " + dir + "/prv.pem -pubout -out " + dir + "/pub.pem 2>/dev/null");
  ASSERT_TRUE(exists(dir + "/pub.pem"));
  start_with(R"({"nv": [{"id": 550, "hex": "0102"}, {"path": "/nv/item_files/x", "hex": "ABCD"}]})",
             {{"VANT_RSA_PRIVATE_KEY_PATH", dir + "/prv.pem"}});
  Client c;
  auto answer_for = [&](const std::string &challenge) {
    return sh("printf %s " + challenge + " | openssl pkeyutl -encrypt -pubin -inkey " + dir +
              "/pub.pem -pkeyopt rsa_padding_mode:oaep 2>/dev/null | base64 -w0");
  };
  auto challenge = [&] {
    std::string t = c.text("AT+GTFTIDAUTH=0");
    size_t q = t.find('"');
    EXPECT_NE(std::string::npos, q) << t;
    return q == std::string::npos ? std::string() : t.substr(q + 1, 32);
  };

  // Reads are open; the updater's forms too.
  EXPECT_EQ("\r\n+GTSN: \"ZR501GL2501000001\"\r\n" + kOk, c.text("AT+GTSN=0,5"));
  EXPECT_EQ("\r\n+GTSN: \"356938110042174\",\"356938110042182\"\r\n" + kOk, c.text("AT+GTSN=0,7"));
  EXPECT_EQ(kOk, c.text("AT+GTSN=0,9"));
  EXPECT_EQ(kError, c.text("AT+GTSN=0,6"));
  // Writes are refused while locked, whatever the value; item 9 is always accepted.
  EXPECT_EQ(kError, c.text("AT+GTSN=1,5,\"SN0000000001\""));
  EXPECT_EQ(kOk, c.text("AT+GTSN=1,9,\"x\""));
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=2"));

  // An answer consumes its challenge, right or wrong; a wrong or over-long one never unlocks.
  std::string ch = challenge();
  ASSERT_EQ(32u, ch.size());
  std::string wrong = ch;
  wrong[0] = ch[0] == '0' ? '1' : '0';  // differs from the challenge whatever its first digit
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=1,\"" + answer_for(wrong) + "\""));
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=1,\"" + answer_for(ch) + "\""));  // used up
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=1,\"" + std::string(400, 'A') + "\""));
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=0,\"x\""));
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=2"));
  ch = challenge();
  std::string good = answer_for(ch);
  EXPECT_EQ(kOk, c.text("AT+GTFTIDAUTH=1,'" + good + "'"));  // any delimiters
  EXPECT_EQ(kOk, c.text("AT+GTFTIDAUTH=2"));

  // Unlocked, for every client of the daemon.
  Client other;
  EXPECT_EQ(kOk, other.text("AT+GTFTIDAUTH=2"));
  EXPECT_EQ(kError, other.text("AT+GTSN=1,5,\"\""));
  EXPECT_EQ(kError, other.text("AT+GTSN=1,5,\"SN000000000\""));  // 11 characters
  EXPECT_EQ(kOk, other.text("AT+GTSN=1,5,\"SN00000001\""));
  EXPECT_EQ("\"SN00000001\"", modem_get("fsn"));
  EXPECT_EQ(kError, other.text("AT+GTSN=1,7,\"356938110042174\",\"35693\""));
  // An IMEI is 15 decimal digits.
  EXPECT_EQ(kError, other.text("AT+GTSN=1,7,\"35123456789012A\""));
  EXPECT_EQ(kError, other.text("AT+GTSN=1,7,\"356938110042174\",\"35693811004218 \""));
  EXPECT_EQ("\"356938110042174\"", modem_get("imei"));
  EXPECT_EQ(kOk, other.text("AT+GTSN=1,7,\"490154203237518\""));
  EXPECT_EQ("\"490154203237518\"", modem_get("imei"));
  EXPECT_EQ("\"356938110042182\"", modem_get("imei2"));

  // NV items by number: upper-case hex out, either case in; the limits before the modem.
  EXPECT_EQ("\r\n+NVRW: \"0102\"\r\n" + kOk, c.text("AT+NVRW=0,550"));
  EXPECT_EQ(kOk, c.text("AT+NVRW=1,551,\"0a0B\""));
  EXPECT_EQ("0A0B", nv(R"("id":551)"));
  const char *nv_refused[] = {"AT+NVRW=1,551,\"0A0\"", "AT+NVRW=1,551,\"0G\"", "AT+NVRW=0,550,\"00\"",
                              "AT+NVRW=2,551,\"00\"", "AT+NVRW=0,999"};
  for (const char *cmd : nv_refused)
    EXPECT_EQ(kError, c.text(cmd)) << cmd;
  EXPECT_EQ(kOk, c.text("AT+NVRW=1,552,\"" + std::string(256, 'F') + "\""));
  EXPECT_EQ(kError, c.text("AT+NVRW=1,552,\"" + std::string(258, 'F') + "\""));

  // EFS items by path: mode 0 only, content of 1 to 500 bytes.
  EXPECT_EQ("\r\n+EFSRW: \"ABCD\"\r\n" + kOk, c.text("AT+EFSRW=0,0,\"/nv/item_files/x\""));
  EXPECT_EQ(kOk, c.text("AT+EFSRW=1,0,\"/nv/item_files/y\",\"00ff\""));
  EXPECT_EQ("00FF", nv(R"("path":"/nv/item_files/y")"));
  EXPECT_EQ(kOk, c.text("AT+EFSRW=1,0,\"/nv/item_files/z\",\"" + std::string(1000, '1') + "\""));
  const std::string efs_refused[] = {
      "AT+EFSRW=1,0,\"/nv/item_files/z\",\"" + std::string(1002, '1') + "\"",
      "AT+EFSRW=1,0,\"/nv/item_files/z\",\"123\"", "AT+EFSRW=1,0,\"\",\"12\"",
      "AT+EFSRW=1,1,\"/nv/item_files/z\",\"12\"", "AT+EFSRW=0,0,\"/nv/item_files/none\""};
  for (const std::string &cmd : efs_refused)
    EXPECT_EQ(kError, c.text(cmd)) << cmd.substr(0, 40);
  EXPECT_EQ(std::string(1000, '1'), nv(R"("path":"/nv/item_files/z")"));
  // Nothing written is in the logs, which are whole once the daemon has stopped.
  stop(SIGTERM);
  std::string all = logs();
  for (const std::string &secret : {good.substr(0, 40), std::string("490154203237518"), std::string("SN00000001")})
    EXPECT_EQ(std::string::npos, all.find(secret)) << secret << " logged";

  sh("rm -rf " + dir);
}

TEST_F(UsimAccessE2eTest, MissingKeyNeverUnlocks)
{
  start_with("{}", {{"VANT_RSA_PRIVATE_KEY_PATH", "/tmp/usim-access-no-such-key.pem"}});
  Client c;
  std::string t = c.text("AT+GTFTIDAUTH=0");
  ASSERT_EQ(0u, t.find("\r\n+GTFTIDAUTH: \"")) << t;
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=1,\"" + std::string(344, 'A') + "\""));
  EXPECT_EQ(kError, c.text("AT+GTFTIDAUTH=2"));
  EXPECT_EQ(kError, c.text("AT+GTSN=1,5,\"SN1\""));
  // Raw NV writes need no unlock: the updater rewrites items this way.
  EXPECT_EQ(kOk, c.text("AT+NVRW=1,550,\"1122\""));
  EXPECT_EQ("1122", nv(R"("id":550)"));
}

}  // namespace
}  // namespace e2e
