/*
 * Checks the AT answer parser case by case. Each answer goes through ParseAtResponse and all four
 * output arrays are compared. The file then checks appending to arrays that already hold items,
 * the three single-token readers, SplitString and the text conversions.
 */
#include "at_parser.h"
#include "engine_test_util.h"
#include "text_convert.h"

namespace {

using Strings = std::vector<std::wstring>;

// Copies the array into a vector of wide strings, so two arrays compare with EXPECT_EQ and a
// failure prints their members.
Strings Of(const CStringArray &a) { return Strings(a.begin(), a.end()); }

TEST(AtParserTest, SplitsAnswers)
{
  // In the model case the fields keep the blank after the colon and lose their quotes. The lines
  // drop the command name and the blank line between the value and OK.
  struct Case {
    const char *name;
    std::string text;
    Strings results, quoted, fields, lines;
  } cases[] = {
      {"ok", "\r\nOK\r\n", {L"OK"}, {}, {}, {L"OK"}},
      {"model",
       "+CGMM: \"ZR501-A\",\"ZR501\"\r\n\r\nOK\r\n",
       {L"OK"},
       {L"ZR501-A", L"ZR501"},
       {L" ZR501-A", L"ZR501"},
       {L" \"ZR501-A\",\"ZR501\"", L"OK"}},
      {"comma in quotes", "+X: \"a,b\",c\r\n", {}, {L"a,b"}, {L" a,b", L"c"}, {L" \"a,b\",c"}},
      {"plain fields", "1,2,3\r\n", {}, {}, {L"1", L"2", L"3"}, {L"1,2,3"}},
      {"fields per line", "1,2\r\n3,4\r\n", {}, {}, {L"1", L"2", L"3", L"4"}, {L"1,2", L"3,4"}},
      {"cme", "\r\n+CME ERROR: 10\r\n", {L"ERROR"}, {}, {}, {L" 10"}},
      {"ok inside a word", "BOOKED\r\n", {L"OK"}, {}, {}, {L"BOOKED"}},
      {"both words", "ok error", {L"ok", L"error"}, {}, {}, {}},  // last line unended
      {"version", "\r\n\"V1.2.3\"\r\nOK\r\n", {L"OK"}, {L"V1.2.3"}, {}, {L"\"V1.2.3\"", L"OK"}},
      {"last colon wins", "+A: b: c\r\n", {}, {}, {}, {L" c"}},
      {"colon without plus", "a:b\r\n", {}, {}, {}, {L"ab"}},
      {"unclosed quote", "\"abc\r\n", {}, {}, {}, {L"\"abc"}},
      {"token stops at delimiters", "x=(1,2)\r\n", {}, {}, {L"1", L"2"}, {L"x=(1,2)"}},
      {"empty", "", {}, {}, {}, {}},
  };
  // Fresh arrays for each case, since ParseAtResponse only appends to them.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CStringArray results, quoted, fields, lines;
    GetAtParser()->ParseAtResponse(c.text, results, quoted, fields, lines);
    EXPECT_EQ(Of(results), c.results);
    EXPECT_EQ(Of(quoted), c.quoted);
    EXPECT_EQ(Of(fields), c.fields);
    EXPECT_EQ(Of(lines), c.lines);
  }
}

// Two parses of the same answer add OK twice after the item that was already there.
TEST(AtParserTest, AppendsToWhatTheArraysHold)
{
  CStringArray results, quoted, fields, lines;
  results.Add(L"old");
  GetAtParser()->ParseAtResponse("\r\nOK\r\n", results, quoted, fields, lines);
  GetAtParser()->ParseAtResponse("\r\nOK\r\n", results, quoted, fields, lines);
  EXPECT_EQ(Of(results), (Strings{L"old", L"OK", L"OK"}));
  EXPECT_EQ(Of(lines), (Strings{L"OK", L"OK"}));
}

TEST(AtParserTest, Tokens)
{
  const CAtParser &p = *GetAtParser();
  CStringA before, after;
  // The comma at 9 follows the closing quote of "q,r". Reading back stops at the colon and drops
  // the quotes but keeps the blank. Reading on stops at the CR, so 1 comes back.
  EXPECT_EQ(p.TokenizeAtResponse("+X: \"q,r\",tail\r\n", 9, before, after), 1);
  EXPECT_EQ(before, " q,r");
  EXPECT_EQ(after, "tail");
  CStringA token;
  EXPECT_EQ(p.ReadResponseToken("a,b:c", 1, token), 0);  // stopped at ':'
  EXPECT_EQ(token, "b");
  token.Empty();
  EXPECT_EQ(p.ReadResponseToken("a,bc", 1, token), 0);   // end of text
  EXPECT_EQ(token, "bc");
  token.Empty();
  p.TokenizeAtFields("abc,", 3, token);                  // back to the start of the text
  EXPECT_EQ(token, "abc");
}

// Parts are trimmed of blanks, tabs and line ends. A lone "," gives one empty part, the one before
// it, since the empty part after it is the last.
TEST(AtParserTest, SplitString)
{
  struct Case {
    std::string text;
    char sep;
    Strings want;
  } cases[] = {
      {"a, b,,c ", ',', {L"a", L"b", L"", L"c"}},
      {"a,", ',', {L"a"}},           // an empty last part is left out
      {"a, ", ',', {L"a", L""}},     // a blank one is not
      {"", ',', {}},
      {",", ',', {L""}},
      {" \tx\r\n;y", ';', {L"x", L"y"}},
  };
  for (const Case &c : cases) {
    CStringArray parts;
    GetAtParser()->SplitString(c.text, c.sep, parts);
    EXPECT_EQ(Of(parts), c.want) << c.text;
  }
}

// CStringAToW ends at the first NUL even inside a counted string, and é becomes its two UTF-8
// bytes.
TEST(TextConvertTest, Conversions)
{
  EXPECT_EQ(CStringAToW(CStringA(std::string("ab\0cd", 5))), L"ab");  // up to the NUL
  EXPECT_EQ(CStringWToA(L"AT+CGSN?\r\n"), "AT+CGSN?\r\n");
  EXPECT_EQ(WideToUtf8String(L"\u00e9"), "\xc3\xa9");
  EXPECT_EQ(CStringAToW(CStringWToA(L"ZR501")), L"ZR501");
}

}  // namespace
