#include "mtdutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// /proc/mtd (testdata/proc_mtd) holds "flash": mtd3, four blocks of 0x1000.
constexpr uint32_t kErase = 0x1000;
constexpr uint32_t kBlocks = 4;

std::string block_of(char c)
{
  return std::string(kErase, c);
}

class MtdTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_GT(mtd_parse_proc_mtd(), 0);
    part_ = mtd_partition_by_name("flash");
    ASSERT_NE(part_, nullptr);
  }
  void TearDown() override
  {
    unlink("/dev/mtd3");
    unlink("/dev/mtd3.mtdinfo");
  }
  // A fresh device (new file, so the stand-in's counters start over): block i filled with 'A'+i.
  void device(const std::string &info)
  {
    unlink("/dev/mtd3");
    std::string data;
    for (uint32_t i = 0; i < kBlocks; i++)
      data += block_of(static_cast<char>('A' + i));
    std::ofstream("/dev/mtd3", std::ios::binary) << data;
    std::ofstream("/dev/mtd3.mtdinfo") << info;
  }
  std::string flash()
  {
    std::ifstream in("/dev/mtd3", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string flash_block(uint32_t i) { return flash().substr(i * kErase, kErase); }

  const mtd_part *part_ = nullptr;
};

TEST_F(MtdTest, ReaderSkipsBadAndEccFailingBlocks)
{
  struct Case {
    const char *info;
    std::string want;
  } cases[] = {
      {"erasesize 0x1000\n", block_of('A') + block_of('B')},
      {"erasesize 0x1000\nbad 0x0\n", block_of('B') + block_of('C')},
      {"erasesize 0x1000\necc 0x0\nbad 0x1000\n", block_of('C') + block_of('D')},
  };
  for (const Case &c : cases) {
    device(c.info);
    mtd_read_ctx *ctx = mtd_open_read_ctx(part_);
    ASSERT_NE(ctx, nullptr);
    // A small read fills the block buffer; the rest comes from it and from later blocks.
    std::string got(2 * kErase, '\0');
    EXPECT_EQ(mtd_read_blocks(ctx, &got[0], 68), 68);
    EXPECT_EQ(mtd_read_blocks(ctx, &got[68], 2 * kErase - 68), 2 * kErase - 68);
    EXPECT_EQ(got, c.want) << c.info;
    mtd_close_read_ctx(ctx);
  }
}

TEST_F(MtdTest, ReaderStopsAtThePartitionsEnd)
{
  device("erasesize 0x1000\nbad 0x3000\n");
  mtd_read_ctx *ctx = mtd_open_read_ctx(part_);
  ASSERT_NE(ctx, nullptr);
  std::string got(4 * kErase, '\0');
  errno = 0;
  EXPECT_EQ(mtd_read_blocks(ctx, &got[0], 4 * kErase), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(mtd_read_blocks(ctx, &got[0], 0), 0);
  mtd_close_read_ctx(ctx);

  EXPECT_EQ(mtd_open_read_ctx(nullptr), nullptr);
  unlink("/dev/mtd3");
  EXPECT_EQ(mtd_open_read_ctx(part_), nullptr);
}

TEST_F(MtdTest, ReaderSeekDropsBufferedBytes)
{
  device("erasesize 0x1000\n");
  mtd_read_ctx *ctx = mtd_open_read_ctx(part_);
  ASSERT_NE(ctx, nullptr);
  char c = 0;
  ASSERT_EQ(mtd_read_blocks(ctx, &c, 1), 1);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(mtd_ctx_seek(ctx, 2 * kErase), 2 * kErase);
  ASSERT_EQ(mtd_read_blocks(ctx, &c, 1), 1);
  EXPECT_EQ(c, 'C');
  mtd_close_read_ctx(ctx);
}

TEST_F(MtdTest, DescriptorZeroIsAsGoodAsAnyOther)
{
  device("erasesize 0x1000\n");
  int saved = dup(0);
  close(0);
  mtd_read_ctx *reader = mtd_open_read_ctx(part_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->fd, 0);
  char c = 0;
  EXPECT_EQ(mtd_read_blocks(reader, &c, 1), 1);
  EXPECT_EQ(c, 'A');
  mtd_close_read_ctx(reader);

  mtd_write_ctx *writer = mtd_open_write_ctx(part_);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->fd, 0);
  EXPECT_EQ(mtd_write_blocks(writer, "w", 1), 1);
  EXPECT_EQ(mtd_close_write_ctx(writer), 0);
  EXPECT_EQ(flash_block(0), "w" + std::string(kErase - 1, '\0'));

  std::string got(kErase, '\0');
  EXPECT_EQ(mtd_read_block_at_index(part_, 1, &got[0]), 0);
  EXPECT_EQ(got, block_of('B'));
  dup2(saved, 0);
  close(saved);
}

TEST_F(MtdTest, SmallRecordRewritesTheFirstGoodBlock)
{
  const std::string record(68, 'r');
  struct Case {
    const char *info;
    uint32_t block;
  } cases[] = {
      {"erasesize 0x1000\n", 0},
      {"erasesize 0x1000\nbad 0x0\n", 1},
      {"erasesize 0x1000\nnobbt\n", 0},
  };
  for (const Case &c : cases) {
    device(c.info);
    mtd_write_ctx *ctx = mtd_open_write_ctx(part_);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(mtd_write_blocks(ctx, record.data(), 68), 68);
    EXPECT_EQ(flash_block(c.block), block_of(static_cast<char>('A' + c.block)))
        << "a partial block waits";
    EXPECT_EQ(mtd_close_write_ctx(ctx), 0);
    EXPECT_EQ(flash_block(c.block), record + std::string(kErase - 68, '\0')) << c.info;
    EXPECT_EQ(flash_block(c.block + 1), block_of(static_cast<char>('B' + c.block))) << c.info;
  }
}

TEST_F(MtdTest, FailingBlocksAreSkippedAndLeftErased)
{
  device("erasesize 0x1000\nbad 0x0\nerasefail 0x1000\n");
  mtd_write_ctx *ctx = mtd_open_write_ctx(part_);
  ASSERT_NE(ctx, nullptr);
  const std::string data = block_of('x');
  testing::internal::CaptureStderr();
  EXPECT_EQ(mtd_write_blocks(ctx, data.data(), kErase), static_cast<ssize_t>(kErase));
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("mtd: not writing bad block at 0x00000000"), std::string::npos);
  EXPECT_NE(messages.find("mtd: skipping write block at 0x00001000"), std::string::npos);
  EXPECT_EQ(flash_block(2), data);
  EXPECT_EQ(flash_block(1), block_of('B'));  // its erase kept failing
  EXPECT_EQ(ctx->bad_offsets, (std::vector<uint32_t>{0, kErase}));
  EXPECT_EQ(mtd_skip_bad_offsets(ctx, 0), 2 * kErase);
  EXPECT_EQ(mtd_skip_bad_offsets(ctx, kErase), 2 * kErase);
  EXPECT_EQ(mtd_skip_bad_offsets(ctx, 3 * kErase), 3 * kErase);

  // One block is left; two more cannot fit.
  errno = 0;
  EXPECT_EQ(mtd_write_blocks(ctx, (data + data).data(), 2 * kErase), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(flash_block(3), data);
  EXPECT_EQ(mtd_close_write_ctx(ctx), 0);
}

TEST_F(MtdTest, BlockThatFailsOnceIsWrittenOnRetry)
{
  device("erasesize 0x1000\nerasefail 0x0 1\n");
  mtd_write_ctx *ctx = mtd_open_write_ctx(part_);
  ASSERT_NE(ctx, nullptr);
  const std::string data = block_of('y');
  testing::internal::CaptureStderr();
  EXPECT_EQ(mtd_write_blocks(ctx, data.data(), kErase), static_cast<ssize_t>(kErase));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("mtd: wrote block after 1 retries"),
            std::string::npos);
  EXPECT_EQ(flash_block(0), data);
  EXPECT_TRUE(ctx->bad_offsets.empty());
  EXPECT_EQ(mtd_close_write_ctx(ctx), 0);
}

TEST_F(MtdTest, FlushAndEraseCoversTheRestButNotBadBlocks)
{
  device("erasesize 0x1000\nbad 0x2000\n");
  mtd_write_ctx *ctx = mtd_open_write_ctx(part_);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(mtd_write_blocks(ctx, "abc", 3), 3);
  EXPECT_EQ(mtd_flush_and_erase(ctx, 4), -1);  // only three blocks follow the flushed one
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(mtd_flush_and_erase(ctx, -1), 4 * kErase);
  EXPECT_EQ(flash_block(0), "abc" + std::string(kErase - 3, '\0'));
  EXPECT_EQ(flash_block(1), block_of('\xff'));
  EXPECT_EQ(flash_block(2), block_of('C'));
  EXPECT_EQ(flash_block(3), block_of('\xff'));
  EXPECT_EQ(mtd_close_write_ctx(ctx), 0);

  // A writer whose pending block cannot be placed reports it at close.
  device("erasesize 0x1000\nbad 0x0\nbad 0x1000\nbad 0x2000\nbad 0x3000\n");
  ctx = mtd_open_write_ctx(part_);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(mtd_write_blocks(ctx, "abc", 3), 3);
  EXPECT_EQ(mtd_close_write_ctx(ctx), -1);
}

TEST_F(MtdTest, BlocksByIndex)
{
  device("erasesize 0x1000\nerasefail 0x1000 1\nerasefail 0x2000\n");
  std::string got(kErase, '\0');
  EXPECT_EQ(mtd_read_block_at_index(part_, 3, &got[0]), 0);
  EXPECT_EQ(got, block_of('D'));
  EXPECT_EQ(mtd_read_block_at_index(part_, 4, &got[0]), -5);
  EXPECT_EQ(mtd_read_block_at_index(part_, 0x100000, &got[0]), -5);  // no 32-bit wrap

  const std::string data = block_of('z');
  EXPECT_EQ(mtd_write_block_at_index(part_, 1, data.data()), 0);  // second erase succeeds
  EXPECT_EQ(flash_block(1), data);
  EXPECT_EQ(mtd_write_block_at_index(part_, 2, data.data()), -4);
  EXPECT_EQ(flash_block(2), block_of('C'));
  EXPECT_EQ(mtd_write_block_at_index(part_, 4, data.data()), -4);

  unlink("/dev/mtd3.mtdinfo");  // a plain file has no ECC counters
  EXPECT_EQ(mtd_read_block_at_index(part_, 0, &got[0]), -2);
  unlink("/dev/mtd3");
  EXPECT_EQ(mtd_read_block_at_index(part_, 0, &got[0]), -1);
  EXPECT_EQ(mtd_write_block_at_index(part_, 0, data.data()), -1);
}

TEST_F(MtdTest, GeometryOfTheDevice)
{
  device("erasesize 0x1000\nwritesize 0x200\n");
  uint32_t size = 0, erase = 0, write = 0;
  EXPECT_EQ(mtd_query_geometry(part_, &size, &erase, &write), 0);
  EXPECT_EQ(size, kBlocks * kErase);
  EXPECT_EQ(erase, kErase);
  EXPECT_EQ(write, 0x200u);
  EXPECT_EQ(mtd_query_geometry(part_, nullptr, nullptr, nullptr), 0);
  unlink("/dev/mtd3");
  EXPECT_EQ(mtd_query_geometry(part_, &size, nullptr, nullptr), -1);
}

TEST_F(MtdTest, MountFallsBackToReadOnlyAndFixesPermissions)
{
  struct Case {
    const char *info;
    int read_only;
    int want;
  } cases[] = {
      {"", 0, 0},
      {"mount ro\n", 0, 0},
      {"mount ro\n", 1, 0},
      {"mount none\n", 0, -1},
  };
  for (const Case &c : cases) {
    rmdir("/tmp/mnt");
    ASSERT_EQ(mkdir("/tmp/mnt", 0700), 0);
    std::ofstream("/dev/mtdblock3") << "";
    std::ofstream("/dev/mtdblock3.mtdinfo") << c.info;
    EXPECT_EQ(mtd_mount_partition(part_, "/tmp/mnt", "yaffs2", c.read_only), c.want) << c.info;
    struct stat st;
    ASSERT_EQ(stat("/tmp/mnt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.want == 0 ? 0711u : 0700u) << c.info;
  }
  unlink("/dev/mtdblock3");
  unlink("/dev/mtdblock3.mtdinfo");
  rmdir("/tmp/mnt");
}

}  // namespace
