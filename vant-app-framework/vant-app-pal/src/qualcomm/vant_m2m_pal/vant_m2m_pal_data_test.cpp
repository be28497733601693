#include <semaphore.h>

#include <cstring>
#include <string>

#include "vant_m2m_pal_test_util.h"

namespace {

using M2mData = M2m;

TEST_F(M2mData, OneByteQueries)
{
  sim_ctl(R"({"cmd":"set","key":"uim_select","value":1})");
  sim_ctl(R"({"cmd":"set","key":"rmnet_active","value":1})");
  sim_ctl(R"({"cmd":"set","key":"active_profile","value":4})");
  uint8_t slot = 9, active = 9, profile = 9;
  EXPECT_EQ(vant_m2m_pal_get_uim_select(&slot), 0);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(vant_m2m_pal_get_rmnet_active(&active), 0);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(vant_m2m_pal_get_profile_active(4, &profile), 0);
  EXPECT_EQ(profile, 1);
  EXPECT_EQ(vant_m2m_pal_get_uim_select(nullptr), -1);
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":3,"result":1,"error":3})");
  slot = 9;
  EXPECT_EQ(vant_m2m_pal_get_uim_select(&slot), -1);
  EXPECT_EQ(slot, 9);
}

TEST_F(M2mData, AddressesAndTheirTexts)
{
  sim_ctl(R"({"cmd":"set","key":"ip_first_text","value":"first"})");
  sim_ctl(R"({"cmd":"set","key":"ipv4_1","value":"10.64.1.2"})");
  sim_ctl(R"({"cmd":"set","key":"ipv6_2","value":"2001:db8::5"})");
  vant_m2m_ip_info info;
  memset(&info, 0x55, sizeof info);
  ASSERT_EQ(vant_m2m_pal_get_ip(1, &info), 0);
  EXPECT_EQ(info.rmnet_instance, 1u);
  EXPECT_STREQ(info.first_text, "first");
  EXPECT_EQ(info.ipv4_addr1_valid, 1);
  EXPECT_STREQ(info.ipv4_addr1, "10.64.1.2");
  EXPECT_EQ(info.ipv4_addr2_valid, 0);
  EXPECT_STREQ(info.ipv4_addr2, "");
  EXPECT_EQ(info.ipv6_addr1_valid, 0);
  EXPECT_STREQ(info.ipv6_addr2, "2001:db8::5");

  uint8_t loopback[16] = {1};  // least significant byte first
  char text[128];
  EXPECT_EQ(ConvertCustomIPv6NumToStr(loopback, text), 0);
  EXPECT_STREQ(text, "::1");

  // DNS: one server is enough; none is a failure; an absent one leaves its buffer.
  sim_ctl(R"({"cmd":"set","key":"dns_secondary","value":"8.8.4.4"})");
  char primary[64] = "", secondary[64] = "";
  EXPECT_EQ(vant_m2m_pal_get_dnscfg(primary, nullptr, secondary), 0);
  EXPECT_STREQ(primary, "");
  EXPECT_STREQ(secondary, "8.8.4.4");
  sim_ctl(R"({"cmd":"set","key":"dns_secondary","value":""})");
  secondary[0] = '\0';
  EXPECT_EQ(vant_m2m_pal_get_dnscfg(primary, nullptr, secondary), -1);
  EXPECT_TRUE(log_.has("dns is empty\n"));
}

TEST_F(M2mData, ConnectAndDisconnect)
{
  sim_ctl(R"({"cmd":"set","key":"profile_report_ms","value":50})");
  EXPECT_EQ(vant_m2m_rmnet_action(1, 1, 0, 1, 2), -1);
  EXPECT_EQ(vant_m2m_rmnet_action(1, 1, 43, 1, 2), -1);
  EXPECT_TRUE(log_.has("profileIndex is invalid !\n"));
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_RMNET_ACTION_REQ_V01));

  // Profile 257 is profile 1 (its low byte); PDP type 7 is IP type 3.
  ASSERT_EQ(vant_m2m_pal_connect(257, 7), 0);
  EXPECT_EQ(last_request(QMI_VANT_M2M_RMNET_ACTION_REQ_V01),
            (std::vector<uint8_t>{1, 1, 1, 1, 1, 3, 1, 2}));
  EXPECT_EQ(vant_m2m_pal_connect(1, 0), -1);  // already active
  ASSERT_EQ(vant_m2m_pal_disconnect(1, 1), 0);
  EXPECT_EQ(last_request(QMI_VANT_M2M_RMNET_ACTION_REQ_V01),
            (std::vector<uint8_t>{0, 1, 1, 1, 1, 2, 1, 2}));
  EXPECT_EQ(vant_m2m_pal_disconnect(1, 1), -1);
  EXPECT_TRUE(log_.has("Alreay data disconnect\n"));

  EXPECT_EQ(vant_m2m_pal_create_wds_profile(2, 5), 0);
  EXPECT_EQ(last_request(QMI_VANT_M2M_WDS_CREATE_PROFILE_REQ_V01), (std::vector<uint8_t>{2, 5}));
}

// Without a profile report in 5 s the rmnet activity decides; a report that came before the
// request does not count.
TEST_F(M2mData, UnconfirmedStartIsJudgedByTheActivity)
{
  struct row {
    int start_active;  // the activity the modem shows after the start
    int expect;
    uint8_t last_action;  // 0: a stop rolled the start back
  } rows[] = {{1, 0, 1}, {0, -1, 1}, {2, -1, 0}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.start_active);
    sim_ctl(R"({"cmd":"reset"})");
    sim_ctl(R"({"cmd":"set","key":"profile_report_ms","value":-1})");
    sim_ctl(R"({"cmd":"set","key":"start_active","value":)" + std::to_string(r.start_active) + "}");
    sem_post(vant_m2m_profile_sem());  // an old report
    EXPECT_EQ(vant_m2m_rmnet_action(1, 1, 3, 1, 2), r.expect);
    std::vector<uint8_t> req = last_request(QMI_VANT_M2M_RMNET_ACTION_REQ_V01);
    ASSERT_EQ(req.size(), 8u);
    EXPECT_EQ(req[0], r.last_action);
  }
}

}  // namespace
