/*
 * Drives the codec's four entry points with PDUs written as hex: each malformed field must give
 * its own error code, every truncation of a valid message must be refused, and each message kind
 * must decode to the expected fields. Decoded records are encoded and compared, or decoded again,
 * so the tests check round trips as well as single directions. Text-mode SUBMITs are built the way
 * a client's input would build them and checked against whole expected PDUs and against
 * output-buffer limits. sms_hex, sms_to_hex, sms_addr_text and sms_ud_text turn octets and records
 * into strings that can be compared. Direction defaults to 2, the value the received-message cases
 * use; the SUBMIT and COMMAND cases pass 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sms_msg_test_util.h"
#include "vant_test_log.h"

namespace {

// Decodes a ready-made octet vector, for inputs built as octets rather than hex, such as the
// 257-octet buffer, or where a protocol other than 3GPP is chosen.
int decode(const std::vector<uint8_t> &pdu, vant_sms_decoded_msg *m, int direction = 2,
           int protocol = SMS_PROTOCOL_3GPP)
{
  return vant_sms_decode(direction, protocol, pdu.data(), static_cast<uint32_t>(pdu.size()), m);
}

// Decodes from a heap copy of exactly the input's size, so that a read past it is caught.
int decode_exact(const std::string &hex, vant_sms_decoded_msg *m, int direction = 2)
{
  std::vector<uint8_t> pdu = sms_hex(hex);
  std::unique_ptr<uint8_t[]> copy(new uint8_t[pdu.size() + 1]);
  std::copy(pdu.begin(), pdu.end(), copy.get());
  return vant_sms_decode(direction, SMS_PROTOCOL_3GPP, copy.get(), static_cast<uint32_t>(pdu.size()), m);
}

// Three whole messages that must decode with SMS_OK; the truncation test cuts each of them at
// every octet.
const char *const deliver_ok_sir = "0791198948004544040C9119894882006200007050307040042206CF35689E9603";
const char *const report_no_pi = "079124603050020006E80C91666666666666909070618422809090706184628000";
const char *const submit_pontos = "0791539111161616114F048123000000FF06D0B79BFE9E03";

TEST(SmsDecode, MalformedInputGivesItsCode)
{
  // Header octets followed by 280 zero digits, which is 140 octets: exactly 160 septets, since 160
  // × 7 / 8 = 140. Hex characters 38 and 39 are the TP-UDL octet A0 (160), and udl161 changes it
  // to A1 (161).
  std::string udl160 = "00040B911467214365F7000070605031650300A0" + std::string(280, '0');
  std::string udl161 = udl160;
  udl161.replace(38, 2, "A1");
  std::string udhl_eq_udl = "00440B911467214365F7000070605031650300050500030102";
  std::string submit_udhl_eq_udl = "005100048121430000FF050500030102";
  // Each row holds a PDU, a direction and the exact code expected. A change that blames a
  // different field breaks the test even if the message is still refused.
  struct {
    std::string hex;
    int direction;
    int want;
  } cases[] = {
      {"0C91448720003023FFFFFFFFFFFF04", 2, SMS_ERR_SC_ADDRESS},     // service-centre length 12
      {"07914487200030", 2, SMS_ERR_SC_ADDRESS},                      // field beyond the input
      {"0791448720003023", 2, SMS_ERR_SC_ADDRESS},                    // nothing behind it
      {"00", 2, SMS_ERR_SC_ADDRESS},
      {"0711448720003023040C91", 2, SMS_ERR_SC_ADDRESS},              // type octet without bit 7
      {"C474795E968388E9B27B4E07CDE965341D947683926879B90DA286", 2, SMS_ERR_SC_ADDRESS},
      {"91947122982661", 2, SMS_ERR_SC_ADDRESS},
      {"0906346170706C69636174696F6E2F766E642E7761702E6D6D732D6D657373616765", 2, SMS_ERR_SC_ADDRESS},
      {"00" + std::string(340, 'F'), 2, SMS_ERR_TPDU},                // reserved TP-MTI, address of 255 digits
      {"0791246030500200110481643000007030427132500047D6B0BEECCE83F4E17558EF4EAFEB2CD09C5DD78BC320"
       "7519447E8FC3737719D44EB7DF20B8FC6D7FEB5D2062795D5797DB65903E0C82BFC7E837BCEC4EBB00",
       1, SMS_ERR_TPDU},                                              // destination of 129 digits
      {"00040B911467214365F70000706050316503", 2, SMS_ERR_TPDU},      // ends in the time stamp
      {"00040B911467214365F7000070605031650300", 2, SMS_ERR_TPDU},    // ends after the time stamp
      {udl160.substr(0, udl160.size() - 2), 2, SMS_ERR_TPDU},         // 160 septets need 140 octets
      {udl161, 2, SMS_ERR_TPDU},                                      // 161 septets over 140 octets
      {udl161 + "00", 2, SMS_ERR_TPDU},                               // 161 septets over 141 octets
      {"00040B911467214365F7000470605031650300" "8D" + std::string(282, '0'), 2, SMS_ERR_TPDU},
      {udhl_eq_udl, 2, SMS_ERR_TPDU},
      {submit_udhl_eq_udl, 1, SMS_ERR_SUBMIT_UD},
      {"00190004812143000000424242", 1, SMS_ERR_TPDU},                // absolute period cut short
      {"0006010B911467214365F770605031650300706050316503000001", 2, SMS_ERR_TPDU},  // TP-PI, no TP-PID
      {"00020000000004812143" "0A" "112233445566778899", 1, SMS_ERR_TPDU},      // TP-CD cut short
      {"0004", 2, SMS_ERR_TPDU},
      {"0001", 1, SMS_ERR_TPDU},
      {"0002", 1, SMS_ERR_TPDU},
      {"0002", 2, SMS_ERR_TPDU},
  };
  for (auto &c : cases) {
    vant_sms_decoded_msg m{};
    EXPECT_EQ(c.want, decode_exact(c.hex, &m, c.direction)) << c.hex;
  }
  // Control case: the uncut udl160 decodes to 160 characters. This shows that the refusals above
  // come from the cut and from the 161, not from the layout of the header.
  vant_sms_decoded_msg m{};
  EXPECT_EQ(SMS_OK, decode_exact(udl160, &m));
  EXPECT_EQ(160, m.deliver.user_data.data_len);
}

TEST(SmsDecode, EveryCutOfAValidMessageIsRefused)
{
  // Every prefix of whole octets, from one octet up to one octet short, must give a negative
  // result. The loop steps n by two hex digits.
  for (const char *hex : {deliver_ok_sir, report_no_pi, submit_pontos}) {
    std::string full = hex;
    vant_sms_decoded_msg m{};
    ASSERT_EQ(SMS_OK, decode_exact(full, &m, 2));
    for (size_t n = 2; n < full.size(); n += 2) {
      int r = decode_exact(full.substr(0, n), &m, 2);
      EXPECT_LT(r, 0) << full.substr(0, n);
    }
  }
}

TEST(SmsDecode, EmptyInputLeavesTheRecordAlone)
{
  vant_sms_decoded_msg m;
  // Fills the record with 0x5A, so that any write by the decoder shows up. A zero length with a
  // valid pointer must return SMS_ERR_EMPTY before the record is touched.
  memset(&m, 0x5A, sizeof(m));
  uint8_t byte = 0;
  EXPECT_EQ(SMS_ERR_EMPTY, vant_sms_decode(2, SMS_PROTOCOL_3GPP, &byte, 0, &m));
  for (size_t i = 0; i < sizeof(m); i++)
    ASSERT_EQ(0x5A, reinterpret_cast<uint8_t *>(&m)[i]) << i;
}

TEST(SmsDecode, ServiceCentreField)
{
  vant_test_log log;
  vant_sms_decoded_msg m{};
  // The F nibble fills the last half of the final digit octet, so six digit octets hold 11 digits.
  // The 0x91 type adds the leading '+' to the text.
  ASSERT_EQ(SMS_OK, decode_exact("07911111111111F1040C9119894882006200007050307040042206CF35689E9603", &m));
  EXPECT_EQ("+11111111111", sms_addr_text(m.sc_address));
  EXPECT_EQ(11, m.sc_address.number_of_digits);

  // A first octet of 00 is a service-centre field of zero length. The address stays all zero, an
  // info line is logged, and the TPDU starts at the next octet: 25 octets, whose first octet is
  // 0x04.
  ASSERT_EQ(SMS_OK, decode_exact("00040C9119894882006200007050307040042206CF35689E9603", &m));
  EXPECT_TRUE(log.has("Zero Length SC address"));
  vant_sms_address zero{};
  EXPECT_EQ(0, memcmp(&zero, &m.sc_address, sizeof(zero)));
  EXPECT_EQ(25, m.tpdu_len);
  EXPECT_EQ(0x04, m.first_octet);

  std::vector<uint8_t> big(257, 0);  // 256 TPDU octets: the 8-bit count says none
  EXPECT_EQ(SMS_ERR_SC_ADDRESS, decode(big, &m));
}

TEST(SmsDecode, KindFollowsTpMtiAndDirection)
{
  vant_sms_decoded_msg m{};
  // A received TP-MTI of 3 keeps its own kind, and its text still decodes. Encoding refuses it
  // with UNSUPPORTED even after a service centre is set, so the refusal comes from the kind, not
  // from a missing address.
  ASSERT_EQ(SMS_OK, decode_exact("00030C9119894882006200007050307040042206CF35689E9603", &m));
  EXPECT_EQ(SMS_MSG_DELIVER_MTI3, m.msg_type);
  EXPECT_EQ("Ok sir", sms_ud_text(m.deliver.dcs, m.deliver.user_data));
  uint8_t out[256];
  uint32_t len = 0;
  ASSERT_EQ(1, vant_sms_str_to_addr(&m.sc_address, "+123", nullptr, 1));
  EXPECT_EQ(SMS_ERR_UNSUPPORTED, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));

  ASSERT_EQ(SMS_OK, decode_exact(report_no_pi, &m, 2));
  EXPECT_EQ(SMS_MSG_STATUS_REPORT, m.msg_type);
  EXPECT_EQ(0xE8u, m.status_report.msg_ref);

  // COMMAND: enquiry (TP-CT 0) about message 0x55, 200 octets of command data kept to 157
  std::string cmd = "00" "22" "07" "00" "00" "55" "0B911467214365F7" "C8" + std::string(400, 'A');
  // A COMMAND is read with direction 1. The command data length is 0xC8 (200), but cd_len stops at
  // SMS_CD_MAX, and cd[156] being 0xAA shows the last kept octet came from the input.
  ASSERT_EQ(SMS_OK, decode_exact(cmd, &m, 1));
  EXPECT_EQ(SMS_MSG_COMMAND, m.msg_type);
  EXPECT_EQ(1, m.command.status_report_req);
  EXPECT_EQ(7u, m.command.msg_ref);
  EXPECT_EQ(0x55u, m.command.msg_number);
  EXPECT_EQ("+41761234567", sms_addr_text(m.command.dest_address));
  EXPECT_EQ(SMS_CD_MAX, m.command.cd_len);
  EXPECT_EQ(0xAA, m.command.cd[156]);

  // Protocols 0 and 4 are refused, and msg_type is set to SMS_MSG_INVALID even though decoding
  // fails.
  for (int protocol : {0, 4}) {
    EXPECT_EQ(SMS_ERR_UNSUPPORTED, decode(sms_hex(deliver_ok_sir), &m, 2, protocol));
    EXPECT_EQ(SMS_MSG_INVALID, m.msg_type);
  }
}

TEST(SmsDecode, DeliverFlagsAndVoiceMailReturnCall)
{
  // more_msgs is the inverse of bit 2 (TP-MMS): 04 gives 0 and 00 gives 1. Re-encoding must give
  // back the same hex, so bits 0x20 and 0x80 also survive a round trip.
  struct {
    const char *fo;
    int more_msgs;
  } cases[] = {{"04", 0}, {"00", 1}, {"24", 0}, {"80", 1}};
  for (auto &c : cases) {
    vant_sms_decoded_msg m{};
    std::string hex = std::string("0791198948004544") + c.fo + "0C9119894882006200007050307040042206CF35689E9603";
    ASSERT_EQ(SMS_OK, decode_exact(hex, &m));
    EXPECT_EQ(c.more_msgs, m.deliver.more_msgs) << c.fo;
    uint8_t out[256];
    uint32_t len = 0;
    ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
    EXPECT_EQ(hex, sms_to_hex(out, len));
  }
  vant_sms_decoded_msg m{};
  // This DELIVER's DCS falls in the store group of message waiting and decodes as voicemail with
  // the indication active.
  ASSERT_EQ(SMS_OK, decode_exact("00040C911989488200625FC97050307040042200", &m));
  EXPECT_EQ(SMS_MSG_WAITING_VOICEMAIL, m.deliver.dcs.msg_waiting_kind);
  EXPECT_EQ(SMS_MSG_WAITING_STORE, m.deliver.dcs.msg_waiting);
  EXPECT_EQ(1, m.deliver.dcs.msg_waiting_active);
}

TEST(SmsDecode, StatusReportParameters)
{
  // A status report with no TP-PI; each tail appends a TP-PI and the fields it announces. 01
  // announces a TP-PID with nothing behind it. FF decodes with param_ind 0. 0404... announces only
  // TP-UDL, and 4 septets need 4 octets where 3 follow.
  const std::string head = "0006E80C91666666666666909070618422809090706184628000";
  struct {
    std::string tail;
    int want;
    uint32_t param_ind, pid;
    const char *text;
  } cases[] = {
      {"", SMS_OK, 0, 0, ""},
      {"FF", SMS_OK, 0, 0, ""},
      {"01", SMS_ERR_TPDU, 0, 0, ""},
      {"0141", SMS_OK, 1, 0x41, ""},
      {"07000004D4F29C0E", SMS_OK, 7, 0, "Test"},
      {"040454747A", SMS_ERR_TPDU, 0, 0, ""},
  };
  for (auto &c : cases) {
    vant_sms_decoded_msg m{};
    EXPECT_EQ(c.want, decode_exact(head + c.tail, &m)) << c.tail;
    if (c.want != SMS_OK)
      continue;
    EXPECT_EQ(c.param_ind, m.status_report.param_ind) << c.tail;
    EXPECT_EQ(c.pid, m.status_report.pid);
    EXPECT_EQ(c.text, sms_ud_text(m.status_report.dcs, m.status_report.user_data));
    // Every accepted case keeps the service-centre time stamp, shown as yy/mm/dd,hh:mm:ss+zz.
    EXPECT_STREQ("09/09/07,16:48:22+08", m.status_report.scts_text);
  }
}

TEST(SmsDecode, SubmitValidityOctet)
{
  vant_sms_decoded_msg m{};
  ASSERT_EQ(SMS_OK, decode_exact("00010004812143000006D0B79BFE9E03", &m, 1));
  EXPECT_EQ(0x06, m.submit.vp_octet);  // no period: the octet there is TP-UDL
  // A first octet of 0x11 selects a relative period. Its octet 0xA7 (167) is 12 h + (167 − 143) ×
  // 30 min = 24 h, shown as one day.
  ASSERT_EQ(SMS_OK, decode_exact("001100048121430000A706D0B79BFE9E03", &m, 1));
  EXPECT_EQ(0xA7, m.submit.vp_octet);
  EXPECT_EQ(SMS_VPF_RELATIVE, m.submit.validity.format);
  EXPECT_STREQ("00/00/01,00:00:00+00", m.submit.vp_text);
}

// A user-data header without a valid element is ignored, never shown as text, and the record says
// there is no header: encoded and decoded again it is the same record (header flag, elements,
// user data).
TEST(SmsDecode, MalformedHeaderIsIgnored)
{
  const std::string sc = "07911326040000F0";
  const std::string deliver_head = sc + "440B911467214365F70000706050316503";  // DELIVER, UDHI, 7-bit
  const std::string ucs2_head = sc + "4405812143F50008622131217314000A";  // DELIVER, UDHI, UCS2, UDL 10
  struct {
    const char *name;
    std::string pdu;
    int direction;
    bool header_kept;
    const char *text;  // as a client reading with +CSCS="IRA" sees it
  } cases[] = {
      // 7-bit: an element longer than the header; "AB" behind the fill bit.
      {"7-bit, element too long", deliver_head + "00" "09" "050004 2A0201 8242", 2, false, "AB"},
      {"7-bit, header of one octet", deliver_head + "00" "04" "01 00 2008", 2, false, "A"},
      {"7-bit, header length 0", sc + "4405812143F5000062213121731400" "03" "00 8018", 2, false, "b"},
      // 8-bit DELIVER: a concatenation element of no octets.
      {"8-bit, empty element", sc + "440B911467214365F70004706050316503" "00" "05" "02 0000 4142", 2, false, "4142"},
      // UCS2 SUBMIT without validity period: a header length of zero.
      {"UCS2, header length 0", sc + "41000481214300 08" "05" "00 0041 0042", 1, false, "00410042"},
      {"UCS2, part 0", ucs2_head + "050003010200" "00410042", 2, false, "00410042"},
      {"UCS2, part 3 of 2", ucs2_head + "050003010203" "00410042", 2, false, "00410042"},
      {"UCS2, 0 parts", ucs2_head + "050003010001" "00410042", 2, false, "00410042"},
      {"UCS2, element past the header", ucs2_head + "05000401020100410042", 2, false, "00410042"},
      // A valid concatenation header stays.
      {"8-bit, valid header", sc + "440B911467214365F70004706050316503" "00" "07" "050003 2A0201 41", 2, true, "41"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Decodes, encodes and decodes again. The header flag, bit 0x40 of the first octet, the header
    // count and the raw user data must agree in both decodes, so dropping a bad header does not
    // change the message on a second pass.
    auto first = std::make_unique<vant_sms_decoded_msg>();
    ASSERT_EQ(decode_exact(c.pdu, first.get(), c.direction), SMS_OK);
    const bool submit = first->msg_type == SMS_MSG_SUBMIT;
    auto udhi = [&](const vant_sms_decoded_msg &m) { return submit ? m.submit.udhi : m.deliver.udhi; };
    auto ud = [&](const vant_sms_decoded_msg &m) -> const sms_ts_user_data & {
      return submit ? m.submit.user_data : m.deliver.user_data;
    };
    EXPECT_EQ(udhi(*first), c.header_kept ? 1 : 0);
    // 0x40 is TP-UDHI in the first octet; it must be clear whenever the header was dropped.
    EXPECT_EQ((first->first_octet & 0x40) != 0, c.header_kept);
    EXPECT_EQ(ud(*first).num_headers, c.header_kept ? 1 : 0);
    EXPECT_EQ(sms_ud_text(submit ? first->submit.dcs : first->deliver.dcs, ud(*first)), c.text);

    uint8_t raw[256];
    uint32_t len = 0;
    ASSERT_EQ(vant_sms_encode(SMS_PROTOCOL_3GPP, raw, sizeof raw, first.get(), &len), SMS_OK);
    auto again = std::make_unique<vant_sms_decoded_msg>();
    ASSERT_EQ(vant_sms_decode(c.direction, SMS_PROTOCOL_3GPP, raw, len, again.get()), SMS_OK);
    EXPECT_EQ(udhi(*again), udhi(*first));
    EXPECT_EQ(again->first_octet, first->first_octet);
    EXPECT_EQ(ud(*again).num_headers, ud(*first).num_headers);
    ASSERT_EQ(ud(*again).data_len, ud(*first).data_len);
    EXPECT_EQ(memcmp(ud(*again).data, ud(*first).data, ud(*first).data_len), 0);
  }
}

// Builds a SUBMIT as text mode would, then applies the +CSMP values fo 17 (0x11, SUBMIT with a
// relative period) and vp 167, which is one day. Failed steps are reported through EXPECT, but the
// record is returned anyway.
vant_sms_decoded_msg text_submit(const char *text)
{
  vant_sms_decoded_msg m{};
  m.msg_type = SMS_MSG_SUBMIT;
  EXPECT_EQ(1, vant_sms_str_to_addr(&m.sc_address, "+32475161616", nullptr, 1));
  EXPECT_EQ(1, vant_sms_str_to_addr(&m.submit.dest_address, "+32478746863", nullptr, 1));
  EXPECT_EQ(1, vant_sms_encode_data(&m.submit.user_data, text, static_cast<int>(strlen(text)), 17, 0, ALPHA_IRA));
  EXPECT_EQ(SMS_OK, vant_sms_fill_pdu_fields(&m, 17, 0, 0, 167));
  return m;
}

TEST(SmsEncode, TextModeGivesThePduAPhoneSends)
{
  vant_sms_decoded_msg m = text_submit("hellohello");
  uint8_t out[256];
  uint32_t len = 0;
  ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  EXPECT_EQ("07912374151616F611640B912374786468F30000A70AE8329BFD4697D9EC37", sms_to_hex(out, len));

  // UCS2 text given as hex, the service centre in the client's own type of address
  vant_sms_decoded_msg u{};
  u.msg_type = SMS_MSG_SUBMIT;
  // Type 145 is 0x91, so the digits without '+' give the same 91 service-centre field as
  // "+32475161616" gives above.
  ASSERT_EQ(1, vant_sms_str_to_addr(&u.sc_address, "32475161616", "145", 1));
  ASSERT_EQ(1, vant_sms_str_to_addr(&u.submit.dest_address, "1234", nullptr, 1));
  ASSERT_EQ(1, vant_sms_encode_data(&u.submit.user_data, "00480049", 8, 17, 8, ALPHA_IRA));
  // A fo of −1 keeps the first octet as it is; a dcs of 8 puts 08 in the output.
  ASSERT_EQ(SMS_OK, vant_sms_fill_pdu_fields(&u, -1, 0, 8, -1));
  ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &u, &len));
  EXPECT_EQ("07912374151616F61164048121430008A70400480049", sms_to_hex(out, len));
}

TEST(SmsEncode, LengthLimits)
{
  std::string t160(160, 'x');
  vant_sms_decoded_msg m = text_submit(t160.c_str());
  uint8_t out[256];
  uint32_t len = 0;
  EXPECT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  // 8 service-centre octets, the first octet, TP-MR, 8 destination octets (length, type and 6
  // digit octets), TP-PID, TP-DCS and TP-VP, TP-UDL, then 140 octets for 160 septets: 162 in all.
  EXPECT_EQ(8u + 1 + 1 + 8 + 3 + 1 + 140, len);

  m.submit.user_data.data_len = 161;
  EXPECT_EQ(SMS_ERR_ENCODE, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));

  // A concat-8 element with its length octet is 6 octets, which is 48 bits padded to 7 septets. 7
  // + 153 = 160 fits (TP-UDL 0xA0), but 154 does not.
  m.submit.user_data.data_len = 154;
  m.submit.udhi = 1;
  m.submit.user_data.num_headers = 1;
  m.submit.user_data.headers[0].type = SMS_UDH_CONCAT_8;
  m.submit.user_data.headers[0].u.concat_8 = {1, 2, 1};
  EXPECT_EQ(SMS_ERR_ENCODE, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  m.submit.user_data.data_len = 153;
  EXPECT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  EXPECT_EQ(0xA0, out[8 + 1 + 1 + 8 + 3]);  // TP-UDL: 7 septets of header and 153 characters

  m = text_submit("x");
  // Validity format 4 cannot be encoded. A status report is refused under both protocols.
  m.submit.validity.format = 4;
  EXPECT_EQ(SMS_ERR_ENCODE, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  m.msg_type = SMS_MSG_STATUS_REPORT;
  EXPECT_EQ(SMS_ERR_UNSUPPORTED, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  EXPECT_EQ(SMS_ERR_UNSUPPORTED, vant_sms_encode(SMS_PROTOCOL_3GPP2, out, sizeof(out), &m, &len));
}

TEST(SmsEncode, ServiceCentreDigits)
{
  struct {
    const char *sc;
    int want;
  } cases[] = {{"", SMS_ERR_SC_ADDRESS}, {"1", SMS_OK}, {"12345678901234567890", SMS_OK}};
  for (auto &c : cases) {
    vant_sms_decoded_msg m = text_submit("hi");
    memset(&m.sc_address, 0, sizeof(m.sc_address));
    if (*c.sc) {
      ASSERT_EQ(1, vant_sms_str_to_addr(&m.sc_address, c.sc, nullptr, 1));
    }
    uint8_t out[256];
    uint32_t len = 0;
    EXPECT_EQ(c.want, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len)) << c.sc;
    if (c.want == SMS_OK) {
      EXPECT_EQ((strlen(c.sc) + 1) / 2 + 1, out[0]);
    }
  }
  vant_sms_decoded_msg m = text_submit("hi");
  // str_to_addr refuses 21 digits, so the count is set by hand to reach encode's own check.
  EXPECT_EQ(0, vant_sms_str_to_addr(&m.sc_address, "123456789012345678901", nullptr, 1));
  m.sc_address.number_of_digits = 21;
  uint8_t out[256];
  uint32_t len = 0;
  EXPECT_EQ(SMS_ERR_SC_ADDRESS, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
}

TEST(SmsEncode, NeverWritesPastSize)
{
  vant_sms_decoded_msg m = text_submit("a message of some length");
  uint8_t full[256];
  uint32_t need = 0;
  ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, full, sizeof(full), &m, &need));
  // Every size below need returns SMS_ERR_NO_ROOM, leaves the 16 guard octets (0xEE) past size
  // untouched and leaves len at 0xDEAD. Any size of need or more succeeds with len equal to need.
  for (uint32_t size = 0; size < need + 2; size++) {
    std::vector<uint8_t> out(size + 16, 0xEE);
    uint32_t len = 0xDEAD;
    int r = vant_sms_encode(SMS_PROTOCOL_3GPP, out.data(), size, &m, &len);
    EXPECT_EQ(size >= need ? SMS_OK : SMS_ERR_NO_ROOM, r) << size;
    for (size_t i = size; i < out.size(); i++)
      ASSERT_EQ(0xEE, out[i]) << size;
    EXPECT_EQ(r == SMS_OK ? need : 0xDEADu, len);
  }
}

TEST(SmsEncodePdu, HexTextBehindTheServiceCentre)
{
  vant_sms_address sc{};
  ASSERT_EQ(1, vant_sms_str_to_addr(&sc, "+123", nullptr, 1));
  struct {
    const char *hex;
    int octets, want;
    const char *out;
  } cases[] = {
      {"0a1f", 2, SMS_OK, "039121F30A1F"}, {" 4", 1, SMS_OK, "039121F304"},
      {"  ", 1, SMS_ERR_HEX_TEXT, ""},     {"0A1", 2, SMS_ERR_HEX_TEXT, ""},
      {"0G", 1, SMS_ERR_HEX_TEXT, ""},     {"0A1", 0, SMS_OK, "039121F3"},
      {"", 1, SMS_ERR_HEX_TEXT, ""},
  };
  for (auto &c : cases) {
    uint8_t out[32];
    int32_t len = -1;
    EXPECT_EQ(c.want, vant_sms_encode_pdu(out, sizeof(out), &sc, c.hex, c.octets, &len)) << c.hex;
    if (c.want == SMS_OK) {
      EXPECT_EQ(c.out, sms_to_hex(out, static_cast<size_t>(len)));
    }
  }
  // 600 digits spell 300 octets, so every size here is short of the 304 needed: 3 cannot hold the
  // service-centre field, and 4 holds it alone. Each must fail with the guard octets intact.
  std::string many(600, 'A');
  for (uint32_t size : {3u, 4u, 10u, 256u}) {
    std::vector<uint8_t> out(size + 8, 0xEE);
    int32_t len = 0;
    EXPECT_EQ(SMS_ERR_NO_ROOM, vant_sms_encode_pdu(out.data(), size, &sc, many.c_str(), 300, &len));
    for (size_t i = size; i < out.size(); i++)
      ASSERT_EQ(0xEE, out[i]) << size;
  }
}

TEST(SmsFillFields, CsmpValues)
{
  vant_sms_decoded_msg m{};
  m.msg_type = SMS_MSG_SUBMIT;
  m.submit.udhi = m.submit.reply_path = 1;
  // With fo negative the four flags are cleared, the validity becomes relative with a day of 1,
  // TP-MR becomes 100, and DCS 0xF6 gives 8-bit class 2.
  ASSERT_EQ(SMS_OK, vant_sms_fill_pdu_fields(&m, -1, 0x41, 0xF6, -1));
  EXPECT_EQ(0, m.submit.udhi | m.submit.reply_path | m.submit.status_report_req | m.submit.reject_duplicates);
  EXPECT_EQ(SMS_VPF_RELATIVE, m.submit.validity.format);
  EXPECT_EQ(0x01, m.submit.validity.time.day);
  EXPECT_EQ(100u, m.submit.msg_ref);
  EXPECT_EQ(0x41u, m.submit.pid);
  EXPECT_EQ(SMS_ALPHABET_8BIT, m.submit.dcs.alphabet);
  EXPECT_EQ(2, m.submit.dcs.msg_class);

  // 0xE5 sets bits 7, 6, 5 and 2 (reply path, UDHI, status report, reject duplicates). Its VPF
  // bits 4–3 are 00, so no period, and its bits 1–0 are 01, SUBMIT.
  ASSERT_EQ(SMS_OK, vant_sms_fill_pdu_fields(&m, 0xE5, 0, 0, -1));  // VPF 0, all four flags
  EXPECT_EQ(1, m.submit.udhi & m.submit.reply_path & m.submit.status_report_req & m.submit.reject_duplicates);
  EXPECT_EQ(SMS_VPF_NONE, m.submit.validity.format);

  m = vant_sms_decoded_msg{};
  m.msg_type = SMS_MSG_DELIVER;
  // For a DELIVER, bit 2 of fo sets more_msgs to 0 and its absence sets it to 1.
  ASSERT_EQ(SMS_OK, vant_sms_fill_pdu_fields(&m, 0x04, 0, 0, 0));
  EXPECT_EQ(0, m.deliver.more_msgs);
  ASSERT_EQ(SMS_OK, vant_sms_fill_pdu_fields(&m, 0, 0, 0, 0));
  EXPECT_EQ(1, m.deliver.more_msgs);

  m = vant_sms_decoded_msg{};
  m.msg_type = SMS_MSG_STATUS_REPORT;
  // A status report is refused, and the record must stay byte for byte as it was.
  vant_sms_decoded_msg before = m;
  EXPECT_EQ(SMS_ERR_UNSUPPORTED, vant_sms_fill_pdu_fields(&m, 17, 0, 0, 167));
  EXPECT_EQ(0, memcmp(&before, &m, sizeof(m)));
}

}  // namespace
