// The partition table is read once per process, so its whole life is one test in a binary of
// its own. Runs with a writable /proc (the sandbox's --proc-file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "mtd_partition.h"

namespace {

void write_proc_mtd(const std::string &text)
{
  std::ofstream out("/proc/mtd", std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good());
}

std::string long_table()
{
  std::string text = "dev:    size   erasesize  name\n";
  char line[128];
  // Enough partitions to take the table well past 2 KiB; those that matter come last.
  for (int i = 0; i < 58; i++) {
    snprintf(line, sizeof line, "mtd%d: %08x %08x \"filler_partition_%02d\"\n", i, 0x100000,
             0x20000, i);
    text += line;
  }
  text += "mtd58: 00040000 00020000 \"appsbl\"\n";
  text += "mtd59: 00800000 00020000 \"apps\"\n";
  text += "mtd60: 00080000 00040000 \"" + std::string(70, 'n') + "\"\n";
  text += "mtd64: 00080000 00020000 \"beyond\"\n";
  text += "not a partition line\n";
  text += "mtd63: 00080000 00020000 \"oeminfo\"";  // no final line feed
  return text;
}

TEST(MtdScan, TableIsReadWhollyOnceItHoldsPartitions)
{
  unlink("/proc/mtd");
  EXPECT_EQ(mtd_parse_proc_mtd(), -1);
  EXPECT_EQ(mtd_partition_by_name("oeminfo"), nullptr);

  write_proc_mtd("");
  EXPECT_EQ(mtd_parse_proc_mtd(), 0);
  write_proc_mtd("dev:    size   erasesize  name\n");
  EXPECT_EQ(mtd_parse_proc_mtd(), 0);

  std::string table = long_table();
  ASSERT_GT(table.size(), 2200u);
  write_proc_mtd(table);
  ASSERT_EQ(mtd_parse_proc_mtd(), 62);

  const mtd_part *oem = mtd_partition_by_name("oeminfo");
  ASSERT_NE(oem, nullptr);
  EXPECT_EQ(oem->device, 63);
  EXPECT_EQ(oem->size, 0x80000u);
  EXPECT_EQ(oem->erase_size, 0x20000u);

  EXPECT_EQ(mtd_partition_by_name("appsbl"), nullptr);
  EXPECT_EQ(mtd_partition_by_name("apps"), nullptr);
  ASSERT_NE(mtd_partition_by_name("aboot"), nullptr);
  EXPECT_EQ(mtd_partition_by_name("aboot")->device, 58);
  ASSERT_NE(mtd_partition_by_name("boot"), nullptr);
  EXPECT_EQ(mtd_partition_by_name("boot")->device, 59);
  const mtd_part *cut = mtd_partition_by_name(std::string(63, 'n').c_str());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->erase_size, 0x40000u);
  EXPECT_EQ(mtd_partition_by_name("beyond"), nullptr);
  EXPECT_EQ(mtd_partition_by_name(nullptr), nullptr);

  EXPECT_EQ(mtd_partition_by_block_path("/dev/mtdblock63"), oem);
  EXPECT_EQ(mtd_partition_by_block_path("/dev/mtd63"), nullptr);

  // Later scans keep the first table, whatever the file says now.
  write_proc_mtd("mtd0: 00080000 00020000 \"other\"\n");
  EXPECT_EQ(mtd_parse_proc_mtd(), 62);
  EXPECT_EQ(mtd_partition_by_name("other"), nullptr);
  EXPECT_EQ(mtd_partition_by_name("oeminfo"), oem);
}

}  // namespace
