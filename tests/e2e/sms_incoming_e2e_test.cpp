// Incoming messages as an AT client sees them: +CMTI/+CDSI of messages the modem stored, +CMT/+CDS
// of routed ones, the +CNMI rules and queue, and +SMMFULL.
#include "sms_incoming_e2e.h"

namespace e2e {
namespace {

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

// A routing the modem refuses is answered ERROR and taken nowhere: the query, the modem's routes
// and the routes a later storage change writes stay as they were. Each row starts where the one
// before ended; the modem takes the command the second time.
TEST_F(SmsIncomingTest, ARoutingTheModemRefusesIsNotTaken)
{
  start_ready();
  const std::string refuse_routes = R"({"cmd":"fail","service":"wms","msg_id":"0x32","result":1,"error":3,"count":1})";
  struct {
    const char *line;
    const char *query;
    std::string taken;   // its answer when the modem takes it
    const char *routes;  // the route values then
  } cases[] = {
      {"AT+CNMI=2,2,0,0,0", "AT+CNMI?", kOk, "33133"},         // delivered directly
      {"AT+CSMS=1", "AT+CSMS?", ok("+CSMS: 1,1,1"), "32122"},  // and acknowledged by the client
      {"AT+CNMI=1,1,0,1", "AT+CNMI?", kOk, "31111"},           // stored again
  };
  const char *mem3[] = {"\"ME\"", "\"SM\""};
  size_t flip = 0;
  for (const auto &k : cases) {
    SCOPED_TRACE(k.line);
    std::string shown = cmd(k.query), routes = modem_get("sms_routes"), values = route_values();
    modem(refuse_routes);
    EXPECT_EQ(cmd(k.line), kError);
    EXPECT_EQ(cmd(k.query), shown);
    EXPECT_EQ(modem_get("sms_routes"), routes);
    EXPECT_NE(cmd(std::string("AT+CPMS=\"SM\",\"SM\",") + mem3[flip++ % 2]).find(kOk), std::string::npos);
    EXPECT_EQ(route_values(), values);
    EXPECT_EQ(cmd(k.line), k.taken);
    EXPECT_EQ(route_values(), k.routes);
  }

  // What was kept for the client stays kept (bfr 1 would clear it).
  EXPECT_EQ(cmd("AT+CNMI=0,0,0,0"), kOk);
  int kept = deliver("sim", kDeliver);
  ASSERT_TRUE(wait_until([&] { return json_urcs_tried() == 1; }));
  modem(refuse_routes);
  EXPECT_EQ(cmd("AT+CNMI=2,1,0,0,1"), kError);
  EXPECT_EQ(cmd("AT+CNMI=2,1"), kOk);
  EXPECT_EQ(next_urc(), "+CMTI: \"SM\"," + std::to_string(kept + 1));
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
    std::string read = vant_client_frame_text(c_->command("AT+CMGR=1"));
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

}  // namespace
}  // namespace e2e
