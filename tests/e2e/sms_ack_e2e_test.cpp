// Routed messages that wait for the client's acknowledgement (+CSMS=1, +CNMA), checked against what
// the simulated modem received.
#include "sms_incoming_e2e.h"

namespace e2e {
namespace {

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
  // Message 32 carries another text than 29 to 31, whose URCs other may still keep: only its own
  // URC shows that its wait has begun.
  route(kDeliverEuro, 32);
  ASSERT_TRUE(other.wait_urc_text("+CMT: ,23\r\n" + std::string(kDeliverEuro)));
  type(*c_, {"\"0000\"\x1a"}, &code);
  EXPECT_EQ(code, 1314);
  EXPECT_EQ(u32_at(pdu_ack_sent(), 4), 29u);  // no report went out after the first
  EXPECT_EQ(acks().find("transaction_id"), std::string::npos);

  // The wait for message 32 goes on and is answered as usual.
  EXPECT_EQ(cmd("AT+CNMA"), kOk);
  EXPECT_NE(acks().find("\"transaction_id\":32"), std::string::npos) << acks();
}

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
