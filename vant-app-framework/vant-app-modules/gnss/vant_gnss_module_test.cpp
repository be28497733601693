// The module's indications other than start-up.
#include <gtest/gtest.h>

#include "vant_gnss_internal.h"
#include "vant_ind.h"

namespace {

// The rows run in order against one global flag, so each expected value depends on the rows before
// it. Refused rows (missing data, id 7, source 25) return non-zero and keep the 1 set by the third
// row.
TEST(GnssModuleTest, NmeaEnableIndicationFollowsTheFirstByte)
{
  uint8_t on = 1, off = 0;
  const struct {
    int32_t source, id;
    uint8_t *data;
    int32_t size;
    int rc;
    uint8_t enable;  // nmea_output_enable afterwards
  } cases[] = {
      {24, 1, &on, 1, 0, 1},  {24, 1, &off, 1, 0, 0}, {24, 1, &on, 1, 0, 1},
      {24, 1, nullptr, 0, 3, 1},  // no data: refused, nothing changes
      {24, 7, &off, 1, -1, 1},    {25, 1, &off, 1, -1, 1},
  };
  for (const auto &c : cases) {
    ind_data ind = {c.source, c.id, c.data, c.size};
    EXPECT_EQ(vant_gnss_msg_handle(&ind), c.rc) << c.source << "," << c.id;
    EXPECT_EQ(nmea_output_enable.load(), c.enable) << c.source << "," << c.id;
  }
  EXPECT_EQ(vant_gnss_msg_handle(nullptr), -1);
  // Restores the global so other tests start with output disabled.
  nmea_output_enable = 0;
}

}  // namespace
