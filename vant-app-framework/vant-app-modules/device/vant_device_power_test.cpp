// Power, reset and factory acts: what they start (the sandbox's recording stubs), the flag file
// and the customer information file.
#include "vant_device_power.h"

#include "vant_app_device.h"
#include "vant_device_test_util.h"

using namespace device_test;

namespace {

constexpr char kCommands[] = "/.sandbox/commands.log";
constexpr char kKmsg[] = "/.sandbox/kmsg.log";

// Command lines recorded since the start of the test.
class Power : public ::testing::Test {
 protected:
  void SetUp() override
  {
    from_ = read_file(kCommands).size();
    kmsg_from_ = read_file(kKmsg).size();
  }
  std::string recorded() const { return read_file(kCommands).substr(from_); }
  std::string kmsg() const { return read_file(kKmsg).substr(kmsg_from_); }
  // Waits (bounded) until line is recorded.
  bool records(const std::string &line) const
  {
    return eventually([&] { return ("\n" + recorded()).find("\n" + line + "\n") != std::string::npos; });
  }
  template <class Cond>
  static bool eventually(Cond cond)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  size_t from_ = 0;
  size_t kmsg_from_ = 0;
};

TEST_F(Power, CfunRestartsOnlyForFunction15Alone)
{
  struct {
    std::vector<param> params;
    int result;
  } refused[] = {
      {{}, -1},
      {{num(E_DEVICE_CFUN_RST, 1)}, -1},
      {{num(E_DEVICE_CFUN_FUN, 1)}, 302},  // left to the modem
      {{num(E_DEVICE_CFUN_FUN, 0)}, 302},
      {{num(E_DEVICE_CFUN_FUN, 15), num(E_DEVICE_CFUN_RST, 1)}, -1},
  };
  for (const auto &c : refused) {
    act_call call(vant_device_act_set_cfun, c.params);
    EXPECT_EQ(call.result, c.result);
  }

  act_call call(vant_device_act_set_cfun, {num(E_DEVICE_CFUN_FUN, 15)});
  EXPECT_EQ(call.result, 0);
  EXPECT_TRUE(records("sys_reboot")) << recorded();
  // Each reboot marks the start of its thread before its act returns, and the kernel log keeps
  // the order of the marks: a reboot started by a refused call would show before this one's.
  ASSERT_TRUE(eventually([&] { return kmsg().find("cread cfun thread ok") != std::string::npos; }));
  std::string marks = kmsg();
  EXPECT_EQ(marks.find("cread cfun thread"), marks.rfind("cread cfun thread")) << marks;
}

TEST_F(Power, RebootAndPowerOffReachOnlyTheStubs)
{
  act_call reboot(vant_device_act_reboot);
  EXPECT_EQ(reboot.result, 0);
  EXPECT_TRUE(records("reboot"));
  act_call off(vant_device_act_power_off);
  EXPECT_EQ(off.result, 0);
  EXPECT_TRUE(records("poweroff -f"));

  // The delta start is an indication nobody in the daemon listens to.
  act_call delta(vant_device_act_set_delta, {num(E_DEVICE_DELTA_PARAM, 1)});
  EXPECT_EQ(delta.result, 0);
}

TEST_F(Power, FactoryResetFlagIsReportedAndMadeWhenMissing)
{
  struct {
    const char *content;  // nullptr: no file
    int32_t reported;
  } cases[] = {{"2\n", 2}, {"1\n", 1}, {"0\n", 0}, {"", 0}, {"x\n", 0}, {nullptr, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(none)");
    remove_file(VANT_FACTORY_FLAG_FILE);
    if (c.content)
      write_file(VANT_FACTORY_FLAG_FILE, c.content);
    act_call call(vant_device_act_get_factorey_reset_state);
    EXPECT_EQ(call.result, 0);
    int32_t flag = -1;
    EXPECT_TRUE(call.int_of(E_DEVICE_FACTORY_RESET_STATE, &flag));
    EXPECT_EQ(flag, c.reported);
    EXPECT_EQ(read_file(VANT_FACTORY_FLAG_FILE), c.content ? c.content : "0\n");
  }
  remove_file(VANT_FACTORY_FLAG_FILE);
}

TEST(CustomInfo, ValuesAfterTheirKeys)
{
  struct {
    const char *text;
    const char *sw, *hw, *webui;
  } cases[] = {
      {"SW_VER:<V1.2>\nHW_VER:<H3>\nWEBUI_VER:<W4>\n", "V1.2", "H3", "W4"},
      {"SW_VER:<V1.2> HW_VER:<H3>\tWEBUI_VER:<W4>", "V1.2", "H3", "W4"},
      {"SW_VER:<>\nHW_VER:<\nWEBUI_VER:\n", "", "", ""},  // too short for a value
      {"SW_VER:<1>\n", "1", "", ""},
      {"", "", "", ""},
      // The prefix is skipped by length, not compared.
      {"ABCDEFGHxyz1 12345678a! WEBUI_VER:<abc>", "xyz", "a", "abc"},
      // A token is at most 31 characters: the rest of a longer one is lost.
      {"SW_VER:<0123456789012345678901234567890123> HW_VER:<h> WEBUI_VER:<w>",
       "0123456789012345678901", "h", "w"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    vant_device_custom_info info;
    vant_device_parse_custom_info(c.text, &info);
    EXPECT_STREQ(info.sw, c.sw);
    EXPECT_STREQ(info.hw, c.hw);
    EXPECT_STREQ(info.webui, c.webui);
  }
}

TEST(CustomInfo, FileMadeWithDefaultsWhenMissing)
{
  remove_file(VANT_CUSTOM_INFO_FILE);
  for (int round = 0; round < 2; round++) {
    act_call call(vant_device_act_get_custom_info);
    EXPECT_EQ(call.result, 0);
    EXPECT_TRUE(call.encoded);
    EXPECT_EQ(call.text(E_DEVICE_SW_VERSION), "1");
    EXPECT_EQ(call.text(E_DEVICE_HW_VERSION), "2");
    EXPECT_EQ(call.text(E_DEVICE_WEBUI_VERSION), "3");
    EXPECT_EQ(read_file(VANT_CUSTOM_INFO_FILE), "SW_VER:<1>\nHW_VER:<2>\nWEBUI_VER:<3>\n");
  }
  write_file(VANT_CUSTOM_INFO_FILE, "SW_VER:<V1.2>\nHW_VER:<H3>\nWEBUI_VER:<W4>\n");
  act_call call(vant_device_act_get_custom_info);
  EXPECT_EQ(call.text(E_DEVICE_SW_VERSION), "V1.2");
  EXPECT_EQ(call.text(E_DEVICE_WEBUI_VERSION), "W4");
  remove_file(VANT_CUSTOM_INFO_FILE);
}

}  // namespace
