// The pm adapter against fixture files: what it writes, where a sequence stops, the host wake-up
// reports and the held-lock list read whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vant_pm_pal.h"
#include "vant_pm_pal_test_util.h"

using pm_test::read_file;
using pm_test::write_file;

namespace {

constexpr char kAutosleep[] = "/sys/power/autosleep";
constexpr char kUsbMode[] = "/sys/devices/platform/8a00000.ssusb/mode";
constexpr char kTcpip[] = "/sys/module/ipam/parameters/vant_gtwake_status";
constexpr char kUsbReport[] = "/sys/module/dwc3_msm/parameters/vant_gtwake_status";
// The file from which the host wake-up test reads the kernel-log marks.
constexpr char kKmsgLog[] = "/.sandbox/kmsg.log";

class PmPal : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Each test starts with freshly emptied fixture files; the pm device node is not created, so
    // ioctl wrappers find it missing.
    ASSERT_EQ(system("rm -rf /sys/power /sys/devices /sys/module && mkdir -p /sys/power "
                     "/sys/devices/platform/8a00000.ssusb /sys/module/ipam/parameters "
                     "/sys/module/dwc3_msm/parameters"),
              0);
    for (const char *f : {kAutosleep, kUsbMode, kTcpip, kUsbReport})
      write_file(f, "");
  }
};

TEST_F(PmPal, AutosleepAndFactorySleep)
{
  EXPECT_EQ(vant_pm_pal_autosleep_set(0), 0);
  EXPECT_EQ(read_file(kAutosleep), "off");
  // Any nonzero flag selects "mem", not only 1.
  EXPECT_EQ(vant_pm_pal_autosleep_set(7), 0);
  EXPECT_EQ(read_file(kAutosleep), "mem");

  write_file(kAutosleep, "");
  EXPECT_EQ(vant_pm_pal_ft_sleep_enter(), 0);
  EXPECT_EQ(read_file(kAutosleep), "mem");
  EXPECT_EQ(read_file(kUsbMode), "none");

  // Without the autosleep file nothing further is written, and no file is created.
  unlink(kAutosleep);
  write_file(kUsbMode, "");
  // Code 4 is the open failure from the autosleep write, which ends the sequence before the USB
  // mode is written.
  EXPECT_EQ(vant_pm_pal_ft_sleep_enter(), 4);
  EXPECT_EQ(read_file(kUsbMode), "");
  EXPECT_NE(access(kAutosleep, F_OK), 0);
}

TEST_F(PmPal, HostWakeUpReports)
{
  // Only marks added after this offset count, so lines from earlier tests don't affect the checks.
  size_t from = read_file(kKmsgLog).size();
  vant_pm_al_notify_wakeup_host_state(1);
  EXPECT_EQ(read_file(kTcpip), "1");
  EXPECT_EQ(read_file(kUsbReport), "1");
  vant_pm_al_notify_wakeup_host_state(2);
  // The flag was reset by the first type 2, so this call writes nothing.
  vant_pm_al_notify_wakeup_host_state(2);  // nothing left to clear
  EXPECT_EQ(read_file(kTcpip), "0");
  EXPECT_EQ(read_file(kUsbReport), "0");
  // Type 9 falls into the default case and writes nothing.
  vant_pm_al_notify_wakeup_host_state(9);
  std::string marks;
  // Polled because the marks reach the log asynchronously; the USB clear is the last mark
  // expected, so the earlier ones are in by then.
  EXPECT_TRUE(pm_test::wait_until([&] {
    marks = read_file(kKmsgLog).substr(from);
    return marks.find("vant:write 0 to USB_REPORT_NAME OK") != std::string::npos;
  }));
  size_t first = marks.find("vant:write 0 to TCPIP_REPORT_NAME OK");
  ASSERT_NE(first, std::string::npos) << marks;
  // Exactly one TCPIP clear mark proves that the second type 2 was skipped.
  EXPECT_EQ(marks.find("vant:write 0 to TCPIP_REPORT_NAME OK", first + 1), std::string::npos);
  EXPECT_NE(marks.find("vant:write 1 to USB_REPORT_NAME OK"), std::string::npos);
}

TEST_F(PmPal, HeldLockListIsReadWhole)
{
  // 210 bytes, well within the 4096-byte buffer, so the whole list must come back.
  std::string list = std::string(200, 'x') + " far_lock\n";
  write_file("/sys/power/wake_lock", list);
  char buf[VANT_PM_WAKE_LOCK_LIST_SIZE] = {};
  ASSERT_EQ(vant_pm_pal_get_wake_lock_name(buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), list);
  ASSERT_EQ(vant_pm_pal_wake_lock("abc"), 0);  // written from the start, the rest kept
  EXPECT_EQ(read_file("/sys/power/wake_lock").substr(0, 4), "abcx");
  unlink("/sys/power/wake_lock");
  // With the file gone, the write reports the open failure code 4.
  EXPECT_EQ(vant_pm_pal_wake_lock("abc"), 4);
}

TEST_F(PmPal, DeviceMissingOrFailing)
{
  unlink("/dev/vant_pm_config");
  vant_pm_mode_level arg = {1, 0};
  // The missing device gives VANT_FILE_OPEN_FAILED (4), not the ioctl failure -1.
  EXPECT_EQ(vant_pm_pal_set_sleep_config(VANT_PM_IOC_SET_SLEEP_CONFIG, &arg), 4);
}

}  // namespace
