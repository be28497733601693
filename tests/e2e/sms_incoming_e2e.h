// The fixture of the incoming-message tests: a ready daemon, one client, the simulated modem's
// new-message and routing events, and what the modem received back.
#pragma once

#include "sms_e2e.h"

namespace e2e {

// kDeliver with another data coding scheme (GSM 7-bit with a message class: F1 to F3).
inline std::string deliver_with_dcs(const char *dcs)
{
  return std::string("07911326040000F0040B911346610089F600") + dcs + "208062917314080CC8329BFD065DDF72363904";
}
// kDeliver's TPDU with TP-MTI 3: neither a DELIVER nor a status report.
inline const std::string kReservedType = std::string("0007") + (kDeliver + 18);
inline const std::string kOk = "\r\nOK\r\n";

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
  // The next URC of the SMS service (others kept), NUL bytes included, and its flag word; ""
  // when none comes.
  std::string next_urc(uint32_t *flag = nullptr, int limit_ms = kLimitMs)
  {
    auto sms = [](const std::string &text) {
      return text.rfind("+CM", 0) == 0 || text.rfind("+CD", 0) == 0 || text.rfind("+SMMFULL", 0) == 0;
    };
    vant_client_frame f;
    if (!c_->wait_urc(sms, &f, limit_ms))
      return "";
    if (flag)
      *flag = u32_at(f.payload, 0);
    return vant_client_frame_text(f);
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

}  // namespace e2e
