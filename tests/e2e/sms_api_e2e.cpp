// The sms acts of the front end, through the test build that gives them AT commands, on messages
// in the simulated modem: settings, storage figures, count, list, read, delete, import, and the
// splitting, references and stored copies of sending, saving and forwarding.
#include <json-c/json.h>

#include <map>
#include <set>

#include "api_daemon_ready.h"
#include "sms_e2e.h"
#include "sms_msg_test_util.h"

namespace e2e {
namespace {

constexpr char kSmsc[] = R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145"})";
constexpr char kFrom[] = "\"+31641600986\"";
constexpr char kTime[] = "\"02/08/26,19:37:41+00\"";

// A received UCS2 part of a concatenated message (8-bit reference).
std::string deliver_part(int ref, int total, int seq, const char *ucs2)
{
  char udh[18];
  snprintf(udh, sizeof udh, "%02X050003%02X%02X%02X", unsigned(6 + strlen(ucs2) / 2), ref, total, seq);
  return std::string("07911326040000F0440B911346610089F6000820806291731408") + udh + ucs2;
}

struct stored {
  int index;
  std::string status, pdu;
};

// The quoted texts of a JSON text after each occurrence of "key":".
std::vector<std::string> json_texts(const std::string &json, const std::string &key)
{
  std::vector<std::string> out;
  std::string tag = "\"" + key + "\":\"";
  for (size_t at = json.find(tag); at != std::string::npos; at = json.find(tag, at)) {
    at += tag.size();
    out.push_back(json.substr(at, json.find('"', at) - at));
  }
  return out;
}

std::vector<uint8_t> bytes_of(const std::string &hex)
{
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A sent or stored outgoing message, decoded.
vant_sms_decoded_msg submit_of(const std::string &hex)
{
  std::vector<uint8_t> raw = bytes_of(hex);
  vant_sms_decoded_msg m{};
  EXPECT_EQ(vant_sms_decode(SMS_DIRECTION_MO, SMS_PROTOCOL_3GPP, raw.data(), uint32_t(raw.size()), &m), 0) << hex;
  EXPECT_EQ(m.msg_type, SMS_MSG_SUBMIT) << hex;
  return m;
}

class SmsApiTest : public SmsTest {
 protected:
  void start_api(const std::string &scenario = kSmsc)
  {
    write_file(kScenario, scenario);
    unlink(kApiDaemonReady);
    start({{"VANT_MODEM_SCENARIO", kScenario}}, VANT_SMS_API_DAEMON_PATH);
    ASSERT_TRUE(wait_until([] { return exists(kApiDaemonReady); }));
    connect();
  }
  // The error code of a command that must fail.
  int fails(const std::string &cmd)
  {
    int code = 0;
    EXPECT_EQ(at(cmd, &code), kError) << cmd;
    return code;
  }
  static std::vector<stored> sim()
  {
    std::string json = modem_get("sms_sim");
    std::vector<stored> out;
    std::vector<std::string> statuses = json_texts(json, "status"), pdus = json_texts(json, "pdu");
    const std::string tag = "\"index\":";
    size_t at = json.find(tag);
    for (size_t i = 0; i < statuses.size() && at != std::string::npos; i++, at = json.find(tag, at + 1))
      out.push_back({std::stoi(json.substr(at + tag.size())), statuses[i], pdus[i]});
    return out;
  }
  static std::string sim_statuses()
  {
    std::string out;
    for (const stored &s : sim())
      out += (out.empty() ? "" : ",") + std::to_string(s.index) + ":" + s.status;
    return out;
  }
  static std::vector<std::string> sent_list()
  {
    std::string json = modem_get("sms_sent");
    std::vector<std::string> out;
    size_t at = json.find('[');
    for (size_t q = json.find('"', at); q != std::string::npos && q < json.find(']', at);
         q = json.find('"', json.find('"', q + 1) + 1))
      out.push_back(json.substr(q + 1, json.find('"', q + 1) - q - 1));
    return out;
  }
  static void clear()
  {
    modem(R"({"cmd":"set","key":"sms_sent","value":[]})");
    modem(R"({"cmd":"set","key":"sms_sim","value":{"capacity":50,"messages":[]}})");
  }
  static void fail_wms(int msg_id, int count)
  {
    modem(R"({"cmd":"fail","service":"wms","msg_id":)" + std::to_string(msg_id) +
          R"(,"result":1,"error":3,"count":)" + std::to_string(count) + "}");
  }
  // Parts 1 and 3 of a three-part "ABC" (part 2 never came), a stored SUBMIT and a read message.
  static void store_four()
  {
    store("sim", "rec_unread", deliver_part(7, 3, 1, "0041"), 0);
    store("sim", "sto_sent", kSubmit, 1);
    store("sim", "rec_unread", deliver_part(7, 3, 3, "0043"), 2);
    store("sim", "rec_read", kDeliver, 3);
  }
};

constexpr int kWmsRawSend = 0x20, kWmsDelete = 0x24, kWmsRead = 0x22, kWmsGetSmsc = 0x34;

TEST_F(SmsApiTest, SettingsAndStorageFigures)
{
  start_api();
  store("sim", "rec_unread", kDeliver, 0);
  store("sim", "rec_read", kDeliver, 1);
  store("sim", "sto_sent", kSubmit, 2);
  store("sim", "sto_unsent", kSubmit, 3);
  expect_answers({{"AT+TSMSGSET", ok("+TSMSGSET: \"+8613800200500\",0")},
                  {"AT+TSMSINFO", ok("+TSMSINFO: 1,1,1,1,50,4")},
                  {"AT+TSMSSSET=\"+4412345678\",0", "\r\nOK\r\n"}});
  EXPECT_NE(modem_get("sms_smsc").find("+4412345678"), std::string::npos);

  // Refused requests change nothing, the centre address included.
  EXPECT_EQ(fails("AT+TSMSSSET=,0"), 3);
  EXPECT_EQ(fails("AT+TSMSSSET=\"" + std::string(32, '1') + "\",0"), 3);
  EXPECT_EQ(fails("AT+TSMSSSET=\"+1\",2"), 3);
  EXPECT_NE(modem_get("sms_smsc").find("+4412345678"), std::string::npos);

  // The MT store: the modem routes it to the SIM, and its own operations find nothing there.
  EXPECT_EQ(at("AT+TSMSSSET=\"+4412345678\",1"), "\r\nOK\r\n");
  EXPECT_NE(modem_get("sms_routes").find("\"memory\":0"), std::string::npos);
  EXPECT_EQ(at("AT+TSMSGSET"), ok("+TSMSGSET: \"+4412345678\",0"));
  EXPECT_EQ(fails("AT+TSMSINFO"), 1309);
  EXPECT_EQ(at("AT+TSMSCNT=0"), ok("+TSMSCNT: 0"));
  EXPECT_EQ(at("AT+TSMSSSET=\"+4412345678\",0"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+TSMSINFO"), ok("+TSMSINFO: 1,1,1,1,50,4"));

  fail_wms(kWmsGetSmsc, 1);
  EXPECT_EQ(fails("AT+TSMSGSET"), -1);
}

TEST_F(SmsApiTest, CountListAndReadFollowTheIndex)
{
  start_api();
  store_four();
  // Index: 0 = parts 1 and 3 (unread), 1 = the SUBMIT (sent), 2 = the read message.
  for (auto [location, count] : std::map<int, int>{{0, 3}, {1, 1}, {2, 1}, {3, 1}, {4, 0}})
    EXPECT_EQ(at("AT+TSMSCNT=" + std::to_string(location)), ok("+TSMSCNT: " + std::to_string(count)));
  EXPECT_EQ(fails("AT+TSMSCNT=5"), -1);
  EXPECT_EQ(fails("AT+TSMSCNT=-1"), 3);
  EXPECT_EQ(fails("AT+TSMSLIST=5"), -1);
  EXPECT_EQ(fails("AT+TSMSLIST=-1"), -1);

  // Listing marks nothing read; the missing part leaves a gap in the text.
  const std::string line0 = std::string("0,") + kFrom + "," + kTime;
  EXPECT_EQ(at("AT+TSMSLIST=1"), ok("+TSMSLIST: " + line0 + ",1,\"AC\""));
  EXPECT_EQ(at("AT+TSMSLIST=3"), ok("+TSMSLIST: 1,\"+46708251358\",\"\",3,\"hellohello\""));
  EXPECT_EQ(sim_statuses(), "0:rec_unread,1:sto_sent,2:rec_unread,3:rec_read");

  // A part that cannot be read is skipped like a missing one; the parts read are marked.
  fail_wms(kWmsRead, 1);
  EXPECT_EQ(at("AT+TSMSREAD=0"), ok("+TSMSREAD: " + line0 + ",1,\"C\""));
  EXPECT_EQ(sim_statuses(), "0:rec_unread,1:sto_sent,2:rec_read,3:rec_read");
  EXPECT_EQ(at("AT+TSMSREAD=0"), ok("+TSMSREAD: " + line0 + ",1,\"AC\""));
  EXPECT_EQ(sim_statuses(), "0:rec_read,1:sto_sent,2:rec_read,3:rec_read");

  // The list rebuilds the index: both parts are read now.
  EXPECT_EQ(at("AT+TSMSLIST=2"), "\r\n+TSMSLIST: " + line0 + ",2,\"AC\"\r\n+TSMSLIST: 2," + kFrom + "," +
                                     kTime + ",2,\"Hello World!\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+TSMSLIST=4"), "\r\nOK\r\n");
  EXPECT_EQ(fails("AT+TSMSREAD=3"), 3);
  EXPECT_EQ(fails("AT+TSMSREAD=-1"), 3);
  EXPECT_EQ(at("AT+TSMSREAD="), "\r\nOK\r\n");  // no element: nothing answered
}

// The front end reads UTF-8: a GSM 7-bit text keeps its euro sign, Greek capital and accent.
TEST_F(SmsApiTest, SevenBitTextReadsAsUtf8)
{
  start_api();
  store("sim", "rec_read", kDeliverEuro, 0);
  EXPECT_EQ(at("AT+TSMSREAD=0"), ok("+TSMSREAD: 0," + std::string(kFrom) + "," + kTime + ",2,\"\xE2\x82\xAC\xCE\x94\xC3\xA9\""));
}

// The fields of the next new-message indication the front end got ("+TSMSIND: " and JSON), as
// texts by element id; none when it is not JSON in UTF-8.
std::map<std::string, std::string> next_indication(vant_test_client &front)
{
  const std::string head = "+TSMSIND: ";
  vant_client_frame f;
  if (!front.wait_urc([&head](const std::string &t) { return t.rfind(head, 0) == 0; }, &f))
    return {};
  const std::string text = vant_client_frame_text(f);
  json_tokener *tok = json_tokener_new();
  json_tokener_set_flags(tok, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
  json_object *o = json_tokener_parse_ex(tok, text.c_str() + head.size(), int(text.size() - head.size()));
  std::map<std::string, std::string> fields;
  if (o && json_tokener_get_error(tok) == json_tokener_success && json_object_is_type(o, json_type_object)) {
    json_object_object_foreach(o, key, value)
    {
      fields[key] = json_object_get_string(value);
    }
  }
  EXPECT_FALSE(fields.empty()) << "not JSON in UTF-8: " << text;
  json_object_put(o);
  json_tokener_free(tok);
  return fields;
}

// A sender name keeps its euro sign and Greek capital, 8-bit data comes as the hex digits of
// every octet and a UCS2 zero no longer ends the text: in the list, and in the new-message
// indication, which stays JSON.
TEST_F(SmsApiTest, NamesAndDataReachTheFrontEndWhole)
{
  start_api();
  vant_test_client front(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  ASSERT_EQ(front.text("AT"), "\r\nOK\r\n");
  const std::string name = "Caf\xC3\xA9\xE2\x82\xAC\xCE\x94";  // "Café€Δ"
  // DELIVER from that name (seven septets), PID 0; then the DCS, time stamp and user data.
  const std::string from_name = "07911326040000F004" "0DD0C3B0B9B0294300" "00";
  const struct {
    std::string pdu, content;
  } cases[] = {
      {from_name + "04" "20806291731408" "03" "0041E9", "0041E9"},
      {from_name + "08" "20806291731408" "06" "004100000042", "A\xEF\xBF\xBD" "B"},  // A, U+0000, B
  };
  std::string list;
  int id = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.content);
    modem(R"({"cmd":"sms_deliver","storage":"sim","pdu":")" + c.pdu + "\"}");
    std::map<std::string, std::string> ind = next_indication(front);
    EXPECT_EQ(ind["0x30030"], "new mt sms ind");
    EXPECT_EQ(ind["0x60014"], name);
    EXPECT_EQ(ind["0x60015"], c.content);
    list += "\r\n+TSMSLIST: " + std::to_string(id++) + ",\"" + name + "\"," + kTime + ",1,\"" + c.content + "\"";
  }
  EXPECT_EQ(at("AT+TSMSLIST=0"), list + "\r\n\r\nOK\r\n");
}

// A surrogate pair split across two parts reads as its character; a half that no part completes
// reads as U+FFFD and the rest of the text stays.
TEST_F(SmsApiTest, UnicodeTextKeepsPairsSplitAcrossParts)
{
  start_api();
  store("sim", "rec_read", deliver_part(7, 2, 1, "0041D83D"), 0);
  store("sim", "rec_read", deliver_part(7, 2, 2, "DE000042"), 1);
  store("sim", "rec_read", deliver_part(8, 3, 1, "0043D83D"), 2);  // part 2 never came
  store("sim", "rec_read", deliver_part(8, 3, 3, "DE000044"), 3);
  const std::string head = std::string(kFrom) + "," + kTime + ",2,";
  EXPECT_EQ(at("AT+TSMSREAD=0"), ok("+TSMSREAD: 0," + head + "\"A\xF0\x9F\x98\x80" "B\""));
  EXPECT_EQ(at("AT+TSMSREAD=1"), ok("+TSMSREAD: 1," + head + "\"C\xEF\xBF\xBD\xEF\xBF\xBD" "D\""));
}

TEST_F(SmsApiTest, DeleteRemovesEveryPartAndRebuildsTheIndex)
{
  start_api();
  store_four();
  EXPECT_EQ(at("AT+TSMSDEL=0"), "\r\nOK\r\n");
  EXPECT_EQ(sim_statuses(), "1:sto_sent,3:rec_read");
  EXPECT_EQ(at("AT+TSMSCNT=0"), ok("+TSMSCNT: 2"));
  EXPECT_EQ(fails("AT+TSMSDEL=2"), 3);
  EXPECT_EQ(fails("AT+TSMSDEL"), 3);

  // A part the modem refuses is reported once the index is rebuilt.
  fail_wms(kWmsDelete, 1);
  EXPECT_EQ(fails("AT+TSMSDEL=0"), -1);
  EXPECT_EQ(at("AT+TSMSCNT=0"), ok("+TSMSCNT: 2"));
  EXPECT_EQ(at("AT+TSMSDEL=0"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+TSMSDEL=0"), "\r\nOK\r\n");
  EXPECT_EQ(sim_statuses(), "");
  EXPECT_EQ(fails("AT+TSMSDEL=0"), 3);
}

TEST_F(SmsApiTest, ImportEndsAtTheFirstMessageTheMtStoreRefuses)
{
  start_api();
  EXPECT_EQ(at("AT+TSMSIMPORT"), "\r\nOK\r\n");
  store("sim", "rec_read", kDeliver, 0);
  EXPECT_EQ(fails("AT+TSMSIMPORT"), -1);
  EXPECT_EQ(sim_statuses(), "0:rec_read");
}

std::string repeat(const std::string &s, int n)
{
  std::string out;
  for (int i = 0; i < n; i++)
    out += s;
  return out;
}

TEST_F(SmsApiTest, SendSplitsAtCharacterBoundariesAndKeepsACopyOfEachPart)
{
  start_api();
  const std::string mixed = repeat("\xE2\x82\xAC", 40) + repeat("\xC3\xA9", 30) + "\xF0\x9F\x98\x80" + "x";
  struct split_case {
    std::string text;
    std::vector<int> lengths;  // user-data length of each part (septets or octets)
    bool ucs2;
    bool round_trip;  // the stored copies read back as the text
  } cases[] = {
      {std::string(160, 'a'), {160}, false, true},
      {std::string(161, 'a'), {150, 11}, false, true},
      // 7-bit parts count septets: an extension character takes two, and its escape pair stays
      // in one part.
      {"[" + std::string(159, 'a'), {150, 11}, false, true},
      {std::string(149, 'a') + "[" + std::string(10, 'a'), {149, 12}, false, true},
      {repeat("{", 80), {160}, false, true},
      {repeat("{", 81), {150, 12}, false, true},
      {repeat("\xC3\xA9", 70), {140}, true, true},
      {repeat("\xC3\xA9", 71), {132, 10}, true, true},
      // UCS2 parts count UTF-16 units: a character beyond U+FFFF takes two, a surrogate pair
      // that stays in one part. 73 units: 66, then 7.
      {mixed, {132, 14}, true, true},
      {repeat("\xC3\xA9", 65) + "\xF0\x9F\x98\x80" + repeat("\xC3\xA9", 5), {130, 14}, true, true},
      {repeat("\xF0\x9F\x98\x80", 35), {140}, true, true},
      // A character without a 7-bit form sends the whole text as UCS2 rather than a stand-in
      // ('?' for a tab, "Y" for the grave accent); form feed has one, an escape pair.
      {"a\tb", {6}, true, true},
      {"a`b", {6}, true, true},
      {"a\fb", {4}, false, true},
  };
  // A 7-bit text's 16-bit reference and a UCS2 text's 8-bit one are different fields: a small
  // 16-bit value may equal another text's 8-bit one.
  std::set<std::pair<bool, int>> references;
  int split_sends = 0;
  for (const split_case &c : cases) {
    SCOPED_TRACE(c.text);
    clear();
    ASSERT_EQ(at("AT+TSMSSEND=\"" + c.text + "\"," + kFrom), "\r\nOK\r\n");
    std::vector<std::string> out = sent_list();
    ASSERT_EQ(out.size(), c.lengths.size());
    int reference = -1;
    for (size_t k = 0; k < out.size(); k++) {
      vant_sms_decoded_msg m = submit_of(out[k]);
      EXPECT_EQ(sms_addr_text(m.submit.dest_address), "+31641600986");
      EXPECT_EQ(m.submit.dcs.alphabet, c.ucs2 ? SMS_ALPHABET_UCS2 : SMS_ALPHABET_GSM7);
      EXPECT_EQ(m.submit.user_data.data_len, c.lengths[k]);
      if (out.size() == 1) {
        EXPECT_EQ(m.submit.user_data.num_headers, 0);
        continue;
      }
      // "c8 <ref> <total>/<seq>" (UCS2) or "c16 ..." (7-bit text).
      int ref = -1;
      unsigned total = 0, seq = 0;
      std::string udh = sms_udh_text(m.submit.user_data);
      ASSERT_EQ(sscanf(udh.c_str(), c.ucs2 ? "c8 %d %u/%u" : "c16 %d %u/%u", &ref, &total, &seq), 3) << udh;
      EXPECT_EQ(total, out.size());
      EXPECT_EQ(seq, k + 1);
      if (k == 0)
        reference = ref;
      EXPECT_EQ(ref, reference);
    }
    if (out.size() > 1) {
      references.insert({c.ucs2, reference});
      split_sends++;
    }
    // One STO SENT copy per part, holding what went out.
    std::vector<stored> copies = sim();
    ASSERT_EQ(copies.size(), out.size());
    for (size_t k = 0; k < copies.size(); k++) {
      EXPECT_EQ(copies[k].status, "sto_sent");
      EXPECT_EQ(copies[k].pdu, out[k]);
    }
    if (c.round_trip) {
      EXPECT_EQ(at("AT+TSMSLIST=3"), ok("+TSMSLIST: 0," + std::string(kFrom) + ",\"\",3,\"" + c.text + "\""));
    }
  }
  EXPECT_EQ(int(references.size()), split_sends);  // every split text has a reference of its own

  EXPECT_EQ(fails("AT+TSMSSEND=\"\xC3\x28\"," + std::string(kFrom)), 3);  // not UTF-8
}

TEST_F(SmsApiTest, SendFailuresNumbersAndTheMtStore)
{
  start_api(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":1})");
  // Several numbers need the MT store; a request without two elements sends nothing.
  EXPECT_EQ(fails("AT+TSMSSEND=\"hi\",\"+111\",\"+222\""), -1);
  EXPECT_EQ(fails("AT+TSMSSEND=\"hi\"," + repeat("\"+1\",", 20) + "\"+1\""), -1);
  EXPECT_EQ(at("AT+TSMSSEND=\"hi\""), "\r\nOK\r\n");
  // 256 parts would not fit the part count of the concatenation header.
  EXPECT_EQ(fails("AT+TSMSSEND=\"" + std::string(150 * 255 + 1, 'a') + "\",\"+111\""), 3);
  EXPECT_TRUE(sent_list().empty());
  EXPECT_TRUE(sim().empty());

  // The network refuses the first part only: that part's copy stays unsent and the send fails.
  fail_wms(kWmsRawSend, 1);
  EXPECT_EQ(fails("AT+TSMSSEND=\"" + std::string(161, 'b') + "\",\"+111\""), 1308);
  EXPECT_EQ(sent_list().size(), 1u);
  EXPECT_EQ(sim_statuses(), "0:sto_unsent,1:sto_sent");
  EXPECT_EQ(at("AT+TSMSSTATE"), ok("+TSMSSTATE: 1"));
  EXPECT_EQ(at("AT+TSMSSEND=\"hi\",\"+111\""), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+TSMSSTATE"), ok("+TSMSSTATE: 0"));

  // Saving stores each part unsent and answers the index of the last.
  clear();
  EXPECT_EQ(at("AT+TSMSSAVE=\"" + std::string(161, 'c') + "\",\"+111\""), ok("+TSMSSAVE: 1"));
  EXPECT_EQ(sim_statuses(), "0:sto_unsent,1:sto_unsent");
  EXPECT_TRUE(sent_list().empty());
  EXPECT_EQ(sms_addr_text(submit_of(sim()[1].pdu).submit.dest_address), "+111");

  // The MT store keeps no copy: sending counts as done, saving answers 2 and no index.
  clear();
  ASSERT_EQ(at("AT+TSMSSSET=\"+8613800200500\",1"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+TSMSSEND=\"hi\",\"+111\",\"+222\""), "\r\nOK\r\n");
  std::vector<std::string> out = sent_list();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(sms_addr_text(submit_of(out[0]).submit.dest_address), "+222");  // the last number first
  EXPECT_EQ(sms_addr_text(submit_of(out[1]).submit.dest_address), "+111");
  EXPECT_EQ(fails("AT+TSMSSAVE=\"hi\",\"+111\""), 2);
  EXPECT_TRUE(sim().empty());
}

TEST_F(SmsApiTest, ForwardSendsStoredMessagesAgainAndKeepsTheirCopies)
{
  start_api();
  store("sim", "rec_read", kDeliver, 0);
  store("sim", "sto_unsent", kSubmit, 1);
  EXPECT_EQ(fails("AT+TSMSFWD=2,\"+123\""), -1);
  EXPECT_EQ(fails("AT+TSMSFWD=0,\"+123\",\"+456\""), -1);
  EXPECT_EQ(at("AT+TSMSFWD=0"), "\r\nOK\r\n");
  EXPECT_TRUE(sent_list().empty());

  // A received message goes out as a new SUBMIT, and a copy of it is stored as sent.
  EXPECT_EQ(at("AT+TSMSFWD=0,\"+123\""), "\r\nOK\r\n");
  std::vector<std::string> out = sent_list();
  ASSERT_EQ(out.size(), 1u);
  vant_sms_decoded_msg m = submit_of(out[0]);
  EXPECT_EQ(sms_addr_text(m.submit.dest_address), "+123");
  EXPECT_EQ(sms_ud_text(m.submit.dcs, m.submit.user_data), "Hello World!");
  EXPECT_EQ(sim_statuses(), "0:rec_read,1:sto_unsent,2:sto_sent");
  EXPECT_EQ(sim()[2].pdu, out[0]);

  // A stored SUBMIT goes out to the new number and is itself marked sent.
  EXPECT_EQ(at("AT+TSMSFWD=1,\"+123\""), "\r\nOK\r\n");
  out = sent_list();
  ASSERT_EQ(out.size(), 2u);
  m = submit_of(out[1]);
  EXPECT_EQ(sms_addr_text(m.submit.dest_address), "+123");
  EXPECT_EQ(sms_ud_text(m.submit.dcs, m.submit.user_data), "hellohello");
  EXPECT_EQ(sim_statuses(), "0:rec_read,1:sto_sent,2:sto_sent");

  fail_wms(kWmsRawSend, 1);
  EXPECT_EQ(fails("AT+TSMSFWD=0,\"+123\""), 1308);
  EXPECT_EQ(at("AT+TSMSSTATE"), ok("+TSMSSTATE: 1"));
}

}  // namespace
}  // namespace e2e
