// The boot count on a file-backed "oeminfo" partition: /proc/mtd comes from testdata/proc_mtd
// (mtd2, four blocks of 0x4000); the test lays out /dev/mtd2 itself.
#include "vant_oeminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kErase = 0x4000;
constexpr size_t kBlocks = 4;
const char kDevice[] = "/dev/mtd2";

std::string read_file(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Kernel-log lines written since the test began, once `want` of them have arrived (the sandbox
// collects them from a FIFO, a moment after they were written).
std::vector<std::string> kmsg_since(size_t start, size_t want)
{
  std::vector<std::string> lines;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    lines.clear();
    std::ifstream in("/.sandbox/kmsg.log");
    std::string line;
    for (size_t n = 0; std::getline(in, line); n++)
      if (n >= start)
        lines.push_back(line);
    if (lines.size() >= want || std::chrono::steady_clock::now() > end)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

size_t kmsg_count()
{
  return kmsg_since(0, 0).size();
}

class OeminfoTest : public ::testing::Test {
 protected:
  void TearDown() override
  {
    unlink(kDevice);
    unlink((std::string(kDevice) + ".mtdinfo").c_str());
  }
  // Every byte of the partition distinct from its neighbours; the record in block `first` holds
  // the given boot count.
  std::string lay_out(const std::string &info, size_t first, int32_t count)
  {
    std::string flash(kErase * kBlocks, '\0');
    for (size_t i = 0; i < flash.size(); i++)
      flash[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    memcpy(&flash[first * kErase + 64], &count, sizeof count);
    unlink(kDevice);
    std::ofstream(kDevice, std::ios::binary) << flash;
    std::ofstream(std::string(kDevice) + ".mtdinfo") << info;
    return flash;
  }
};

TEST_F(OeminfoTest, BootCountIsReportedAndClearedKeepingTheRestOfTheBlock)
{
  struct Case {
    const char *info;
    size_t first_good;
  } cases[] = {
      {"erasesize 0x4000\n", 0},
      {"erasesize 0x4000\nbad 0x0\n", 1},
  };
  for (const Case &c : cases) {
    std::string before = lay_out(c.info, c.first_good, 3);
    size_t start = kmsg_count();
    EXPECT_EQ(get_set_boot_times(), 0) << c.info;
    EXPECT_EQ(kmsg_since(start, 2),
              (std::vector<std::string>{"ok odm_read_oeminfo OEMINFO:3", "odm_write_oeminfo ok"}))
        << c.info;

    std::string want = before;
    memset(&want[c.first_good * kErase + 64], 0, 4);
    EXPECT_TRUE(read_file(kDevice) == want) << "only the count changes; " << c.info;

    // The next start finds 0 and writes nothing.
    start = kmsg_count();
    EXPECT_EQ(get_set_boot_times(), 0);
    EXPECT_EQ(kmsg_since(start, 1), (std::vector<std::string>{"ok odm_read_oeminfo OEMINFO:0"}));
    EXPECT_TRUE(read_file(kDevice) == want);
  }
}

TEST_F(OeminfoTest, FailuresAreMarkedAndLeaveTheFlashAlone)
{
  // No device file: nothing to read.
  size_t start = kmsg_count();
  EXPECT_NE(get_set_boot_times(), 0);
  EXPECT_EQ(kmsg_since(start, 1), (std::vector<std::string>{"odm_read_oeminfo error"}));

  // No block can be erased: the count stays as it was.
  std::string before = lay_out(
      "erasesize 0x4000\nerasefail 0x0\nerasefail 0x4000\nerasefail 0x8000\nerasefail 0xc000\n", 0,
      5);
  start = kmsg_count();
  EXPECT_NE(get_set_boot_times(), 0);
  EXPECT_EQ(kmsg_since(start, 2), (std::vector<std::string>{"ok odm_read_oeminfo OEMINFO:5",
                                                            "odm_write_oeminfo error"}));
  EXPECT_TRUE(read_file(kDevice) == before);
}

TEST_F(OeminfoTest, RecordReadAndWrite)
{
  std::string before = lay_out("erasesize 0x4000\n", 0, 9);
  vant_oeminfo_record rec{};
  ASSERT_EQ(odm_read_oeminfo(&rec), 0);
  EXPECT_EQ(rec.OEMINFO, 9);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(rec.reserved), 64), before.substr(0, 64));

  memset(rec.reserved, 'r', sizeof rec.reserved);
  rec.OEMINFO = 0;
  ASSERT_EQ(odm_write_oeminfo(&rec), 0);
  std::string after = read_file(kDevice);
  EXPECT_EQ(after.substr(0, 68), std::string(64, 'r') + std::string(4, '\0'));
  EXPECT_TRUE(after.substr(68) == before.substr(68));

  EXPECT_EQ(odm_read_oeminfo(nullptr), -1);
  EXPECT_EQ(odm_write_oeminfo(nullptr), -1);
}

}  // namespace
