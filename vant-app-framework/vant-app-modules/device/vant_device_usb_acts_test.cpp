// USB mode and PCIe acts against fixture files in the sandbox's /sbin, /data and /sys.
#include "vant_device_usb_acts.h"

#include <cstdlib>

#include "vant_device_test_util.h"
#include "vant_device_usb_pal.h"
#include "vant_timer.h"

using namespace device_test;

namespace {

// Runs the USB mode and PCIe acts against sandbox fixture files. UsbActs writes a composition
// script listing the modes [1,3-5,9] and sets both the mode file and its backup to 9. The mode
// tests check reading, listing, setting within that list, and the adapters' codes when files are
// missing. The PCIe tests create and remove sysfs-like nodes under the fixture paths to drive the
// loopback, role and clock results. The listing test puts a fake lspci first on PATH.
constexpr char kLoopback[] = "/sys/devices/platform/80000.qcom,pcie/debug/pcie_loopback_function";
constexpr char kRootComplex[] = "/sys/devices/platform/1c00000.qcom,pcie";
constexpr char kClockTest[] = "/sys/devices/platform/1c00000.qcom,pcie/ft_pcie_clk_test";

class UsbActs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vant_timer_init(); }
  void SetUp() override
  {
    write_file(VANT_USB_COMPOSITION_SCRIPT, "#!/bin/sh\nusb_mode=[1,3-5,9]\n");
    write_file(VANT_USB_MODE_FILE, "9");
    write_file(VANT_USB_MODE_BACKUP_FILE, "9");
  }
};

TEST_F(UsbActs, ModeIsReadSetWithinTheListAndListed)
{
  act_call get(vant_device_act_get_usb_mode);
  int32_t mode = 0;
  EXPECT_EQ(get.result, 0);
  EXPECT_TRUE(get.int_of(E_DEVICE_USB_MODE, &mode));
  EXPECT_EQ(mode, 9);

  act_call list(vant_device_act_test_usb_mode);
  EXPECT_EQ(list.result, 0);
  EXPECT_EQ(list.text(E_DEVICE_USB_MODE_LIST), "[1,3-5,9]");

  struct {
    std::vector<param> params;
    int result;
    const char *file_after;
  } sets[] = {
      {{}, 502, "9"},
      {{num(E_DEVICE_USB_MODE, 2)}, 3, "9"},  // not in the list: nothing written
      {{num(E_DEVICE_USB_MODE, 6)}, 3, "9"},
      {{num(E_DEVICE_USB_MODE, 4)}, 0, "4"},  // inside the range 3-5
      {{num(E_DEVICE_USB_MODE, 1)}, 0, "1"},
  };
  // A missing or unlisted mode leaves the file at 9. Mode 4 is accepted because it lies inside
  // 3-5. Each accepted value lands in the mode file, and, as the check after the loop shows, the
  // last one lands in the backup too.
  for (const auto &c : sets) {
    act_call set(vant_device_act_set_usb_mode, c.params);
    EXPECT_EQ(set.result, c.result);
    EXPECT_EQ(read_file(VANT_USB_MODE_FILE), c.file_after);
  }
  EXPECT_EQ(read_file(VANT_USB_MODE_BACKUP_FILE), "1");
  act_call again(vant_device_act_get_usb_mode);
  EXPECT_TRUE(again.int_of(E_DEVICE_USB_MODE, &mode));
  EXPECT_EQ(mode, 1);
  // The composition is applied again a second after the last change.
  EXPECT_TRUE(file_gets("/.sandbox/commands.log", "systemctl start vant-at-client.service"));
}

TEST_F(UsbActs, MissingFilesAnswerTheAdaptersCodes)
{
  // Without the mode file, the getter answers the adapter's code 4.
  remove_file(VANT_USB_MODE_FILE);
  act_call get(vant_device_act_get_usb_mode);
  EXPECT_EQ(get.result, 4);

  // A script without a usb_mode list makes listing and setting both answer 6, and the refused set
  // creates no mode file.
  write_file(VANT_USB_COMPOSITION_SCRIPT, "#!/bin/sh\necho no list\n");
  act_call list(vant_device_act_test_usb_mode);
  EXPECT_EQ(list.result, 6);
  act_call set(vant_device_act_set_usb_mode, {num(E_DEVICE_USB_MODE, 1)});
  EXPECT_EQ(set.result, 6);
  EXPECT_FALSE(exists(VANT_USB_MODE_FILE));
}

// Only the fixture nodes this test makes.
void remove_pcie_nodes()
{
  // rmdir removes kRootComplex only once it is empty, so the clock node inside it must go first.
  remove_file(kLoopback);
  remove_file(kClockTest);
  rmdir(kRootComplex);
}

TEST(PcieActs, LoopbackRoleAndClock)
{
  remove_pcie_nodes();
  // Node content decides the state answered: 0 and 1 as written, and 2 for any other content or a
  // missing node.
  struct {
    const char *loopback;  // node content; nullptr: no node
    int32_t state;
  } loops[] = {{"0\n", 0}, {"1\n", 1}, {"x", 2}, {"", 2}, {nullptr, 2}};
  for (const auto &c : loops) {
    SCOPED_TRACE(c.loopback ? c.loopback : "(none)");
    remove_file(kLoopback);
    if (c.loopback)
      write_file(kLoopback, c.loopback);
    act_call get(vant_device_act_get_pcieloopback);
    int32_t state = -1;
    EXPECT_EQ(get.result, 0);
    EXPECT_TRUE(get.int_of(E_DEVICE_PCIE_VALUE, &state));
    EXPECT_EQ(state, c.state);
    act_call check(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, 2)});
    // The loopback check (operation 2) passes only when the state is 1, and it never adds an
    // E_DEVICE_EXT item.
    EXPECT_EQ(check.result, c.state == 1 ? 0 : -1);
    EXPECT_FALSE(check.has(E_DEVICE_EXT));
  }

  // Operations 0 and 1 succeed with nothing added. 5 and -1 fall outside 0..4 and answer 3, and so
  // does a request with no value.
  struct {
    int32_t op;
    int result;
  } plain[] = {{0, 0}, {1, 0}, {5, 3}, {-1, 3}};
  for (const auto &c : plain) {
    act_call set(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, c.op)});
    EXPECT_EQ(set.result, c.result) << c.op;
    EXPECT_FALSE(set.has(E_DEVICE_EXT));
  }
  act_call none(vant_device_act_set_pcie, {});
  EXPECT_EQ(none.result, 3);

  // Without kRootComplex the role is EP and the clock test answers -1. Once the clock node exists
  // under kRootComplex, the role is RC and the clock result follows the node's PASS or FAIL text.
  act_call ep(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, 3)});
  EXPECT_EQ(ep.result, 0);
  EXPECT_EQ(ep.text(E_DEVICE_EXT), "EP");
  act_call no_clock(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, 4)});
  EXPECT_EQ(no_clock.result, -1);

  write_file(kClockTest, "CLK PASS\n");
  act_call rc(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, 3)});
  EXPECT_EQ(rc.text(E_DEVICE_EXT), "RC");
  act_call clock(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, 4)});
  EXPECT_EQ(clock.result, 0);
  write_file(kClockTest, "FAIL\n");
  act_call bad_clock(vant_device_act_set_pcie, {num(E_DEVICE_PCIE_VALUE, 4)});
  EXPECT_EQ(bad_clock.result, -1);
  remove_pcie_nodes();
}

TEST(PcieActs, ListingIsFramedAndBounded)
{
  // lspci is a stand-in on a PATH of this test's own.
  std::string path = getenv("PATH");
  // printf '%0300d' 0 prints 300 zeros, more than VANT_PCIE_LSPCI_MAX. So the answer shows the cut
  // to 194 bytes inside the CR LF framing.
  write_file("/tmp/fakebin/lspci", "#!/bin/sh\nprintf '%0300d' 0\n");
  ASSERT_EQ(chmod("/tmp/fakebin/lspci", 0755), 0);
  setenv("PATH", ("/tmp/fakebin:" + path).c_str(), 1);
  act_call get(vant_device_act_get_pcie);
  // PATH is restored right after the call so that later tests run the real tools.
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(system("rm -rf /tmp/fakebin"), 0);
  EXPECT_EQ(get.result, 0);
  EXPECT_EQ(get.text(E_DEVICE_EXT), "\r\n" + std::string(VANT_PCIE_LSPCI_MAX, '0') + "\r\n");
}

}  // namespace
