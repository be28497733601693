/*
 * Checks plain matching, including a pattern that does not compile and null arguments. Then it
 * runs MAC cases, each with its own log capture, and checks both the result and the matching
 * message.
 */
#include "vant_regex.h"

#include <gtest/gtest.h>

#include "vant_test_log.h"

namespace {

TEST(RegexTest, Match)
{
  EXPECT_EQ(vant_regex_match("^ab+c$", "abbc"), 0);
  EXPECT_EQ(vant_regex_match("^ab+c$", "ABBC"), 1);  // case-sensitive
  EXPECT_EQ(vant_regex_match("(a|b){2}", "xaby"), 0);
  EXPECT_EQ(vant_regex_match("^x", "abc"), 1);
  EXPECT_EQ(vant_regex_match("(", "("), 1);  // does not compile
  EXPECT_EQ(vant_regex_match(nullptr, "a"), 1);
  EXPECT_EQ(vant_regex_match("a", nullptr), 1);
}

TEST(RegexTest, MacAddress)
{
  struct Case {
    const char *text;
    int want;
  } cases[] = {
      {"00:1A:2b:3C:4d:5E", 1},
      {"00s1As2bs3Cs4ds5E", 1},          // the separator class holds a literal 's'
      {"00\\1A\\2b\\3C\\4d\\5E", 1},     // ... and a literal backslash
      {"00 1A 2b 3C 4d 5E", 0},
      {"00:1A:2b:3C:4d", 0},
      {"000:1A:2b:3C:4d:5E", 0},
      {"00:1A:2b:3C:4d:5E:", 0},
      {"00:1A:2b:3C:4d:5G", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases) {
    // A fresh capture for each case, so has() sees only this case's messages.
    vant_test_log log;
    EXPECT_EQ(Is_valid_Mac(c.text), c.want) << (c.text ? c.text : "(null)");
    EXPECT_TRUE(log.has(c.want ? "Yes Match!!! \n" : "No Match!!! \n")) << log.all();
  }
}

}  // namespace
