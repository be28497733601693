// Incoming messages as an AT client sees them: +CMTI/+CDSI of messages the modem stored, +CMT/+CDS
// of routed ones, the +CNMI rules and queue, +SMMFULL, and the acknowledgement of routed messages
// with +CNMA, checked against what the simulated modem received.
#include "sms_e2e.h"

namespace e2e {
namespace {

// kDeliver with another data coding scheme (GSM 7-bit with a message class: F1 to F3).
std::string deliver_with_dcs(const char *dcs)
{
  return std::string("07911326040000F0040B911346610089F600") + dcs + "208062917314080CC8329BFD065DDF72363904";
}
// kDeliver's TPDU with TP-MTI 3: neither a DELIVER nor a status report.
const std::string kReservedType = std::string("0007") + (kDeliver + 18);
const std::string kOk = "\r\nOK\r\n";

class SmsIncomingTest : public SmsTest {
 protected:
  void start_ready()
  {
    start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145"})");
    c_ = std::make_unique<vant_test_client>(VANT_CLIENT_SOCKET_NAME, kLimitMs);
    ASSERT_EQ(c_->text("AT"), kOk);
  }
  std::string cmd(const std::string &line, int *code = nullptr)
  {
    vant_client_frame f = c_->command(line);
    if (code)
      *code = f.code;
    return vant_client_frame_text(f);
  }
  // The next URC of the SMS service (others skipped), NUL bytes included, and its flag word; ""
  // when none comes.
  std::string next_urc(uint32_t *flag = nullptr, int limit_ms = kLimitMs)
  {
    vant_client_frame f;
    while (c_->wait_type(VANT_FRAME_URC, &f, limit_ms)) {
      std::string text = frame_bytes(f);
      if (text.rfind("+CM", 0) == 0 || text.rfind("+CD", 0) == 0 || text.rfind("+SMMFULL", 0) == 0) {
        if (flag)
          *flag = u32_at(f.payload, 0);
        return text;
      }
    }
    return "";
  }
  // Stores a received message through the modem's new-message event; its storage index.
  int deliver(const char *storage, const std::string &pdu)
  {
    std::string r = modem(std::string(R"({"cmd":"sms_deliver","storage":")") + storage + R"(","pdu":")" + pdu + "\"}");
    size_t at = r.find("\"index\":");
    return at == std::string::npos ? -1 : atoi(r.c_str() + at + 8);
  }
  void route(const std::string &pdu, uint32_t transaction_id)
  {
    modem(R"({"cmd":"sms_route","pdu":")" + pdu + R"(","transaction_id":)" + std::to_string(transaction_id) + "}");
  }
  // Messages the module has handled: each one tries the JSON URC, which has no receiver.
  size_t json_urcs_tried() const
  {
    std::string log = read_file(kDaemonLog);
    size_t n = 0;
    for (size_t at = log.find("send failed, module: 3"); at != std::string::npos;
         at = log.find("send failed, module: 3", at + 1))
      n++;
    return n;
  }
  // The acknowledgement record the m2m service last received, as bytes.
  std::string pdu_ack_sent()
  {
    std::string r = modem(R"({"cmd":"last_request","service":"m2m","msg_id":30})");
    size_t at = r.find("\"hex\":\"");
    std::string out;
    for (size_t i = at + 7; at != std::string::npos && i + 1 < r.size() && r[i] != '"'; i += 2)
      out += static_cast<char>(std::stoi(r.substr(i, 2), nullptr, 16));
    return out;
  }
  std::string acks() { return modem_get("sms_acks"); }
  // Route values of the message classes 0 to 4 as the modem holds them.
  std::string route_values()
  {
    std::string r = modem_get("sms_routes"), out;
    for (size_t at = r.find("\"value\":"); at != std::string::npos; at = r.find("\"value\":", at + 1))
      if (isdigit(static_cast<unsigned char>(r[at + 8])))
        out += r[at + 8];
    return out;
  }
  // +CSMS=1 and a +CNMI with mt 2 in PDU mode: routed messages wait for +CNMA.
  void ack_mode(const char *cnmi)
  {
    EXPECT_EQ(cmd("AT+CSMS=1"), ok("+CSMS: 1,1,1"));
    EXPECT_EQ(cmd(cnmi), kOk);
  }

  std::unique_ptr<vant_test_client> c_;
};

TEST_F(SmsIncomingTest, CnmiFormsRangesAndCombinations)
{
  start_ready();
  EXPECT_EQ(cmd("AT+CNMI?"), ok("+CNMI: 0,0,0,0,0"));
  EXPECT_EQ(cmd("AT+CNMI=?"), ok("+CNMI: (0-2),(0-3),(0-3),(0-2),(0-1)"));
  struct {
    const char *line;
    int code;
  } cases[] = {
      {"AT+CNMI=3", 3},       {"AT+CNMI=1,4", 3},       {"AT+CNMI=1,1,0,3", 3},  {"AT+CNMI=1,1,0,0,2", 3},
      {"AT+CNMI=-1", 3},      {"AT+CNMI=0,2", 1310},    {"AT+CNMI=2,3", 1310},   {"AT+CNMI=2,1,0,1", 1310},
      {"AT+CNMI=1,1,1", 1310}, {"AT+CNMI=1,2,0,1,0", 0}, {"AT+CNMI=,3", 0},       {"AT+CNMI=2", 1310},
  };
  for (const auto &k : cases) {
    int code = -1;
    cmd(k.line, &code);
    EXPECT_EQ(code, k.code) << k.line;
  }
  // Refused values left the accepted ones; absent ones kept theirs.
  EXPECT_EQ(cmd("AT+CNMI?"), ok("+CNMI: 1,3,0,1,0"));
}

TEST_F(SmsIncomingTest, StoredMessagesAreQueuedUntilAModeIsSetThenIndicated)
{
  start_ready();
  // Mode 0: only queued; the JSON URC is tried all the same.
  int first = deliver("sim", kDeliver);
  ASSERT_TRUE(wait_until([&] { return json_urcs_tried() == 1; }));
  EXPECT_EQ(cmd("AT+CNMI=2,1"), kOk);
  uint32_t flag = 0;
  EXPECT_EQ(next_urc(&flag), "+CMTI: \"SM\"," + std::to_string(first + 1));
  EXPECT_EQ(flag, 2u);

  // Mode 1 sets flag 1; the modem storage is "ME" while mem3 is SM or ME.
  EXPECT_EQ(cmd("AT+CNMI=1,1,0,1"), kOk);
  int me = deliver("nv", kDeliver);
  EXPECT_EQ(next_urc(&flag), "+CMTI: \"ME\"," + std::to_string(me + 1));
  EXPECT_EQ(flag, 1u);
  EXPECT_NE(cmd("AT+CPMS=\"SM\",\"SM\",\"ME\"").find(kOk), std::string::npos);
  me = deliver("nv", kDeliver);
  EXPECT_EQ(next_urc(), "+CMTI: \"ME\"," + std::to_string(me + 1));
  int report = deliver("sim", kStatusReport);
  EXPECT_EQ(next_urc(), "+CDSI: \"SM\"," + std::to_string(report + 1));

  // bfr 1 clears what was kept once; later messages come as usual.
  EXPECT_EQ(cmd("AT+CNMI=0,0,0,0"), kOk);
  deliver("sim", kDeliver);
  ASSERT_TRUE(wait_until([&] { return json_urcs_tried() == 4; }));
  EXPECT_EQ(cmd("AT+CNMI=2,1,0,0,1"), kOk);
  int later = deliver("sim", kDeliver);
  EXPECT_EQ(next_urc(), "+CMTI: \"SM\"," + std::to_string(later + 1));
}

TEST_F(SmsIncomingTest, TheQueueKeepsAtMost25Indications)
{
  start_ready();
  for (int i = 0; i < 26; i++)
    ASSERT_EQ(deliver("sim", kDeliver), i);
  ASSERT_TRUE(wait_until([&] { return json_urcs_tried() == 26; }));
  EXPECT_EQ(cmd("AT+CNMI=2,1"), kOk);
  for (int i = 1; i <= 25; i++)
    EXPECT_EQ(next_urc(), "+CMTI: \"SM\"," + std::to_string(i));
  // The 26th was refused: the next URC is of a newer message.
  EXPECT_EQ(deliver("sim", kDeliver), 26);
  EXPECT_EQ(next_urc(), "+CMTI: \"SM\",27");
}

TEST_F(SmsIncomingTest, ClassRulesOfMt2And3)
{
  start_ready();
  // Each message not indicated is followed by one that is: the next URC names the latter.
  struct {
    const char *cnmi;
    const char *hidden_dcs;
    const char *shown_dcs;
  } cases[] = {
      {"AT+CNMI=2,2", "F1", "F2"},  // mt 2: class 2 only
      {"AT+CNMI=1,3", "F3", "F1"},  // mt 3: any class but 3
      {"AT+CNMI=1,2", "00", "D8"},  // no class; a store message-waiting group shows
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.cnmi);
    EXPECT_EQ(cmd(k.cnmi), kOk);
    deliver("sim", deliver_with_dcs(k.hidden_dcs));
    int shown = deliver("sim", deliver_with_dcs(k.shown_dcs));
    EXPECT_EQ(next_urc(), "+CMTI: \"SM\"," + std::to_string(shown + 1));
  }
}

TEST_F(SmsIncomingTest, StorageFullUrcNamesTheReceiveStorage)
{
  start_ready();
  modem(R"({"cmd":"indicate","service":"wms","msg":"memory_full","storage":1})");
  // The module handles its indications in order: once the message delivered after it has been
  // handled, so has the indication, before the report is switched on.
  deliver("sim", kDeliver);
  ASSERT_TRUE(wait_until([&] { return json_urcs_tried() == 1; }));
  EXPECT_EQ(cmd("AT+SMMFULL=1"), kOk);
  modem(R"({"cmd":"indicate","service":"wms","msg":"memory_full","storage":1})");
  uint32_t flag = 9;
  EXPECT_EQ(next_urc(&flag), "+SMMFULL: \"SM\"");  // the switched-off one never came
  EXPECT_EQ(flag, 0u);
  EXPECT_NE(cmd("AT+CPMS=\"SM\",\"SM\",\"ME\"").find(kOk), std::string::npos);
  modem(R"({"cmd":"indicate","service":"wms","msg":"memory_full","storage":0})");
  EXPECT_EQ(next_urc(), "+SMMFULL: \"ME\"");
}

TEST_F(SmsIncomingTest, RoutedMessagesWaitForTheAcknowledgement)
{
  start_ready();
  int code = -1;
  cmd("AT+CNMA", &code);
  EXPECT_EQ(code, 1313);
  ack_mode("AT+CNMI=1,2,0,1");
  // Messages of classes 1, 3 and none now pass on without being stored.
  EXPECT_EQ(route_values(), "32122");
  cmd("AT+CNMA", &code);
  EXPECT_EQ(code, 1314);
  EXPECT_EQ(cmd("AT+CNMA=?"), ok("+CNMA: (0-2)"));

  route(kDeliver, 7);
  EXPECT_EQ(next_urc(), std::string("+CMT: ,30\r\n") + kDeliver);
  route(kStatusReport, 8);
  route(kReservedType, 9);
  // Refused forms leave the wait as it is.
  EXPECT_EQ(cmd("AT+CMGF=1"), kOk);
  cmd("AT+CNMA=1", &code);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(cmd("AT+CMGF=0"), kOk);
  for (const char *bad : {"AT+CNMA=3", "AT+CNMA=1,0", "AT+CNMA=,2"}) {
    cmd(bad, &code);
    EXPECT_EQ(code, 3) << bad;
  }
  EXPECT_EQ(acks().find("transaction_id"), std::string::npos);

  // Each acknowledgement lets the next queued message out.
  EXPECT_EQ(cmd("AT+CNMA"), kOk);
  EXPECT_EQ(next_urc(), std::string("+CDS: ,21\r\n") + kStatusReport);
  EXPECT_EQ(cmd("AT+CNMA=2"), kOk);
  EXPECT_EQ(next_urc(), "+CDS: ,30\r\n" + kReservedType);
  EXPECT_EQ(cmd("AT+CNMA=0"), kOk);
  EXPECT_NE(acks().find(R"({"transaction_id":7,"success":1},{"transaction_id":8,"success":0},)"
                        R"({"transaction_id":9,"success":1})"),
            std::string::npos)
      << acks();
  cmd("AT+CNMA", &code);
  EXPECT_EQ(code, 1314);

  // Without +CSMS=1 every routed message is shown at once.
  EXPECT_EQ(cmd("AT+CSMS=0"), ok("+CSMS: 1,1,1"));
  route(kDeliver, 10);
  route(kDeliver, 11);
  EXPECT_EQ(next_urc(), std::string("+CMT: ,30\r\n") + kDeliver);
  EXPECT_EQ(next_urc(), std::string("+CMT: ,30\r\n") + kDeliver);
}

// A routed message shows what +CMGR shows of the same message, in every character set: in GSM,
// '@' is its code 0x00, in the text and in a sender name.
TEST_F(SmsIncomingTest, RoutedTextIsShownAsReadingShowsIt)
{
  start_ready();
  // "@@@" from the sender name "@x".
  const std::string pdu = "07911326040000F004" "04D0003C" "0000" "20806291731408" "03000000";
  store("sim", "rec_read", pdu, 0);
  EXPECT_EQ(cmd("AT+CMGF=1"), kOk);
  EXPECT_EQ(cmd("AT+CNMI=1,2,0,1"), kOk);
  const std::string read_head = "\r\n+CMGR: \"REC READ\",", read_tail = "\r\n\r\nOK\r\n";
  uint32_t transaction_id = 40;
  for (const char *cscs : {"IRA", "GSM", "UCS2", "HEX"}) {
    SCOPED_TRACE(cscs);
    EXPECT_EQ(cmd(std::string("AT+CSCS=\"") + cscs + "\""), kOk);
    std::string read = frame_bytes(c_->command("AT+CMGR=1"));
    ASSERT_EQ(read.rfind(read_head, 0), 0u) << read;
    ASSERT_GE(read.size(), read_head.size() + read_tail.size());
    route(pdu, transaction_id++);
    EXPECT_EQ(next_urc(), "+CMT: " + read.substr(read_head.size(), read.size() - read_head.size() - read_tail.size()));
  }
  EXPECT_EQ(cmd("AT+CSCS=\"GSM\""), kOk);
  route(pdu, transaction_id);
  using namespace std::string_literals;
  EXPECT_EQ(next_urc(), "+CMT: \"\0x\",,\"02/08/26,19:37:41+00\"\r\n\0\0\0"s);
}

TEST_F(SmsIncomingTest, RoutedMessagesInTextMode)
{
  start_ready();
  EXPECT_EQ(cmd("AT+CMGF=1"), kOk);
  EXPECT_EQ(cmd("AT+CNMI=1,2,0,1"), kOk);
  route(kDeliver, 1);
  EXPECT_EQ(next_urc(), "+CMT: \"+31641600986\",,\"02/08/26,19:37:41+00\"\r\nHello World!");
  route(kReservedType, 2);  // no text form: nothing shown
  route(kStatusReport, 3);
  EXPECT_EQ(next_urc(), "+CDS: 6,1,\"1234\",129,\"02/08/26,19:37:41+00\",\"02/08/26,19:37:41+00\",0");
  EXPECT_EQ(cmd("AT+CSDH=1"), kOk);
  route(kDeliver, 4);
  EXPECT_EQ(next_urc(),
            "+CMT: \"+31641600986\",,\"02/08/26,19:37:41+00\",145,4,0,0,\"+31624000000\",145,12\r\nHello World!");
  route(kUcs2, 5);
  EXPECT_EQ(next_urc(), "+CMT: \"1234\",,\"02/08/26,19:37:41+00\",129,4,0,8,\"\",128,10\r\n"
                        "0041004100410041004100410041004100410041");
}

// Deliver reports typed after +CNMA=n,length, and the record the m2m service received.
TEST_F(SmsIncomingTest, AcknowledgementPdusEnteredInDataMode)
{
  start_ready();
  ack_mode("AT+CNMI=2,2");
  struct {
    const char *line;
    const char *entry;
    int code;
    // Bytes of the record at these offsets: 0 kind, 1 first octet, 8/9 cause, 10/11 PID,
    // 12/13 DCS, 14 user data, 16 its length, 18 valid.
    std::vector<std::pair<size_t, uint8_t>> sent;
  } cases[] = {
      {"AT+CNMA=1,2", "\"0000\"", 0, {{0, 1}, {1, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}}},
      {"AT+CNMA=1,3", "\"0000\"", 1304, {}},  // length mismatch
      {"AT+CNMA=1,3", "\"000100\"", 0, {{0, 1}, {10, 0}}},  // a PID of 0 is not marked
      {"AT+CNMA=1,2", "\"0001\"", 1304, {}},  // the announced PID is missing
      {"AT+CNMA=1,2", "0000", 1304, {}},  // not quoted
      {"AT+CNMA=1,2", "\"00G0\"", 1304, {}},
      {"AT+CNMA=2,3", "\"00D000\"", 0, {{0, 0}, {8, 1}, {9, 0xD0}}},
      {"AT+CNMA=1,4", "\"00030F08\"", 0, {{10, 1}, {11, 0x0F}, {12, 1}, {13, 8}}},
      {"AT+CNMA=1,6", "\"410403414243\"", 0, {{1, 0x41}, {14, 1}, {16, 3}, {18, 1}, {19, 'A'}, {21, 'C'}}},
      {"AT+CNMA=1,6", "\"41040341424344\"", 1304, {}},  // more user data than announced
  };
  uint32_t txn = 20;
  route(kDeliver, txn);
  ASSERT_NE(next_urc(), "");
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.line) + " " + k.entry);
    ASSERT_TRUE(prompt(*c_, k.line));
    int code = -1;
    type(*c_, {std::string(k.entry) + "\x1a"}, &code);
    EXPECT_EQ(code, k.code);
    if (k.code != 0)
      continue;  // the wait goes on
    std::string rec = pdu_ack_sent();
    ASSERT_EQ(rec.size(), 276u);
    EXPECT_EQ(u32_at(rec, 4), txn);
    for (const auto &b : k.sent)
      EXPECT_EQ(static_cast<uint8_t>(rec[b.first]), b.second) << "offset " << b.first;
    route(kDeliver, ++txn);
    ASSERT_NE(next_urc(), "");
  }
}

// +CNMA while another command's entry is open is refused before anything changes; an entry whose
// client goes away ends, and the next client gets its prompt.
TEST_F(SmsIncomingTest, AcknowledgementEntryAndOtherClients)
{
  start_ready();
  auto owner = std::make_unique<vant_test_client>(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  ASSERT_TRUE(prompt(*owner, "AT+CMGS=23"));
  int code = -1;
  cmd("AT+CNMA", &code);
  EXPECT_EQ(code, 700);
  EXPECT_EQ(type(*owner, {"\x1b"}, &code), "\r\n");

  ack_mode("AT+CNMI=2,2");
  route(kDeliver, 5);
  ASSERT_NE(next_urc(), "");
  ASSERT_TRUE(prompt(*owner, "AT+CNMA=1,2"));
  cmd("AT+CNMA=2", &code);
  EXPECT_EQ(code, 700);
  owner.reset();
  EXPECT_TRUE(wait_until([&] { return prompt(*c_, "AT+CNMA=1,2"); }));
  EXPECT_EQ(type(*c_, {"\"0000\"\x1a"}, &code), "\r\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(u32_at(pdu_ack_sent(), 4), 5u);
  EXPECT_EQ(acks().find("transaction_id"), std::string::npos);  // no other acknowledgement went out
}

// A deliver report typed while its wait ends, or is followed by the wait for another message,
// answers nothing: 1314 at Ctrl-Z and nothing goes to the modem.
TEST_F(SmsIncomingTest, AnAcknowledgementTypedAfterItsWaitIsRefused)
{
  start_ready();
  vant_test_client other(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  ack_mode("AT+CNMI=2,2");
  int code = -1;
  route(kDeliver, 29);
  ASSERT_NE(next_urc(), "");
  ASSERT_TRUE(prompt(*c_, "AT+CNMA=1,2"));
  type(*c_, {"\"0000\"\x1a"}, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(u32_at(pdu_ack_sent(), 4), 29u);

  auto end_wait = [&](uint32_t transaction_id) {
    modem(R"({"cmd":"indicate","service":"m2m","msg":"event_report","wms":{"event":103,"transaction_id":)" +
          std::to_string(transaction_id) + "}}");
    return wait_until([&] { return other.text("AT+CNMI?") == ok("+CNMI: 0,0,0,0,0"); });
  };
  // The wait ends while the report is typed.
  route(kDeliver, 30);
  ASSERT_NE(next_urc(), "");
  ASSERT_TRUE(prompt(*c_, "AT+CNMA=1,2"));
  ASSERT_TRUE(end_wait(30));
  type(*c_, {"\"0000\"\x1a"}, &code);
  EXPECT_EQ(code, 1314);

  // The wait ends and another message is awaited before Ctrl-Z.
  EXPECT_EQ(other.text("AT+CNMI=2,2"), kOk);
  route(kDeliver, 31);
  ASSERT_NE(next_urc(), "");
  ASSERT_TRUE(prompt(*c_, "AT+CNMA=1,2"));
  ASSERT_TRUE(end_wait(31));
  EXPECT_EQ(other.text("AT+CNMI=2,2"), kOk);
  route(kDeliver, 32);
  vant_client_frame urc;
  ASSERT_TRUE(other.wait_type(VANT_FRAME_URC, &urc));
  type(*c_, {"\"0000\"\x1a"}, &code);
  EXPECT_EQ(code, 1314);
  EXPECT_EQ(u32_at(pdu_ack_sent(), 4), 29u);  // no report went out after the first
  EXPECT_EQ(acks().find("transaction_id"), std::string::npos);

  // The wait for message 32 goes on and is answered as usual.
  EXPECT_EQ(cmd("AT+CNMA"), kOk);
  EXPECT_NE(acks().find("\"transaction_id\":32"), std::string::npos) << acks();
}

// A wait ended by a WMS event or by the 25 s time-out clears +CNMI and has the modem store and
// notify again, so the next message is kept and indicated once a mode is set.
TEST_F(SmsIncomingTest, AWaitWithoutAcknowledgementEndsAndTheModemStoresAgain)
{
  start_ready();
  ack_mode("AT+CNMI=2,2");
  route(kDeliver, 12);
  ASSERT_NE(next_urc(), "");
  modem(R"({"cmd":"indicate","service":"m2m","msg":"event_report","wms":{"event":103,"transaction_id":99}})");
  ASSERT_TRUE(wait_until([&] { return cmd("AT+CNMI?") == ok("+CNMI: 0,0,0,0,0"); }));
  EXPECT_TRUE(log_shows("transaction_id not consistent=99,12"));
  EXPECT_EQ(route_values(), "31111");
  int code = -1;
  cmd("AT+CNMA", &code);
  EXPECT_EQ(code, 1314);

  ack_mode("AT+CNMI=2,2");
  route(kDeliver, 13);
  ASSERT_NE(next_urc(), "");
  // Well above the 25 s the module waits.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (cmd("AT+CNMI?") != ok("+CNMI: 0,0,0,0,0") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(cmd("AT+CNMI?"), ok("+CNMI: 0,0,0,0,0"));
  EXPECT_EQ(route_values(), "31111");
  EXPECT_EQ(acks().find("transaction_id"), std::string::npos);
  int index = deliver("sim", kDeliver);
  EXPECT_EQ(cmd("AT+CNMI=2,1"), kOk);
  EXPECT_EQ(next_urc(), "+CMTI: \"SM\"," + std::to_string(index + 1));
}

}  // namespace
}  // namespace e2e
