/*
 * Tests CUpdateProcedure::GetModuleFwVersion against layout folders built in a temporary
 * directory. It covers the match between the module's version and the key taken from each xml file
 * name, the version read from CurModuleFwVersion.txt, the codes for a bad folder, and the registry
 * read finding no key. Lookup wraps each call and checks that the found flag agrees with the
 * returned code.
 */
#include <gtest/gtest.h>

#include "serial_test_util.h"
#include "update_procedure.h"

namespace mftest {
namespace {

class FwVersionTest : public SerialTest {
 protected:
  int Lookup(const std::wstring &folder, CStringW &version, CStringW &name)
  {
    // found starts at -1, so a call that never sets it fails the check below: code 0 must come
    // with found 1, and any other code with found 0.
    int found = -1;
    int code = proc_.GetModuleFwVersion(found, folder, version, name);
    EXPECT_EQ(code == 0 ? 1 : 0, found);
    return code;
  }
  CUpdateProcedure proc_;
};

TEST_F(FwVersionTest, MatchesTheLayoutFileByVersion)
{
  auto pool = dir_.path() / "PT_Pool";
  // A folder named like a layout file, which the search skips as a directory.
  std::filesystem::create_directories(pool / "dir_9.9.9.xml");
  WriteBytes(pool / "notes.txt", "");
  WriteBytes(pool / "PT_1.0.5.XML", "<data/>");
  WriteBytes(pool / "pt_b1.xml", "<data/>");
  const std::wstring folder = pool.wstring();

  struct Case {
    const wchar_t *version;
    int code;
    const wchar_t *name;
  } const cases[] = {
      {L"V1.0.5-R", 0, L"PT_1.0.5.XML"},  // the version holds the key
      {L"1.0", 0, L"PT_1.0.5.XML"},       // the key holds the version
      {L"9.9.9", 4, L""},                  // folders are no layout files
      {L"B1", 4, L""},                     // keys are lower case: no key holds "B1"
      {L"xb1", 0, L"pt_b1.xml"},
      {L"", 4, L""},                       // no version: no file, no registry value
  };
  for (const Case &c : cases) {
    // name starts as "stale" so the failing cases show that fileName is emptied before the search.
    CStringW version = c.version, name = L"stale";
    EXPECT_EQ(c.code, Lookup(folder, version, name)) << c.version;
    EXPECT_EQ(std::wstring(c.name), std::wstring(name)) << c.version;
  }
  EXPECT_NE(std::string::npos, WholeLog().find("[INFO] Find Match xml file from PT_POOL Path. File is: PT_1.0.5.XML !"));

  // A bare "pt.xml" has an empty key and matches any known version.
  std::filesystem::remove(pool / "PT_1.0.5.XML");
  std::filesystem::remove(pool / "pt_b1.xml");
  WriteBytes(pool / "pt.xml", "<data/>");
  CStringW version = L"7.7", name;
  EXPECT_EQ(0, Lookup(folder, version, name));
  EXPECT_EQ(L"pt.xml", std::wstring(name));
}

TEST_F(FwVersionTest, VersionFromTheFolderAndFolderErrors)
{
  auto pool = dir_.path() / "pool";
  std::filesystem::create_directories(pool);
  WriteBytes(pool / "pt1.2.xml", "");
  // The last non-empty line, "1.2", is the version. The key of "pt1.2.xml" has no underscore, so
  // it is what follows "pt", "1.2" again.
  WriteBytes(pool / "CurModuleFwVersion.txt", "0.9\r\n1.2\r\n\r\n");
  CStringW version, name;
  EXPECT_EQ(0, Lookup(pool.wstring(), version, name));
  EXPECT_EQ(L"1.2", std::wstring(version));
  EXPECT_EQ(L"pt1.2.xml", std::wstring(name));

  // Codes 1 to 3 return before fileName is emptied, so "kept" survives all three.
  name = L"kept";
  EXPECT_EQ(1, Lookup(L"", version, name));
  EXPECT_EQ(2, Lookup(dir_.file("absent"), version, name));
  EXPECT_EQ(3, Lookup((pool / "pt1.2.xml").wstring(), version, name));
  EXPECT_EQ(L"kept", std::wstring(name));

  CStringW fromRegistry = L"x";
  // A key that does not exist leaves the text empty, replacing the "x".
  CUpdateProcedure::ReadFwVersionFromRegistry(fromRegistry, L"FWVersion", L"SOFTWARE\\NoSuchKey\\");
  EXPECT_TRUE(fromRegistry.IsEmpty());
}

}  // namespace
}  // namespace mftest
