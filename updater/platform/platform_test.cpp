/*
 * Tests of the platform layer: the virtual clock's calendar carry and tick count, how
 * MODFLASH_TIME_SCALE is read and applied to pauses, the text conversions, and the file and folder
 * calls with their separator rules and the program-directory override. The file tests work in a
 * ScratchDir that is removed when the test ends. The time-scale test unsets the variable before it
 * returns, and the separator test restores the real program directory, so later tests see the
 * defaults.
 */
#include <algorithm>
#include <cstdlib>

#include "platform_backend.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"
#include "platform_test_util.h"

namespace {

using mftest::ScratchDir;

// Starting 100 ms before a new year, a 200 ms sleep carries through every field: 59.900 s plus
// 0.200 s gives 2027-01-01 00:00:00.100, and the tick count moves by the same 200.
TEST(ClockTest, VirtualClockCarriesAcrossDaysMonthsAndYears)
{
  mfplat::VirtualClock clock(mfplat::LocalTime{2026, 12, 31, 23, 59, 59, 900});
  mfplat::ScopedClock use(clock);
  uint32_t t0 = mfplat::TickCount();
  mfplat::Sleep(200);  // a virtual sleep only moves the clock
  mfplat::LocalTime t = mfplat::Now();
  EXPECT_EQ(mfplat::TickCount() - t0, 200u);
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
            (std::vector<int>{2027, 1, 1, 0, 0, 0, 100}));
  clock.SetLocalTime(mfplat::LocalTime{2028, 2, 28, 12, 0, 0, 0});
  // One day is 86,400,000 ms, which still fits a uint32_t. Starting from the 28th of February, it
  // reaches the 29th only because 2028 is a leap year.
  clock.Advance(24u * 3600 * 1000);
  EXPECT_EQ(mfplat::Now().day, 29);  // leap year
}

// A null value removes the variable. On Windows, _putenv_s with an empty value also removes it, so
// there null and "" both leave it unset.
void SetScale(const char *value)
{
#ifdef _WIN32
  _putenv_s("MODFLASH_TIME_SCALE", value ? value : "");
#else
  if (value)
    setenv("MODFLASH_TIME_SCALE", value, 1);
  else
    unsetenv("MODFLASH_TIME_SCALE");
#endif
}

TEST(ClockTest, TimeScaleAcceptsOnlyPositiveWholeNumbers)
{
  struct Case {
    const char *value;
    unsigned want;
  } cases[] = {{nullptr, 1}, {"", 1}, {"20", 20}, {"0", 1}, {"-5", 1}, {"3x", 1}, {"abc", 1}};
  for (const Case &c : cases) {
    SetScale(c.value);
    EXPECT_EQ(mfplat::TimeScale(), c.want) << (c.value ? c.value : "(unset)");
  }
  SetScale("20");
  // At scale 20, a 1000 ms pause becomes 1000 / 20 = 50 ms.
  EXPECT_EQ(mfplat::ScaledPause(1000), 50u);
  EXPECT_EQ(mfplat::ScaledPause(1), 1u);  // a polling pause never becomes a busy loop
  // The 1 ms floor holds only for a pause asked for; a pause of 0 stays 0.
  EXPECT_EQ(mfplat::ScaledPause(0), 0u);
  SetScale(nullptr);
}

TEST(TextTest, ConversionsRoundTripAndReplaceBadBytes)
{
  // The same text twice: the wide form by code point, the narrow one as its UTF-8 bytes.
  const std::wstring wide = L"Gr\u00fc\u00dfe \u4e2d";
  const std::string utf8 = "Gr\xc3\xbc\xc3\x9f" "e \xe4\xb8\xad";
  EXPECT_EQ(mfplat::WideToUtf8(wide), utf8);
  EXPECT_EQ(mfplat::Utf8ToWide(utf8), wide);
  EXPECT_EQ(mfplat::AnsiToWide("AT+CGMM?\r\n"), L"AT+CGMM?\r\n");
  EXPECT_EQ(mfplat::WideToAnsi(L"OK"), "OK");
  // An embedded NUL survives the conversion, which goes by the string's length and not by a
  // C-string end.
  EXPECT_EQ(mfplat::Utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
  // A cut sequence costs its bytes, not the text after it.
  std::wstring bad = mfplat::Utf8ToWide("a\xe4\xb8z");
  // Only the ends are checked, so how many replacement characters stand between them is left open.
  EXPECT_EQ(bad.front(), L'a');
  EXPECT_EQ(bad.back(), L'z');
#ifndef _WIN32
  EXPECT_EQ(mfplat::AnsiToWide("\xff"), L"\ufffd");  // the ANSI code page is UTF-8 here
  // A lone high surrogate has no encoding in the narrow target, so it becomes "?".
  EXPECT_EQ(mfplat::WideToAnsi(std::wstring(1, static_cast<wchar_t>(0xD800))), "?");
#endif
}

TEST(FilesTest, FoldersAndListing)
{
  ScratchDir dir;
  EXPECT_TRUE(mfplat::IsDirectory(dir.dir()));
  EXPECT_TRUE(mfplat::CreateDirectory(dir.file("sub")));
  EXPECT_FALSE(mfplat::CreateDirectory(dir.file("sub")));  // exists
  // "a/b" fails because its parent "a" does not exist.
  EXPECT_FALSE(mfplat::CreateDirectory(dir.file("a/b")));   // one level only
  ASSERT_TRUE(mfplat::ReplaceFile(dir.file("f.bin"), std::string("12345")));
  EXPECT_TRUE(mfplat::FileExists(dir.file("f.bin")));
  EXPECT_FALSE(mfplat::IsDirectory(dir.file("f.bin")));
  EXPECT_FALSE(mfplat::FileExists(dir.file("none")));

  auto entries = mfplat::ListDirectory(dir.dir());
  // Exactly the two entries made here; "." and ".." are not listed.
  ASSERT_EQ(entries.size(), 2u);
  // Sorted because the listing comes in the file system's order.
  std::sort(entries.begin(), entries.end(), [](auto &a, auto &b) { return a.name < b.name; });
  EXPECT_EQ(entries[0].name, L"f.bin");
  EXPECT_FALSE(entries[0].directory);
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries[1].name, L"sub");
  EXPECT_TRUE(entries[1].directory);
  EXPECT_TRUE(mfplat::ListDirectory(dir.file("none")).empty());

  std::string back;
  ASSERT_TRUE(mfplat::ReadWholeFile(dir.file("f.bin"), back));
  EXPECT_EQ(back, "12345");
  EXPECT_FALSE(mfplat::ReadWholeFile(dir.file("none"), back));
}

TEST(FilesTest, SeparatorsAndProgramDirectory)
{
  ScratchDir dir;
#ifdef _WIN32
  EXPECT_TRUE(mfplat::IsPathSeparator(L'\\'));
  // On Windows, NativePath leaves both kinds of slash as they are.
  EXPECT_FALSE(mfplat::IsPathSeparator(L'/'));  // the engine's rules look for backslashes only
  EXPECT_EQ(mfplat::NativePath(L"a\\b/c"), L"a\\b/c");
#else
  EXPECT_TRUE(mfplat::IsPathSeparator(L'\\'));
  EXPECT_TRUE(mfplat::IsPathSeparator(L'/'));
  // A path the engine builds with backslashes lands in real folders.
  ASSERT_TRUE(mfplat::CreateDirectory(dir.dir() + L"NVBAK"));
  ASSERT_TRUE(mfplat::ReplaceFile(dir.dir() + L"NVBAK\\1_nvbak.bin", "x"));
  EXPECT_TRUE(mfplat::FileExists(dir.file("NVBAK/1_nvbak.bin")));
#endif
  std::wstring real = mfplat::ProgramDirectory();
  ASSERT_FALSE(real.empty());
  EXPECT_TRUE(mfplat::IsPathSeparator(real.back()));
  EXPECT_TRUE(mfplat::IsDirectory(real));
  // path() has no trailing separator; the one added makes the result equal to dir().
  mfplat::SetProgramDirectory(dir.path().wstring());  // the separator is added
  EXPECT_EQ(mfplat::ProgramDirectory(), dir.dir());
  mfplat::SetProgramDirectory(L"");
  EXPECT_EQ(mfplat::ProgramDirectory(), real);
}

}  // namespace
