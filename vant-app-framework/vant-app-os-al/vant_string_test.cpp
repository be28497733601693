/*
 * Table-driven checks of the string helpers, each case giving input, buffer size, expected text
 * and return code. Destinations are prefilled with 'x' or zeros so a test can tell whether a
 * helper wrote at all, and the replacement tests also cover the 1023-character bound of its work
 * buffer.
 */
#include "vant_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vant_test_log.h"

namespace {

TEST(StringTest, BoundedCopy)
{
  struct Case {
    const char *src;
    size_t size;
    const char *want;  // nullptr: destination untouched
    size_t want_rc;
  } cases[] = {
      {"abc", 0, nullptr, 3}, {"abc", 1, "", 3},     {"abc", 3, "ab", 3},
      {"abc", 4, "abc", 3},   {"abc", 10, "abc", 3}, {"", 5, "", 0},
  };
  for (const Case &c : cases) {
    char dst[16];
    // Prefilled so the size 0 case can show that dst[0] stays 'x'; every result is strlen(src),
    // also when the copy is cut.
    memset(dst, 'x', sizeof dst);
    EXPECT_EQ(vant_strlcpy(dst, c.src, c.size), c.want_rc) << c.src << " " << c.size;
    if (c.want) {
      EXPECT_STREQ(dst, c.want) << c.src << " " << c.size;
    } else {
      EXPECT_EQ(dst[0], 'x');
    }
  }
  char dst[4];
  EXPECT_EQ(vant_strlcpy(nullptr, "abc", 4), 0u);
  EXPECT_EQ(vant_strlcpy(dst, nullptr, 4), 0u);
}

TEST(StringTest, BoundedAppend)
{
  struct Case {
    const char *dst;
    size_t size;
    const char *src;
    const char *want;
    size_t want_rc;
  } cases[] = {
      {"ab", 10, "cd", "abcd", 4},
      {"ab", 4, "cd", "abc", 4},
      {"ab", 3, "cd", "ab", 4},
      {"abc", 2, "de", "abc", 4},  // no terminator within size: nothing written, size + src
      {"abc", 0, "de", "abc", 2},
      {"", 3, "", "", 0},
  };
  // Traced: "ab" with size 4 leaves room for one character and gives "abc"; "abc" with size 2 has
  // no terminator in its first two bytes, so nothing is written and 2 + 2 is returned; size 0
  // returns 0 + 2.
  for (const Case &c : cases) {
    char dst[16] = {0};
    strcpy(dst, c.dst);
    EXPECT_EQ(vant_strlcat(dst, c.src, c.size), c.want_rc) << c.dst << "+" << c.src << " " << c.size;
    EXPECT_STREQ(dst, c.want) << c.dst << "+" << c.src << " " << c.size;
  }
  EXPECT_EQ(vant_strlcat(nullptr, "a", 4), 0u);
}

TEST(StringTest, StripQuotes)
{
  struct Case {
    const char *in;
    int size;
    int want_rc;
    const char *want_out;  // on success
    const char *want_log;  // on failure
  } cases[] = {
      {"\"abc\"", 4, 1, "abc", nullptr},
      {"\"abc\"", 3, 0, nullptr, "The in_str has opened quotes, or out_str is small: 3\n"},
      {"abc", 8, 0, nullptr, "The in_str must be quoted\n"},
      {"\"\"", 1, 1, "", nullptr},
      {"\"\"", 0, 0, nullptr, "out_str is small: 0\n"},
      {"\"ab\"c", 8, 0, nullptr, "String is not terminated after end quote found\n"},
      {"\"ab", 8, 0, nullptr, "The in_str has opened quotes"},
  };
  // "abc" needs four bytes with its terminator, so size 3 fails when 'c' is reached; with size 0
  // even the empty content fails, as the terminator has no room, and nothing is written.
  for (const Case &c : cases) {
    vant_test_log log;
    char out[16];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(vant_strip_quotes_out(c.in, out, c.size), c.want_rc) << c.in << " " << c.size;
    if (c.want_out) {
      EXPECT_STREQ(out, c.want_out) << c.in;
    }
    if (c.want_log) {
      EXPECT_TRUE(log.has(c.want_log)) << c.in << ": " << log.all();
    }
    if (c.size == 0) {
      EXPECT_EQ(out[0], 'x') << "nothing may be written into a zero-sized output";
    }
  }
}

TEST(StringTest, Trim)
{
  struct Case {
    const char *in;
    const char *want;
  } cases[] = {
      {"  a b\t\n", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\r\nx y\v", "x y"},
  };
  // \r, \n and \v count as white space too, and an all-space string becomes empty.
  for (const Case &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    EXPECT_EQ(vant_str_trim(buf), buf);
    EXPECT_STREQ(buf, c.want) << '"' << c.in << '"';
  }
  EXPECT_EQ(vant_str_trim(nullptr), nullptr);
}

TEST(StringTest, PrefixAndSuffix)
{
  struct Case {
    const char *str;
    const char *part;
    int ignore_case;
    int starts;
    int ends;
  } cases[] = {
      {"/vantnv/x", "/vantnv", 0, 1, 0}, {"abc.DB", ".db", 0, 0, 0}, {"abc.DB", ".db", 1, 0, 1},
      {"ABC", "ab", 1, 1, 0},            {"abc", "", 0, 1, 1},       {"ab", "abc", 0, 0, 0},
      {"abc", "abc", 0, 1, 1},
  };
  // An empty part matches at both ends; "ab" against "abc" fails both ways, as the compare reaches
  // the terminator.
  for (const Case &c : cases) {
    EXPECT_EQ(vant_str_starts_with(c.str, c.part, c.ignore_case), c.starts) << c.str << " " << c.part;
    EXPECT_EQ(vant_str_ends_with(c.str, c.part, c.ignore_case), c.ends) << c.str << " " << c.part;
  }
  EXPECT_EQ(vant_str_starts_with(nullptr, "", 0), 0);
  EXPECT_EQ(vant_str_ends_with("a", nullptr, 0), 0);
}

TEST(StringTest, Split)
{
  struct Case {
    const char *in;
    const char *delim;
    int skip;
    std::vector<std::string> want;
  } cases[] = {
      {"a,,b", ",", 1, {"a", "b"}},
      {"a,,b", ",", 0, {"a", "", "b"}},
      {"a b;c", " ;", 0, {"a", "b", "c"}},
      {"", ",", 0, {""}},
      {"", ",", 1, {}},
      {",a,", ",", 2, {"", "a", ""}},  // only bit 0 counts
  };
  // An empty input yields one empty field, which skip 1 drops; skip 2 keeps the empty fields at
  // both ends of ",a," because only bit 0 is looked at.
  for (const Case &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    char *fields[8] = {};
    int n = vant_str_split(buf, c.delim, fields, c.skip);
    ASSERT_EQ(n, static_cast<int>(c.want.size())) << c.in;
    for (int i = 0; i < n; i++)
      EXPECT_EQ(fields[i], c.want[static_cast<size_t>(i)]) << c.in << " field " << i;
  }
  char buf[4] = "a";
  char *fields[2];
  EXPECT_EQ(vant_str_split(nullptr, ",", fields, 0), -1);
  EXPECT_EQ(vant_str_split(buf, ",", nullptr, 0), -1);
}

TEST(StringTest, Replace)
{
  struct Case {
    const char *in;
    const char *find;
    const char *rep;
    int want_rc;
    const char *want;
  } cases[] = {
      {"/vantnv/x", "/vantnv", "/vantnvbak", 0, "/vantnvbak/x"},
      {"abcdef", "cd", "X", 0, "abXef"},
      {"abab", "ab", "", 0, "ab"},  // first occurrence only
      {"abc", "zz", "X", -1, "abc"},
      {"abc", nullptr, "X", -1, "abc"},
      {"abc", "b", nullptr, -1, "abc"},
  };
  // "abab" shows that only the first "ab" is replaced; a missing find or rep, or no match, leaves
  // the buffer unchanged.
  for (const Case &c : cases) {
    char buf[64];
    strcpy(buf, c.in);
    EXPECT_EQ(vant_str_replace(buf, c.find, c.rep), c.want_rc) << c.in;
    EXPECT_STREQ(buf, c.want) << c.in;
  }
}

TEST(StringTest, ReplaceKeepsTheResultWithin1023Characters)
{
  std::string big_rep(2000, 'r');
  std::vector<char> buf(4096, '\0');
  strcpy(buf.data(), "aXb");
  // rep is cut to 1022 characters so that "a" plus it fills 1023, and the "b" after the match is
  // dropped for lack of room.
  EXPECT_EQ(vant_str_replace(buf.data(), "X", big_rep.c_str()), 0);
  EXPECT_EQ(std::string(buf.data()), "a" + std::string(1022, 'r'));

  // The text before the occurrence must be shorter than 1024 characters: left as it was.
  std::string head(1024, 'h');
  std::string text = head + "X";
  std::vector<char> buf2(text.begin(), text.end());
  buf2.push_back('\0');
  // The match starts at offset 1024, past the work buffer, so -1 comes back and nothing is copied.
  EXPECT_EQ(vant_str_replace(buf2.data(), "X", "y"), -1);
  EXPECT_EQ(std::string(buf2.data()), text);
}

}  // namespace
