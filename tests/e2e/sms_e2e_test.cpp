// The SMS commands as an AT client sees them, on messages stored in the simulated modem: settings,
// the readiness gate, preferred storages, reading, listing and deleting.
#include "sms_e2e.h"

namespace e2e {
namespace {


TEST_F(SmsTest, StartUpRoutesToTheSimAndTheDomainPreferenceSurvivesARestart)
{
  start_with("{}");
  std::string routes = modem_get("sms_routes");
  EXPECT_NE(routes.find(R"({"type":0,"class":0,"memory":0,"value":3},{"type":0,"class":1,"memory":0,"value":1})"),
            std::string::npos) << routes;
  // +CGSMS 1 (circuit only) is WMS 2; the modem started with 1.
  EXPECT_NE(modem_get("sms_domain_pref").find("\"value\":2"), std::string::npos);
  expect_answers({{"AT+CGSMS=?", ok("+CGSMS: (0-3)")},
                  {"AT+CGSMS?", ok("+CGSMS: 1")},
                  {"AT+CGSMS=4", kError},
                  {"AT+CGSMS=-1", kError},
                  {"AT+CGSMS=0", "\r\nOK\r\n"},
                  {"AT+CGSMS?", ok("+CGSMS: 0")}});
  EXPECT_NE(modem_get("sms_domain_pref").find("\"value\":3"), std::string::npos);
  stop(SIGTERM);

  start_with("{}");  // a new modem at its default (WMS 1) learns the kept value again
  EXPECT_EQ(at("AT+CGSMS?"), ok("+CGSMS: 0"));
  EXPECT_NE(modem_get("sms_domain_pref").find("\"value\":3"), std::string::npos);

  // A value the modem refuses is neither kept nor stored.
  modem(R"({"cmd":"fail","service":"wms","msg_id":"0x52","result":1,"error":3})");
  EXPECT_EQ(at("AT+CGSMS=2"), kError);
  EXPECT_EQ(at("AT+CGSMS?"), ok("+CGSMS: 0"));
  stop(SIGTERM);
  start_with("{}");
  EXPECT_EQ(at("AT+CGSMS?"), ok("+CGSMS: 0"));
}

TEST_F(SmsTest, GatedCommandsFailWhileNotReadyAndAskAgain)
{
  start_with(R"({"sms_ready":0})");
  int code = 0;
  EXPECT_EQ(at("AT+CMGF?", &code), kError);
  EXPECT_EQ(code, 1307);
  EXPECT_EQ(at("AT+CPMS?", &code), kError);
  EXPECT_EQ(code, 1307);
  // Not gated.
  EXPECT_EQ(at("AT+SMMFULL?"), ok("+SMMFULL: 0"));
  modem(R"({"cmd":"set","key":"sms_ready","value":1})");
  EXPECT_EQ(at("AT+CMGF?"), ok("+CMGF: 0"));
}

TEST_F(SmsTest, ServiceReadyIndicationOpensTheGate)
{
  start_with(R"({"sms_ready":0})");
  EXPECT_EQ(at("AT+CMGF?"), kError);
  modem(R"({"cmd":"indicate","service":"wms","msg":"service_ready","status":1})");
  EXPECT_TRUE(wait_until([this] { return at("AT+CMGF?") == ok("+CMGF: 0"); }));
}

TEST_F(SmsTest, SettingsFormsRangesAndTestTexts)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145"})");
  expect_answers({
      {"AT+CMGF", kError},
      {"AT+CMGF=?", ok("+CMGF: (0,1)")},
      {"AT+CMGF=2", kError},
      {"AT+CMGF=1", "\r\nOK\r\n"},
      {"AT+CMGF?", ok("+CMGF: 1")},
      {"AT+CSDH", kError},
      {"AT+CSDH=?", ok("+CSDH: (0,1)")},
      {"AT+CSDH=1", "\r\nOK\r\n"},
      {"AT+CSDH?", ok("+CSDH: 1")},
      {"AT+CSDH=2", kError},
      {"AT+CSCA?", ok("+CSCA: \"+8613800200500\",145")},
      {"AT+CSCA=+4477", kError},
      {"AT+CSCA=\"+447785016005\",256", kError},
      {"AT+CSCA=\"+447785016005\",145", "\r\nOK\r\n"},
      {"AT+CSCA?", ok("+CSCA: \"+447785016005\",145")},
      // Longer than the modem's 21-character field: refused, not cut to another number.
      {"AT+CSCA=\"+4477850160051234567890\"", kError},
      // No digit, no centre: refused here rather than failing every message later.
      {"AT+CSCA=\"+\"", kError},
      {"AT+CSCA?", ok("+CSCA: \"+447785016005\",145")},
      {"AT+CSCA=?", "\r\nOK\r\n"},
      {"AT+CSCS", "\r\nOK\r\n"},
      {"AT+CSCS=?", ok("+CSCS: (\"IRA\",\"GSM\",\"UCS2\",\"HEX\")")},
      {"AT+CSCS?", ok("+CSCS: \"IRA\"")},
      {"AT+CSCS=GSM", kError},
      {"AT+CSCS=\"gsm\"", "\r\nOK\r\n"},
      {"AT+CSCS?", ok("+CSCS: \"GSM\"")},
      {"AT+CSMP?", ok("+CSMP: ,,0,0")},
      {"AT+CSMP=0,167", kError},
      {"AT+CSMP=17,167,0,36", kError},
      {"AT+CSMP=25", kError},
      {"AT+CSMP=17,167,0,0", "\r\nOK\r\n"},
      {"AT+CSMP?", ok("+CSMP: 17,167,0,0")},
      {"AT+CSMP=1", kError},  // the stored relative period still applies
      {"AT+CSMP=?", "\r\nOK\r\n"},
      {"AT+SMMFULL=?", ok("+SMMFULL: (0,1)")},
      {"AT+SMMFULL=2", kError},
      {"AT+SMMFULL=1", "\r\nOK\r\n"},
      {"AT+SMMFULL?", ok("+SMMFULL: 1")},
      {"AT+CSMS=?", ok("+CSMS: (0,1)")},
      {"AT+CSMS=2", kError},
      {"AT+CSMS=1", ok("+CSMS: 1,1,1")},
      {"AT+CSMS?", ok("+CSMS: 1,1,1,1")},
      {"AT+CNMI=?", ok("+CNMI: (0-2),(0-3),(0-3),(0-2),(0-1)")},
  });
}

// +CSCA takes and shows the centre in the +CSCS character set. Under "UCS2" and "HEX" a centre that
// is no number once converted but is one as typed is taken as typed, as clients that select those
// sets for texts write it; what is neither is refused, and the stored centre stays.
TEST_F(SmsTest, ServiceCentreFollowsTheCharacterSet)
{
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145"})");
  struct {
    const char *cscs, *typed;
    bool taken;
    const char *held, *shown;  // the modem's centre afterwards, and +CSCA? in the set
  } cases[] = {
      {"UCS2", "002B0034003900310037", true, "+4917", "002B0034003900310037"},
      {"UCS2", "00310032", true, "12", "00310032"},
      {"UCS2", "+4917", true, "+4917", "002B0034003900310037"},  // plain
      {"UCS2", "002B003", false, "+4917", "002B0034003900310037"},
      {"UCS2", "002B00340041", false, "+4917", "002B0034003900310037"},  // a letter
      {"UCS2", "002B0661", false, "+4917", "002B0034003900310037"},      // a digit IRA does not have
      {"UCS2", "+", false, "+4917", "002B0034003900310037"},
      {"UCS2", "+49 17", false, "+4917", "002B0034003900310037"},
      {"HEX", "2B343931", true, "+491", "2B343931"},
      {"HEX", "+441234567890", true, "+441234567890", "2B343431323334353637383930"},  // plain
      {"HEX", "3132", true, "12", "3132"},              // in the set first
      {"HEX", "1234", true, "1234", "31323334"},        // plain digits that convert to no number
      {"HEX", "2b3439", false, "1234", "31323334"},     // HEX digits are upper case
      {"HEX", "2B", false, "1234", "31323334"},
      {"HEX", "+49A17", false, "1234", "31323334"},
      {"HEX", "+49 17", false, "1234", "31323334"},
      {"GSM", "+4917", true, "+4917", "+4917"},
      {"GSM", "+49 17", false, "+4917", "+4917"},
      {"IRA", "4917", true, "4917", "4917"},
      {"IRA", "+49+17", false, "4917", "4917"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.cscs) + " " + c.typed);
    EXPECT_EQ(at(std::string("AT+CSCS=\"") + c.cscs + "\""), "\r\nOK\r\n");
    EXPECT_EQ(at(std::string("AT+CSCA=\"") + c.typed + "\",145"), c.taken ? "\r\nOK\r\n" : kError);
    EXPECT_NE(modem_get("sms_smsc").find(std::string("\"") + c.held + "\""), std::string::npos)
        << modem_get("sms_smsc");
    EXPECT_EQ(at("AT+CSCA?"), ok(std::string("+CSCA: \"") + c.shown + "\",145"));
  }

  // A message that names no centre goes to the one given in UCS2.
  EXPECT_EQ(at("AT+CSCS=\"UCS2\""), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+CSCA=\"002B0034003900310037\",145"), "\r\nOK\r\n");
  vant_test_client client(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  const std::string tpdu = std::string(kSubmit).substr(2);
  ASSERT_TRUE(prompt(client, "AT+CMGS=23"));
  int code = -1;
  type(client, {tpdu + "\x1a"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(modem_get("sms_sent").find("\"039194" "71" + tpdu + "\""), std::string::npos) << modem_get("sms_sent");
}

TEST_F(SmsTest, PreferredStoragesCountsAndReceiveStorage)
{
  start_with(R"({"sms_nv":{"capacity":100,"messages":[{"index":3,"status":"rec_read","pdu":")" +
             std::string(kDeliver) + R"("}]}})");
  store("sim", "rec_unread", kDeliver, 0);
  store("sim", "rec_read", kDeliver, 7);
  expect_answers({
      {"AT+CPMS=?", ok("+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")")},
      {"AT+CPMS?", ok("+CPMS: \"SM\",2,50,\"SM\",2,50,\"SM\",2,50")},
      {"AT+CPMS=ME,SM", kError},
      {"AT+CPMS=\"MT\"", kError},
      {"AT+CPMS=\"BM\"", kError},
      {"AT+CPMS=\"me\"", ok("+CPMS: 1,100,2,50,2,50")},
      {"AT+CPMS?", ok("+CPMS: \"ME\",1,100,\"SM\",2,50,\"SM\",2,50")},
  });
  // mem1 alone leaves the receive storage on the SIM.
  EXPECT_NE(modem_get("sms_routes").find(R"("class":0,"memory":0)"), std::string::npos);
  EXPECT_EQ(at("AT+CPMS=\"SM\",\"ME\",\"ME\""), ok("+CPMS: 2,50,1,100,1,100"));
  EXPECT_NE(modem_get("sms_routes").find(R"("class":0,"memory":1)"), std::string::npos);
  // Changed elsewhere: the read form answers and puts it back.
  modem(R"({"cmd":"set","key":"sms_routes","value":{"routes":[{"type":0,"class":0,"memory":0,"value":1}]}})");
  EXPECT_EQ(at("AT+CPMS?"), ok("+CPMS: \"SM\",2,50,\"ME\",1,100,\"ME\",1,100"));
  EXPECT_NE(modem_get("sms_routes").find(R"("class":0,"memory":1)"), std::string::npos);
}

TEST_F(SmsTest, ReadingMarksReadAndShowsEveryType)
{
  start_with("{}");
  store("sim", "rec_unread", kDeliver, 0);
  store("sim", "sto_unsent", kSubmit, 1);
  store("sim", "rec_read", kStatusReport, 2);
  store("sim", "sto_unsent", kCommand, 3);
  store("sim", "rec_unread", kUcs2, 4);
  expect_answers({
      {"AT+CMGR=0", kError},
      {"AT+CMGR=-1", kError},
      {"AT+CMGR=7", kError},  // nothing stored there
      {"AT+CMGR=1", ok("+CMGR: 0,,30\r\n" + std::string(kDeliver))},
      {"AT+CMGR=1", ok("+CMGR: 1,,30\r\n" + std::string(kDeliver))},
      {"AT+CMGF=1", "\r\nOK\r\n"},
      {"AT+CMGR=1", ok("+CMGR: \"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\"\r\nHello World!")},
      {"AT+CMGR=2", ok("+CMGR: \"STO UNSENT\",\"+46708251358\",\r\nhellohello")},
      {"AT+CMGR=4", ok("+CMGR: \"STO UNSENT\",2,1")},
      {"AT+CMGR=3", ok("+CMGR: \"REC READ\",6,1,\"1234\",129,\"02/08/26,19:37:41+00\",\"02/08/26,19:37:41+00\",0")},
      {"AT+CSDH=1", "\r\nOK\r\n"},
      {"AT+CMGR=1", ok("+CMGR: \"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,4,0,0,\"+31624000000\",145,12\r\nHello World!")},
      {"AT+CMGR=2", ok("+CMGR: \"STO UNSENT\",\"+46708251358\",,145,17,0,0,170,\"\",128,10\r\nhellohello")},
      {"AT+CMGR=5", ok("+CMGR: \"REC UNREAD\",\"1234\",,\"02/08/26,19:37:41+00\",129,4,0,8,\"\",128,10\r\n0041004100410041004100410041004100410041")},
      {"AT+CMGR=4", ok("+CMGR: \"STO UNSENT\",2,1,0,0,\"1234\",129,0\r\n")},
  });
  EXPECT_NE(modem_get("sms_sim").find(R"("index":4,"status":"rec_read")"), std::string::npos);
}

TEST_F(SmsTest, ListingByStatusInBothModes)
{
  start_with("{}");
  store("sim", "rec_unread", kDeliver, 0);
  store("sim", "sto_unsent", kSubmit, 1);
  store("sim", "rec_read", kDeliver, 5);
  const std::string deliver = kDeliver, submit = kSubmit;
  expect_answers({
      {"AT+CMGL=?", ok("+CMGL: (0-4)")},
      {"AT+CMGL=\"ALL\"", kError},
      {"AT+CMGL=5", kError},
      {"AT+CMGL=3", "\r\nOK\r\n"},  // nothing sent
      {"AT+CMGL", ok("+CMGL: 1,0,,30\r\n" + deliver)},
      {"AT+CMGL", "\r\nOK\r\n"},  // read now
      {"AT+CMGL=4", ok("+CMGL: 1,1,,30\r\n" + deliver + "\r\n+CMGL: 2,2,,23\r\n" + submit +
                       "\r\n+CMGL: 6,1,,30\r\n" + deliver)},
      {"AT+CMGF=1", "\r\nOK\r\n"},
      {"AT+CMGL=?", ok("+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")")},
      {"AT+CMGL=4", kError},
      {"AT+CMGL=\"sto unsent\"", ok("+CMGL: 2,\"STO UNSENT\",\"+46708251358\",,\r\nhellohello")},
      {"AT+CSDH=1", "\r\nOK\r\n"},
      {"AT+CMGL=\"REC READ\"",
       ok("+CMGL: 1,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,12\r\nHello World!\r\n"
          "+CMGL: 6,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,12\r\nHello World!")},
  });
  // A message the modem cannot read is left out; the others are listed.
  modem(R"({"cmd":"fail","service":"wms","msg_id":34,"result":1,"error":3,"count":1})");
  EXPECT_EQ(at("AT+CMGL=\"ALL\""),
            ok("+CMGL: 2,\"STO UNSENT\",\"+46708251358\",,,145,10\r\nhellohello\r\n"
               "+CMGL: 6,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,12\r\nHello World!"));
}

TEST_F(SmsTest, DeletingByIndexAndByFlag)
{
  start_with("{}");
  EXPECT_EQ(at("AT+CMGD=?"), ok("+CMGD: (),(0-4)"));
  struct {
    const char *cmd;
    const char *left;
  } cases[] = {
      {"AT+CMGD=3", "(1,2,5)"},      {"AT+CMGD=0,1", "(2,3,5)"}, {"AT+CMGD=0,2", "(2,5)"},
      {"AT+CMGD=0,3", "(2)"},        {"AT+CMGD=7,4", "()"},
  };
  for (const auto &c : cases) {
    modem(R"({"cmd":"set","key":"sms_sim","value":{"capacity":50,"messages":[)"
          R"({"index":0,"status":"rec_read","pdu":")" + std::string(kDeliver) + R"("},)"
          R"({"index":1,"status":"rec_unread","pdu":")" + std::string(kDeliver) + R"("},)"
          R"({"index":2,"status":"sto_sent","pdu":")" + std::string(kSubmit) + R"("},)"
          R"({"index":4,"status":"sto_unsent","pdu":")" + std::string(kSubmit) + R"("}]}})");
    EXPECT_EQ(at("AT+CMGD=?"), ok("+CMGD: (1,2,3,5),(0-4)"));
    EXPECT_EQ(at(c.cmd), "\r\nOK\r\n") << c.cmd;
    EXPECT_EQ(at("AT+CMGD=?"), ok(std::string("+CMGD: ") + c.left + ",(0-4)")) << c.cmd;
  }
  // Without a flag the index must name a message; flag 5 does not exist.
  expect_answers({{"AT+CMGD=0", kError}, {"AT+CMGD=0,0", kError}, {"AT+CMGD=1,5", kError},
                  {"AT+CMGD=-1,4", kError}, {"AT+CMGD=9", kError}});
}

}  // namespace
}  // namespace e2e
