/*
 * Checks ini_gets against a temporary file that each test fills. SetUp creates the file with
 * mkstemp and TearDown unlinks it. get reads through a 128-byte buffer filled with 'x' beforehand,
 * so a missing terminator or a wrong returned length fails the test. The cases cover a
 * shell-script-like file, quoting, inline comments, case, long lines, cutting to the buffer, and
 * defaults for missing files, keys and arguments.
 */
#include "ini_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class IniReaderTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char name[] = "/tmp/ini_reader_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { unlink(path_.c_str()); }

  // Binary mode writes "\r\n" unchanged, so the reader's own trimming of '\r' is exercised.
  void write(const std::string &text) { std::ofstream(path_, std::ios::binary) << text; }

  // The value read with a 128-byte buffer and "dummy" as default.
  std::string get(const char *section, const char *key)
  {
    char buf[128];
    memset(buf, 'x', sizeof buf);
    int n = ini_gets(section, key, "dummy", buf, sizeof buf, path_.c_str());
    EXPECT_EQ(n, static_cast<int>(strlen(buf)));
    return buf;
  }

  std::string path_;
};

// A composition script is a shell script: the key sits among commands, before any section.
TEST_F(IniReaderTest, FindsKeysOfTheRightSection)
{
  // "# usb_mode=[7]" is a comment and "echo start" has no '=', so the first usb_mode match is the
  // blank-padded "Usb_Mode" line, ahead of "usb_mode=[2]".
  write("#!/bin/sh\r\n"
        "# usb_mode=[7]\n"
        "; comment\n"
        "echo start\n"
        "  Usb_Mode = [1,3-5,9]  \r\n"
        "usb_mode=[2]\n"
        "quoted=\"a # b\" ; trailing\n"
        "hashed=a#b # comment\n"
        "empty=\n"
        "[ -f /x ] && exit 0\n"
        "[Net]\n"
        "usb_mode=[8]\n"
        "host = h1\n"
        "[ other ]\n"
        "host=h2\n");
  // host has no line before [Net], because "[ -f /x ] && exit 0" is not a header and has no '='.
  struct Case {
    const char *section;
    const char *key;
    const char *want;
  } cases[] = {
      {"", "usb_mode", "[1,3-5,9]"},  // first match, case and blanks ignored
      {nullptr, "usb_mode", "[1,3-5,9]"},
      {"", "quoted", "a # b"},
      {"", "hashed", "a#b"},
      {"", "empty", ""},
      {"", "echo start", "dummy"},
      {"", "host", "dummy"},          // only in sections
      {"net", "usb_mode", "[8]"},
      {"NET", "host", "h1"},
      {"other", "host", "h2"},
      {"missing", "host", "dummy"},
      {"", "", "dummy"},
      {"", nullptr, "dummy"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" + (c.key ? c.key : "(null)"));
    EXPECT_EQ(get(c.section, c.key), c.want);
  }
}

TEST_F(IniReaderTest, LongValuesAreCutAndLongLinesRead)
{
  std::string big(300, '5');
  write("pad=" + std::string(5000, 'p') + "\nusb_mode=[" + big + "]\n");
  // get keeps 127 characters, '[' and 126 fives; the 5004-byte pad line before it is read whole.
  EXPECT_EQ(get("", "usb_mode"), "[" + big.substr(0, 126));

  char small[4];
  EXPECT_EQ(ini_gets("", "usb_mode", "dummy", small, sizeof small, path_.c_str()), 3);
  EXPECT_STREQ(small, "[55");
  EXPECT_EQ(ini_gets("", "none", "dummy", small, sizeof small, path_.c_str()), 3);
  EXPECT_STREQ(small, "dum");
}

TEST_F(IniReaderTest, MissingFileOrBadArgumentsGiveTheDefault)
{
  unlink(path_.c_str());
  EXPECT_EQ(get("", "usb_mode"), "dummy");

  char buf[8] = "keep";
  EXPECT_EQ(ini_gets("", "usb_mode", nullptr, buf, sizeof buf, path_.c_str()), 0);
  EXPECT_STREQ(buf, "");
  strcpy(buf, "keep");
  // With size 0 the call returns before touching buffer, so "keep" survives.
  EXPECT_EQ(ini_gets("", "usb_mode", "dummy", buf, 0, path_.c_str()), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(ini_gets("", "usb_mode", "dummy", nullptr, 8, path_.c_str()), 0);
  // A NULL filename finds nothing, so the 5-character default is stored.
  EXPECT_EQ(ini_gets("", "usb_mode", "dummy", buf, 8, nullptr), 5);
  EXPECT_STREQ(buf, "dummy");
}

}  // namespace
