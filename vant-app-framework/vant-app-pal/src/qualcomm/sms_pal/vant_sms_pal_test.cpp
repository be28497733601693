// The WMS adapter over the simulated modem: readiness, events, routes, storages and argument
// checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modem_sim_state.h"
#include "qmi_test_util.h"
#include "qmi_wms_v01.h"
#include "vant_modem_sim.h"
#include "vant_sms_pal.h"

namespace {

// Filled on the QMI library's thread, so the tests lock g_events.mu before touching its items.
recorder g_events;

// Copies the payload into the recorder, because the adapter asks listeners to copy whatever they
// keep.
int keep_event(uint32_t event, void *data, int32_t len, int32_t)
{
  g_events.add(event, data, size_t(len));
  return 0;
}

// Only the result's sign is used: zero or more means the simulator holds a request with that id.
// The one-byte buffer is never inspected.
bool was_sent(unsigned msg_id)
{
  uint8_t b;
  return vant_modem_sim_last_request("wms", msg_id, &b, 1) >= 0;
}

// Init and registration happen once for the whole suite, so adapter state such as the kept ready
// status and the route parameters carries over between tests. The simulator is reset after each
// test, and the recorded events are cleared before each one.
class SmsPalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(vant_sms_pal_init(), 0);
    ASSERT_EQ(vant_sms_pal_event_register(keep_event, 0), 0);
  }
  void SetUp() override
  {
    std::lock_guard<std::mutex> lock(g_events.mu);
    g_events.items.clear();
  }
  void TearDown() override { sim_ctl(R"({"cmd":"reset"})"); }
};

// Runs first: the adapter keeps a ready status once it has one.
TEST_F(SmsPalTest, ReadyQueryTrustsOnlyAValidAnswer)
{
  // The injected failure hits the first query, which still reports ready, and the not-ready answer
  // is not kept either. Only after the ready answer does a changed simulator value go unseen.
  int32_t ready = -1;
  sim_set("sms_ready", "0");
  sim_ctl(R"({"cmd":"fail","service":"wms","msg_id":92,"result":1,"error":3})");
  ASSERT_EQ(vant_sms_pat_query_ready_status(&ready), 0);
  EXPECT_EQ(ready, 1) << "a modem that never answered counts as ready";
  ASSERT_EQ(vant_sms_pat_query_ready_status(&ready), 0);
  EXPECT_EQ(ready, 0);
  sim_set("sms_ready", "1");
  ASSERT_EQ(vant_sms_pat_query_ready_status(&ready), 0);
  EXPECT_EQ(ready, 1);
  sim_set("sms_ready", "0");
  ASSERT_EQ(vant_sms_pat_query_ready_status(&ready), 0);
  EXPECT_EQ(ready, 1) << "kept without asking again";
}

TEST_F(SmsPalTest, IndicationsBecomeEvents)
{
  // Of the first three, memory_full with storage 5 raises nothing, "nv" raises storage 1, and a
  // report with storage 7 gives storage -1 with index 3.
  sim_ctl(R"({"cmd":"indicate","service":"wms","msg":"memory_full","storage":5})");
  sim_ctl(R"({"cmd":"indicate","service":"wms","msg":"memory_full","storage":"nv"})");
  sim_ctl(R"({"cmd":"indicate","service":"wms","msg":"event_report","storage":7,"index":3})");
  // Both fields in one report: the stored message first, then the routed one.
  wms_event_report_ind_msg_v01 both{};
  both.mt_message_valid = 1;
  both.mt_message = {0, 12};
  both.transfer_route_mt_message_valid = 1;
  both.transfer_route_mt_message.transaction_id = 77;
  both.transfer_route_mt_message.format = WMS_MESSAGE_FORMAT_GW_PP_V01;
  both.transfer_route_mt_message.data_len = 2;
  both.transfer_route_mt_message.data[0] = 0x04;
  both.transfer_route_mt_message.data[1] = 0x05;
  both.mt_message_smsc_address_valid = 1;
  both.mt_message_smsc_address_len = 13;  // longer than an SMSC address can be
  for (int i = 0; i < 13; i++)
    both.mt_message_smsc_address[i] = uint8_t(0x90 + i);
  sim_ctl(R"({"cmd":"indicate","service":"wms","msg_id":1,"hex":")" +
          vant_modem_hex_encode(reinterpret_cast<uint8_t *>(&both), sizeof both) + "\"}");
  // A routed message without data raises nothing; one without SMSC gets an empty SMSC part.
  sim_ctl(R"({"cmd":"sms_route","pdu":"00","transaction_id":1})");
  sim_ctl(R"({"cmd":"sms_route","pdu":"000401","transaction_id":9,"ack":1})");
  ASSERT_TRUE(g_events.wait(5));
  std::lock_guard<std::mutex> lock(g_events.mu);
  ASSERT_EQ(g_events.items.size(), 5u);
  auto &ev = g_events.items;
  EXPECT_EQ(ev[0].msg_id, VANT_SMS_PAL_EVENT_MEMORY_FULL);
  EXPECT_EQ(ev[0].data, std::vector<uint8_t>({1, 0, 0, 0}));
  EXPECT_EQ(ev[1].msg_id, VANT_SMS_PAL_EVENT_NEW_MT_MSG);
  vant_sms_pal_new_msg m{};
  memcpy(&m, ev[1].data.data(), sizeof m);
  EXPECT_EQ(m.storage, -1);
  EXPECT_EQ(m.index, 3u);
  EXPECT_EQ(ev[2].msg_id, VANT_SMS_PAL_EVENT_NEW_MT_MSG);
  memcpy(&m, ev[2].data.data(), sizeof m);
  EXPECT_EQ(m.storage, 0);
  EXPECT_EQ(m.index, 12u);

  EXPECT_EQ(ev[3].msg_id, VANT_SMS_PAL_EVENT_ROUTE_MT_MSG);
  vant_sms_pal_route_msg head{};
  memcpy(&head, ev[3].data.data(), sizeof head);
  EXPECT_EQ(head.transaction_id, 77u);
  EXPECT_EQ(head.format, 1u);
  // The 13 SMSC bytes are clipped to 11, so the PDU is one length byte, eleven SMSC bytes and two
  // TPDU bytes: 14.
  EXPECT_EQ(head.pdu_len, 1u + 11 + 2);
  std::vector<uint8_t> pdu(ev[3].data.begin() + sizeof head, ev[3].data.end());
  ASSERT_EQ(pdu.size(), 14u);
  EXPECT_EQ(pdu[0], 11);
  // pdu[11] is the eleventh SMSC byte, 0x90 + 10, and pdu[12] is the first TPDU byte.
  EXPECT_EQ(pdu[11], 0x9A);
  EXPECT_EQ(pdu[12], 0x04);

  memcpy(&head, ev[4].data.data(), sizeof head);
  EXPECT_EQ(head.transaction_id, 9u);
  EXPECT_EQ(head.ack_indicator, 1u);
  EXPECT_EQ(head.pdu_len, 3u);
  EXPECT_EQ(std::vector<uint8_t>(ev[4].data.begin() + sizeof head, ev[4].data.end()),
            std::vector<uint8_t>({0, 0x04, 0x01}));
}

TEST_F(SmsPalTest, ReceiveRoutesFollowTheRouteParameters)
{
  // Each want string reads as class 0's memory, a colon, the route values of classes 0 to 4, a
  // slash and transfer_ind. For example, mt 2, ds 2, service 0 gives value 3 to classes 1, 3 and
  // 4, and transfer_ind 0 because ds is 2.
  struct {
    int32_t mt, ds, service, storage;
    const char *want;
  } cases[] = {
      {0, 0, 0, 1, "1:3,1,1,1,1/0"},
      {2, 1, 1, 0, "0:3,2,1,2,2/1"},
      {2, 2, 0, 0, "0:3,3,1,3,3/0"},
      {3, 0, 0, 2, "0:3,1,1,2,1/0"},  // the AP store routes to the SIM
  };
  for (const auto &c : cases) {
    vant_sms_pal_set_route_param(c.mt, c.ds, c.service);
    ASSERT_EQ(vant_sms_pal_set_receive_msg_storage(c.storage), 0);
    ctl_reply r(vant_modem_sim_control(R"({"cmd":"get","key":"sms_routes"})"));
    json_object *routes = json_object_object_get(r.get("value"), "routes");
    ASSERT_EQ(json_object_array_length(routes), 5u);
    std::string got;
    for (size_t i = 0; i < 5; i++) {
      json_object *x = json_object_array_get_idx(routes, i);
      if (i == 0)
        got = std::to_string(json_object_get_int(json_object_object_get(x, "memory"))) + ":";
      EXPECT_EQ(json_object_get_int(json_object_object_get(x, "class")), int(i));
      got += (i ? "," : "") + std::to_string(json_object_get_int(json_object_object_get(x, "value")));
    }
    got += "/" + std::to_string(json_object_get_int(json_object_object_get(r.get("value"), "transfer_ind")));
    EXPECT_EQ(got, c.want);
    int32_t storage = -5;
    ASSERT_EQ(vant_sms_pal_get_receive_msg_storage(&storage, 0), 0);
    // Read back from class 0's memory, the AP store shows up as SIM, 0.
    EXPECT_EQ(storage, c.storage == 1 ? 1 : 0);
  }
  // The route parameters live in state shared by the whole suite, so they go back to the defaults
  // before -1 is shown to return 3.
  vant_sms_pal_set_route_param(0, 0, 0);
  EXPECT_EQ(vant_sms_pal_set_receive_msg_storage(-1), 3);
}

TEST_F(SmsPalTest, StorageOperations)
{
  const uint8_t pdu[] = {0x00, 0x04, 0x04, 0x81, 0x21, 0x43, 0x00, 0x04};
  // An NV store with room for three, whose index 1 already holds a sent message, so the writes
  // land on 0 and then 2, and a third finds the store full.
  sim_set("sms_nv", R"({"capacity":3,"messages":[{"index":1,"status":"sto_sent","pdu":"0001"}]})");
  int32_t index = -1;
  ASSERT_EQ(vant_sms_pal_write_msg(1, pdu, sizeof pdu, 0, &index), 0);
  EXPECT_EQ(index, 0) << "the lowest free index";
  ASSERT_EQ(vant_sms_pal_write_msg(1, pdu, sizeof pdu, 2, &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(vant_sms_pal_write_msg(1, pdu, sizeof pdu, 2, &index), -1) << "full";

  vant_sms_store_info info{};
  ASSERT_EQ(vant_sms_pal_get_storage_info(1, &info), 0);
  EXPECT_EQ(info.used, 3);
  EXPECT_EQ(info.total, 3);

  vant_sms_pal_index_entry e[3] = {};
  // Tag 4 is outside 0..3, so nothing is filtered and all three messages are counted.
  EXPECT_EQ(vant_sms_pal_get_valid_index(1, 4, nullptr, 0), 3);
  EXPECT_EQ(vant_sms_pal_get_valid_index(1, 4, e, 0), 3) << "no room: the count";
  ASSERT_EQ(vant_sms_pal_get_valid_index(1, 4, e, 3), 3);
  EXPECT_EQ(e[0].index, 0);
  // Statuses follow index order: 0 was written unread, 1 was preloaded as sent, and 2 was written
  // as unsent.
  EXPECT_EQ(e[0].status, 0);
  EXPECT_EQ(e[1].status, 3);
  EXPECT_EQ(e[2].status, 2);
  ASSERT_EQ(vant_sms_pal_get_valid_index(1, 1, e, 3), 1);  // MT not read
  EXPECT_EQ(e[0].index, 0);

  vant_sms_pal_msg msg{};
  ASSERT_EQ(vant_sms_pal_read_msg(1, 0, &msg, 1), 1);
  EXPECT_EQ(msg.length, int32_t(sizeof pdu));
  EXPECT_EQ(memcmp(msg.data, pdu, sizeof pdu), 0);
  EXPECT_EQ(msg.status, 0);
  EXPECT_EQ(msg.format, 1);
  ASSERT_EQ(vant_sms_pal_modify_msg(1, 0, 1), 0);
  ASSERT_EQ(vant_sms_pal_read_msg(1, 0, &msg, 1), 1);
  EXPECT_EQ(msg.status, 1);
  EXPECT_EQ(vant_sms_pal_read_msg(1, SMS_PAL_INDEX_ALL, &msg, 1), 0);
  EXPECT_EQ(vant_sms_pal_read_msg(2, 0, &msg, 1), 0);

  // Only index 1 is sent: index 0 is now read and index 2 is unsent, so two messages remain.
  ASSERT_EQ(vant_sms_pal_delete_msg(1, 0, 3), 0);  // every sent message
  EXPECT_EQ(vant_sms_pal_get_valid_index(1, 4, e, 3), 2);
  ASSERT_EQ(vant_sms_pal_delete_msg(1, 2, 0), 0);
  EXPECT_EQ(vant_sms_pal_get_valid_index(1, 4, e, 3), 1);
  EXPECT_EQ(vant_sms_pal_delete_msg(1, 0, 5), -1);
}

TEST_F(SmsPalTest, RefusedArgumentsSendNothing)
{
  // Every call below must fail its argument check, which is proven by the simulator never seeing a
  // write, modify or send request.
  const uint8_t pdu[] = {0x00, 0x01};
  vant_sms_pal_msg msg{};
  msg.length = 2;
  int32_t index;
  EXPECT_EQ(vant_sms_pal_write_msg_ex(2, &msg, &index), 2);
  EXPECT_EQ(vant_sms_pal_modify_msg_ex(2, 0, &msg), 2);
  // Length 256 is refused before the two-byte pdu is read, just as 300 is refused for send below.
  EXPECT_EQ(vant_sms_pal_write_msg(0, pdu, 256, 0, &index), 3);
  EXPECT_EQ(vant_sms_pal_write_msg(0, pdu, 2, 4, &index), -1);
  EXPECT_EQ(vant_sms_pal_modify_msg(0, 0, 7), 3);
  EXPECT_EQ(vant_sms_pal_send_msg(pdu, 2, E_SMS_PAL_SEND_AND_SAVE, nullptr), 3);
  EXPECT_EQ(vant_sms_pal_send_msg(pdu, 300, 0, nullptr), 3);
  EXPECT_EQ(vant_sms_pal_get_storage_info(2, nullptr), 3);
  EXPECT_EQ(vant_sms_pal_send_ack(2, 1), 3);
  EXPECT_FALSE(was_sent(QMI_WMS_RAW_WRITE_REQ_V01));
  EXPECT_FALSE(was_sent(QMI_WMS_MODIFY_TAG_REQ_V01));
  EXPECT_FALSE(was_sent(QMI_WMS_RAW_SEND_REQ_V01));

  EXPECT_EQ(vant_sms_pal_set_domain_pref(4), -1);
  EXPECT_FALSE(was_sent(QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01));
  // An address the modem's field cannot hold is refused rather than cut.
  EXPECT_EQ(vant_sms_pal_set_center_address("+4477850160051234567890", "145"), -1);
  EXPECT_FALSE(was_sent(QMI_WMS_SET_SMSC_ADDRESS_REQ_V01));
}

TEST_F(SmsPalTest, SettingsTranslateToTheModem)
{
  // Each adapter value p is stored by the simulator as 3 - p and reads back as p.
  for (int32_t pref = 0; pref <= 3; pref++) {
    ASSERT_EQ(vant_sms_pal_set_domain_pref(pref), 0);
    EXPECT_EQ(sim_get("sms_domain_pref"), std::to_string(3 - pref));
    int32_t back = -1;
    ASSERT_EQ(vant_sms_pal_get_domain_pref(&back), 0);
    EXPECT_EQ(back, pref);
  }
  // The injected failures make get and set return their own codes, 1312 and 1311.
  sim_ctl(R"({"cmd":"fail","service":"wms","msg_id":81,"result":1,"error":3})");
  int32_t back;
  EXPECT_EQ(vant_sms_pal_get_domain_pref(&back), 1312);
  sim_ctl(R"({"cmd":"fail","service":"wms","msg_id":82,"result":1,"error":3})");
  EXPECT_EQ(vant_sms_pal_set_domain_pref(1), 1311);

  ASSERT_EQ(vant_sms_pal_set_center_address("+12345678901234567890", ""), 0);
  char digits[32], type[4];
  // Prefilling with 'x' shows that the adapter terminates the digits itself.
  memset(digits, 'x', sizeof digits);
  ASSERT_EQ(vant_sms_pal_get_center_address(digits, type), 0);
  EXPECT_STREQ(digits, "+12345678901234567890");
  EXPECT_STREQ(type, "145") << "an empty type leaves the modem's";
  EXPECT_EQ(digits[31], 0);

  uint16_t id = 0;
  // The message id returned by the send is the simulator's next message reference.
  sim_set("sms_next_mr", "41");
  const uint8_t pdu[] = {0x00, 0x01, 0x00};
  ASSERT_EQ(vant_sms_pal_send_msg(pdu, 3, 0, &id), 0);
  EXPECT_EQ(id, 41);
  EXPECT_EQ(sim_get("sms_sent"), "[ \"000100\" ]");
  // ack 1 is a negative acknowledgement, so the modem records success 0.
  ASSERT_EQ(vant_sms_pal_send_ack(1, 55), 0);
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"get","key":"sms_acks"})"));
  EXPECT_STREQ(json_object_to_json_string_ext(r.get("value"), JSON_C_TO_STRING_PLAIN),
               R"([{"transaction_id":55,"success":0}])");
}

}  // namespace
