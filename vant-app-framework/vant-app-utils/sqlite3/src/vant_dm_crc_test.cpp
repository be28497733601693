#include "vant_dm_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DmCrc, MatchesTheStoredDefinition)
{
  struct Case {
    std::string data;
    uint16_t bits;
    uint32_t seed;
    uint32_t want;
  } cases[] = {
      // Values the store has always written: the byte count passed as the bit count.
      {"abc", 3, 0, 0x0D4326D9},
      {"abcdefghij", 10, 0, 0xACD04A59},
      {std::string("\x01\0\0\0", 4), 4, 0, 0},
      {std::string("UTC+8\0", 6), 6, 0, 0x5BD4B01B},
      // Whole bytes: the plain MSB-first CRC-32 register (CKSUM before its final XOR, MPEG-2).
      {"123456789", 72, 0, 0x89A1897F},
      {"123456789", 72, 0xFFFFFFFF, 0x0376E6E7},
      {"x", 0, 0x12345678, 0x12345678},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vant_dm_crc32_calc(c.data.data(), c.bits, c.seed), c.want) << c.data << "/" << c.bits;
  EXPECT_EQ(vant_dm_crc32_calc(nullptr, 8, 0), 0xFFFFFFFFu);
}

}  // namespace
