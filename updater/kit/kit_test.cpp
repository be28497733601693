/*
 * Tests the kit's Format against printf-like results, including the cases where a conversion is
 * copied as it stands. It also covers KString searching and cutting with their -1 and clamping
 * rules, and CStdioFile's line reading.
 */
#include "kstring.h"
#include "platform_test_util.h"
#include "stdio_file.h"

namespace {

TEST(FormatTest, NarrowAndWideConversions)
{
  struct Case {
    std::string got, want;
  } cases[] = {
      {kit::Format("%d|%5d|%-5d|%05d|%02d", 7, 7, 7, 7, 7), "7|    7|7    |00007|07"},
      {kit::Format("%d %i %u", -12, 3, 4000000000u), "-12 3 4000000000"},
      {kit::Format("%05d", -42), "-0042"},
      {kit::Format("%x %X %04X", 255, 255, 10), "ff FF 000A"},
      {kit::Format("[%s] [%.3s] [%6s] [%-4s]", "abc", "abcdef", "ab", "ab"), "[abc] [abc] [    ab] [ab  ]"},
      {kit::Format("%c%c", 'O', 'K'), "OK"},
      {kit::Format("100%% %d%%", 5), "100% 5%"},
      {kit::Format("%d and %d", 1), "1 and %d"},        // no argument left: copied as it stands
      {kit::Format("%s", 5), "%s"},                     // wrong argument type: copied
      {kit::Format("%d %q %d", 1, 2), "1 %q 2"},        // unknown conversion: copied
      {kit::Format("%d", std::string("x")), "%d"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.got, c.want);
  // Wide format with non-ASCII text, which passes through unchanged.
  EXPECT_EQ(kit::Format(L"[%d-%d-%d %d:%d:%d] %s", 2026, 1, 5, 9, 3, 7, L"\u00e9t\u00e9"),
            L"[2026-1-5 9:3:7] \u00e9t\u00e9");
  CStringW w;
  w.Format(L"%s=%d", std::wstring(L"NVRESERVE"), 10);
  EXPECT_EQ(w, L"NVRESERVE=10");
}

TEST(KStringTest, SearchCutAndCase)
{
  CStringA s = "  +CGMM: \"ZR501\"\r\n";
  EXPECT_EQ(s.Find("CGMM"), 3);
  // Find matches case exactly.
  EXPECT_EQ(s.Find("cgmm"), -1);
  // Starting at 10 skips the opening quote at 9 and finds the closing one at 15.
  EXPECT_EQ(s.Find('"', 10), 15);
  EXPECT_EQ(s.Find('"', 100), -1);
  EXPECT_EQ(s.ReverseFind('"'), 15);
  EXPECT_EQ(s.ReverseFind('#'), -1);
  EXPECT_EQ(s.Left(4), "  +C");
  // A count past the end clamps to the whole string, while Mid from past the end gives an empty
  // one.
  EXPECT_EQ(s.Left(99), s);
  EXPECT_EQ(s.Right(2), "\r\n");
  EXPECT_EQ(s.Right(99), s);
  EXPECT_EQ(s.Mid(10, 5), "ZR501");
  EXPECT_EQ(s.Mid(99), "");
  CStringA t = s;
  EXPECT_EQ(t.Trim(), "+CGMM: \"ZR501\"");
  CStringW name = L"My_ATSettings.INI";
  EXPECT_EQ(name.MakeLower(), L"my_atsettings.ini");
  EXPECT_EQ(name.MakeUpper(), L"MY_ATSETTINGS.INI");
  CStringArray a;
  EXPECT_EQ(a.Add(L"x"), 0);
  EXPECT_EQ(a.Add(L"y"), 1);
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(a.GetAt(1), L"y");
}

TEST(StdioFileTest, ReadStringLineRules)
{
  mftest::ScratchDir dir;
  // CRLF and LF endings, an empty line and a last line with no newline; each comes back without
  // its ending.
  mftest::WriteBytes(dir.path() / "lines.txt", "first\r\nsecond\n\nlast");
  CStdioFile f;
  ASSERT_TRUE(f.Open(dir.file("lines.txt")));
  CStringA line;
  std::vector<std::string> got;
  while (f.ReadString(line))
    got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "", "last"}));
  // Past the end ReadString returns false and empties the line.
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());

  mftest::WriteBytes(dir.path() / "empty.txt", "");
  CStdioFile e;
  ASSERT_TRUE(e.Open(dir.file("empty.txt")));
  CStringW wline;
  EXPECT_FALSE(e.ReadString(wline));
  // A missing file makes Open return false.
  EXPECT_FALSE(CStdioFile().Open(dir.file("missing.txt")));
}

}  // namespace
