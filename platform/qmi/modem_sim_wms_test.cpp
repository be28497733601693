// The simulated messaging service's control side: storages as state keys, stored and delivered
// messages, and what a refused value leaves.
#include <gtest/gtest.h>

#include <string>

#include "qmi_client.h"
#include "qmi_test_util.h"
#include "qmi_wms_v01.h"
#include "vant_modem_sim.h"

namespace {

// Returns the simulator's reply text unchecked, so a test can look for "ok":false in a refusal.
std::string reply(const std::string &req)
{
  return vant_modem_sim_control(req);
}

class SimWms : public ::testing::Test {
 protected:
  // Every test starts from a reset simulator, so storages and settings from one test never reach
  // the next.
  void SetUp() override { sim_ctl(R"({"cmd":"reset"})"); }
};

TEST_F(SimWms, DefaultsAndStorageKeys)
{
  EXPECT_EQ(sim_get("sms_ready"), "1");
  EXPECT_EQ(sim_get("sms_smsc_type"), "145");
  // Only the leading plus of the service-centre number is checked.
  EXPECT_EQ(sim_get("sms_smsc").substr(0, 1), "+");
  EXPECT_EQ(sim_get("sms_sim"), R"({ "capacity": 50, "messages": [ ] })");
  EXPECT_EQ(sim_get("sms_nv"), R"({ "capacity": 100, "messages": [ ] })");

  sim_set("sms_sim", R"({"capacity":2,"messages":[{"index":1,"status":"sto_sent","pdu":"00ab"}]})");
  // The value is read back in the simulator's own form: the PDU is upper-cased ("00ab" becomes
  // "00AB"), "format": 6 is added and the spacing changes.
  EXPECT_EQ(sim_get("sms_sim"),
            R"({ "capacity": 2, "messages": [ { "index": 1, "status": "sto_sent", "pdu": "00AB", "format": 6 } ] })");
  // Each value below is refused for one reason: index 2 with capacity 2, since the accepted
  // indexes are 0 and 1; status "sent", which is not a storage status; the one-digit PDU "0";
  // index 0 given twice; and no capacity.
  const char *refused[] = {
      R"({"capacity":2,"messages":[{"index":2,"status":"sto_sent","pdu":"00"}]})",  // beyond
      R"({"capacity":2,"messages":[{"index":0,"status":"sent","pdu":"00"}]})",
      R"({"capacity":2,"messages":[{"index":0,"status":"sto_sent","pdu":"0"}]})",
      R"({"capacity":2,"messages":[{"index":0,"status":"sto_sent","pdu":"00"},{"index":0,"status":"sto_sent","pdu":"00"}]})",
      R"({"messages":[]})",
  };
  for (const char *v : refused) {
    // The raw value is spliced into a set command, so the JSON reaches the simulator as written.
    EXPECT_NE(reply(R"({"cmd":"set","key":"sms_sim","value":)" + std::string(v) + "}").find("\"ok\":false"),
              std::string::npos)
        << v;
  }
  // The message stored earlier is still there after all five refusals.
  EXPECT_NE(sim_get("sms_sim").find("00AB"), std::string::npos) << "a refused value changes nothing";
  // Setting sms_sent to a list of PDUs is refused, whereas sms_acks below takes an empty list.
  EXPECT_NE(reply(R"({"cmd":"set","key":"sms_sent","value":["00"]})").find("\"ok\":false"), std::string::npos);
  sim_set("sms_acks", "[]");
}

TEST_F(SimWms, StoreAndDeliverTakeTheLowestFreeIndex)
{
  // With capacity 3 and index 0 taken, only indexes 1 and 2 are free.
  sim_set("sms_sim", R"({"capacity":3,"messages":[{"index":0,"status":"rec_read","pdu":"00"}]})");
  recorder events;
  qmi_client_os_params os{};
  qmi_client_type h = nullptr;
  ASSERT_EQ(qmi_client_init_instance(wms_get_service_object_v01(), QMI_CLIENT_INSTANCE_ANY,
                                     decode_into_recorder, &events, &os, 1000, &h),
            QMI_NO_ERR);
  // Switches the WMS event report on for this client, so the delivery below can be announced to
  // it.
  wms_set_event_report_req_msg_v01 on{1, 1, 0, 0};
  wms_basic_resp_msg_v01 resp{};
  ASSERT_EQ(qmi_client_send_msg_sync(h, QMI_WMS_SET_EVENT_REPORT_REQ_V01, &on, sizeof on, &resp,
                                     sizeof resp, 10000),
            QMI_NO_ERR);

  // A store without an index takes the lowest free slot, which is 1.
  EXPECT_NE(reply(R"({"cmd":"sms_store","storage":"sim","status":"sto_unsent","pdu":"0011"})")
                .find("\"index\":1"),
            std::string::npos);
  // Storage 0 names the same SIM storage, and the next free slot is 2.
  EXPECT_NE(reply(R"({"cmd":"sms_deliver","storage":0,"pdu":"0022"})").find("\"index\":2"),
            std::string::npos);
  // All three slots are now taken, so a further delivery fails with "storage full".
  EXPECT_NE(reply(R"({"cmd":"sms_deliver","storage":"sim","pdu":"0033"})").find("storage full"),
            std::string::npos);
  // An explicit index overwrites the occupied slot 0 rather than looking for a free one.
  EXPECT_NE(reply(R"({"cmd":"sms_store","storage":"sim","status":"rec_read","pdu":"0044","index":0})")
                .find("\"index\":0"),
            std::string::npos);
  ASSERT_TRUE(events.wait(1));
  std::lock_guard<std::mutex> lock(events.mu);
  ASSERT_EQ(events.items.size(), 1u) << "only the delivery is announced";
  wms_event_report_ind_msg_v01 ind{};
  // The recorder holds the decoded indication record, which is copied out byte for byte.
  memcpy(&ind, events.items[0].data.data(), sizeof ind);
  EXPECT_EQ(ind.mt_message_valid, 1);
  EXPECT_EQ(ind.mt_message.storage_index, 2u);
  // The delivered message sits at index 2 as rec_unread, and the messages are listed in index
  // order.
  EXPECT_EQ(sim_get("sms_sim"),
            R"({ "capacity": 3, "messages": [ { "index": 0, "status": "rec_read", "pdu": "0044", "format": 6 }, )"
            R"({ "index": 1, "status": "sto_unsent", "pdu": "0011", "format": 6 }, )"
            R"({ "index": 2, "status": "rec_unread", "pdu": "0022", "format": 6 } ] })");
  qmi_client_release(h);
}

}  // namespace
