// The simulated NAS service: which values its keys take, who gets its indications, and what an
// attach or a scan does to its state.
#include <gtest/gtest.h>

#include <cstring>

#include "qmi_client.h"
#include "qmi_nas_v01.h"
#include "qmi_test_util.h"
#include "vant_modem_sim.h"

namespace {

// A key's JSON without its blanks, for searching.
std::string plain_key(const std::string &key)
{
  // Only spaces are removed, so a search such as "\"reg_state\":1" matches however the key was
  // printed; tabs and newlines are kept.
  std::string out;
  for (char c : sim_get(key))
    if (c != ' ')
      out += c;
  return out;
}

// Two clients of the same service, each with its own recorder. Only asked registers for
// serving-system events, so silent shows what an unregistered client receives.
class SimNas : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Resetting first makes each test start from the default keys, whatever the previous test set.
    sim_ctl(R"({"cmd":"reset"})");
    qmi_client_os_params os{};
    // The last argument receives each handle, and the callback data picks the matching recorder.
    for (auto *c : {&asked, &silent})
      ASSERT_EQ(qmi_client_init_instance(nas_get_service_object_v01(), QMI_CLIENT_INSTANCE_ANY,
                                         decode_into_recorder, c == &asked ? &asked_events : &silent_events,
                                         &os, 1000, c),
                QMI_NO_ERR);
    nas_indication_register_req_msg_v01 req{};
    req.reg_serving_system_events_valid = 1;
    req.reg_serving_system_events = 1;
    nas_basic_resp_msg_v01 resp{};
    ASSERT_EQ(qmi_client_send_msg_sync(asked, QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01, &req, sizeof req,
                                       &resp, sizeof resp, 1000),
              QMI_NO_ERR);
  }
  void TearDown() override
  {
    qmi_client_release(asked);
    qmi_client_release(silent);
  }
  recorder asked_events, silent_events;
  qmi_client_type asked = nullptr, silent = nullptr;
};

TEST_F(SimNas, KeysRefuseValuesTheModemCannotSend)
{
  // Each value breaks one rule: reg_state above 4, a non-numeric radio_if entry, a value that is
  // not an object, a reject domain above 3, rsrp below -32768, a TAC above 24 bits, plmn_names not
  // an array, a description 102 bytes long, and an lte_band_pref of 3 words.
  const char *bad[][2] = {
      {"serving_system", R"({"reg_state":9})"},
      {"serving_system", R"({"radio_if":["lte"]})"},
      {"serving_system", R"([1])"},
      {"sys_info", R"({"lte_reject":{"domain":4}})"},
      {"signal", R"({"lte":{"rsrp":-40000}})"},
      {"cell_location", R"({"nr5g":{"tac":16777216}})"},
      {"plmn_names", R"({"mcc":1})"},
      {"scan", R"({"networks":[{"desc":")" "0123456789012345678901234567890123456789012345678901234567890"
               "12345678901234567890123456789012345678901" R"("}]})"},
      {"sys_sel_pref", R"({"lte_band_pref":[1,2,3]})"},
  };
  for (auto &b : bad) {
    ctl_reply r(vant_modem_sim_control(R"({"cmd":"set","key":")" + std::string(b[0]) +
                                       R"(","value":)" + b[1] + "}"));
    EXPECT_FALSE(r.ok()) << b[0] << " " << b[1];
  }
  // A refused value leaves the old one.
  EXPECT_NE(plain_key("serving_system").find("\"reg_state\":1"), std::string::npos);
}

TEST_F(SimNas, IndicationsReachOnlyClientsThatAsked)
{
  // Setting the key alone sends one indication to asked. The explicit indicate command then makes
  // the second.
  sim_set("serving_system", R"({"reg_state":2})");
  ASSERT_TRUE(asked_events.wait(1));
  sim_ctl(R"({"cmd":"indicate","service":"nas","msg":"serving_system"})");
  ASSERT_TRUE(asked_events.wait(2));
  // silent never registered, so it has received nothing, even after two indications.
  EXPECT_EQ(silent_events.count(), 0u);
  nas_serving_system_ind_msg_v01 ind;
  memcpy(&ind, asked_events.items[0].data.data(), sizeof ind);
  EXPECT_EQ(ind.info.serving_system.registration_state, 2u);
  EXPECT_EQ(ind.info.roaming_indicator_valid, 0);  // left out, as the key leaves it out
}

TEST_F(SimNas, AttachAndScan)
{
  nas_initiate_attach_req_msg_v01 req{};
  req.ps_attach_action_valid = 1;
  // The requested PS attach action is expected to show up as ps_attach in the serving_system key,
  // and the change is indicated to asked.
  req.ps_attach_action = 2;
  nas_basic_resp_msg_v01 resp{};
  ASSERT_EQ(qmi_client_send_msg_sync(asked, QMI_NAS_INITIATE_ATTACH_REQ_MSG_V01, &req, sizeof req, &resp,
                                     sizeof resp, 1000),
            QMI_NO_ERR);
  EXPECT_EQ(resp.resp.result, 0u);
  EXPECT_NE(plain_key("serving_system").find("\"ps_attach\":2"), std::string::npos);
  ASSERT_TRUE(asked_events.wait(1));

  // The scan is answered at once; its list follows to every client.
  sim_set("scan", R"({"after_ms":50,"networks":[{"mcc":1,"mnc":2,"status":1,"rat":8,"desc":"X"}]})");
  // The scan comes from silent, which registered for nothing, and the indication still arrives
  // there about 50 ms later.
  nas_perform_incremental_network_scan_req_msg_v01 scan{};
  ASSERT_EQ(qmi_client_send_msg_sync(silent, QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_REQ_MSG_V01, &scan,
                                     sizeof scan, &resp, sizeof resp, 1000),
            QMI_NO_ERR);
  ASSERT_TRUE(silent_events.wait(1));
  nas_perform_incremental_network_scan_ind_msg_v01 ind;
  memcpy(&ind, silent_events.items[0].data.data(), sizeof ind);
  ASSERT_EQ(ind.nas_3gpp_network_info_len, 1u);
  EXPECT_EQ(ind.nas_3gpp_network_info[0].mobile_network_code, 2);
  EXPECT_STREQ(ind.nas_3gpp_network_info[0].network_description, "X");
}

}  // namespace
