/*
 * Drives the QMI client calls against the in-process simulated modem and steers it with JSON
 * control commands: reset, set, fail, delay, indicate and service. The tests check transport
 * results, decoded records and which thread callbacks run on. The fixture resets the simulator
 * before each test and, in TearDown, releases every handle that open() recorded, so a test that
 * releases a handle itself must clear handles first. Callbacks hand their data to a recorder, and
 * the test blocks on its wait before reading items.
 */
#include "qmi_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "modem_sim_state.h"
#include "qmi_dms_v01.h"
#include "qmi_test_util.h"
#include "vant_m2m_v01.h"
#include "vant_modem_sim.h"

namespace {

class QmiClient : public ::testing::Test {
protected:
  void SetUp() override { sim_ctl(R"({"cmd":"reset"})"); }
  void TearDown() override
  {
    // Handles released inside a test are removed from this list before TearDown runs.
    for (qmi_client_type h : handles)
      qmi_client_release(h);
  }
  qmi_client_type open(qmi_idl_service_object_type svc, qmi_client_ind_cb cb = nullptr,
                       void *data = nullptr)
  {
    qmi_client_os_params os{};
    qmi_client_type h = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(qmi_client_init_instance(svc, QMI_CLIENT_INSTANCE_ANY, cb, data, &os, 1000, &h),
              QMI_NO_ERR);
    handles.push_back(h);
    return h;
  }
  // Switches every m2m report on, as the adapter does when it creates its client.
  void all_reports(qmi_client_type h)
  {
    vant_m2m_set_event_report_req_msg_v01 req;
    // Every byte of the request is 1, so each one-byte valid flag and switch reads 1.
    memset(&req, 1, sizeof req);
    vant_m2m_basic_resp_msg_v01 resp{};
    ASSERT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01, &req, sizeof req,
                                       &resp, sizeof resp, 3000),
              QMI_NO_ERR);
    ASSERT_EQ(resp.resp.result, 0u);
  }
  std::vector<qmi_client_type> handles;
};

TEST_F(QmiClient, SyncIdentityAnswersAndDefaults)
{
  qmi_client_type h = open(vant_m2m_get_service_object_v01());

  vant_m2m_imei_req_msg_v01 req{};
  vant_m2m_imei_resp_msg_v01 resp{};
  ASSERT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_IMEI_REQ_V01, &req, sizeof req, &resp,
                                     sizeof resp, 10000),
            QMI_NO_ERR);
  EXPECT_EQ(resp.resp.result, 0u);
  EXPECT_EQ(resp.imei_valid, 1);
  EXPECT_EQ(strlen(resp.imei), 15u);
  // Both IMEIs must pass the Luhn check, not just the first.
  EXPECT_TRUE(vant_modem_luhn_valid(resp.imei)) << resp.imei;
  EXPECT_TRUE(vant_modem_luhn_valid(resp.imei2)) << resp.imei2;

  // Length-prefixed texts carry no terminator and say how long they are.
  vant_m2m_manufacturer_resp_msg_v01 mfr;
  // Prefilled with 0x55 so the check cannot pass on zero bytes; only text_len bounds the compared
  // text.
  memset(&mfr, 0x55, sizeof mfr);
  ASSERT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_MANUFACTURER_REQ_V01, nullptr, 0, &mfr,
                                     sizeof mfr, 10000),
            QMI_NO_ERR);
  EXPECT_EQ(std::string(mfr.text, mfr.text_len), "Korelis Wireless S.a.r.l.");

  // The DMS view of the same modem.
  qmi_client_type d = open(dms_get_service_object_v01());
  dms_get_device_serial_numbers_resp_msg_v01 sn{};
  ASSERT_EQ(qmi_client_send_msg_sync(d, QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ_V01, nullptr, 0, &sn,
                                     sizeof sn, 5000),
            QMI_NO_ERR);
  EXPECT_EQ(sn.imei_valid, 1);
  // Both services read the same modem state, so the IMEI over DMS equals the one over m2m.
  EXPECT_STREQ(sn.imei, resp.imei);
}

TEST_F(QmiClient, RequestsTheClientCannotMake)
{
  qmi_client_type h = open(vant_m2m_get_service_object_v01());
  vant_m2m_read_nv_item_resp_msg_v01 resp{};
  vant_m2m_read_nv_item_req_msg_v01 req{};
  // 700 bytes is larger than the read request's record.
  uint8_t big[700] = {};

  struct row {
    const char *what;
    qmi_client_type h;
    unsigned msg_id;
    const void *req;
    unsigned req_len;
    unsigned resp_len;
    int rc;
  } rows[] = {
      {"unknown message", h, 0x0077, &req, sizeof req, sizeof resp, QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND},
      {"indication id only", h, QMI_VANT_M2M_NV_CFG_REPORT_IND_V01, nullptr, 0, sizeof resp,
       QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND},
      {"request larger than its record", h, QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, big, sizeof big,
       sizeof resp, QMI_CLIENT_PARAM_ERR},
      {"response buffer too small", h, QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, &req, sizeof req, 100,
       QMI_CLIENT_PARAM_ERR},
      {"no client", nullptr, QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, &req, sizeof req, sizeof resp,
       QMI_CLIENT_INVALID_CLNT},
  };
  // Each row differs from a valid read request in one argument. An id known only as an indication
  // is still not found as a request, and a 100-byte response buffer is smaller than the record.
  for (const row &r : rows)
    EXPECT_EQ(qmi_client_send_msg_sync(r.h, r.msg_id, r.req, r.req_len, &resp, r.resp_len, 1000),
              r.rc)
        << r.what;

  // A released handle is refused, not used.
  ASSERT_EQ(qmi_client_release(h), QMI_NO_ERR);
  // Cleared so TearDown does not release h a second time.
  handles.clear();
  EXPECT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, &req, sizeof req, &resp,
                                     sizeof resp, 1000),
            QMI_CLIENT_INVALID_CLNT);
  // A second release of the same handle is refused.
  EXPECT_EQ(qmi_client_release(h), QMI_CLIENT_INVALID_CLNT);
}

TEST_F(QmiClient, AsyncAnswerComesOnTheSimulatorThread)
{
  qmi_client_type h = open(dms_get_service_object_v01());
  // Operating mode 1 lets the answer be told apart from the zeroed record.
  sim_ctl(R"({"cmd":"set","key":"operating_mode","value":1})");
  recorder rec;
  dms_get_operating_mode_resp_msg_v01 resp{};
  qmi_txn_handle txn = nullptr;
  // The lambda captures nothing, so it converts to the plain function pointer the async call
  // needs.
  auto cb = [](qmi_client_type, unsigned msg_id, void *r, unsigned len, void *data, int err) {
    EXPECT_EQ(err, QMI_NO_ERR);
    static_cast<recorder *>(data)->add(msg_id, r, len);
  };
  ASSERT_EQ(qmi_client_send_msg_async(h, QMI_DMS_GET_OPERATING_MODE_REQ_V01, nullptr, 0, &resp,
                                      sizeof resp, cb, &rec, &txn),
            QMI_NO_ERR);
  ASSERT_TRUE(rec.wait(1));
  // A different thread id shows the answer ran on the simulator's thread.
  EXPECT_NE(rec.items[0].thread, std::this_thread::get_id());
  EXPECT_EQ(rec.items[0].msg_id, unsigned(QMI_DMS_GET_OPERATING_MODE_REQ_V01));
  EXPECT_EQ(resp.operating_mode, 1u);
  EXPECT_NE(txn, nullptr);
}

// The registration a platform adapter makes: notifier, count query, wait on the OS signal.
TEST_F(QmiClient, LateServiceIsWaitedFor)
{
  qmi_idl_service_object_type m2m = vant_m2m_get_service_object_v01();
  sim_ctl(R"({"cmd":"service","service":"m2m","present":false})");

  // Preset to 7 so the test sees the count overwritten with 0 even though an error is returned.
  unsigned count = 7;
  EXPECT_EQ(qmi_client_get_service_list(m2m, nullptr, nullptr, &count), QMI_SERVICE_ERR);
  EXPECT_EQ(count, 0u);
  qmi_client_os_params os{};
  qmi_client_type h = nullptr;
  // With the service down, the 50 ms wait runs out.
  EXPECT_EQ(qmi_client_init_instance(m2m, QMI_CLIENT_INSTANCE_ANY, nullptr, nullptr, &os, 50, &h),
            QMI_TIMEOUT_ERR);

  qmi_client_type notifier = nullptr;
  ASSERT_EQ(qmi_client_notifier_init(m2m, &os, &notifier), QMI_NO_ERR);
  // Cleared after registering, so the signal reflects only later changes.
  qmi_cci_os_signal_clear(&os);
  ASSERT_NE(qmi_client_get_service_list(m2m, nullptr, nullptr, &count), QMI_NO_ERR);
  // The service comes back 100 ms after this command.
  sim_ctl(R"({"cmd":"service","service":"m2m","present":true,"after_ms":100})");
  int waits = 0;
  // The list is checked before each wait and the signal is cleared after it. A raise that comes
  // between the check and the wait leaves the signal set, so that wait returns at once.
  while (qmi_client_get_service_list(m2m, nullptr, nullptr, &count) != QMI_NO_ERR) {
    ASSERT_LT(++waits, 10) << "signal never raised";
    qmi_cci_os_signal_wait(&os, 0);
    qmi_cci_os_signal_clear(&os);
  }
  EXPECT_EQ(count, 1u);

  // There is room for four entries; exactly one is filled.
  qmi_service_info list[4];
  unsigned entries = 4;
  ASSERT_EQ(qmi_client_get_service_list(m2m, list, &entries, &count), QMI_NO_ERR);
  ASSERT_EQ(entries, 1u);
  ASSERT_EQ(qmi_client_init(&list[0], m2m, nullptr, nullptr, &os, &h), QMI_NO_ERR);
  handles.push_back(h);
  EXPECT_EQ(qmi_client_release(notifier), QMI_NO_ERR);

  // A signal wait with a limit reports whether it ran out.
  qmi_cci_os_signal_clear(&os);
  // Nobody sets the signal, so the 10 ms limit runs out.
  qmi_cci_os_signal_wait(&os, 10);
  EXPECT_TRUE(qmi_cci_os_signal_timed_out(&os));

  // Requests to a client whose service went away fail in transport. The answer is the service's
  // absence, never the request's time running out: the ceiling only keeps a fault from hanging.
  sim_ctl(R"({"cmd":"service","service":"m2m","present":false})");
  vant_m2m_byte_resp_msg_v01 resp{};
  // The 60 s ceiling is far longer than the answer takes: QMI_SERVICE_ERR comes back, not
  // QMI_TIMEOUT_ERR.
  EXPECT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01, nullptr, 0, &resp,
                                     sizeof resp, 60000),
            QMI_SERVICE_ERR);
}

TEST_F(QmiClient, InjectedFailuresHitTheNextRequestsOnly)
{
  qmi_client_type h = open(vant_m2m_get_service_object_v01());
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_byte_resp_msg_v01 resp{};
  auto send = [&] {
    // Zeroed before each send, so every checked value comes from that answer.
    memset(&resp, 0, sizeof resp);
    return qmi_client_send_msg_sync(h, QMI_VANT_M2M_GET_UE_MODE_REQ_V01, &req, sizeof req, &resp,
                                     sizeof resp, 10000);
  };

  // The next two requests with this id fail in transport with -3, QMI_TIMEOUT_ERR. The id is given
  // as a hex string here and as the number 10 below, and both hit the same request.
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":"0x000A","transport":-3,"count":2})");
  EXPECT_EQ(send(), QMI_TIMEOUT_ERR);
  EXPECT_EQ(send(), QMI_TIMEOUT_ERR);
  // The third request passes; 2 is the UE mode the simulator answers after reset.
  EXPECT_EQ(send(), QMI_NO_ERR);
  EXPECT_EQ(resp.value, 2);

  // With no count given, only the next request fails. It fails in its result and error fields
  // while the transport succeeds, and its value stays 0.
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":10,"result":1,"error":3})");
  EXPECT_EQ(send(), QMI_NO_ERR);
  EXPECT_EQ(resp.resp.result, 1u);
  EXPECT_EQ(resp.resp.error, 3u);
  EXPECT_EQ(resp.value, 0);
  EXPECT_EQ(send(), QMI_NO_ERR);
  EXPECT_EQ(resp.resp.result, 0u);

  // A failure of one service's id does not touch the same id of another service.
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":10,"transport":-1})");
  EXPECT_EQ(send(), QMI_NO_ERR);
}

TEST_F(QmiClient, DelayedRepliesAndTimeouts)
{
  qmi_client_type h = open(vant_m2m_get_service_object_v01());
  vant_m2m_set_ue_mode_req_msg_v01 req{1};
  vant_m2m_basic_resp_msg_v01 resp{};
  // Only the set-UE-mode request's answer is held back, by 200 ms, which is longer than the 50 ms
  // allowed below.
  sim_ctl(R"({"cmd":"delay","service":"m2m","msg_id":38,"ms":200})");
  EXPECT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_SET_UE_MODE_REQ_V01, &req, sizeof req, &resp,
                                     sizeof resp, 50),
            QMI_TIMEOUT_ERR);
  // The modem acted all the same; only the answer was late.
  ctl_reply mode(vant_modem_sim_control(R"({"cmd":"get","key":"ue_mode"})"));
  EXPECT_EQ(json_object_get_int(mode.get("value")), 1);

  // With 5000 ms allowed, the same 200 ms delay no longer exceeds the limit.
  req.mode = 3;
  EXPECT_EQ(qmi_client_send_msg_sync(h, QMI_VANT_M2M_SET_UE_MODE_REQ_V01, &req, sizeof req, &resp,
                                     sizeof resp, 5000),
            QMI_NO_ERR);
  sim_ctl(R"({"cmd":"delay","service":"m2m","msg_id":38,"ms":0})");
}

TEST_F(QmiClient, IndicationsReachReportingClientsOnTheSimulatorThread)
{
  // rec belongs to a client with every report on; quiet belongs to a client that never switches
  // reports on.
  recorder rec, quiet;
  qmi_client_type h = open(vant_m2m_get_service_object_v01(),
                           decode_into_recorder, &rec);
  open(vant_m2m_get_service_object_v01(),
       decode_into_recorder, &quiet);
  all_reports(h);

  ctl_reply r(vant_modem_sim_control(
      R"({"cmd":"indicate","service":"m2m","msg":"event_report","attach_status":1,)"
      R"("nmea_output_enable":1,"wms":{"event":103,"transaction_id":77,"as_id":1,"valid":2}})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(json_object_get_int(r.get("queued")), 1);  // the client without reports gets nothing
  ASSERT_TRUE(rec.wait(1));
  EXPECT_NE(rec.items[0].thread, std::this_thread::get_id());
  vant_m2m_event_report_ind ind;
  memcpy(&ind, rec.items[0].data.data(), sizeof ind);
  EXPECT_EQ(ind.attach_status_valid, 1);
  EXPECT_EQ(ind.attach_status, 1);
  EXPECT_EQ(ind.nmea_output_enable_valid, 1);
  // The WMS valid field carries the 2 it was given; it is not turned into 1.
  EXPECT_EQ(ind.wms_event_valid, 2);
  EXPECT_EQ(ind.wms_event, 103u);
  EXPECT_EQ(ind.wms_transaction_id, 77u);
  EXPECT_EQ(ind.unsol_at_valid, 0);  // no AT text unless asked for
  EXPECT_EQ(ind.status_valid, 0);

  // The NV configuration report, bounded by its fields.
  recorder nv;
  qmi_client_type n = open(vant_m2m_get_service_object_v01(),
                           decode_into_recorder, &nv);
  all_reports(n);
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","entries":[)"
          R"({"path":"/nv/item_files/odm/simlock","hex":"0102"}]})");
  ASSERT_TRUE(nv.wait(1));
  // The recorder holds the decoded report, which is read in place.
  auto *rep = reinterpret_cast<const vant_m2m_nv_cfg_report *>(nv.items[0].data.data());
  EXPECT_EQ(rep->num_entries, 1);
  EXPECT_STREQ(rep->entries[0].path, "/nv/item_files/odm/simlock");
  // The path is both NUL-terminated and length-counted.
  EXPECT_EQ(rep->entries[0].path_len, strlen("/nv/item_files/odm/simlock"));
  EXPECT_EQ(rep->entries[0].data_len, 2u);

  // Each command below is refused: a 128-character path, eleven entries, a 64-character
  // unsolicited AT text, and 165 raw bytes for id 6, the event report.
  std::string long_path(128, 'p');
  std::string eleven = "[";
  for (int i = 0; i < 11; i++)
    eleven += std::string(i ? "," : "") + R"({"path":"/a","hex":"00"})";
  eleven += "]";
  for (const std::string &bad :
       {R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","entries":[{"path":")" +
            long_path + R"(","hex":"00"}]})",
        R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","entries":)" + eleven + "}",
        R"({"cmd":"indicate","service":"m2m","msg":"event_report","unsol_at":")" +
            std::string(64, 'A') + "\"}",
        std::string(R"({"cmd":"indicate","service":"m2m","msg_id":6,"hex":")") +
            std::string(2 * 165, '0') + "\"}"}) {
    ctl_reply bad_reply(vant_modem_sim_control(bad));
    EXPECT_FALSE(bad_reply.ok()) << bad.substr(0, 120);
  }
}

TEST_F(QmiClient, ReleaseFromInsideItsOwnCallbackDoesNotHang)
{
  struct ctx {
    recorder rec;
    qmi_client_type h = nullptr;
  } c;
  // The callback releases its own client, which the release call allows from inside that client's
  // callback.
  auto cb = [](qmi_client_type h, unsigned msg_id, void *, unsigned, void *data) {
    EXPECT_EQ(qmi_client_release(h), QMI_NO_ERR);
    static_cast<ctx *>(data)->rec.add(msg_id, nullptr, 0);
  };
  qmi_client_os_params os{};
  // Instance 0 is accepted like QMI_CLIENT_INSTANCE_ANY.
  ASSERT_EQ(qmi_client_init_instance(dms_get_service_object_v01(), 0, cb, &c, &os, 1000, &c.h),
            QMI_NO_ERR);
  dms_set_event_report_req_msg_v01 req{1, 1};
  dms_basic_resp_msg_v01 resp{};
  ASSERT_EQ(qmi_client_send_msg_sync(c.h, QMI_DMS_SET_EVENT_REPORT_REQ_V01, &req, sizeof req,
                                     &resp, sizeof resp, 5000),
            QMI_NO_ERR);
  // The first indication's callback releases the client, so the second finds it gone.
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report"})");
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report"})");
  ASSERT_TRUE(c.rec.wait(1));
  // The second indication was for a released client and is dropped; the thread still serves.
  recorder later;
  qmi_client_type h = open(dms_get_service_object_v01(),
                           decode_into_recorder, &later);
  ASSERT_EQ(qmi_client_send_msg_sync(h, QMI_DMS_SET_EVENT_REPORT_REQ_V01, &req, sizeof req, &resp,
                                     sizeof resp, 5000),
            QMI_NO_ERR);
  // Setting the operating mode makes DMS send an event report to every reporting client, here only
  // the new one.
  sim_ctl(R"({"cmd":"set","key":"operating_mode","value":1})");
  ASSERT_TRUE(later.wait(1));
  // One callback only: the second indication was dropped.
  EXPECT_EQ(c.rec.count(), 1u);
  auto *ind = reinterpret_cast<const dms_event_report_ind_msg_v01 *>(later.items[0].data.data());
  EXPECT_EQ(ind->operating_mode_valid, 1);
  EXPECT_EQ(ind->operating_mode, 1u);
}

TEST_F(QmiClient, DecodeRefusesWhatIsNotThatIndication)
{
  recorder raw;
  // Keeps the encoded buffer as received, without decoding it.
  auto keep = [](qmi_client_type, unsigned msg_id, void *buf, unsigned len, void *data) {
    static_cast<recorder *>(data)->add(msg_id, buf, len);
  };
  qmi_client_type h = open(vant_m2m_get_service_object_v01(), keep, &raw);

  // An id the service does not have still reaches the client, which cannot decode it.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg_id":"0x42","hex":"0102"})");
  ASSERT_TRUE(raw.wait(1));
  EXPECT_EQ(raw.items[0].msg_id, 0x42u);
  uint8_t any[16];
  EXPECT_EQ(qmi_client_message_decode(h, QMI_IDL_INDICATION, 0x42, raw.items[0].data.data(),
                                      unsigned(raw.items[0].data.size()), any, sizeof any),
            QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND);

  vant_m2m_event_report_ind ind{};
  ind.attach_status_valid = 1;
  std::vector<uint8_t> enc;
  // The encoded form built here is a 2-byte id, a 2-byte kind, a 4-byte record length and then the
  // record, all in host byte order, so enc holds 8 + sizeof ind bytes.
  enc.resize(8 + sizeof ind);
  uint16_t id = QMI_VANT_M2M_EVENT_REPORT_IND_V01, kind = QMI_IDL_INDICATION;
  uint32_t len = sizeof ind;
  memcpy(&enc[0], &id, 2);
  memcpy(&enc[2], &kind, 2);
  memcpy(&enc[4], &len, 4);
  memcpy(&enc[8], &ind, sizeof ind);

  vant_m2m_event_report_ind out;
  // Id 6 is the event report indication, so the bytes decode into the record.
  EXPECT_EQ(qmi_client_message_decode(h, QMI_IDL_INDICATION, 6, enc.data(), unsigned(enc.size()),
                                      &out, sizeof out),
            QMI_NO_ERR);
  EXPECT_EQ(out.attach_status_valid, 1);
  // The same bytes under 0x0013 are refused as an unknown indication id.
  EXPECT_EQ(qmi_client_message_decode(h, QMI_IDL_INDICATION, 0x0013, enc.data(),
                                      unsigned(enc.size()), &out, sizeof out),
            QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND);
  // One byte short of the length in the header makes the buffer not that message.
  EXPECT_EQ(qmi_client_message_decode(h, QMI_IDL_INDICATION, 6, enc.data(),
                                      unsigned(enc.size() - 1), &out, sizeof out),
            QMI_CLIENT_PARAM_ERR);
  // A record one byte smaller than the message's is refused.
  EXPECT_EQ(qmi_client_message_decode(h, QMI_IDL_INDICATION, 6, enc.data(), unsigned(enc.size()),
                                      &out, sizeof out - 1),
            QMI_CLIENT_PARAM_ERR);
}

}  // namespace
