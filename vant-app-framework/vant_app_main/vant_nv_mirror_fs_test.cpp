// The mirror's file work in a scratch tree under /tmp: copies as cp makes them, removals that
// never reach outside the backup root.
#include "vant_nv_mirror_fs.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class NvMirrorFsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/nv_fs.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    top_ = tmpl;
    root_ = top_ + "/bak";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((top_ + "/out").c_str(), 0755), 0);
    put(top_ + "/out/keep", "outside");
  }
  void TearDown() override { std::system(("rm -rf " + top_).c_str()); }

  static void put(const std::string &path, const std::string &content)
  {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string get(const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool exists(const std::string &path)
  {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  std::string top_;
  std::string root_;
};

TEST_F(NvMirrorFsTest, CopyMakesParentsAndRewritesWholeFile)
{
  std::string src = top_ + "/src";
  std::string big;
  for (int i = 0; i < 30000; i++)
    big += std::to_string(i);  // several buffers' worth, no repeating pattern
  put(src, big);
  chmod(src.c_str(), 0640);
  std::string dst = root_ + "/a/b/c/f";

  ASSERT_EQ(vant_nv_copy_file(src.c_str(), dst.c_str()), 0);
  EXPECT_EQ(get(dst), big);
  struct stat st;
  ASSERT_EQ(stat(dst.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  put(src, "short");
  ASSERT_EQ(vant_nv_copy_file(src.c_str(), dst.c_str()), 0);
  EXPECT_EQ(get(dst), "short");
}

// A copy that cannot be finished (here: the file size limit stops the writes) leaves the old
// backup whole and no partial file behind. The copy runs in a child of its own, at a path the
// child (which runs this test again from the start) shares with this process.
TEST_F(NvMirrorFsTest, FailedCopyKeepsTheOldCopy)
{
  const std::string dir = "/tmp/nv_fs_failed_copy";
  std::system(("rm -rf " + dir).c_str());
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string src = dir + "/src", dst = dir + "/bak/f";
  ASSERT_EQ(mkdir((dir + "/bak").c_str(), 0755), 0);
  put(src, std::string(64 * 1024, 'n'));
  put(dst, "old copy");
  auto copy_under_limit = [&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    return vant_nv_copy_file(src.c_str(), dst.c_str());
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(copy_under_limit() == -1 ? 0 : 1), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(get(dst) == "old copy") << get(dst).size() << " bytes";
  int entries = 0;  // besides . and ..
  if (DIR *d = opendir((dir + "/bak").c_str())) {
    while (dirent *e = readdir(d))
      entries += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
    closedir(d);
  }
  EXPECT_EQ(entries, 1);
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(NvMirrorFsTest, CopyTakesOnlyRegularFiles)
{
  std::string fifo = top_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // would block a plain open for ever
  const std::string sources[] = {fifo, top_ + "/out", top_ + "/missing", "/dev/zero"};
  for (const std::string &src : sources) {
    std::string dst = root_ + "/copy";
    EXPECT_EQ(vant_nv_copy_file(src.c_str(), dst.c_str()), -1) << src;
    EXPECT_FALSE(exists(dst)) << src;
  }
}

TEST_F(NvMirrorFsTest, RemoveWorksLikeRm)
{
  mkdir((root_ + "/d").c_str(), 0755);
  mkdir((root_ + "/d/e").c_str(), 0755);
  put(root_ + "/d/e/f", "x");
  put(root_ + "/d/g", "y");
  put(root_ + "/file", "z");

  EXPECT_EQ(vant_nv_remove(root_.c_str(), (root_ + "/d").c_str(), false), -1);  // rm -f on a dir
  EXPECT_TRUE(exists(root_ + "/d/e/f"));
  EXPECT_EQ(vant_nv_remove(root_.c_str(), (root_ + "/d").c_str(), true), 0);
  EXPECT_FALSE(exists(root_ + "/d"));
  EXPECT_EQ(vant_nv_remove(root_.c_str(), (root_ + "/file").c_str(), false), 0);
  EXPECT_FALSE(exists(root_ + "/file"));

  // Already gone, or below something that is not a directory: nothing to do.
  EXPECT_EQ(vant_nv_remove(root_.c_str(), (root_ + "/d").c_str(), true), 0);
  EXPECT_EQ(vant_nv_remove(root_.c_str(), (root_ + "/none/x").c_str(), false), 0);
}

TEST_F(NvMirrorFsTest, RemoveNeverLeavesTheRoot)
{
  std::string out = top_ + "/out";
  ASSERT_EQ(symlink(out.c_str(), (root_ + "/link").c_str()), 0);
  mkdir((root_ + "/d").c_str(), 0755);
  ASSERT_EQ(symlink(out.c_str(), (root_ + "/d/inner").c_str()), 0);

  struct Case {
    std::string path;
    bool recursive;
    int want;
  } cases[] = {
      {root_ + "/link/keep", false, -1},   // through a link to outside
      {root_ + "/link/keep", true, -1},
      {out + "/keep", true, -1},           // not below the root at all
      {root_ + "2/x", true, -1},           // a sibling sharing the root's name as prefix
      {root_ + "/../out/keep", true, -1},
      {root_ + "//keep", true, -1},
      {root_, true, -1},                   // the root itself
      {root_ + "/d", true, 0},             // holds a link to outside: the link goes, not out
      {root_ + "/link", true, 0},          // the link itself
  };
  for (const Case &c : cases) {
    EXPECT_EQ(vant_nv_remove(root_.c_str(), c.path.c_str(), c.recursive), c.want) << c.path;
    EXPECT_EQ(get(out + "/keep"), "outside") << c.path;
  }
  EXPECT_FALSE(exists(root_ + "/d"));
  EXPECT_FALSE(exists(root_ + "/link"));
  EXPECT_TRUE(exists(root_));
}

}  // namespace
