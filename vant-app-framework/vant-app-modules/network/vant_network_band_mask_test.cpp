// Band codes into the settings record's masks.
#include <gtest/gtest.h>

#include <cstring>

#include "vant_network_internal.h"

namespace {

// Each case is a code and the one bit it should set, with -1 meaning that mask stays zero. By
// these cases a GSM/WCDMA code n sets flag bit n-1, so 19 sets bit 18. An LTE code 1xx or 1xxx, or
// an NR code 5xx or 5xxx, for band b sets bit (b-1) % 32 of word (b-1) / 32. So 141 sets word 1
// bit 8 and 5077 sets word 2 bit 12.
TEST(NetworkBandMask, CodesSetTheirTechnologysBit)
{
  struct {
    int32_t code;
    uint32_t gw;       // GSM/WCDMA flags
    int lte_word;      // -1 none
    uint32_t lte_bits;
    int nr_word;
    uint32_t nr_bits;
  } cases[] = {
      {1, 0x1, -1, 0, -1, 0},          {8, 0x80, -1, 0, -1, 0},
      {19, 1u << 18, -1, 0, -1, 0},    {7, 0, -1, 0, -1, 0},
      {50, 0, -1, 0, -1, 0},           {-5, 0, -1, 0, -1, 0},
      {1012, 0, 0, 1u << 11, -1, 0},   {112, 0, 0, 1u << 11, -1, 0},
      {132, 0, 0, 1u << 31, -1, 0},    {141, 0, 1, 1u << 8, -1, 0},
      {1256, 0, 7, 1u << 31, -1, 0},   {5077, 0, -1, 0, 2, 1u << 12},
      {577, 0, -1, 0, 2, 1u << 12},    {578, 0, -1, 0, 2, 1u << 13},
      {5078, 0, -1, 0, 2, 1u << 13},
  };
  for (const auto &c : cases) {
    vant_network_settings s{};
    vant_netwokr_set_band_mask(&s, c.code);
    vant_network_settings want{};
    want.gw_band_flags = c.gw;
    if (c.lte_word >= 0)
      want.lte_band_mask[c.lte_word] = c.lte_bits;
    if (c.nr_word >= 0)
      want.nr_band_mask[c.nr_word] = c.nr_bits;
    EXPECT_EQ(s.gw_band_flags, want.gw_band_flags) << c.code;
    EXPECT_EQ(0, memcmp(s.lte_band_mask, want.lte_band_mask, sizeof s.lte_band_mask)) << c.code;
    EXPECT_EQ(0, memcmp(s.nr_band_mask, want.nr_band_mask, sizeof s.nr_band_mask)) << c.code;
  }
}

TEST(NetworkBandMask, CodesOutsideTheMasksWriteNothing)
{
  // 999, 0 and 200 name no band; LTE 257 and up lie beyond the 256-bit mask.
  for (int32_t code : {0, 200, 999, 1257, 4999, 6000, 100}) {
    vant_network_settings s{};
    vant_netwokr_set_band_mask(&s, code);
    vant_network_settings zero{};
    // The valid flags are copied from the result, so only the masks and the other fields must stay
    // zero, whatever flags the call raised.
    zero.lte_mask_valid = s.lte_mask_valid;
    zero.nr_mask_valid = s.nr_mask_valid;
    zero.gw_mask_valid = s.gw_mask_valid;
    EXPECT_EQ(0, memcmp(&s, &zero, sizeof s)) << code;
  }
}

}  // namespace
