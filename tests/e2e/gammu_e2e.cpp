// gammu, a widely used AT client, on the module's AT port: its connection "at" on the slave side
// of the relay's pty, the relay taking the port side as a module does, the daemon behind it. What
// gammu shows, what the simulated modem sent and what stays in its storages are checked.
#include <cstring>

#include "relay_e2e.h"
#include "run_program.h"
#include "sms_sent.h"

namespace e2e {
namespace {

// A centre of 13 digits: its semi-octets end in an F filler ("0891683108200505F0").
constexpr char kScenarioKeys[] =
    R"("sms_smsc":"+8613800250500","sms_smsc_type":"145","sms_next_mr":7,"imei":"490154203237518",)"
    R"("sim_imsi":"262019876543210")";
constexpr char kCentre[] = "0891683108200505F0";
constexpr char kTo[] = "+15551234567";
// Received "Hello World!" from +31641600986, GSM 7-bit.
constexpr char kHello[] = "07911326040000F0040B911346610089F60000208062917314080CC8329BFD065DDF72363904";
// Stored outgoing "hellohello" to +46708251358.
constexpr char kOutgoing[] = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
// Received "Привет €😀" from +15551234567, UCS2 with a surrogate pair, 2026-04-13 12:00:00.
constexpr char kUnicode[] =
    "0891683108200505F0040B915155214365F700086240312100000014"
    "041F044004380432043504420020" "20AC" "D83DDE00";

class GammuTest : public RelayTest {
 protected:
  void start_port(const std::string &storages = "")
  {
    start_with_relay("{" + std::string(kScenarioKeys) + storages + "}", at_relay_port::module);
    // Configuration and log stay in the sandbox's /tmp.
    write_file(config(), "[gammu]\ndevice = " + port_path() + "\nconnection = at\nlogfile = " + log() +
                             "\nlogformat = textall\n");
  }
  std::string config() const { return dir_ + "/gammurc"; }
  std::string log() const { return dir_ + "/gammu.log"; }

  // What a gammu run that must succeed printed (standard output and error).
  std::string ok_run(const std::vector<std::string> &args)
  {
    std::vector<std::string> argv = {VANT_GAMMU_PATH, "-c", config()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Arguments and output in UTF-8.
    program_run r = run_program(argv, "", 2 * kLimitMs, {{"LANG", "C.UTF-8"}});
    // gammu took the port for itself; as on a real port, its close ends that.
    EXPECT_EQ(relay_->release_port(), 0);
    std::string out = r.out + r.err;
    EXPECT_EQ(r.status, 0) << "gammu " << args[0] << ":\n" << out << "\nlog:\n" << tail(read_file(log()));
    return out;
  }
  // The end of gammu's log, where a failed run shows what went over the port.
  static std::string tail(const std::string &text)
  {
    return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
  }
};

bool has(const std::string &text, const std::string &part)
{
  return text.find(part) != std::string::npos;
}

TEST_F(GammuTest, IdentifiesAndSendsShortLongAndUnicodeTexts)
{
  start_port();
  std::string out = ok_run({"identify"});
  EXPECT_TRUE(has(out, "IMEI                 : 490154203237518")) << out;
  EXPECT_TRUE(has(out, "SIM IMSI             : 262019876543210")) << out;
  EXPECT_TRUE(has(ok_run({"getsecuritystatus"}), "Nothing to enter."));
  out = ok_run({"getsmsc"});
  EXPECT_TRUE(has(out, "Number               : \"+8613800250500\"")) << out;

  // gammu writes the centre into every PDU it sends; the modem sends it on unchanged.
  out = ok_run({"sendsms", "TEXT", kTo, "-text", "Hello"});
  EXPECT_TRUE(has(out, "OK, message reference=7")) << out;
  std::vector<std::string> pdus = modem_sent();
  ASSERT_EQ(pdus.size(), 1u);
  EXPECT_EQ(pdus[0], std::string(kCentre) + "11000B915155214365F70000FF05C8329BFD06");

  // 200 characters: two parts with their concatenation header, the text whole across them.
  std::string text;
  for (int i = 0; i < 200; i++)
    text += static_cast<char>('a' + i % 26);
  out = ok_run({"sendsms", "TEXT", kTo, "-len", "200", "-text", text});
  EXPECT_TRUE(has(out, "Sending SMS 2/2")) << out;
  pdus = modem_sent();
  ASSERT_EQ(pdus.size(), 3u);
  std::string joined;
  for (size_t k = 1; k < 3; k++) {
    SCOPED_TRACE(pdus[k]);
    vant_sms_decoded_msg m = sent_submit(pdus[k]);
    EXPECT_EQ(sms_addr_text(m.submit.dest_address), kTo);
    EXPECT_EQ(m.submit.dcs.alphabet, SMS_ALPHABET_GSM7);
    std::string udh = sms_udh_text(m.submit.user_data);  // "c8 <reference> 2/<part>"
    EXPECT_EQ(udh.substr(udh.rfind(' ') + 1), "2/" + std::to_string(k)) << udh;
    joined += sms_ud_text(m.submit.dcs, m.submit.user_data);
  }
  EXPECT_EQ(joined, text);

  // Cyrillic, the euro sign and an emoji in UCS2.
  out = ok_run({"sendsms", "TEXT", kTo, "-unicode", "-text", "Привет €😀"});
  pdus = modem_sent();
  ASSERT_EQ(pdus.size(), 4u);
  vant_sms_decoded_msg m = sent_submit(pdus[3]);
  EXPECT_EQ(m.submit.dcs.alphabet, SMS_ALPHABET_UCS2);
  const uint8_t want[] = {0x04, 0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0x32, 0x04, 0x35,
                          0x04, 0x42, 0x00, 0x20, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00};
  ASSERT_EQ(m.submit.user_data.data_len, sizeof want);
  EXPECT_EQ(memcmp(m.submit.user_data.data, want, sizeof want), 0);
}

// gammu selects "HEX" when it connects and still writes the centre plain.
TEST_F(GammuTest, SetsTheCentreAndReadsItBack)
{
  start_port();
  ok_run({"setsmsc", "1", "+441234567890"});
  EXPECT_TRUE(has(read_file(log()), "AT+CSCS=\"HEX\"")) << tail(read_file(log()));
  EXPECT_TRUE(has(modem_ctl(R"({"cmd":"get","key":"sms_smsc"})"), "\"+441234567890\""));
  std::string out = ok_run({"getsmsc"});
  EXPECT_TRUE(has(out, "Number               : \"+441234567890\"")) << out;
}

TEST_F(GammuTest, ListsReadsAndDeletesStoredAndDeliveredMessages)
{
  start_port(R"(,"sms_sim":{"capacity":20,"messages":[{"index":0,"status":"rec_read","pdu":")" +
             std::string(kHello) + R"("}]},"sms_nv":{"capacity":20,"messages":[{"index":0,"status":"sto_unsent","pdu":")" +
             kOutgoing + R"("}]})");
  std::string reply = modem_ctl(R"({"cmd":"sms_deliver","storage":"sim","pdu":")" + std::string(kUnicode) + "\"}");
  ASSERT_TRUE(has(reply, "\"index\":1")) << reply;

  // Reading the delivered message shows it as it came and marks it read.
  std::string out = ok_run({"getsms", "1", "2"});
  EXPECT_TRUE(has(out, "Remote number        : \"+15551234567\"")) << out;
  EXPECT_TRUE(has(out, "Status               : UnRead")) << out;
  EXPECT_TRUE(has(out, "Привет €😀")) << out;
  EXPECT_TRUE(has(modem_ctl(R"({"cmd":"get","key":"sms_sim"})"), "\"index\":1,\"status\":\"rec_read\""));

  out = ok_run({"getallsms"});
  for (const char *part : {"Hello World!", "hellohello", "Привет €😀", "3 SMS parts in 3 SMS sequences"})
    EXPECT_TRUE(has(out, part)) << part << " in\n" << out;

  ok_run({"deletesms", "1", "1"});
  std::string sim = modem_ctl(R"({"cmd":"get","key":"sms_sim"})");
  EXPECT_FALSE(has(sim, "\"index\":0")) << sim;
  out = ok_run({"getallsms"});
  EXPECT_FALSE(has(out, "Hello World!")) << out;
  EXPECT_TRUE(has(out, "2 SMS parts in 2 SMS sequences")) << out;
}

}  // namespace
}  // namespace e2e
