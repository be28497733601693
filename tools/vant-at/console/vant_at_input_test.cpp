/*
 * Checks the input splitters on whole buffers: entry pieces, including what stays after Ctrl-Z or
 * ESC, and command lines together with dropping the rest of a line.
 */
#include "vant_at_input.h"

#include <gtest/gtest.h>

namespace {

// Pieces of typed entry text as the module receives them: text, then its end.
TEST(VantAtInput, EntryPieces)
{
  struct piece {
    std::string text;
    char end;
    bool ends_entry;
  };
  struct {
    std::string input;
    std::vector<piece> pieces;
    std::string left;  // what stays for later (a partial piece, or what follows the entry's end)
  } cases[] = {
      {"Hello\nWorld\x1a", {{"Hello", '\r', false}, {"World", '\x1a', true}}, ""},
      {"Hello\r\n\n\x1a\nAT\n", {{"Hello", '\r', false}, {"", '\r', false}, {"", '\x1a', true}}, "\nAT\n"},
      {"cancel\x1bthen more\n", {{"cancel", '\x1b', true}}, "then more\n"},
      {"partial", {}, "partial"},
      {"a\x1a" "b\x1a", {{"a", '\x1a', true}}, "b\x1a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    std::string input = c.input;
    std::vector<piece> got;
    piece p;
    // Stopping at the first piece that ends the entry keeps the later bytes in input, as the
    // console leaves them for command mode; in the last case "b\x1a" therefore stays.
    while (vant_at_take_entry_piece(input, &p.text, &p.end, &p.ends_entry)) {
      got.push_back(p);
      if (p.ends_entry)
        break;
    }
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].text, c.pieces[i].text);
      EXPECT_EQ(got[i].end, c.pieces[i].end);
      EXPECT_EQ(got[i].ends_entry, c.pieces[i].ends_entry);
    }
    EXPECT_EQ(input, c.left);
  }
}

TEST(VantAtInput, CommandLinesAndTheRestOfALine)
{
  // The trailing blank and CR LF go, giving "AT+CMGF=1"; the unfinished "AT" is no line and stays
  // untouched.
  std::string input = "AT+CMGF=1 \r\nAT";
  std::string line;
  ASSERT_TRUE(vant_at_take_line(input, &line));
  EXPECT_EQ(line, "AT+CMGF=1");
  EXPECT_FALSE(vant_at_take_line(input, &line));
  EXPECT_EQ(input, "AT");

  input = " ignored\nAT\n";
  EXPECT_TRUE(vant_at_drop_line(input));
  EXPECT_EQ(input, "AT\n");
  input = "no end yet";
  // Without an LF all of input goes and the result is false.
  EXPECT_FALSE(vant_at_drop_line(input));
  EXPECT_EQ(input, "");
}

}  // namespace
