/*
 * Tests the file helpers against real files, each test in a fresh temporary directory. SetUp makes
 * the directory with mkdtemp and TearDown removes it. put writes a file there and get reads it
 * back whole. Each case checks a result code and, through vant_test_log, the message logged. The
 * cases cover missing paths, a single read without terminator, overwriting writes with both
 * writers, failed writes, ioctl pass-through and descriptor 0.
 */
#include "vant_file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "vant_test_log.h"

namespace {

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/file_ops.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string put(const char *name, const std::string &content)
  {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string get(const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

using WriteFn = int (*)(const char *, const void *, int);
// Both writers run the same write cases, since their only difference is O_DSYNC.
const WriteFn kWriters[] = {vant_write_file, vant_write_file_sync};

TEST_F(FileOpsTest, MissingPathIsAnOpenFailureAndCreatesNothing)
{
  std::string path = dir_ + "/missing";
  std::string msg = "open " + path + " failed.\n";
  char buf[4] = {};
  int arg = 0;
  int results[] = {
      vant_read_file(path.c_str(), buf, sizeof buf),
      vant_write_file(path.c_str(), "x", 1),
      vant_write_file_sync(path.c_str(), "x", 1),
      vant_ioctl_file(path.c_str(), FIONREAD, &arg),
  };
  for (int rc : results)
    EXPECT_EQ(rc, VANT_FILE_OPEN_FAILED);
  // None of the failed calls created the file, because the helpers never open with O_CREAT.
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  vant_test_log log;
  EXPECT_EQ(vant_read_file(path.c_str(), buf, sizeof buf), VANT_FILE_OPEN_FAILED);
  EXPECT_TRUE(log.has_suffix(msg));
  // A null path is logged as (null) and is reported as an open failure, not a crash.
  EXPECT_EQ(vant_read_file(nullptr, buf, sizeof buf), VANT_FILE_OPEN_FAILED);
}

TEST_F(FileOpsTest, ReadIsOneReadWithoutTerminator)
{
  char buf[8];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(vant_read_file(put("short", "abc").c_str(), buf, sizeof buf), VANT_FILE_OK);
  // Only three bytes arrive. The other five keep their 'x' fill, since the helper neither
  // terminates the buffer nor returns a count.
  EXPECT_EQ(std::string(buf, sizeof buf), "abcxxxxx");

  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(vant_read_file(put("empty", "").c_str(), buf, sizeof buf), VANT_FILE_OK);
  // Reading an empty file delivers 0 bytes and still succeeds, so the buffer is untouched.
  EXPECT_EQ(std::string(buf, sizeof buf), "xxxxxxxx");

  // Opening a directory read-only works; reading it does not.
  vant_test_log log;
  EXPECT_EQ(vant_read_file(dir_.c_str(), buf, sizeof buf), VANT_FILE_READ_FAILED);
  EXPECT_TRUE(log.has_suffix("read " + dir_ + " failed.\n"));
}

TEST_F(FileOpsTest, WritesOverwriteFromTheStartAndKeepTheTail)
{
  for (WriteFn write_fn : kWriters) {
    std::string path = put("ten", "0123456789");
    EXPECT_EQ(write_fn(path.c_str(), "abc", 3), VANT_FILE_OK);
    // The helper does not truncate: "abc" replaces bytes 0 to 2 and "3456789" stays.
    EXPECT_EQ(get(path), "abc3456789");
    // A zero length writes nothing, even with non-null data.
    EXPECT_EQ(write_fn(path.c_str(), "zzz", 0), VANT_FILE_OK);
    EXPECT_EQ(get(path), "abc3456789");

    // A 200000-byte value must land whole and make the file longer than its old ten bytes.
    std::string big(200000, 'q');
    EXPECT_EQ(write_fn(path.c_str(), big.data(), static_cast<int>(big.size())), VANT_FILE_OK);
    EXPECT_EQ(get(path), big);
  }
}

TEST_F(FileOpsTest, FailedWriteIsReported)
{
  for (WriteFn write_fn : kWriters) {
    vant_test_log log;
    // /dev/full opens for writing, but every write on it fails, so the helper reports a write
    // failure.
    EXPECT_EQ(write_fn("/dev/full", "abc", 3), VANT_FILE_WRITE_FAILED);
    EXPECT_TRUE(log.has_suffix("write /dev/full failed.\n"));
  }
}

TEST_F(FileOpsTest, IoctlPassesRequestAndArgument)
{
  std::string path = put("five", "12345");
  int avail = -1;
  // FIONREAD on a regular file reports the bytes left to read, here 5.
  EXPECT_EQ(vant_ioctl_file(path.c_str(), FIONREAD, &avail), VANT_FILE_OK);
  EXPECT_EQ(avail, 5);

  // A terminal request on a plain file fails in the driver, whatever its errno.
  vant_test_log log;
  termios tio;
  EXPECT_EQ(vant_ioctl_file(path.c_str(), TCGETS, &tio), -1);
  EXPECT_TRUE(log.has_suffix("ioctl cmd " + std::to_string(TCGETS) + " failed.\n"));
}

// With standard input closed, the helpers' open gets descriptor 0: it must work like any other,
// and be closed again afterwards.
TEST_F(FileOpsTest, DescriptorZeroIsValid)
{
  std::string path = put("zero", "hello");
  // Closing descriptor 0 makes it the lowest free one, so each helper's open gets 0.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);

  char buf[5] = {};
  int r1 = vant_read_file(path.c_str(), buf, sizeof buf);
  // fcntl on 0 fails only if the helper closed the descriptor again.
  bool closed1 = fcntl(0, F_GETFD) < 0;
  int r2 = vant_write_file(path.c_str(), "J", 1);
  bool closed2 = fcntl(0, F_GETFD) < 0;
  int r3 = vant_write_file_sync(path.c_str(), "Y", 1);
  int avail = -1;
  int r4 = vant_ioctl_file(path.c_str(), FIONREAD, &avail);
  bool closed4 = fcntl(0, F_GETFD) < 0;

  // Standard input is restored before any check runs.
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(r1, VANT_FILE_OK);
  EXPECT_EQ(std::string(buf, sizeof buf), "hello");
  EXPECT_EQ(r2, VANT_FILE_OK);
  EXPECT_EQ(r3, VANT_FILE_OK);
  // "J" and then "Y" each overwrite only the first byte: hello becomes Jello, then Yello.
  EXPECT_EQ(get(path), "Yello");
  EXPECT_EQ(r4, VANT_FILE_OK);
  EXPECT_EQ(avail, 5);
  EXPECT_TRUE(closed1 && closed2 && closed4);
}

}  // namespace
