// What the simulated DMS and m2m services answer, as the adapters will see it.
#include <gtest/gtest.h>

#include <cstring>

#include "qmi_client.h"
#include "qmi_dms_v01.h"
#include "qmi_test_util.h"
#include "vant_m2m_v01.h"
#include "vant_modem_sim.h"

namespace {

// Each test starts from a reset simulator and opens two clients: an m2m client whose indications
// are decoded into events, and a dms client with no indication callback. TearDown releases both.
class SimServices : public ::testing::Test {
protected:
  void SetUp() override
  {
    sim_ctl(R"({"cmd":"reset"})");
    qmi_client_os_params os{};
    // The 1000 here is the wait for the service to appear, separate from the 10000 per-request
    // timeout the send helpers use.
    ASSERT_EQ(qmi_client_init_instance(vant_m2m_get_service_object_v01(), QMI_CLIENT_INSTANCE_ANY,
                                       decode_into_recorder,
                                       &events, &os, 1000, &m2m),
              QMI_NO_ERR);
    ASSERT_EQ(qmi_client_init_instance(dms_get_service_object_v01(), QMI_CLIENT_INSTANCE_ANY,
                                       nullptr, nullptr, &os, 1000, &dms),
              QMI_NO_ERR);
  }
  void TearDown() override
  {
    qmi_client_release(m2m);
    qmi_client_release(dms);
  }
  // Sends one m2m request and returns 0 when the response reports success, or the response's error
  // code otherwise.
  template <typename Req, typename Resp>
  uint32_t m2m_send(unsigned msg_id, const Req &req, Resp &resp)
  {
    // Zeroing first keeps fields left over from an earlier reply from passing a check that this
    // reply never set.
    memset(&resp, 0, sizeof resp);
    EXPECT_EQ(qmi_client_send_msg_sync(m2m, msg_id, &req, sizeof req, &resp, sizeof resp, 10000),
              QMI_NO_ERR);
    return resp.resp.result ? resp.resp.error : 0;  // 0: success, else the error
  }
  // Same as m2m_send, for messages sent with no request body: a null request of length 0.
  template <typename Resp>
  uint32_t m2m_get(unsigned msg_id, Resp &resp)
  {
    memset(&resp, 0, sizeof resp);
    EXPECT_EQ(qmi_client_send_msg_sync(m2m, msg_id, nullptr, 0, &resp, sizeof resp, 10000),
              QMI_NO_ERR);
    return resp.resp.result ? resp.resp.error : 0;
  }
  recorder events;
  qmi_client_type m2m = nullptr;
  qmi_client_type dms = nullptr;
};

// Writes one byte under a path and reads it back, then probes an empty item, an unknown item,
// over-long data and a path with no NUL.
TEST_F(SimServices, NvByPathRoundTripAndBounds)
{
  vant_m2m_write_nv_item_req_msg_v01 w{};
  strcpy(w.item_file_path, "/nv/item_files/odm/nmea_output_enable");
  w.data_len = 1;
  w.data[0] = 0x01;
  vant_m2m_basic_resp_msg_v01 ok{};
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, w, ok), 0u);

  // The simulator keeps what the adapter sent, byte for byte.
  vant_m2m_write_nv_item_req_msg_v01 seen;
  // The call returns the stored size, which must be the whole request struct, and the stored bytes
  // must match it, including the unused tail of data.
  ASSERT_EQ(vant_modem_sim_last_request("m2m", QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, &seen,
                                        sizeof seen),
            int(sizeof w));
  EXPECT_EQ(memcmp(&seen, &w, sizeof w), 0);

  vant_m2m_read_nv_item_req_msg_v01 r{};
  strcpy(r.item_file_path, w.item_file_path);
  vant_m2m_read_nv_item_resp_msg_v01 resp;
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, r, resp), 0u);
  EXPECT_EQ(resp.data_len, 1u);
  EXPECT_EQ(resp.data[0], 0x01);

  // An empty item is there with no data; an unknown one is refused.
  sim_ctl(R"({"cmd":"nv_set","path":"/nv/item_files/odm/empty","hex":""})");
  // The nv_set above made this item with zero bytes, so the read succeeds with data_len 0.
  strcpy(r.item_file_path, "/nv/item_files/odm/empty");
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, r, resp), 0u);
  EXPECT_EQ(resp.data_len, 0u);
  strcpy(r.item_file_path, "/nv/item_files/odm/missing");
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, r, resp), uint32_t(QMI_ERR_INVALID_ID_V01));

  // A length beyond the data field is refused, not read past.
  w.data_len = VANT_M2M_NV_DATA_MAX_V01 + 1;
  // VANT_M2M_NV_DATA_MAX_V01 + 1 is one past the data field, so the write is refused before any
  // copy.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, w, ok), uint32_t(QMI_ERR_ARG_TOO_LONG_V01));

  // A path filling its whole field is taken as 128 characters, never read beyond.
  memset(w.item_file_path, 'x', sizeof w.item_file_path);
  // The path field now holds only 'x' bytes with no terminator, and data_len 2 keeps the data part
  // within bounds.
  w.data_len = 2;
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, w, ok), 0u);
  // The control side accepts paths one byte shorter than the field, so asking for 127 x's is a
  // valid lookup that finds no item.
  ctl_reply got(vant_modem_sim_control(R"({"cmd":"nv_get","path":")" + std::string(127, 'x') + "\"}"));
  EXPECT_FALSE(got.ok());  // 127 x's is another item
}

// Reading item 5280 by id succeeds only when the request data begins with the configured read
// word.
TEST_F(SimServices, NvByIdNeedsTheReadWord)
{
  sim_ctl(R"({"cmd":"nv_set","id":5280,"hex":"0102030405060708"})");
  vant_m2m_nvrw_req_msg_v01 req{};
  req.operation = VANT_M2M_NVRW_READ;
  req.nv_item = 5280;
  vant_m2m_nvrw_resp_msg_v01 resp;
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_NVRW_REQ_V01, req, resp), uint32_t(QMI_ERR_INVALID_ARG_V01));

  // Six bytes carry the five letters and their NUL.
  memcpy(req.data, "nvget", 6);
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_NVRW_REQ_V01, req, resp), 0u);
  EXPECT_EQ(resp.data_valid, 1);
  EXPECT_EQ(resp.data_len, 8u);
  EXPECT_EQ(resp.data[7], 0x08);

  // The word is a setting: after a change only the new one opens reads.
  sim_ctl(R"({"cmd":"set","key":"nv_read_word","value":"other"})");
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_NVRW_REQ_V01, req, resp), uint32_t(QMI_ERR_INVALID_ARG_V01));
  memcpy(req.data, "other", 6);
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_NVRW_REQ_V01, req, resp), 0u);

  // A write keeps a known item's size; a new item takes the bytes up to the last non-zero one.
  vant_m2m_nvrw_req_msg_v01 w{};
  w.operation = VANT_M2M_NVRW_WRITE;
  w.nv_item = 5280;
  w.data[0] = 0xAA;
  // Item 5280 already holds 8 bytes, so this write stores 0xAA and seven zero bytes, as the hex
  // check below shows.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_NVRW_REQ_V01, w, resp), 0u);
  w.nv_item = 4703;
  memcpy(w.data, "1.2.3.4:7275", 12);
  // Item 4703 is new. The text is 12 bytes and the rest of data is zero, so 12 bytes are stored.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_NVRW_REQ_V01, w, resp), 0u);
  ctl_reply a(vant_modem_sim_control(R"({"cmd":"nv_get","id":5280})"));
  EXPECT_EQ(a.str("hex"), "AA00000000000000");
  ctl_reply b(vant_modem_sim_control(R"({"cmd":"nv_get","id":4703})"));
  EXPECT_EQ(json_object_get_int(b.get("len")), 12);
}

// A write stores only the IMEI it is given, a field with no NUL is refused, and a write giving
// neither IMEI is refused.
TEST_F(SimServices, ImeiWriteKeepsTheValueNotGiven)
{
  vant_m2m_imei_req_msg_v01 w{};
  w.operation = 1;
  strcpy(w.imei, "861234567890128");
  vant_m2m_imei_resp_msg_v01 resp;
  // Operation 1 writes. imei2 is left empty, so the second IMEI keeps its default.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_IMEI_REQ_V01, w, resp), 0u);
  vant_m2m_imei_req_msg_v01 r{};
  // A zeroed request, operation 0, reads both values back.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_IMEI_REQ_V01, r, resp), 0u);
  EXPECT_STREQ(resp.imei, "861234567890128");
  EXPECT_STREQ(resp.imei2, "356938110042182");

  memset(w.imei2, '9', sizeof w.imei2);  // no NUL inside its field
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_IMEI_REQ_V01, w, resp), uint32_t(QMI_ERR_ARG_TOO_LONG_V01));
  vant_m2m_imei_req_msg_v01 none{};
  none.operation = 1;
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_IMEI_REQ_V01, none, resp), uint32_t(QMI_ERR_MISSING_ARG_V01));
}

TEST_F(SimServices, RmnetActionReportsTheProfile)
{
  vant_m2m_set_event_report_req_msg_v01 on;
  // Filling the whole request with 1 turns on every report flag, together with its valid flag.
  memset(&on, 1, sizeof on);
  vant_m2m_basic_resp_msg_v01 ok;
  ASSERT_EQ(m2m_send(QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01, on, ok), 0u);
  // profile_report_ms 20 lets the indication come; the -1 set further down suppresses it.
  sim_ctl(R"({"cmd":"set","key":"profile_report_ms","value":20})");

  // The fourth value, 5, is the profile index that the indication and the activity query below
  // report.
  vant_m2m_rmnet_action_req_msg_v01 start{1, 1, 1, 5, 1, 3, 1, 2};
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_RMNET_ACTION_REQ_V01, start, ok), 0u);
  ASSERT_TRUE(events.wait(1));
  vant_m2m_event_report_ind ind;
  memcpy(&ind, events.items[0].data.data(), sizeof ind);
  EXPECT_EQ(ind.wds_profile_act_index_valid, 1);
  EXPECT_EQ(ind.wds_profile_act_index, 5);

  vant_m2m_byte_resp_msg_v01 active;
  EXPECT_EQ(m2m_get(QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01, active), 0u);
  EXPECT_EQ(active.value, 1);
  vant_m2m_get_profile_active_req_msg_v01 p{5};
  // Profile 5 is the one just started, so its activity reads 1.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_GET_PROFILE_ACTIVE_REQ_V01, p, active), 0u);
  EXPECT_EQ(active.value, 1);

  // A start that the modem leaves unconfirmed: no report, activity as scripted.
  sim_ctl(R"({"cmd":"set","key":"profile_report_ms","value":-1})");
  sim_ctl(R"({"cmd":"set","key":"start_active","value":2})");
  // This start still succeeds, but rmnet_active takes start_active's value 2 and no second
  // indication is recorded.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_RMNET_ACTION_REQ_V01, start, ok), 0u);
  EXPECT_EQ(m2m_get(QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01, active), 0u);
  EXPECT_EQ(active.value, 2);
  EXPECT_EQ(events.count(), 1u);
}

// Texts set through the control side come back as the binary fields the adapters read; malformed
// addresses and carrier rows are refused.
TEST_F(SimServices, AddressesAndCarrierAggregation)
{
  sim_ctl(R"({"cmd":"set","key":"ipv4_1","value":"10.1.2.3"})");
  sim_ctl(R"({"cmd":"set","key":"ipv6_1","value":"::1"})");
  sim_ctl(R"({"cmd":"set","key":"dns_secondary","value":"8.8.4.4"})");
  vant_m2m_get_ip_req_msg_v01 q{1};
  vant_m2m_get_ip_resp_msg_v01 ip;
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_GET_IP_REQ_V01, q, ip), 0u);
  EXPECT_EQ(ip.ipv4_addr1_valid, 1);
  EXPECT_EQ(ip.ipv4_addr1, 0x0A010203u);
  // ipv4_2 was never set, so its valid flag stays 0.
  EXPECT_EQ(ip.ipv4_addr2_valid, 0);
  EXPECT_EQ(ip.ipv6_addr1_valid, 1);
  EXPECT_EQ(ip.ipv6_addr1[0], 1);  // least significant byte first
  // Byte 15 holds the first byte of the address, which is zero for ::1.
  EXPECT_EQ(ip.ipv6_addr1[15], 0);

  vant_m2m_get_dnscfg_resp_msg_v01 dns;
  EXPECT_EQ(m2m_get(QMI_VANT_M2M_GET_DNSCFG_REQ_V01, dns), 0u);
  EXPECT_EQ(dns.primary_valid, 0);
  EXPECT_EQ(dns.secondary_valid, 1);
  EXPECT_EQ(dns.secondary, 0x08080404u);

  sim_ctl(R"({"cmd":"set","key":"ca","value":{"pcc":[1,2,3,4,5,6,7,8,9],"first_byte":4,)"
          R"("scc":[[11,12,13,14,15,16,17,18,19,3,21,22]]}})");
  vant_m2m_placeholder_req_msg_v01 ph{};
  vant_m2m_get_ca_info_resp_msg_v01 ca;
  // The nine pcc numbers fill the primary carrier. Each scc row is nine values followed by b, x1
  // and x2, so b is 3 and x2 is 22.
  EXPECT_EQ(m2m_send(QMI_VANT_M2M_GET_CA_INFO_REQ_V01, ph, ca), 0u);
  EXPECT_EQ(ca.ca.pcc_valid, 1);
  EXPECT_EQ(ca.ca.pcc_value9, 9);
  EXPECT_EQ(ca.ca.first_byte, 4);
  EXPECT_EQ(ca.ca.scc_num, 1);
  EXPECT_EQ(ca.ca.scc[0].b, 3);
  EXPECT_EQ(ca.ca.scc[0].x2, 22);

  // Three octets fail the IPv4 parse, and an scc row of 2 numbers is not the required 12, so both
  // set commands return errors.
  for (const char *bad : {R"({"cmd":"set","key":"ipv4_1","value":"10.1.2"})",
                          R"({"cmd":"set","key":"ca","value":{"scc":[[1,2]]}})"}) {
    ctl_reply r(vant_modem_sim_control(bad));
    EXPECT_FALSE(r.ok()) << bad;
  }
}

// DMS refuses an unknown operating mode, reports the configured LTE bands, and stores a factory
// number that m2m then reads back.
TEST_F(SimServices, DmsModeBandsAndFactoryNumber)
{
  dms_set_operating_mode_req_msg_v01 mode{10};
  dms_basic_resp_msg_v01 ok{};
  // Mode 10 is refused inside the response while the transport itself succeeds, so both layers are
  // checked.
  ASSERT_EQ(qmi_client_send_msg_sync(dms, QMI_DMS_SET_OPERATING_MODE_REQ_V01, &mode, sizeof mode,
                                     &ok, sizeof ok, 5000),
            QMI_NO_ERR);
  EXPECT_EQ(ok.resp.error, uint32_t(QMI_ERR_INVALID_ARG_V01));

  sim_ctl(R"({"cmd":"set","key":"lte_bands","value":[1,3,66]})");
  dms_placeholder_req_msg_v01 ph{};
  dms_get_band_capability_resp_msg_v01 bands{};
  ASSERT_EQ(qmi_client_send_msg_sync(dms, QMI_DMS_GET_BAND_CAPABILITY_REQ_V01, &ph, sizeof ph,
                                     &bands, sizeof bands, 5000),
            QMI_NO_ERR);
  EXPECT_EQ(bands.supported_lte_bands_valid, 1);
  // Bands [1,3,66] come back in the same order, with length 3.
  ASSERT_EQ(bands.supported_lte_bands_len, 3u);
  EXPECT_EQ(bands.supported_lte_bands[2], 66);

  dms_set_factory_sn_req_msg_v01 fsn{};
  // 37 is over the 36-byte fsn limit, so the write fails with ARG_TOO_LONG.
  fsn.factory_sn_len = 37;
  ASSERT_EQ(qmi_client_send_msg_sync(dms, QMI_DMS_SET_FACTORY_SN_REQ_V01, &fsn, sizeof fsn, &ok,
                                     sizeof ok, 5000),
            QMI_NO_ERR);
  EXPECT_EQ(ok.resp.error, uint32_t(QMI_ERR_ARG_TOO_LONG_V01));
  fsn.factory_sn_len = 10;
  memcpy(fsn.factory_sn, "SN12345678", 10);
  // These ten bytes are stored and then read back through the m2m service.
  ASSERT_EQ(qmi_client_send_msg_sync(dms, QMI_DMS_SET_FACTORY_SN_REQ_V01, &fsn, sizeof fsn, &ok,
                                     sizeof ok, 5000),
            QMI_NO_ERR);
  EXPECT_EQ(ok.resp.result, 0u);
  vant_m2m_get_fsn_resp_msg_v01 got;
  EXPECT_EQ(m2m_get(QMI_VANT_M2M_GET_FSN_REQ_V01, got), 0u);
  EXPECT_EQ(std::string(got.text, got.text_len), "SN12345678");
}

}  // namespace
