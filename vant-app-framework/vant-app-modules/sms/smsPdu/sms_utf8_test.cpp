#include "sms_utf8.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sms_test_util.h"
#include "vant_test_log.h"

namespace {

TEST(Utf8Test, ToUcs2)
{
  struct {
    const char *utf8;
    int32_t capacity;
    int want_rc;
    const char *want_hex;
  } cases[] = {
      {"\xC3\xA9", 8, 0, "00E9"},
      {"\xE2\x82\xAC", 8, 0, "20AC"},
      {"a\xD0\x96\xE4\xBD\xA0", 6, 0, "00610416" "4F60"},
      // Beyond U+FFFF: a surrogate pair, and the capacity counts both units.
      {"\xF0\x9F\x98\x80", 8, 0, "D83DDE00"},
      {"a\xF4\x8F\xBF\xBF", 8, 0, "0061DBFFDFFF"},  // U+10FFFF
      {"\xF0\x90\x80\x80", 4, 0, "D800DC00"},      // U+10000
      {"a\xF0\x9F\x98\x80", 4, 1, nullptr},        // three units do not fit four bytes
      {"ab", 3, 1, nullptr},               // capacity below two bytes a unit
      {"", 8, 1, nullptr},
      {"\xFF", 8, 1, nullptr},
      {"\xC0\x80", 8, 1, nullptr},      // overlong
      {"\xED\xA0\x80", 8, 1, nullptr},  // a surrogate
      {"\xE2\x82", 8, 1, nullptr},      // cut short
  };
  for (auto c : cases) {
    uint8_t out[8];
    memset(out, 0xAA, sizeof(out));
    int32_t len = c.capacity;
    EXPECT_EQ(vant_utf8_cvt2_ucs2(c.utf8, out, &len), c.want_rc) << c.utf8;
    if (c.want_hex) {
      EXPECT_EQ(sms_to_hex(out, static_cast<size_t>(len)), c.want_hex);
      EXPECT_EQ(out[len], 0xAA) << "no terminator is written";
    } else {
      EXPECT_EQ(len, c.capacity);
    }
  }
}

TEST(Utf8Test, ToUcs2Limits)
{
  vant_test_log log;
  std::vector<uint8_t> out(2048, 0);
  int32_t len = 256;
  EXPECT_EQ(vant_utf8_cvt2_ucs2(std::string(128, 'x').c_str(), out.data(), &len), 0);
  EXPECT_EQ(len, 256);
  len = 256;
  EXPECT_EQ(vant_utf8_cvt2_ucs2(std::string(129, 'x').c_str(), out.data(), &len), 1);
  EXPECT_TRUE(log.has("ucs2_buflen too short<256>,need:129")) << log.all();
  EXPECT_EQ(log.level_of("too short"), VANT_LOG_DEBUG);
  len = 2048;
  EXPECT_EQ(vant_utf8_cvt2_ucs2(std::string(512, 'x').c_str(), out.data(), &len), 0);
  len = 2048;
  EXPECT_EQ(vant_utf8_cvt2_ucs2(std::string(513, 'x').c_str(), out.data(), &len), 1);
  // The limit counts units: 256 characters beyond U+FFFF fill it.
  std::string emoji;
  for (int i = 0; i < 256; i++)
    emoji += "\xF0\x9F\x98\x80";
  len = 2048;
  EXPECT_EQ(vant_utf8_cvt2_ucs2(emoji.c_str(), out.data(), &len), 0);
  EXPECT_EQ(len, 1024);
  len = 2048;
  EXPECT_EQ(vant_utf8_cvt2_ucs2((emoji + "x").c_str(), out.data(), &len), 1);
}

TEST(Utf8Test, FromUcs2)
{
  struct {
    std::string ucs2_hex;
    int32_t capacity;
    int want_rc;
    std::string want;
  } cases[] = {
      {"00480069", 8, 0, "Hi"},
      {"00E920AC4F60", 8, 0, "\xC3\xA9\xE2\x82\xAC\xE4\xBD\xA0"},
      {"0048006900", 8, 0, "Hi"},  // an odd last byte is ignored
      {"004800000069", 8, 0, "H\xEF\xBF\xBDi"},  // a zero unit does not end the text
      {"0061D83DDE000062", 8, 0, "a\xF0\x9F\x98\x80" "b"},  // a surrogate pair: one character
      {"DBFFDFFF", 4, 0, "\xF4\x8F\xBF\xBF"},
      {"D83DDE00", 3, 1, ""},        // four bytes needed
      // A surrogate without its partner becomes U+FFFD; the rest of the text stays.
      {"D83D0061", 8, 0, "\xEF\xBF\xBD" "a"},           // a high surrogate without its low half
      {"0061D83D", 8, 0, "a\xEF\xBF\xBD"},              // ... at the end
      {"D83D0000DE00", 9, 0, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // ... beside a zero unit
      {"DE000061", 8, 0, "\xEF\xBF\xBD" "a"},           // a low surrogate alone
      {"DE00D83D", 8, 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed
      {"D83DD83DDE00", 8, 0, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // two high surrogates
      {"0061D83D", 3, 1, ""},                              // the replacement takes three bytes
      {"", 8, 1, ""},
      {"00", 8, 1, ""},
      {"00E9", 1, 1, ""},  // needs two bytes
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> in = sms_hex(c.ucs2_hex);
    int32_t bytes = static_cast<int32_t>(in.size());
    char out[16];
    memset(out, 'x', sizeof(out));
    int32_t len = c.capacity;
    EXPECT_EQ(sms_ucs2_cvt2_utf8(in.data(), bytes, out, &len), c.want_rc) << c.ucs2_hex;
    if (c.want_rc == 0) {
      EXPECT_EQ(std::string(out, static_cast<size_t>(len)), c.want);
      EXPECT_EQ(out[len], '\0');
    }
  }
}

TEST(Utf8Test, FromUcs2Limits)
{
  vant_test_log log;
  // Capacity equal to the need: the terminator lands one past the capacity.
  const uint8_t hi[] = {0x00, 0x48, 0x00, 0x69};
  char out[3] = {'x', 'x', 'x'};
  int32_t len = 2;
  EXPECT_EQ(sms_ucs2_cvt2_utf8(hi, 4, out, &len), 0);
  EXPECT_EQ(out[2], '\0');
  len = 1;
  EXPECT_EQ(sms_ucs2_cvt2_utf8(hi, 4, out, &len), 1);
  EXPECT_TRUE(log.has("utf8_buf_len too short<1>,need:2"));
  EXPECT_EQ(sms_ucs2_cvt2_utf8(hi, 1, out, &len), 1);
  EXPECT_TRUE(log.has("sms sms_ucs2_cvt2_utf8 fail at end"));
  EXPECT_FALSE(log.has("sms unicode")) << "message text stays out of the log";

  std::vector<uint8_t> units(2 * 512, 0);
  for (size_t i = 1; i < units.size(); i += 2)
    units[i] = 'a';
  std::vector<char> text(2048);
  len = 2000;
  EXPECT_EQ(sms_ucs2_cvt2_utf8(units.data(), 2 * 511, text.data(), &len), 0);
  EXPECT_EQ(len, 511);
  len = 2000;
  EXPECT_EQ(sms_ucs2_cvt2_utf8(units.data(), 2 * 512, text.data(), &len), 1);
  EXPECT_EQ(sms_ucs2_cvt2_utf8(units.data(), -2, text.data(), &len), 1);
}

TEST(Utf8Test, CharCount)
{
  EXPECT_EQ(vant_utf8_char_count("a\xC3\xA9\xE2\x82\xAC"), 3);
  EXPECT_EQ(vant_utf8_char_count("a\xF0\x9F\x98\x80"), 2);
  EXPECT_EQ(vant_utf8_utf16_units("a\xF0\x9F\x98\x80\xE2\x82\xAC"), 4);
  EXPECT_EQ(vant_utf8_utf16_units(""), 0);
  EXPECT_EQ(vant_utf8_utf16_units("a\xFF"), -1);
  EXPECT_EQ(vant_utf8_char_count(""), 0);
  EXPECT_EQ(vant_utf8_char_count("a\xFF"), -1);
  EXPECT_EQ(vant_utf8_char_count("\xF4\x90\x80\x80"), -1);  // above U+10FFFF
}

// Threads convert at the same time without sharing anything, and the locale stays as it was.
TEST(Utf8Test, ConcurrentConversionsKeepTheirOwnResults)
{
  std::string locale_before = setlocale(LC_ALL, nullptr);
  auto worker = [](const char *utf8, const char *want_hex, bool *ok) {
    for (int i = 0; i < 2000 && *ok; i++) {
      uint8_t ucs2[16];
      int32_t len = sizeof(ucs2);
      char back[32];
      int32_t back_len = 31;
      *ok = vant_utf8_cvt2_ucs2(utf8, ucs2, &len) == 0 && sms_to_hex(ucs2, static_cast<size_t>(len)) == want_hex &&
            sms_ucs2_cvt2_utf8(ucs2, len, back, &back_len) == 0 && std::string(back) == utf8;
    }
  };
  bool ok1 = true;
  bool ok2 = true;
  std::thread t1(worker, "\xD0\x96\xD0\xB8", "04160438", &ok1);
  std::thread t2(worker, "\xE4\xBD\xA0\xF0\x9F\x98\x80!", "4F60D83DDE000021", &ok2);
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  EXPECT_EQ(setlocale(LC_ALL, nullptr), locale_before);
}

}  // namespace
