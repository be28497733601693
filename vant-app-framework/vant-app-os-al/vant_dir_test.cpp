/*
 * Tests dir_make_path inside a fresh mkdtemp folder for each test. The cases are nested creation
 * with a trailing slash, a repeated call, the mode of a new directory, and the failures for an
 * overlong path, a path starting with a non-ASCII byte, a file in the way and a null path, with
 * the logged messages checked through vant_test_log.
 */
#include "vant_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "vant_test_log.h"

namespace {

bool is_dir(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class DirTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/dirtest.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  std::string root_;
};

TEST_F(DirTest, CreatesMissingParentsAndIsRepeatable)
{
  std::string path = root_ + "/a/b/c/";
  EXPECT_EQ(dir_make_path(path.c_str(), 0755), 0);
  EXPECT_TRUE(is_dir(root_ + "/a"));
  EXPECT_TRUE(is_dir(root_ + "/a/b"));
  EXPECT_TRUE(is_dir(root_ + "/a/b/c"));
  // A second call on a tree that already exists still returns 0.
  EXPECT_EQ(dir_make_path(path.c_str(), 0755), 0);

  std::string single = root_ + "/d";
  EXPECT_EQ(dir_make_path(single.c_str(), 0700), 0);
  struct stat st;
  ASSERT_EQ(stat(single.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits before the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DirTest, Failures)
{
  vant_test_log log;
  // The root plus 513 more characters exceeds the 511-byte limit, so the copy step fails.
  std::string too_long = root_ + "/" + std::string(512, 'x');
  EXPECT_EQ(dir_make_path(too_long.c_str(), 0755), -1);
  EXPECT_TRUE(log.has("Directory path overflowed.\n"));

  log.clear();
  EXPECT_EQ(dir_make_path("\x80/tmp/x", 0755), -1);
  EXPECT_TRUE(log.has("Could not create directory '\x80/tmp/x'.\n")) << log.all();

  // A plain file in the way passes as existing; the walk fails at the next level below it.
  log.clear();
  std::string path = root_ + "/q/file/r";
  ASSERT_EQ(dir_make_path((root_ + "/q").c_str(), 0755), 0);
  std::ofstream(root_ + "/q/file") << "x";
  EXPECT_EQ(dir_make_path(path.c_str(), 0755), -1);
  EXPECT_TRUE(log.has("Could not create directory '" + path + "'.\n")) << log.all();
  EXPECT_EQ(dir_make_path(nullptr, 0755), -1);
}

}  // namespace
