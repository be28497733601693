// Operating mode and band capabilities against the simulated modem.
#include "qmi_dms_v01.h"
#include "vant_device_pal_test_util.h"

namespace {

using ModeTest = DevicePalTest;

TEST_F(ModeTest, SetAndGetOperatingMode)
{
  struct Case {
    int mode;
    int want;
    bool sent;
  } cases[] = {{9, 0, true}, {1, 0, true}, {10, 3, false}, {-1, 3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // Reset makes the request lookup below reflect only what this round sent.
    sim_ctl(R"({"cmd":"reset"})");
    EXPECT_EQ(vant_qmi_dms_set_operationg_mode(c.mode), c.want);
    dms_set_operating_mode_req_msg_v01 sent{};
    int n = vant_modem_sim_last_request("dms", QMI_DMS_SET_OPERATING_MODE_REQ_V01, &sent, sizeof sent);
    EXPECT_EQ(n > 0, c.sent);
    if (c.sent) {
      EXPECT_EQ(sent.operating_mode, uint32_t(c.mode));
      int32_t got = -1;
      EXPECT_EQ(vant_device_pal_get_operating_mode(&got), 0);
      // A successful set is read back through the getter.
      EXPECT_EQ(got, c.mode);
    }
  }

  // A refused set or get is a failure; the value asked for stays as it was.
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":46,"result":1,"error":48})");
  EXPECT_EQ(vant_device_pal_set_operating_mode(0), -1);
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":45,"result":1,"error":3})");
  int32_t mode = 42;
  EXPECT_EQ(vant_device_pal_get_operating_mode(&mode), -1);
  // A refused get leaves the caller's 42 in place; a transport failure and a null pointer also
  // give -1.
  EXPECT_EQ(mode, 42);
  sim_ctl(R"({"cmd":"fail","service":"dms","msg_id":45,"transport":-3})");
  EXPECT_EQ(vant_device_pal_get_operating_mode(&mode), -1);
  EXPECT_EQ(vant_device_pal_get_operating_mode(nullptr), -1);
}

// [64,128] sets the top bit of words 0 and 1, and [129,256] sets bit 0 of word 2 and the top bit
// of word 3. [0,257] lies outside 1..256, so it sets nothing.
TEST_F(ModeTest, BandCapabilitiesAreCachedAsBitWords)
{
  struct Case {
    const char *bands;  // JSON list, or null for an answer without the list
    uint64_t want[4];
  } cases[] = {
      {"[1,3,66]", {0x5, 0x2, 0, 0}},
      {"[64,128]", {1ull << 63, 1ull << 63, 0, 0}},
      {"[129,256]", {0, 0, 1, 1ull << 63}},
      {"[0,257]", {0, 0, 0, 0}},
      {nullptr, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bands ? c.bands : "no list");
    sim_set("band_capability", "\"0x4E80000\"");
    sim_set("lte_bands", c.bands ? c.bands : "[]");
    ASSERT_EQ(vant_qmi_dms_get_band_capabilities_init(), 0);
    vant_band_capabilities caps;
    // Filled with 0xff, so any field the getter leaves unwritten would show.
    memset(&caps, 0xff, sizeof caps);
    EXPECT_EQ(vant_device_pal_get_band_capabilities(&caps), 0);
    EXPECT_EQ(caps.band_capability, 0x4E80000u);
    for (int w = 0; w < 4; w++)
      EXPECT_EQ(caps.lte_band[w], c.want[w]) << "word " << w + 1;
    // The reserved words must come back zero as well.
    for (uint64_t r : caps.reserved)
      EXPECT_EQ(r, 0u);
  }

  // A failed refresh keeps what was cached.
  sim_set("lte_bands", "[2]");
  // Band 2, which is bit 1 of word 0, is cached as the value that a failed refresh must keep.
  ASSERT_EQ(vant_qmi_dms_get_band_capabilities_init(), 0);
  for (const char *how : {R"("result":1,"error":3)", R"("transport":-3)"}) {
    sim_set("lte_bands", "[4]");
    sim_ctl(std::string(R"({"cmd":"fail","service":"dms","msg_id":69,)") + how + "}");
    // Both a refused and a lost answer fail the refresh while the modem offers band 4, so the
    // cache still shows band 2's 0x2.
    EXPECT_NE(vant_qmi_dms_get_band_capabilities_init(), 0);
    vant_band_capabilities caps{};
    vant_device_pal_get_band_capabilities(&caps);
    EXPECT_EQ(caps.lte_band[0], 0x2u);
  }
  EXPECT_EQ(vant_device_pal_get_band_capabilities(nullptr), 3);
}

}  // namespace
