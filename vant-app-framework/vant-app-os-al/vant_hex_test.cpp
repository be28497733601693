/*
 * Table tests for the hex conversions. They check the return codes, the text and bytes written,
 * what the log records and that nothing is written on refusal.
 */
#include "vant_hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vant_test_log.h"

namespace {

TEST(HexTest, DigitChar)
{
  EXPECT_EQ(vant_hex_digit_char(0), '0');
  EXPECT_EQ(vant_hex_digit_char(9), '9');
  EXPECT_EQ(vant_hex_digit_char(10), 'A');
  EXPECT_EQ(vant_hex_digit_char(15), 'F');
  EXPECT_EQ(vant_hex_digit_char(16), '\0');
}

TEST(HexTest, BytesToText)
{
  const uint8_t bytes[] = {0x01, 0xAB, 0x00, 0xF0};
  struct Case {
    unsigned count;
    unsigned size;
    int want_rc;
    const char *want;
  } cases[] = {
      {2, 5, 4, "01AB"}, {2, 4, -1, nullptr}, {4, 9, 8, "01AB00F0"}, {0, 1, 0, ""}, {0, 0, -1, nullptr},
  };
  for (const Case &c : cases) {
    // Each case runs through both byte-to-text forms, because they must agree on every result.
    for (auto fn : {vant_bin_to_hexstr, vant_hex_BinaryToString}) {
      char out[16];
      // The 'x' fill shows whether a refused call left the buffer untouched (out[0] stays 'x').
      memset(out, 'x', sizeof out);
      EXPECT_EQ(fn(bytes, c.count, out, c.size), c.want_rc) << c.count << " " << c.size;
      if (c.want) {
        EXPECT_STREQ(out, c.want);
      } else {
        EXPECT_EQ(out[0], 'x');
      }
    }
  }
}

TEST(HexTest, OnlyOneFormLogsASmallBuffer)
{
  const uint8_t bytes[] = {1, 2};
  char out[4];
  vant_test_log log;
  EXPECT_EQ(vant_bin_to_hexstr(bytes, 2, out, sizeof out), -1);
  // The silent form must leave the log empty, so this checks the whole log and not just one line.
  EXPECT_EQ(log.all(), "");
  EXPECT_EQ(vant_hex_BinaryToString(bytes, 2, out, sizeof out), -1);
  EXPECT_TRUE(log.has("Hex string array (4) is too small to convert (2) bytes\n")) << log.all();
}

TEST(HexTest, TextToBytes)
{
  struct Case {
    const char *text;
    unsigned length;
    unsigned size;
    int want_rc;
    std::vector<uint8_t> want;
    const char *want_log;
  } cases[] = {
      {"0a1B", 4, 2, 2, {0x0A, 0x1B}, nullptr},
      {"ffFF00", 6, 8, 3, {0xFF, 0xFF, 0x00}, nullptr},
      {"", 0, 0, 0, {}, nullptr},
      {"0g", 2, 1, -1, {}, "Invalid string to convert (0g)\n"},
      {"12zz", 4, 2, -1, {0x12}, "Invalid string to convert (12zz)\n"},  // bytes before stay
      {"0a1", 3, 2, -1, {}, "The input stringLength=3 is not a multiple of 2\n"},
      {"0a1B", 4, 1, -1, {}, "The stringLength (4) is too long to convert into a byte array of length (1)\n"},
      {"0a", 4, 2, -1, {0x0A}, "Invalid string to convert (0a)\n"},  // terminator within length
  };
  for (const Case &c : cases) {
    vant_test_log log;
    uint8_t out[8] = {0};
    EXPECT_EQ(vant_hex_StringToBinary(c.text, c.length, out, c.size), c.want_rc) << c.text;
    for (size_t i = 0; i < c.want.size(); i++)
      EXPECT_EQ(out[i], c.want[i]) << c.text << " byte " << i;
    if (c.want_log) {
      EXPECT_TRUE(log.has(c.want_log)) << c.text << ": " << log.all();
    }
  }
}

TEST(HexTest, HexNumber)
{
  struct Case {
    const char *text;
    int want;
  } cases[] = {
      {"7FFFFFFF", 0x7FFFFFFF}, {"80000000", -1}, {"FFFFFFF", 0xFFFFFFF}, {"", 0},
      {"12x", -1},              {"a", 10},        {"00000000001f", 0x1F},  {"-1", -1},
      {"100000000", -1},        {nullptr, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vant_hexstr_to_int(c.text), c.want) << (c.text ? c.text : "(null)");
}

}  // namespace
