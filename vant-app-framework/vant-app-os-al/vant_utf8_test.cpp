/*
 * Checks lead-byte lengths at each range boundary, character-safe copying with its return codes
 * and copied counts, and the abort on absent arguments.
 */
#include "vant_utf8.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace {

TEST(Utf8Test, LeadByteLength)
{
  struct Case {
    unsigned char lead;
    int want;
  } cases[] = {
      {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC3, 2}, {0xDF, 2},
      {0xE2, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vant_utf8_char_len(c.lead), c.want) << std::hex << int(c.lead);
}

TEST(Utf8Test, SafeCopyNeverSplitsACharacter)
{
  struct Case {
    const char *src;
    size_t size;
    int want_rc;
    const char *want;
  } cases[] = {
      {"a\xC3\xA9", 3, -1, "a"},
      {"a\xC3\xA9", 4, 0, "a\xC3\xA9"},
      {"\x80" "abc", 8, 0, ""},           // cannot start a character: emptied
      {"ab\x80", 8, 0, ""},               // also when met later
      {"\xF0\x9F\x98\x80z", 5, -1, "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98\x80z", 4, -1, ""},
      {"abc", 1, -1, ""},
      {"", 1, 0, ""},
  };
  // dst and copied start with values no case expects, so each shows what was written; the 4-byte
  // character needs size 5 to fit with its terminator, and with size 4 nothing is copied.
  for (const Case &c : cases) {
    char dst[16];
    memset(dst, 'x', sizeof dst);
    size_t copied = 99;
    EXPECT_EQ(vant_utf8_safe_copy(dst, c.src, c.size, &copied), c.want_rc) << c.src << " " << c.size;
    EXPECT_STREQ(dst, c.want) << c.src << " " << c.size;
    EXPECT_EQ(copied, strlen(c.want)) << c.src << " " << c.size;
  }
  char dst[4];
  EXPECT_EQ(vant_utf8_safe_copy(dst, "ab", sizeof dst, nullptr), 0);
  EXPECT_STREQ(dst, "ab");
}

TEST(Utf8Test, CharacterCutShortByTheTerminatorIsDropped)
{
  // Exactly sized, so that a read past the terminator shows under the sanitizer.
  std::vector<char> src = {'a', '\xE2', '\x82', '\0'};
  char dst[8];
  size_t copied = 99;
  // The three-byte character lacks its last byte before the terminator, so only "a" is copied and
  // the result is still 0.
  EXPECT_EQ(vant_utf8_safe_copy(dst, src.data(), sizeof dst, &copied), 0);
  EXPECT_STREQ(dst, "a");
  EXPECT_EQ(copied, 1u);
}

TEST(Utf8DeathTest, AbsentArgumentsAbort)
{
  char dst[4];
  // Each call runs in a child process that must die by SIGABRT.
  EXPECT_EXIT(vant_utf8_safe_copy(nullptr, "a", 4, nullptr), testing::KilledBySignal(SIGABRT), "");
  EXPECT_EXIT(vant_utf8_safe_copy(dst, nullptr, 4, nullptr), testing::KilledBySignal(SIGABRT), "");
  EXPECT_EXIT(vant_utf8_safe_copy(dst, "a", 0, nullptr), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
