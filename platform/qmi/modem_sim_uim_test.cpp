// The simulated SIM card as a UIM client sees it: its keys, file reads by path, the PIN engine
// and the indications that follow every change.
#include <gtest/gtest.h>

#include <cstring>

#include "qmi_test_util.h"
#include "qmi_uim_v01.h"
#include "vant_modem_sim.h"

namespace {

// Decodes each indication into a buffer the size of a status-change indication. It stores the
// result in the recorder passed as user data, where tests wait for it and read it under its mutex.
void uim_ind(qmi_client_type h, unsigned msg_id, void *buf, unsigned len, void *data)
{
  std::vector<uint8_t> rec(sizeof(uim_status_change_ind_msg_v01));
  ASSERT_EQ(QMI_NO_ERR, qmi_client_message_decode(h, QMI_IDL_INDICATION, msg_id, buf, len, rec.data(),
                                                  unsigned(rec.size())));
  static_cast<recorder *>(data)->add(msg_id, rec.data(), rec.size());
}

class SimUim : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Reset restores the default card before each test, so changes made in one test don't reach
    // the next.
    sim_ctl(R"({"cmd":"reset"})");
    qmi_client_os_params os{};
    // Indications reach uim_ind with events as their data. The client is released in TearDown.
    ASSERT_EQ(QMI_NO_ERR, qmi_client_init_instance(uim_get_service_object_v01(), QMI_CLIENT_INSTANCE_ANY, uim_ind,
                                                   &events, &os, 1000, &uim));
  }
  void TearDown() override { qmi_client_release(uim); }

  template <typename Req, typename Resp>
  uint32_t send(unsigned msg_id, const Req &req, Resp &resp)
  {
    // Zeroing first means fields the service leaves unset read as 0. The return value is the
    // service error, or 0 on success.
    memset(&resp, 0, sizeof resp);
    EXPECT_EQ(QMI_NO_ERR, qmi_client_send_msg_sync(uim, msg_id, &req, sizeof req, &resp, sizeof resp, 3000));
    return resp.resp.result ? resp.resp.error : 0;
  }
  uim_card_status_type_v01 card_status()
  {
    auto resp = std::make_unique<uim_get_card_status_resp_msg_v01>();
    EXPECT_EQ(QMI_NO_ERR, qmi_client_send_msg_sync(uim, QMI_UIM_GET_CARD_STATUS_REQ_V01, nullptr, 0, resp.get(),
                                                   sizeof *resp, 3000));
    return resp->card_status;
  }
  // Returns the first application of the first card, fetching the card status afresh on every
  // call.
  uim_app_info_type_v01 app() { return card_status().card_info[0].app_info[0]; }
  // One READ_TRANSPARENT: the error (0 success) and the content.
  uint32_t read(uint16_t file, std::initializer_list<uint16_t> path, std::string *content = nullptr)
  {
    uim_read_transparent_req_msg_v01 req{};
    req.file_id.file_id = file;
    for (uint16_t p : path) {
      // Each path element goes in low byte first, so 0x3F00 becomes 00 3F.
      req.file_id.path[req.file_id.path_len++] = uint8_t(p);
      req.file_id.path[req.file_id.path_len++] = uint8_t(p >> 8);
    }
    auto resp = std::make_unique<uim_read_transparent_resp_msg_v01>();
    uint32_t err = send(QMI_UIM_READ_TRANSPARENT_REQ_V01, req, *resp);
    if (content)
      content->assign(reinterpret_cast<char *>(resp->read_result.content), resp->read_result.content_len);
    return err;
  }
  uint32_t verify(const char *pin)
  {
    uim_verify_pin_req_msg_v01 req{};
    req.verify_pin.pin_id = UIM_PIN_ID_PIN_1_V01;
    req.verify_pin.pin_value_len = uint32_t(strlen(pin));
    memcpy(req.verify_pin.pin_value, pin, strlen(pin));
    // The response lands in pin_resp, so tests can check the retries left after each attempt.
    return send(QMI_UIM_VERIFY_PIN_REQ_V01, req, pin_resp);
  }
  uint32_t unblock(const char *puk, const char *fresh)
  {
    uim_unblock_pin_req_msg_v01 req{};
    req.unblock_pin.pin_id = UIM_PIN_ID_PIN_1_V01;
    req.unblock_pin.puk_value_len = uint32_t(strlen(puk));
    memcpy(req.unblock_pin.puk_value, puk, strlen(puk));
    req.unblock_pin.new_pin_value_len = uint32_t(strlen(fresh));
    memcpy(req.unblock_pin.new_pin_value, fresh, strlen(fresh));
    return send(QMI_UIM_UNBLOCK_PIN_REQ_V01, req, pin_resp);
  }
  void subscribe()
  {
    // Asks for both card status and physical slot status, which the slot test needs for its slot
    // indication.
    uim_event_reg_req_msg_v01 req{UIM_EVENT_CARD_STATUS_BIT_V01 | UIM_EVENT_PHYSICAL_SLOT_STATUS_BIT_V01};
    uim_event_reg_resp_msg_v01 resp{};
    ASSERT_EQ(0u, send(QMI_UIM_EVENT_REG_REQ_V01, req, resp));
  }

  recorder events;
  qmi_client_type uim = nullptr;
  uim_pin_resp_msg_v01 pin_resp{};
};

TEST_F(SimUim, KeysRefuseBadValues)
{
  // Each pair is a key and a JSON value that set must refuse. They cover a name not in the table,
  // state 8 past the last index, short or lettered codes, an ICCID with A or an empty one, IMSIs
  // of 5 and 16 digits, 4 slots, active slot 1 with one slot, and a negative time.
  const std::pair<const char *, const char *> bad[] = {
      {"sim_card", "\"maybe\""}, {"sim_app_state", "8"},     {"sim_pin1", "\"123\""},
      {"sim_puk1", "\"12a45678\""}, {"sim_iccid", "\"89A1\""}, {"sim_iccid", "\"\""},
      {"sim_imsi", "\"12345\""},  {"sim_imsi", "\"1234567890123456\""}, {"sim_slots", "4"},
      {"sim_active_slot", "1"},   {"sim_detect_ms", "-1"},
  };
  for (const auto &b : bad) {
    ctl_reply r(vant_modem_sim_control(std::string(R"({"cmd":"set","key":")") + b.first + R"(","value":)" +
                                       b.second + "}"));
    EXPECT_FALSE(r.ok()) << b.first << " " << b.second;
  }
  // A lower-case f is accepted and stored upper-case, and EF ICCID follows the new text.
  sim_set("sim_iccid", "\"8901f\"");
  EXPECT_EQ("8901F", sim_get("sim_iccid"));
  ctl_reply ef(vant_modem_sim_control(R"({"cmd":"ef_get","file":"0x2FE2"})"));
  EXPECT_EQ("9810FF", ef.str("hex"));  // low nibble first, filler to a whole byte
  sim_set("sim_imsi", "\"00101012345678\"");
  ctl_reply imsi(vant_modem_sim_control(R"({"cmd":"ef_get","file":"0x6F07"})"));
  // 14 digits give length 8, then 0 over type 1, then digit pairs low first, ending with 8 over
  // filler F.
  EXPECT_EQ("0801101010325476F8", imsi.str("hex"));
}

TEST_F(SimUim, FilesAreReadUnderTheirPaths)
{
  std::string content;
  // EF ICCID lives under the master file only; the default 20-digit ICCID packs to 10 bytes.
  EXPECT_EQ(0u, read(0x2FE2, {0x3F00}, &content));
  EXPECT_EQ(10u, content.size());
  EXPECT_EQ(QMI_ERR_SIM_FILE_NOT_FOUND_V01, read(0x2FE2, {0x3F00, 0x7FFF}));
  // For a USIM, EF IMSI is found under 0x7FFF and not 0x7F20; its 15 digits give 9 bytes.
  EXPECT_EQ(0u, read(0x6F07, {0x3F00, 0x7FFF}, &content));
  EXPECT_EQ(9u, content.size());
  EXPECT_EQ(QMI_ERR_SIM_FILE_NOT_FOUND_V01, read(0x6F07, {0x3F00, 0x7F20}));
  sim_set("sim_app_type", "\"sim\"");
  // Switching the application type to sim moves the file to 0x7F20.
  EXPECT_EQ(0u, read(0x6F07, {0x3F00, 0x7F20}));
  sim_ctl(R"({"cmd":"ef_del","file":"0x6F07"})");
  EXPECT_EQ(QMI_ERR_SIM_FILE_NOT_FOUND_V01, read(0x6F07, {0x3F00, 0x7F20}));
  // Files can be removed and recreated with any content through the control socket.
  sim_ctl(R"({"cmd":"ef_set","file":"0x6F07","hex":"0102"})");
  EXPECT_EQ(0u, read(0x6F07, {0x3F00, 0x7F20}, &content));
  EXPECT_EQ(std::string("\x01\x02"), content);
  // An application waiting for its PIN keeps its files; EF ICCID stays readable.
  sim_set("sim_app_state", "\"pin\"");
  EXPECT_NE(0u, read(0x6F07, {0x3F00, 0x7F20}));
  EXPECT_EQ(0u, read(0x2FE2, {0x3F00}));
  sim_set("sim_card", "\"absent\"");
  EXPECT_EQ(QMI_ERR_SIM_NOT_PRESENT_V01, read(0x2FE2, {0x3F00}));
  EXPECT_EQ(0u, card_status().card_info[0].app_info_len);  // no application without a card
}

TEST_F(SimUim, PinEngine)
{
  // PIN1 is enabled and the application is put in the pin state by hand, because setting these
  // keys doesn't power the card up.
  sim_set("sim_pin1_state", "\"enabled\"");
  sim_set("sim_app_state", "\"pin\"");
  // Wrong codes take attempts; the last one blocks PIN1 and asks for the PUK.
  EXPECT_EQ(QMI_ERR_INCORRECT_PIN_V01, verify("0000"));
  // The counter starts at three, and one attempt has been used.
  EXPECT_EQ(2, pin_resp.retries_left.verify_left);
  EXPECT_EQ(QMI_ERR_INCORRECT_PIN_V01, verify("0000"));
  EXPECT_EQ(QMI_ERR_INCORRECT_PIN_V01, verify("0000"));
  EXPECT_EQ(UIM_PIN_STATE_BLOCKED_V01, app().pin1.pin_state);
  EXPECT_EQ(UIM_APP_STATE_PUK1_OR_PUK_REQ_V01, app().app_state);
  EXPECT_EQ(QMI_ERR_PIN_BLOCKED_V01, verify("1234"));  // even the right one now
  // A wrong PUK takes a PUK attempt; the right one sets the new PIN and refills both.
  EXPECT_EQ(QMI_ERR_INCORRECT_PIN_V01, unblock("11111111", "4321"));
  EXPECT_EQ(9, pin_resp.retries_left.unblock_left);
  // The right PUK with a new PIN: the counters go back to 3 and 10, and PIN1 counts as verified.
  EXPECT_EQ(0u, unblock("12345678", "4321"));
  EXPECT_EQ(3, pin_resp.retries_left.verify_left);
  EXPECT_EQ(10, pin_resp.retries_left.unblock_left);
  EXPECT_EQ(UIM_APP_STATE_READY_V01, app().app_state);
  EXPECT_EQ(UIM_PIN_STATE_ENABLED_VERIFIED_V01, app().pin1.pin_state);
  EXPECT_EQ("4321", sim_get("sim_pin1"));

  // Protection off with the right PIN; a change with the right old one.
  uim_set_pin_protection_req_msg_v01 prot{};
  prot.set_pin_protection = {UIM_PIN_ID_PIN_1_V01, 0, 4, {'4', '3', '2', '1'}};
  // The right current PIN, 4321, turns protection off.
  EXPECT_EQ(0u, send(QMI_UIM_SET_PIN_PROTECTION_REQ_V01, prot, pin_resp));
  EXPECT_EQ(UIM_PIN_STATE_DISABLED_V01, app().pin1.pin_state);
  uim_change_pin_req_msg_v01 change{};
  // Old PIN 4321 and new PIN 654321, each with its length.
  change.change_pin = {UIM_PIN_ID_PIN_1_V01, 4, {'4', '3', '2', '1'}, 6, {'6', '5', '4', '3', '2', '1'}};
  EXPECT_EQ(0u, send(QMI_UIM_CHANGE_PIN_REQ_V01, change, pin_resp));
  EXPECT_EQ("654321", sim_get("sim_pin1"));

  // Ten wrong PUKs block PIN1 for good.
  sim_set("sim_pin1_state", "\"blocked\"");
  // The PUK counter is still full at 10 from the unblock above, so the tenth wrong PUK is the
  // last.
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(QMI_ERR_INCORRECT_PIN_V01, unblock("11111111", "4321"));
  EXPECT_EQ(UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01, app().pin1.pin_state);
  EXPECT_EQ(UIM_APP_STATE_PIN1_PERM_BLOCKED_V01, app().app_state);
  EXPECT_EQ(QMI_ERR_PIN_PERM_BLOCKED_V01, unblock("12345678", "4321"));
}

TEST_F(SimUim, EverySetReportsTheCardToSubscribers)
{
  sim_set("sim_pin1_retries", "3");  // not subscribed yet: nothing
  subscribe();
  // Before subscribing, a set sends nothing. After it, even a set that changes nothing sends a
  // status indication.
  sim_set("sim_pin1_retries", "3");   // unchanged, reported all the same
  sim_set("sim_slots", "2");          // card and slots
  sim_set("sim_card", "\"absent\"");  // the card leaves its slot
  // Four indications arrive: status for the retries, status and slot status for the slot count,
  // and status for the removal.
  ASSERT_TRUE(events.wait(4));
  std::lock_guard<std::mutex> lock(events.mu);
  ASSERT_EQ(4u, events.items.size());
  EXPECT_EQ(unsigned(QMI_UIM_STATUS_CHANGE_IND_V01), events.items[0].msg_id);
  EXPECT_EQ(unsigned(QMI_UIM_STATUS_CHANGE_IND_V01), events.items[1].msg_id);
  EXPECT_EQ(unsigned(QMI_UIM_SLOT_STATUS_CHANGE_IND_V01), events.items[2].msg_id);
  uim_slot_status_change_ind_msg_v01 slots;
  memcpy(&slots, events.items[2].data.data(), sizeof slots);
  // Two slots are reported, with slot 0 active and holding the card with its 10-byte ICCID.
  EXPECT_EQ(2u, slots.physical_slot_status_len);
  EXPECT_EQ(unsigned(UIM_PHYSICAL_SLOT_STATE_ACTIVE_V01), slots.physical_slot_status[0].physical_slot_state);
  EXPECT_EQ(10u, slots.physical_slot_status[0].iccid_len);
  uim_status_change_ind_msg_v01 last;
  memcpy(&last, events.items[3].data.data(), sizeof last);
  EXPECT_EQ(unsigned(UIM_CARD_STATE_ABSENT_V01), last.card_status.card_info[0].card_state);
}

TEST_F(SimUim, InsertionSettlesAfterTheDetectTime)
{
  sim_set("sim_card", "\"absent\"");
  sim_set("sim_pin1_state", "\"verified\"");
  // A ten-minute detect time keeps the card in the detected phase for both reads below.
  sim_set("sim_detect_ms", "600000");
  sim_set("sim_card", "\"present\"");
  EXPECT_EQ("detected", sim_get("sim_app_state"));
  EXPECT_EQ(UIM_APP_STATE_DETECTED_V01, app().app_state);
  sim_set("sim_card", "\"absent\"");
  // With no detect time, settling ends at once and the powered-up state shows directly.
  sim_set("sim_detect_ms", "0");
  sim_set("sim_card", "\"present\"");
  // Protection on: a fresh power-up asks for the PIN again.
  EXPECT_EQ("pin", sim_get("sim_app_state"));
  EXPECT_EQ("enabled", sim_get("sim_pin1_state"));
}

}  // namespace
