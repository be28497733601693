// Sending and writing typed messages over AT: the prompt, the typed text or PDU, Ctrl-Z or ESC,
// the answer lines and what the simulated modem sent or stored.
#include "sms_e2e.h"

namespace e2e {
namespace {

// TPDU of the stored outgoing "hellohello" (23 octets).
constexpr char kSubmitTpdu[] = "11000B916407281553F80000AA0AE8329BFD4697D9EC37";
constexpr char kPackedHello[] = "E8329BFD06";

class SmsSendTest : public SmsTest {
 protected:
  std::string sent() { return modem_get("sms_sent"); }
};

TEST_F(SmsSendTest, TextModeSendWriteAndCancel)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":7})");
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(c.text("AT+CMGF=1"), "\r\nOK\r\n");
  EXPECT_EQ(c.text("ATE1"), "\r\nOK\r\n");
  int code = -1;

  // Earlier chunks are echoed with echo on; the chunk that ends the entry is not.
  ASSERT_TRUE(prompt(c, "AT+CMGS=\"+31641600986\""));
  EXPECT_EQ(type(c, {"hel", "lo", "\x1a"}, &code), "hello\r\n\r\n+CMGS: 7\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(sent().find(kPackedHello), std::string::npos);

  // ESC sends nothing.
  modem(R"({"cmd":"set","key":"sms_sent","value":[]})");
  ASSERT_TRUE(prompt(c, "AT+CMGS=\"+31641600986\""));
  EXPECT_EQ(type(c, {"hello\x1b"}, &code), "\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sent().find(kPackedHello), std::string::npos);

  // Refused before any prompt.
  struct {
    const char *cmd;
    int code;
  } refused[] = {{"AT+CMGS=31641600986", 3}, {"AT+CMGW=\"123\",129,\"ALL\"", 1306},
                 {"AT+CMGW=\"123\",129,\"REC\"", 1306}};
  for (const auto &r : refused) {
    EXPECT_FALSE(prompt(c, r.cmd, &code)) << r.cmd;
    EXPECT_EQ(code, r.code) << r.cmd;
  }

  // Written messages land in mem2 with their status; a lower-case status is accepted. A REC
  // status needs a DELIVER first octet.
  EXPECT_FALSE(prompt(c, "AT+CMGW=\"+31641600986\",145,\"rec read\"", &code));
  EXPECT_EQ(code, 1306);
  EXPECT_EQ(c.text("AT+CSMP=4,,0,0"), "\r\nOK\r\n");
  ASSERT_TRUE(prompt(c, "AT+CMGW=\"+31641600986\",145,\"rec read\""));
  EXPECT_EQ(type(c, {"hello\x1a"}, &code), "\r\n\r\n+CMGW: 1\r\n");
  EXPECT_EQ(code, 0);
  std::string read = c.text("AT+CMGR=1");
  EXPECT_NE(read.find("\"REC READ\",\"+31641600986\""), std::string::npos) << read;
  EXPECT_NE(read.find("80/01/04,00:00:00"), std::string::npos) << read;
  EXPECT_NE(read.find("hello"), std::string::npos) << read;
}

TEST_F(SmsSendTest, PduModeChecksTheEntry)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":3})");
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(c.text("ATE0"), "\r\nOK\r\n");
  int code = -1;
  for (const char *bad : {"AT+CMGS=0", "AT+CMGS=511", "AT+CMGS=2a", "AT+CMGW=23,4"}) {
    EXPECT_FALSE(prompt(c, bad, &code)) << bad;
    EXPECT_EQ(code, 3) << bad;
  }
  const std::string tpdu = kSubmitTpdu;
  const std::string deliver_type = "04" + tpdu.substr(2);
  struct {
    const char *cmd;
    std::string entry;
    int code;
    const char *answer;
  } cases[] = {
      {"AT+CMGS=23", tpdu, 0, "\r\n+CMGS: 3\r\n"},
      {"AT+CMGS=23", "00" + tpdu, 0, "\r\n+CMGS: 4\r\n"},
      {"AT+CMGS=23", "0791683108200005" + tpdu, 0, "\r\n+CMGS: 5\r\n"},
      {"AT+CMGS=23", "00" + tpdu + "0", 1304, ""},         // odd digit after the empty SMSC field
      {"AT+CMGS=23", "0791683108200005" + tpdu + "00", 1304, ""},
      {"AT+CMGS=23", deliver_type, 1304, ""},              // MTI 0 is not sent
      {"AT+CMGW=23,0", tpdu, 1304, ""},                    // a SUBMIT with a REC status
      {"AT+CMGW=23,3", tpdu, 0, "\r\n+CMGW: 1\r\n"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.cmd + (" " + k.entry));
    ASSERT_TRUE(prompt(c, k.cmd));
    EXPECT_EQ(type(c, {k.entry + "\x1a"}, &code), "\r\n" + std::string(k.answer));
    EXPECT_EQ(code, k.code);
  }
  EXPECT_NE(sent().find("E8329BFD4697D9EC37"), std::string::npos);

  // Overflow: the 1537th character ends the entry.
  ASSERT_TRUE(prompt(c, "AT+CMGS=23"));
  EXPECT_EQ(type(c, {std::string(1537, 'A')}, &code), "");
  EXPECT_EQ(code, 1303);
}

// PDUs as clients write them: the centre left out, given as length 00, or in full with an even or
// odd number of digits (an odd count ends in the filler pair "Fx"), international or national.
TEST_F(SmsSendTest, PduModeServiceCentresAsClientsWriteThem)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":1})");
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(c.text("ATE0"), "\r\nOK\r\n");
  const std::string tpdu = kSubmitTpdu;
  const std::string modem_centre = "0891683108200005F0";  // +8613800200500, 13 digits
  struct {
    const char *name;
    std::string centre;  // what the client types before the TPDU
    int code;
    std::string sent_centre;  // the centre field in front of the TPDU that went out
  } cases[] = {
      {"absent", "", 0, modem_centre},
      {"length 00", "00", 0, modem_centre},
      {"13 digits, international", "0891683108200505F0", 0, "0891683108200505F0"},
      {"13 digits, lower-case filler", "0891683108200505f0", 0, "0891683108200505F0"},
      {"12 digits, international", "0791683108200005", 0, "0791683108200005"},
      {"10 digits, national", "06A11032547698", 0, "06A11032547698"},
      {"9 digits, national", "06A110325476F8", 0, "06A110325476F8"},
      {"1 digit", "0281F1", 0, "0281F1"},
      {"filler in the low half", "08916831082005050F", 1304, ""},
      {"filler before the last pair", "089168310820F50500", 1304, ""},
  };
  int code = -1;
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    modem(R"({"cmd":"set","key":"sms_sent","value":[]})");
    ASSERT_TRUE(prompt(c, "AT+CMGS=23"));
    std::string seen = type(c, {k.centre + tpdu + "\x1a"}, &code);
    EXPECT_EQ(code, k.code);
    if (k.code == 0) {
      EXPECT_NE(seen.find("+CMGS: "), std::string::npos) << seen;
      EXPECT_NE(sent().find("\"" + k.sent_centre + tpdu + "\""), std::string::npos) << sent();
    } else {
      EXPECT_EQ(sent().find(tpdu), std::string::npos) << sent();
    }
  }
  // Written the same way, the message is stored with the centre the client gave.
  ASSERT_TRUE(prompt(c, "AT+CMGW=23,2"));
  EXPECT_EQ(type(c, {"0891683108200505F0" + tpdu + "\x1a"}, &code), "\r\n\r\n+CMGW: 1\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(modem_get("sms_sim").find("0891683108200505F0" + tpdu), std::string::npos);
}

// An entry ends with what was in force when it opened: another client's +CMGF, +CSCS, +CSMP and
// +CPMS change later entries, not the open one.
TEST_F(SmsSendTest, AnOpenEntryKeepsItsSettings)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":4})");
  vant_test_client owner(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  vant_test_client other(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  int code = -1;

  // A PDU entry stays a PDU entry and keeps the centre it opened with, and a second client's
  // entry is refused without touching it.
  ASSERT_TRUE(prompt(owner, "AT+CMGS=23"));
  EXPECT_EQ(other.text("AT+CMGF=1"), "\r\nOK\r\n");
  EXPECT_EQ(other.text("AT+CSCA=\"+8613800999999\",145"), "\r\nOK\r\n");
  EXPECT_FALSE(prompt(other, "AT+CMGS=\"+111\"", &code));
  EXPECT_EQ(code, 700);
  EXPECT_EQ(type(owner, {std::string(kSubmitTpdu) + "\x1a"}, &code), "\r\n\r\n+CMGS: 4\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(sent().find("\"0891683108200005F0" + std::string(kSubmitTpdu) + "\""), std::string::npos) << sent();

  // A text write keeps its character set, text parameters, storage and centre.
  EXPECT_EQ(other.text("AT+CSCA=\"+8613800200500\",145"), "\r\nOK\r\n");
  ASSERT_TRUE(prompt(owner, "AT+CMGW=\"+31641600986\""));
  EXPECT_EQ(other.text("AT+CSCA=\"+8613800999999\",145"), "\r\nOK\r\n");
  EXPECT_EQ(other.text("AT+CSCS=\"UCS2\""), "\r\nOK\r\n");
  EXPECT_EQ(other.text("AT+CSMP=17,167,0,8"), "\r\nOK\r\n");
  EXPECT_EQ(other.text("AT+CPMS=\"SM\",\"ME\""), ok("+CPMS: 0,50,0,100,0,50"));
  EXPECT_FALSE(prompt(other, "AT+CMGW", &code));
  EXPECT_EQ(code, 700);
  EXPECT_EQ(type(owner, {"hello\x1a"}, &code), "\r\n\r\n+CMGW: 1\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(modem_get("sms_sim").find(kPackedHello), std::string::npos);
  EXPECT_NE(modem_get("sms_sim").find("\"0891683108200005F0"), std::string::npos) << modem_get("sms_sim");
  EXPECT_EQ(modem_get("sms_nv").find("\"pdu\""), std::string::npos);

  // The next entry takes the new settings: UCS2 text into the modem's storage.
  ASSERT_TRUE(prompt(owner, "AT+CMGW"));
  EXPECT_EQ(type(owner, {"00480069\x1a"}, &code), "\r\n\r\n+CMGW: 1\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(modem_get("sms_nv").find("0008A704" "00480069"), std::string::npos) << modem_get("sms_nv");
  EXPECT_NE(modem_get("sms_nv").find("\"0891683108909999F9"), std::string::npos) << modem_get("sms_nv");
}

// Typed text goes out as typed or not at all: a character the 7-bit alphabet lacks (or a byte
// outside IRA or GSM) fails the entry with 1306 and sends nothing; form feed goes as its escape
// pair, and GSM '@' is typed as its code 0x00.
TEST_F(SmsSendTest, SevenBitTextCarriesWhatWasTyped)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":1})");
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(c.text("AT+CMGF=1"), "\r\nOK\r\n");
  struct {
    const char *name;
    const char *cscs;
    std::string typed;
    const char *ud;  // TP-UDL and the packed septets that went out; none when refused
  } cases[] = {
      {"UCS2 form feed", "UCS2", "0041000C0042", "04C18D4208"},
      {"UCS2 tab", "UCS2", "004100090042", nullptr},
      {"UCS2 grave accent", "UCS2", "0060", nullptr},
      {"UCS2 a-acute", "UCS2", "00E1", nullptr},
      {"UCS2 c-cedilla", "UCS2", "00E7", nullptr},
      {"UCS2 e-circumflex", "UCS2", "00EA", nullptr},
      {"UCS2 o-acute", "UCS2", "00F3", nullptr},
      {"IRA form feed", "IRA", "a\fb", "04E18D420C"},
      {"IRA tab", "IRA", "a\tb", nullptr},
      {"IRA grave accent", "IRA", "a`b", nullptr},
      {"IRA e-acute", "IRA", "caf\xE9", nullptr},
      {"IRA n-tilde", "IRA", "\xF1", nullptr},
      {"IRA A-umlaut", "IRA", "\xC4", nullptr},
      // 0x9A is no Ctrl-Z: the entry goes on to the real one, and fails there.
      {"IRA U-acute in UTF-8", "IRA", "\xC3\x9A", nullptr},
      {"GSM at", "GSM", std::string("a\0b", 3), "03618018"},
      {"GSM byte 0xE6", "GSM", "a\xE6" "b", nullptr},
      {"GSM byte 0x80", "GSM", "a\x80" "b", nullptr},
  };
  int code = -1;
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    modem(R"({"cmd":"set","key":"sms_sent","value":[]})");
    EXPECT_EQ(c.text(std::string("AT+CSCS=\"") + k.cscs + "\""), "\r\nOK\r\n");
    ASSERT_TRUE(prompt(c, std::string("AT+CMGS=") + (k.cscs == std::string("UCS2") ? "\"002B00330031\"" : "\"+31\"")));
    std::string seen = type(c, {k.typed + "\x1a"}, &code);
    if (k.ud) {
      EXPECT_EQ(code, 0);
      EXPECT_NE(seen.find("+CMGS: "), std::string::npos) << seen;
      EXPECT_NE(sent().find(std::string(k.ud) + "\""), std::string::npos) << sent();
    } else {
      EXPECT_EQ(code, 1306);
      EXPECT_EQ(seen.find("+CMGS: "), std::string::npos) << seen;
      EXPECT_NE(sent().find("\"value\":[]"), std::string::npos) << sent();
    }
  }
}

TEST_F(SmsSendTest, AnOpenEntryBelongsToItsClient)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":9})");
  auto owner = std::make_unique<vant_test_client>(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  vant_test_client other(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(owner->text("AT+CMGF=1"), "\r\nOK\r\n");
  ASSERT_TRUE(prompt(*owner, "AT+CMGS=\"+31641600986\""));
  owner->send(VANT_FRAME_DATA, 0, u32le(kSmsModule) + "hel");
  int code = -1;
  // Refused without touching the open entry.
  EXPECT_FALSE(prompt(other, "AT+CMGS=\"+111\"", &code));
  EXPECT_EQ(code, 700);
  EXPECT_NE(type(*owner, {"lo\x1a"}, &code).find("+CMGS: 9"), std::string::npos);
  EXPECT_EQ(code, 0);
  EXPECT_NE(sent().find(kPackedHello), std::string::npos);

  // An owner who leaves mid-entry ends it; the next client gets its prompt.
  ASSERT_TRUE(prompt(*owner, "AT+CMGS=\"+31641600986\""));
  owner.reset();
  EXPECT_TRUE(wait_until([&] { return prompt(other, "AT+CMGS=\"+31641600986\""); }));
  EXPECT_EQ(type(other, {"\x1b"}, &code), "\r\n");
  EXPECT_EQ(code, 0);
}

// A client that sends its command and goes before the module opens its entry leaves no entry
// open behind it: the next client gets its prompt. The service centre's answer, which the entry
// waits for, comes late, so that the client has gone by the time the entry would open.
TEST_F(SmsSendTest, AClientGoneBeforeItsEntryOpensLeavesNoneOpen)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145"})");
  EXPECT_EQ(at("AT+CMGF=1"), "\r\nOK\r\n");
  for (const std::string cmd : {"AT+CMGS=\"+8613800000005\"", "AT+CMGW=\"+8613800000006\""}) {
    SCOPED_TRACE(cmd);
    modem(R"({"cmd":"delay","service":"wms","msg_id":"0x0034","ms":2000})");
    {
      vant_client gone;
      ASSERT_EQ(gone.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
      ASSERT_EQ(gone.send_command(cmd, 1), 0);
      // Parsed: the AT module has taken it from a client still there and hands it on.
      ASSERT_TRUE(log_shows("cmd str: " + cmd + "\n"));
    }
    modem(R"({"cmd":"delay","service":"wms","msg_id":"0x0034","ms":0})");
    vant_test_client next(VANT_CLIENT_SOCKET_NAME, kLimitMs);
    ASSERT_TRUE(wait_until([&] { return prompt(next, cmd); }));
    int code = -1;
    EXPECT_EQ(type(next, {"\x1b"}, &code), "\r\n");
    EXPECT_EQ(code, 0);
  }
}

// A UCS2 client reads and sends the euro sign and the Greek capitals in the GSM alphabet.
TEST_F(SmsSendTest, EuroAndGreekThroughUcs2)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":2})");
  store("sim", "rec_read", kDeliverEuro, 0);
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(c.text("AT+CMGF=1"), "\r\nOK\r\n");
  EXPECT_EQ(c.text("AT+CSCS=\"UCS2\""), "\r\nOK\r\n");
  std::string read = c.text("AT+CMGR=1");
  EXPECT_NE(read.find("\r\n20AC039400E9\r\n"), std::string::npos) << read;

  int code = -1;
  ASSERT_TRUE(prompt(c, "AT+CMGS=\"002B00330031\""));  // "+31"
  EXPECT_EQ(type(c, {"20AC039400E9\x1a"}, &code), "\r\n\r\n+CMGS: 2\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(sent().find("0000A7049B32A400"), std::string::npos) << sent();  // DCS 0, the four septets
}

// Stored messages sent again: an unsent one sent by index alone is marked sent, a received one
// goes back to its originator as a new SUBMIT.
TEST_F(SmsSendTest, SendingStoredMessages)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":20})");
  store("sim", "sto_unsent", kSubmit, 0);
  store("sim", "sto_unsent", kSubmit, 1);
  store("sim", "rec_read", kDeliver, 2);
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  EXPECT_EQ(c.text("AT+CMGF=1"), "\r\nOK\r\n");
  EXPECT_EQ(c.text("AT+CMSS=1"), ok("+CMSS: 20"));
  EXPECT_EQ(c.text("AT+CMSS=2,\"+31641600986\""), ok("+CMSS: 21"));
  EXPECT_NE(c.text("AT+CMGR=1").find("\"STO SENT\""), std::string::npos);
  EXPECT_NE(c.text("AT+CMGR=2").find("\"STO UNSENT\""), std::string::npos);
  modem(R"({"cmd":"set","key":"sms_sent","value":[]})");
  EXPECT_EQ(c.text("AT+CMSS=3"), ok("+CMSS: 22"));
  // A SUBMIT to +31641600986 carrying "Hello World!".
  std::string out = sent();
  // After the first octet 0x11 and a message reference: the address, the DELIVER's PID and DCS,
  // one day's relative validity (A7) and the text.
  size_t at = out.find("0B911346610089F60000A70CC8329BFD065DDF72363904");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_GE(at, 4u);
  EXPECT_EQ(out.substr(at - 4, 2), "11") << out;
  for (const char *bad : {"AT+CMSS=0", "AT+CMSS=9"})
    EXPECT_EQ(c.text(bad), kError) << bad;
}

}  // namespace
}  // namespace e2e
