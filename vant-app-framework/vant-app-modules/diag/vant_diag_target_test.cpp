/*
 * Tests two diagnostics helpers. The first checks that response text is split into lines, with
 * empty lines dropped, each line cut to 127 characters and at most 64 lines kept. The second
 * checks that the domain check returns 0 for an accepted name and 3 for a rejected one, a null one
 * or an overlong one.
 */
#include <gtest/gtest.h>

#include <string>

#include "vant_diag_internal.h"

namespace {

TEST(DiagOutput, SplitKeepsSixtyFourLinesOfAtMost127Characters)
{
  std::string text = std::string(200, 'x') + "\n\n";
  for (int i = 0; i < 70; i++)
    text += "line " + std::to_string(i) + "\n";
  std::vector<std::string> lines = vant_resp_split(text);
  ASSERT_EQ(lines.size(), 64u);
  EXPECT_EQ(lines[0], std::string(127, 'x'));
  EXPECT_EQ(lines[1], "line 0");  // empty lines are dropped
  EXPECT_EQ(lines[63], "line 62");
  EXPECT_EQ(vant_resp_split("no line end"), std::vector<std::string>{"no line end"});
}

TEST(DiagTarget, DomainNames)
{
  struct row {
    const char *text;
    int expect;
  } rows[] = {
      {"example.com", 0}, {"a-b.example.de", 0}, {"x.community", 0}, {"localhost", 3},
      {"example.zz", 3},  {"-a.com", 3},         {"a..com", 3},      {"a_b.com", 3},
      {"a b.com", 3},     {"a;b.com", 3},        {nullptr, 3},
  };
  for (const row &r : rows)
    EXPECT_EQ(vant_is_domain(r.text), r.expect) << (r.text ? r.text : "(null)");
  // A 254-character name is rejected even though every label in it is valid.
  EXPECT_EQ(vant_is_domain((std::string(250, 'a') + ".com").c_str()), 3);
}

}  // namespace
