// Device state: the figures from their inputs, and the report from the /proc copies this binary's
// sandbox gives it (rewritten here) with a df stand-in.
#include "vant_device_state.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>

#include "vant_device_test_util.h"

using namespace device_test;

namespace {

// Pure computation of the figures; no files are read.
TEST(DeviceState, Figures)
{
  vant_device_cpu_sample a = {"cpu", 100, 7, 50, 850}, b = {"cpu", 150, 7, 100, 950};
  // Wrapped pair: total goes from 4294967290 to 14, which is 20; busy goes from 4294967290 to 4,
  // which is 10; that is 50%.
  vant_device_cpu_sample wrapped_a = {"cpu", 4294967290u, 0, 0, 0}, wrapped_b = {"cpu", 4, 0, 0, 10};
  EXPECT_FLOAT_EQ(vant_device_cpu_load(a, a), 0);  // no time passed
  EXPECT_FLOAT_EQ(vant_device_cpu_load(a, b), 50);
  EXPECT_FLOAT_EQ(vant_device_cpu_load(wrapped_a, wrapped_b), 50);  // counters wrapped

  EXPECT_FLOAT_EQ(vant_device_mem_usage(1000, 250), 75);
  EXPECT_FLOAT_EQ(vant_device_mem_usage(0, 0), 0);
  // Root 3000 of 4000 plus data 1000 of 4000 is 4000 of 8000, which is 50%.
  EXPECT_FLOAT_EQ(vant_device_storage_usage(3000, 4000, 1000, 4000), 50);
  EXPECT_FLOAT_EQ(vant_device_storage_usage(0, 0, 0, 0), 0);  // neither partition read

  struct {
    float value;
    const char *text;
  } texts[] = {
      {12.5f, "12.50%"},
      {100, "100.00%"},
      {0, "0.00%"},
      {std::numeric_limits<float>::quiet_NaN(), "0.00%"},
      {std::numeric_limits<float>::infinity(), "0.00%"},
      {3.4e38f, nullptr},  // the widest float still fits whole
  };
  // An entry with no text has only its ending checked: ".00%" there shows the widest float's
  // digits were not cut off.
  for (const auto &t : texts) {
    char out[VANT_DEVICE_PERCENT_SIZE];
    vant_device_format_percent(t.value, out);
    if (t.text)
      EXPECT_STREQ(out, t.text);
    else
      EXPECT_EQ(std::string(out).substr(std::string(out).size() - 4), ".00%") << out;
  }
}

// Needs writable /proc copies, which SetUp asserts on. It saves stat, meminfo and uptime, and
// TearDown writes them back. A fake df is put first on PATH for the duration.
class DeviceStateReport : public ::testing::Test {
 protected:
  void SetUp() override
  {
    struct stat st;
    ASSERT_TRUE(stat("/proc/uptime", &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        << "no /proc copies: run through ctest";
    saved_ = {read_file("/proc/stat"), read_file("/proc/meminfo"), read_file("/proc/uptime")};
    path_ = getenv("PATH");
    // The fake df's two data lines give root 3000 of 4000 and data 1000 of 4000, so the storage
    // figure is 50%.
    write_file("/tmp/fakebin/df",
               "#!/bin/sh\n"
               "echo 'Filesystem 1K-blocks Used Available Use% Mounted on'\n"
               "echo '/dev/root 4000 3000 1000 75% /'\n"
               "echo '/dev/data 4000 1000 3000 25% /data'\n");
    ASSERT_EQ(chmod("/tmp/fakebin/df", 0755), 0);
    // Prepended so that the shell behind popen finds the fake df before the real one.
    setenv("PATH", ("/tmp/fakebin:" + path_).c_str(), 1);
  }
  void TearDown() override
  {
    setenv("PATH", path_.c_str(), 1);
    ASSERT_EQ(system("rm -rf /tmp/fakebin"), 0);
    write_file("/proc/stat", saved_[0]);
    write_file("/proc/meminfo", saved_[1]);
    write_file("/proc/uptime", saved_[2]);
  }

  std::vector<std::string> saved_;
  std::string path_;
};

TEST_F(DeviceStateReport, AllFiveFigures)
{
  // 33554433 is 2^25+1, which a float's 24-bit mantissa cannot hold; parsing through double keeps
  // the whole value.
  write_file("/proc/uptime", "33554433.50 1.00\n");  // beyond what a float holds exactly
  act_call call(vant_device_act_get_dev_state);
  ASSERT_EQ(call.result, 0);
  EXPECT_TRUE(call.encoded);
  // The stat copy is static, so both samples are equal, elapsed is 0, and the load is 0.00%.
  EXPECT_EQ(call.text(E_DEVICE_CPU_USAGE), "0.00%");  // the copy does not move
  EXPECT_EQ(call.text(E_DEVICE_MEM_USAGE), "75.00%");
  EXPECT_EQ(call.text(E_DEVICE_STORAGE_USAGE), "50.00%");
  EXPECT_TRUE(std::regex_match(call.text(E_DEVICE_LOCAL_TIME),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC.*)")))
      << call.text(E_DEVICE_LOCAL_TIME);
  int32_t up = 0;
  EXPECT_TRUE(call.int_of(E_DEVICE_UPTIME, &up));
  EXPECT_EQ(up, 33554433);
}

TEST_F(DeviceStateReport, MissingFiguresAreLeftOutAndTheRestStillGoes)
{
  // With the files gone, each open fails and that figure is left out.
  remove_file("/proc/meminfo");
  remove_file("/proc/uptime");
  remove_file("/proc/stat");
  // A df that prints only its header matches no partition, so each partition is either reset or
  // left at 0 of 0.
  write_file("/tmp/fakebin/df", "#!/bin/sh\necho 'Filesystem 1K-blocks Used Available Use% Mounted on'\n");
  act_call call(vant_device_act_get_dev_state);
  ASSERT_EQ(call.result, 0);
  EXPECT_TRUE(call.encoded);
  EXPECT_FALSE(call.has(E_DEVICE_CPU_USAGE));
  EXPECT_FALSE(call.has(E_DEVICE_MEM_USAGE));
  EXPECT_FALSE(call.has(E_DEVICE_UPTIME));
  EXPECT_EQ(call.text(E_DEVICE_STORAGE_USAGE), "0.00%");  // no partition: 0 of 0
  EXPECT_TRUE(call.has(E_DEVICE_LOCAL_TIME));

  // Only uptime is restored for the second call; its fraction is dropped.
  write_file("/proc/uptime", "12345.67 1.00\n");
  act_call up_only(vant_device_act_get_dev_state);
  int32_t up = 0;
  EXPECT_TRUE(up_only.int_of(E_DEVICE_UPTIME, &up));
  EXPECT_EQ(up, 12345);
}

}  // namespace
