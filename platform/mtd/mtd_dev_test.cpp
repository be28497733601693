#include "mtd_dev.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kErase = 0x1000;

class MtdDevTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A fresh file per test: the stand-in keeps its counters per device file.
    path_ = "/tmp/mtd_dev_" + std::to_string(counter_++);
    std::ofstream(path_, std::ios::binary) << std::string(4 * kErase, 'x');
  }
  void TearDown() override
  {
    if (fd_ >= 0)
      close(fd_);
    unlink(path_.c_str());
    unlink((path_ + ".mtdinfo").c_str());
  }
  void info(const std::string &text)
  {
    // The descriptor is opened only after the info file is written; a test that reopens must close
    // fd_ first.
    std::ofstream(path_ + ".mtdinfo") << text;
    fd_ = open(path_.c_str(), O_RDWR);
    ASSERT_GE(fd_, 0);
  }
  std::string block(uint32_t offset)
  {
    std::string out(kErase, '\0');
    EXPECT_EQ(pread(fd_, &out[0], kErase, offset), static_cast<ssize_t>(kErase));
    return out;
  }
  uint32_t failed_counter()
  {
    mtd_ecc_stats st{};
    EXPECT_EQ(mtd_dev_ioctl(fd_, ECCGETSTATS, &st), 0);
    return st.failed;
  }

  // Shared by all tests in the process, so each fixture gets a new file name and therefore fresh
  // per-file state.
  static int counter_;
  std::string path_;
  int fd_ = -1;
};
int MtdDevTest::counter_ = 0;

TEST_F(MtdDevTest, GeometryComesFromTheInfoFile)
{
  info("# test flash\nerasesize 0x1000\nwritesize 512\n");
  mtd_info_user mi{};
  ASSERT_EQ(mtd_dev_ioctl(fd_, MEMGETINFO, &mi), 0);
  EXPECT_EQ(mi.size, 4 * kErase);  // the file's size when none is given
  EXPECT_EQ(mi.erasesize, kErase);
  EXPECT_EQ(mi.writesize, 512u);

  close(fd_);
  fd_ = -1;
  info("erasesize 0x1000\nsize 0x2000\n");
  ASSERT_EQ(mtd_dev_ioctl(fd_, MEMGETINFO, &mi), 0);
  EXPECT_EQ(mi.size, 2 * kErase);
}

TEST_F(MtdDevTest, PlainFileOrMalformedInfoIsNoFlash)
{
  // In turn: no erasesize, an erasesize without a number, an unknown key, and a number with
  // trailing characters; each makes the file count as no flash.
  for (const char *text : {"", "erasesize\n", "erasesize 0x1000\nbogus 1\n", "erasesize 12abc\n"}) {
    if (fd_ >= 0)
      close(fd_);
    info(text);
    mtd_info_user mi{};
    errno = 0;
    EXPECT_EQ(mtd_dev_ioctl(fd_, MEMGETINFO, &mi), -1) << text;
    EXPECT_EQ(errno, ENOTTY) << text;
  }
}

TEST_F(MtdDevTest, EraseSetsOnesAndHonoursFailures)
{
  info("erasesize 0x1000\nerasefail 0x2000 1\nerasefail 0x3000\n");
  erase_info_user one{kErase, kErase};
  ASSERT_EQ(mtd_dev_ioctl(fd_, MEMERASE, &one), 0);
  // Only the requested block becomes 0xFF; its neighbour keeps its 'x' bytes.
  EXPECT_EQ(block(kErase), std::string(kErase, '\xff'));
  EXPECT_EQ(block(0), std::string(kErase, 'x'));

  erase_info_user once{2 * kErase, kErase}, always{3 * kErase, kErase};
  // The block allowed one failure fails the first time and keeps its data, then erases on the next
  // attempt.
  EXPECT_EQ(mtd_dev_ioctl(fd_, MEMERASE, &once), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(block(2 * kErase), std::string(kErase, 'x'));
  EXPECT_EQ(mtd_dev_ioctl(fd_, MEMERASE, &once), 0);
  // The block given no count fails every time.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(mtd_dev_ioctl(fd_, MEMERASE, &always), -1);

  // Unaligned or past the end.
  erase_info_user bad_ranges[] = {{1, kErase}, {0, 10}, {3 * kErase, 2 * kErase}, {0, 0}};
  // In order: an unaligned start, an unaligned length, a range ending one block past the
  // four-block file, and an empty range.
  for (erase_info_user &r : bad_ranges) {
    EXPECT_EQ(mtd_dev_ioctl(fd_, MEMERASE, &r), -1);
    EXPECT_EQ(errno, EINVAL);
  }
}

TEST_F(MtdDevTest, BadBlocksAndFlashWithoutTable)
{
  info("erasesize 0x1000\nbad 0x1000\n");
  struct Case {
    loff_t offset;
    int want;
  } cases[] = {{0, 0}, {kErase, 1}, {kErase + 7, 1}, {2 * kErase, 0}, {4 * kErase, -1}, {-1, -1}};
  // An offset inside a block takes that block's state; an offset equal to the file's size, or any
  // negative offset, gives EINVAL.
  for (Case c : cases)
    EXPECT_EQ(mtd_dev_ioctl(fd_, MEMGETBADBLOCK, &c.offset), c.want) << c.offset;

  // Rewritten without reopening the device; the next ioctl rereads the file.
  std::ofstream(path_ + ".mtdinfo") << "erasesize 0x1000\nnobbt\n";
  loff_t zero = 0;
  EXPECT_EQ(mtd_dev_ioctl(fd_, MEMGETBADBLOCK, &zero), -1);
  EXPECT_EQ(errno, EOPNOTSUPP);
}

TEST_F(MtdDevTest, ReadingAnEccBlockRaisesTheFailedCounterOnce)
{
  info("erasesize 0x1000\necc 0x1000\n");
  std::vector<char> buf(kErase);
  EXPECT_EQ(failed_counter(), 0u);
  // After the first read the offset is at the start of the ecc block, so nothing counts yet; after
  // the second read it is at that block's end.
  ASSERT_EQ(read(fd_, buf.data(), kErase), static_cast<ssize_t>(kErase));
  EXPECT_EQ(failed_counter(), 0u);
  ASSERT_EQ(read(fd_, buf.data(), kErase), static_cast<ssize_t>(kErase));
  EXPECT_EQ(failed_counter(), 1u);
  EXPECT_EQ(failed_counter(), 1u);  // asking again is no new read
  // Reading the block again counts again.
  lseek(fd_, kErase, SEEK_SET);
  // Seeking away resets the last-counted position, so the same offset can count again after
  // another read.
  EXPECT_EQ(failed_counter(), 1u);
  ASSERT_EQ(read(fd_, buf.data(), kErase), static_cast<ssize_t>(kErase));
  EXPECT_EQ(failed_counter(), 2u);
}

TEST_F(MtdDevTest, MountFollowsTheDevicesMode)
{
  mkdir("/tmp/mnt_point", 0755);
  std::string dev = path_;
  struct Case {
    const char *mode;
    int rw, ro;
  } cases[] = {{"", 0, 0}, {"mount rw\n", 0, 0}, {"mount ro\n", -1, 0}, {"mount none\n", -1, -1}};
  // For each mode, tries a read-write mount (flags without MS_RDONLY) and a read-only one: no info
  // or rw allows both, ro allows only the read-only one, and none refuses both.
  for (const Case &c : cases) {
    std::ofstream(dev + ".mtdinfo") << c.mode;
    EXPECT_EQ(mtd_dev_mount(dev.c_str(), "/tmp/mnt_point", "yaffs2", MS_NOATIME, nullptr), c.rw)
        << c.mode;
    EXPECT_EQ(mtd_dev_mount(dev.c_str(), "/tmp/mnt_point", "yaffs2", MS_RDONLY, nullptr), c.ro)
        << c.mode;
  }
  std::ofstream(dev + ".mtdinfo") << "";
  // A source that does not exist fails in stat.
  EXPECT_EQ(mtd_dev_mount("/tmp/no_such_dev", "/tmp/mnt_point", "yaffs2", 0, nullptr), -1);
  // The device file used as a target is not a directory.
  EXPECT_EQ(mtd_dev_mount(dev.c_str(), dev.c_str(), "yaffs2", 0, nullptr), -1);
  EXPECT_EQ(errno, ENOTDIR);
  rmdir("/tmp/mnt_point");
}

}  // namespace
