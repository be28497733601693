// The PCIe adapter against the sandbox's fake /sys (inside tests/sandbox only: it writes there).
#include "vant_device_pcie_pal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "vant_device_pal_test_util.h"

namespace {

namespace fs = std::filesystem;

const char kLoopbackNode[] = "/sys/devices/platform/80000.qcom,pcie/debug/pcie_loopback_function";
const char kRootComplex[] = "/sys/devices/platform/1c00000.qcom,pcie";
const char kClockNode[] = "/sys/devices/platform/1c00000.qcom,pcie/ft_pcie_clk_test";

// Writes the node (nullptr: removes it).
void node(const char *path, const char *content)
{
  // fs::remove on a missing path only returns false, so nullptr content leaves no node and cat
  // prints nothing.
  fs::remove(path);
  if (!content)
    return;
  // Creating the parents also creates the root-complex folder for the clock node, which the
  // presence checks in the clock cases rely on.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

TEST(PciePalTest, LoopbackValue)
{
  struct Case {
    const char *content;
    int want;
  } cases[] = {
      {"0\n", 0}, {"1\n", 1}, {"10", 1}, {"2", 2}, {"x", 2}, {"", 2}, {nullptr, 2},
  };
  // Only the first character counts: "10" gives 1, while an empty or missing node leaves buf empty
  // and gives 2.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no node)");
    node(kLoopbackNode, c.content);
    char buf[4];
    EXPECT_EQ(vant_pcie_pal_loopback_function_vol(buf), c.want);
  }

  node(kLoopbackNode, "123456");
  char buf[8];
  // Pre-filling with 'x' shows that the NUL after "123" comes from the read, not from what was
  // there before.
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(vant_system_gtpcie_loopback_get(buf, 4), 0);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(vant_system_gtpcie_loopback_get(nullptr, 4), -1);
  EXPECT_EQ(vant_system_gtpcie_loopback_get(buf, 0), -1);
  EXPECT_EQ(vant_pcie_pal_loopback_function_vol(nullptr), 2);
  node(kLoopbackNode, nullptr);
}

TEST(PciePalTest, RootComplexAndClockTest)
{
  // Removing the whole folder also drops the clock node, so cat prints nothing and the clock check
  // fails.
  fs::remove_all(kRootComplex);
  EXPECT_EQ(vant_pcie_pal_is_present(), -1);
  EXPECT_EQ(vant_pcie_clk_get(), -1);
  // A regular file in the folder's place also makes opendir fail.
  node(kRootComplex, "not a folder");
  EXPECT_EQ(vant_pcie_pal_is_present(), -1);
  fs::remove(kRootComplex);

  struct Case {
    const char *content;
    int want;
  } cases[] = {
      {"Clock test pass\n", 0}, {"C", 0}, {"clock test pass", -1}, {"FAIL", -1}, {"", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    node(kClockNode, c.content);
    EXPECT_EQ(vant_pcie_pal_is_present(), 0);
    EXPECT_EQ(vant_pcie_clk_get(), c.want);
  }
  fs::remove_all(kRootComplex);
}

// lspci may be missing here: its output, whatever it is, is cut to the buffer and terminated.
TEST(PciePalTest, LspciOutputFitsTheBuffer)
{
  char buf[16];
  memset(buf, 'x', sizeof buf);
  // Passes whether or not lspci exists, since a command that fails still returns 0.
  EXPECT_EQ(vant_pcie_get_lspci(buf, 8), 0);
  EXPECT_LT(strlen(buf), 8u);
  EXPECT_EQ(buf[8], 'x') << "nothing written past size";
  // Size 1 reads nothing; the clearing alone terminates buf.
  EXPECT_EQ(vant_pcie_get_lspci(buf, 1), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(vant_pcie_get_lspci(nullptr, 8), -1);
}

}  // namespace
