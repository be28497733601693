/*
 * Runs the same expectations against each INI backend: the platform IniRead and IniWrite, plus the
 * portable pair on Windows. The backends must agree on trimming, case, quotes, defaults and the
 * 1023-character read limit. Each test works in its own ScratchDir.
 */
#include <functional>

#include "platform_files.h"
#include "platform_ini.h"
#include "platform_test_util.h"

namespace {

using mftest::ScratchDir;

// A label plus read and write functions that take section, key, default or value, and path in that
// order.
struct IniBackend {
  const char *name;
  std::function<std::wstring(const std::wstring &, const std::wstring &, const std::wstring &,
                             const std::wstring &)>
      read;
  std::function<bool(const std::wstring &, const std::wstring &, const std::wstring &, const std::wstring &)>
      write;
};

// On Windows the profile functions and our own reader and writer must agree on the same files.
std::vector<IniBackend> Backends()
{
  std::vector<IniBackend> b = {{"platform", mfplat::IniRead, mfplat::IniWrite}};
#ifdef _WIN32
  b.push_back({"portable", mfplat::PortableIniRead, mfplat::PortableIniWrite});
#endif
  return b;
}

// Longer than any read returns, so the cut to 1023 characters shows.
const std::string kLong(1500, 'x');

// Mixes CRLF and LF lines, a comment, blanks around names and values, an empty value, quotes, an
// '=' inside a value and an over-long value.
const std::string kSample =
    "; settings\r\n"
    "[Project_Type]\r\n"
    "  Module = ZR501-X  \r\n"
    "\r\n"
    "[ MARK_TYPE ]\r\n"
    "CGMM=AT+CGMM\r\n"
    "Empty=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='q'\r\n"
    "Inner=a=b\r\n"
    "long=" + kLong + "\r\n"
    "[NV_INFO]\n"
    "NVMETHOD=1\n"
    "nvfastflash=9\n";

TEST(IniTest, ReadRulesAgreeAcrossBackends)
{
  ScratchDir dir;
  mftest::WriteBytes(dir.path() / "sample.ini", kSample);
  const std::wstring path = dir.file("sample.ini");
  struct Case {
    const wchar_t *section, *key, *def, *want;
  } cases[] = {
      {L"PROJECT_TYPE", L"MODULE", L"Common", L"ZR501-X"},  // names ignore case, blanks trimmed
      {L"project_type", L"module", L"Common", L"ZR501-X"},
      {L"MARK_TYPE", L"CGMM", L"", L"AT+CGMM"},             // blanks inside brackets trimmed
      {L"MARK_TYPE", L"Empty", L"dflt", L""},               // present but empty is not missing
      {L"MARK_TYPE", L"Missing", L"dflt", L"dflt"},
      {L"MARK_TYPE", L"Quoted", L"", L"  padded  "},        // one pair of quotes goes
      {L"MARK_TYPE", L"Single", L"", L"q"},
      {L"MARK_TYPE", L"Inner", L"", L"a=b"},
      {L"NOPE", L"CGMM", L"dflt", L"dflt"},
      {L"NV_INFO", L"NVFASTFLASH", L"0", L"9"},
      {L"NV_INFO", L"NVRESERVE1", L"d  ", L"d"},            // the default loses trailing blanks
  };
  for (const IniBackend &b : Backends()) {
    for (const Case &c : cases) {
      // Names the backend and key so a failure points at its case; the keys are ASCII, so
      // narrowing each character is enough.
      SCOPED_TRACE(std::string(b.name) + " " + std::string(c.key, c.key + wcslen(c.key)));
      EXPECT_EQ(b.read(c.section, c.key, c.def, path), c.want);
    }
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.read(L"MARK_TYPE", L"long", L"", path), std::wstring(1023, L'x'));
    // An absent file yields the default, and a 1100-character default is cut to 1023 as well.
    EXPECT_EQ(b.read(L"NV_INFO", L"NVMETHOD", L"3", dir.file("absent.ini")), L"3");
    EXPECT_EQ(b.read(L"NV_INFO", L"NVMETHOD", std::wstring(1100, L'd'), dir.file("absent.ini")),
              std::wstring(1023, L'd'));
  }
}

// Each backend writes, and every backend reads what it wrote, on the same file.
TEST(IniTest, WritesReadBackInEveryBackend)
{
  for (const IniBackend &writer : Backends()) {
    SCOPED_TRACE(writer.name);
    // A fresh folder per writer, so each one starts with no file.
    ScratchDir dir;
    const std::wstring path = dir.file("UpgradeResult.ini");
    EXPECT_TRUE(writer.write(L"RECORD_INFO", L"Step", L"3", path));       // new file
    EXPECT_TRUE(writer.write(L"RECORD_INFO", L"Result", L"FAIL", path));  // new key
    // Replaces Step through other letter case; every reader must then see 7.
    EXPECT_TRUE(writer.write(L"record_info", L"STEP", L"7", path));       // replaced, any case
    EXPECT_TRUE(writer.write(L"OTHER", L"Key", L"v", path));              // new section
    // An empty value must read back as empty, not as the default.
    EXPECT_TRUE(writer.write(L"RECORD_INFO", L"NeedRte", L"", path));     // empty value
    for (const IniBackend &reader : Backends()) {
      SCOPED_TRACE(reader.name);
      EXPECT_EQ(reader.read(L"RECORD_INFO", L"Step", L"0", path), L"7");
      EXPECT_EQ(reader.read(L"RECORD_INFO", L"Result", L"", path), L"FAIL");
      EXPECT_EQ(reader.read(L"RECORD_INFO", L"NeedRte", L"dflt", path), L"");
      EXPECT_EQ(reader.read(L"OTHER", L"Key", L"", path), L"v");
      // A key in one section must not be found under another.
      EXPECT_EQ(reader.read(L"OTHER", L"Step", L"none", path), L"none");
    }
  }
}

TEST(IniTest, PortableWriterKeepsTheRestAndLeavesNoPartFile)
{
  ScratchDir dir;
  mftest::WriteBytes(dir.path() / "s.ini", kSample);
  const std::wstring path = dir.file("s.ini");
  // Rewrites the sample file in place, so everything it did not touch must survive.
  ASSERT_TRUE(mfplat::PortableIniWrite(L"MARK_TYPE", L"CGMM", L"AT+NEW", path));
  ASSERT_TRUE(mfplat::PortableIniWrite(L"PROJECT_TYPE", L"Extra", L"1", path));
  EXPECT_EQ(mfplat::PortableIniRead(L"MARK_TYPE", L"CGMM", L"", path), L"AT+NEW");
  EXPECT_EQ(mfplat::PortableIniRead(L"PROJECT_TYPE", L"Extra", L"", path), L"1");
  EXPECT_EQ(mfplat::PortableIniRead(L"PROJECT_TYPE", L"Module", L"", path), L"ZR501-X");
  EXPECT_EQ(mfplat::PortableIniRead(L"MARK_TYPE", L"long", L"", path), std::wstring(1023, L'x'));
  std::string text = mftest::ReadText(dir.path() / "s.ini");
  EXPECT_NE(text.find("; settings"), std::string::npos);
  EXPECT_NE(text.find(kLong), std::string::npos);  // stored whole, only reads are cut
  // The key went to the end of its section, before the next one.
  EXPECT_LT(text.find("Extra=1"), text.find("[ MARK_TYPE ]"));
  // One entry only: no temporary file is left beside the result.
  auto entries = mfplat::ListDirectory(dir.dir());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, L"s.ini");
}

TEST(IniTest, WriteIntoAMissingFolderFails)
{
  ScratchDir dir;
  // A write into a missing folder fails, and a read there falls back to the default.
  EXPECT_FALSE(mfplat::PortableIniWrite(L"A", L"k", L"v", dir.file("no-such-folder/x.ini")));
  EXPECT_EQ(mfplat::PortableIniRead(L"A", L"k", L"d", dir.file("no-such-folder/x.ini")), L"d");
}

}  // namespace
