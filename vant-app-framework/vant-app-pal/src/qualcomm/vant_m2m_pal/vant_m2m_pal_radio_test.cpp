/*
 * Tests the m2m adapter's radio calls against the simulated modem: UE mode, access technology,
 * carrier aggregation info, packet report and IPv6 format settings, and the SMS PDU
 * acknowledgement. Each test uses sim_ctl to set a modem value or to make one message fail. It
 * then checks the call's return code, the bytes the adapter sent (read back with last_request),
 * what it wrote through the caller's pointers, and the test log.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "vant_m2m_pal_test_util.h"

namespace {

using M2mRadio = M2m;

TEST_F(M2mRadio, UeMode)
{
  // The set request the simulator recorded is just the mode byte.
  ASSERT_EQ(vant_m2m_pal_set_ue_mode(3), 0);
  EXPECT_EQ(last_request(QMI_VANT_M2M_SET_UE_MODE_REQ_V01), std::vector<uint8_t>{3});
  int32_t mode = -1;
  ASSERT_EQ(vant_m2m_pal_get_ue_mode(&mode), 0);
  EXPECT_EQ(mode, 3);
  // The modem refusing a mode is an error, not a success.
  EXPECT_EQ(vant_m2m_pal_set_ue_mode(5), -1);
  // The refusal is also logged.
  EXPECT_TRUE(log_.has("set mode of EPS refused!"));

  // A mode outside 0 to 3 leaves the caller's value.
  sim_ctl(R"({"cmd":"set","key":"ue_mode","value":5})");
  // Preset to 2 so the test can tell whether the getter overwrote it when the modem reports 5.
  mode = 2;
  EXPECT_EQ(vant_m2m_pal_get_ue_mode(&mode), 0);
  EXPECT_EQ(mode, 2);
  // A failed request reads as mode 0, and says it failed.
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":10,"transport":-3})");
  // Unlike a refusal, a transport failure comes back as its own code (-3) and the mode is zeroed.
  EXPECT_EQ(vant_m2m_pal_get_ue_mode(&mode), -3);
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(log_.has("get mode of EPS failed! qmi_err:-3\n"));
}

TEST_F(M2mRadio, AccessTechnologyAndCarrierAggregation)
{
  sim_ctl(R"({"cmd":"set","key":"current_act","value":15})");
  uint8_t act = 0;
  ASSERT_EQ(vant_m2m_pal_get_current_act(&act), 0);
  EXPECT_EQ(act, 15);
  // This is a refusal (result 1, error 3), not a transport failure: the getter returns -1 and
  // leaves act at its earlier 15.
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":11,"result":1,"error":3})");
  EXPECT_EQ(vant_m2m_pal_get_current_act(&act), -1);
  EXPECT_EQ(act, 15);
  // A null out-pointer is rejected with -1.
  EXPECT_EQ(vant_m2m_pal_get_current_act(nullptr), -1);

  // No secondary carriers: only the first 44 bytes of the record are written.
  sim_ctl(R"({"cmd":"set","key":"ca","value":{"pcc":[1,2,3,4,5,6,7,8,9],"first_byte":6}})");
  vant_m2m_ca_info ca;
  // The 0xAB fill marks every byte the getter leaves unwritten.
  memset(&ca, 0xAB, sizeof ca);
  ASSERT_EQ(vant_m2m_pal_get_cainfo(&ca), 0);
  EXPECT_EQ(ca.pcc_valid, 1);
  EXPECT_EQ(ca.pcc_value[7], 8);
  // The first eight PCC numbers go into pcc_value (index 7 holds 8). The ninth lands in
  // pcc_value9.
  EXPECT_EQ(ca.pcc_value9, 9);
  EXPECT_EQ(ca.first_byte, 6);
  EXPECT_EQ(ca.scc_num, 0);
  // Every byte of the scc array, starting at offset 44, must still hold the fill.
  const uint8_t *rest = reinterpret_cast<const uint8_t *>(&ca) + 44;
  EXPECT_TRUE(std::all_of(rest, rest + sizeof ca.scc, [](uint8_t b) { return b == 0xAB; }));

  sim_ctl(R"({"cmd":"set","key":"ca","value":{"pcc":[1,2,3,4,5,6,7,8,9],
              "scc":[[11,12,13,14,15,16,17,18,19,7,20,21],[31,32,33,34,35,36,37,38,39,8,40,41]]}})");
  memset(&ca, 0xAB, sizeof ca);
  ASSERT_EQ(vant_m2m_pal_get_cainfo(&ca), 0);
  // Each secondary entry has 12 numbers. For the second one, [31..39, 8, 40, 41], value[8]=39, b=8
  // and x2=41.
  EXPECT_EQ(ca.scc_num, 2);
  EXPECT_EQ(ca.scc[1].value[8], 39);
  EXPECT_EQ(ca.scc[1].b, 8);
  EXPECT_EQ(ca.scc[1].x2, 41);
  // A third slot that the modem did not fill keeps the fill pattern.
  EXPECT_EQ(ca.scc[2].value[0], int32_t(0xABABABAB));

  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":48,"transport":-3})");
  memset(&ca, 0xAB, sizeof ca);
  EXPECT_EQ(vant_m2m_pal_get_cainfo(&ca), -1);
  // The transport failure gives -1 here, unlike the -3 of the UE mode getter, and the record is
  // untouched.
  EXPECT_EQ(ca.pcc_valid, 0xAB);
}

TEST_F(M2mRadio, PacketReportAndIpv6Format)
{
  ASSERT_EQ(vant_m2m_pal_set_packet_report_event(7, 9), 0);
  int32_t a = 0, b = 0;
  ASSERT_EQ(vant_m2m_pal_get_packet_report_event(&a, &b), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 9);
  ASSERT_EQ(vant_m2m_pal_set_ipv6_format({{1, 2, 3, 4}}), 0);
  int32_t v[4] = {0, 0, 0, 0};
  ASSERT_EQ(vant_m2m_pal_get_ipv6_format(&v[0], &v[1], &v[2], &v[3]), 0);
  EXPECT_EQ(v[3], 4);
  // If any of the four out-pointers is null, the call fails with -1.
  EXPECT_EQ(vant_m2m_pal_get_ipv6_format(&v[0], nullptr, &v[2], &v[3]), -1);

  // A refusal fails; the getter still writes what the answer holds (zeros).
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":40,"result":1,"error":3})");
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":39,"result":1,"error":3})");
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":44,"result":1,"error":3})");
  EXPECT_EQ(vant_m2m_pal_set_packet_report_event(1, 1), -1);
  EXPECT_EQ(vant_m2m_pal_get_packet_report_event(&a, &b), -1);
  // The refused answer carries zeros, and the getter writes them out.
  EXPECT_EQ(a, 0);
  EXPECT_EQ(vant_m2m_pal_set_ipv6_format({{1, 1, 1, 1}}), -1);
  // The simulator still holds the pair set first (7, 9), so the refused set changed nothing.
  EXPECT_EQ(sim_get("packet_report"), "[ 7, 9 ]");
}

TEST_F(M2mRadio, SmsAcknowledgementCarriesTheRecord)
{
  // Negative acknowledgement with its failure cause.
  vant_m2m_sms_pdu_ack nack{};
  nack.ack_type = 0;
  nack.first_octet = 0x00;
  nack.transaction_id = 0x01020304;
  nack.failure_cause_valid = 1;
  nack.failure_cause = 0xD3;
  ASSERT_EQ(vant_m2m_send_sms_pdu_ack(&nack), 0);
  std::vector<uint8_t> req = last_request(QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01);
  // The request has the same fixed size whatever the acknowledgement carries.
  ASSERT_EQ(req.size(), 276u);
  vant_m2m_sms_pdu_ack_req_msg_v01 sent;
  memcpy(&sent, req.data(), sizeof sent);
  EXPECT_EQ(sent.ack_type, 0);
  EXPECT_EQ(sent.transaction_id, 0x01020304u);
  EXPECT_EQ(sent.failure_cause_valid, 1);
  EXPECT_EQ(sent.failure_cause, 0xD3);
  // The user data mark is still 0 because this acknowledgement left it zero.
  EXPECT_EQ(sent.user_data_valid, 0);

  // Positive acknowledgement with user data.
  vant_m2m_sms_pdu_ack ack{};
  ack.ack_type = 1;
  ack.first_octet = 0x40;
  ack.pid_valid = 1;
  ack.pid = 0x7F;
  ack.dcs_valid = 1;
  ack.dcs = 0xF6;
  ack.user_data_valid = ack.user_data_valid2 = 1;
  ack.user_data_len = 3;
  memcpy(ack.user_data, "\x01\x02\x03", 3);
  ASSERT_EQ(vant_m2m_send_sms_pdu_ack(&ack), 0);
  req = last_request(QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01);
  // Byte trace: ack_type 1, first_octet 0x40, zeros. Bytes 10 to 13 are pid_valid, pid, dcs_valid,
  // dcs (1, 0x7F, 1, 0xF6). After them comes a 1, then a 0, then the length 3 as the two bytes 3,
  // 0, then a 1, and finally the three data bytes.
  EXPECT_EQ(std::vector<uint8_t>(req.begin(), req.begin() + 22),
            (std::vector<uint8_t>{1, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x7F, 1, 0xF6, 1, 0, 3, 0,
                                  1, 1, 2, 3}));

  // Too much user data with both marks: refused before anything is sent.
  sim_ctl(R"({"cmd":"reset"})");
  // 300 bytes is more than the user data field holds.
  ack.user_data_len = 300;
  EXPECT_EQ(vant_m2m_send_sms_pdu_ack(&ack), 3);
  // The reset just before makes this check meaningful, because nothing from earlier sends is still
  // recorded.
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01));
  // With one mark clear the length goes as given and no user data is copied.
  ack.user_data_valid2 = 0;
  EXPECT_EQ(vant_m2m_send_sms_pdu_ack(&ack), -1);  // the simulated modem refuses the length
  req = last_request(QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01);
  ASSERT_EQ(req.size(), 276u);
  memcpy(&sent, req.data(), sizeof sent);
  // The length of 300 goes out unchanged.
  EXPECT_EQ(sent.user_data_len, 300);
  // A zero first data byte shows the 1, 2, 3 given earlier were not copied.
  EXPECT_EQ(sent.user_data[0], 0);
  EXPECT_TRUE(log_.has("QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01 failed:0, result: 1"));
}

}  // namespace
