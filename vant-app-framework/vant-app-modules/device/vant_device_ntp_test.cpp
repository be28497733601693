// NTP settings and one synchronisation: the tools it runs, in which order, and what the acts
// store. ping is the real tool (loopback answers, 192.0.2.x is unreachable here); ntpd and
// hwclock are the sandbox's recording stubs.
#include "vant_device_ntp.h"

#include <cstring>

#include "vant_app_device.h"
#include "vant_device_test_util.h"
#include "vant_timer.h"

using namespace device_test;

namespace {

// Log the sandbox stubs append to, one command per line.
const char kCommands[] = "/.sandbox/commands.log";
// The ntpd stub's outcome file: "1" makes ntpd fail. With "0" or no file it succeeds, as the cases
// show.
const char kNtpdStatus[] = "/.sandbox/stub-status/ntpd";

// strncpy bounded at 127 leaves the zeroed last byte as terminator.
vant_ntp_cfg make_cfg(int32_t enable, const char *primary, const char *secondary)
{
  vant_ntp_cfg cfg = {};
  cfg.ntp_enable = enable;
  strncpy(cfg.ntp_primary_timer_serve, primary, sizeof cfg.ntp_primary_timer_serve - 1);
  strncpy(cfg.ntp_second_timer_serve, secondary, sizeof cfg.ntp_second_timer_serve - 1);
  return cfg;
}

class Ntp : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vant_timer_init();
    ASSERT_EQ(vant_device_log_config_init(), 0);
    // Offset into the command log, so commands() sees only what this test ran.
    commands_from_ = read_file(kCommands).size();
  }
  void TearDown() override
  {
    remove_file(kNtpdStatus);
    // Stops the timer so no setting thread fires into a later test.
    vant_device_ntp_timer_stop();
  }
  static vant_ntp_cfg stored()
  {
    vant_ntp_cfg cfg = {};
    vant_dm_read(&g_device_dm, DEVICE_DATA_NTP_CFG_ID, &cfg, sizeof cfg);
    return cfg;
  }
  // The stub commands run since the test began, one per entry.
  std::vector<std::string> commands() const
  {
    std::vector<std::string> out;
    std::string text = read_file(kCommands).substr(commands_from_);
    // Splits on newlines; a trailing part without a newline is dropped.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      out.push_back(text.substr(at, nl - at));
    return out;
  }

  size_t commands_from_ = 0;
};

TEST(NtpServer, NamesThatReachTheTools)
{
  // 127 characters is the longest name allowed, one below VANT_NTP_SERVER_LEN.
  const std::string longest(127, 'a');
  const char *good[] = {"pool.ntp.org", "127.0.0.1", "ntp-1_b.example", "fe80::1%lo", "::1",
                        longest.c_str()};
  for (const char *s : good)
    EXPECT_TRUE(vant_device_ntp_server_valid(s)) << s;
  const std::string too_long(128, 'a');
  // The cases cover an empty name, a leading dash (an option), shell characters, a space, a
  // newline, a leading dot, 128 characters and null.
  const char *bad[] = {"", "-oProxy=x", "host;reboot", "a b", "$(reboot)", "host\n",
                       ".leading", too_long.c_str(), nullptr};
  for (const char *s : bad)
    EXPECT_FALSE(vant_device_ntp_server_valid(s)) << (s ? s : "null");
}

TEST_F(Ntp, SettingThreadTriesPrimaryThenSecondary)
{
  // A running timer could start its own setting thread and add commands to the log mid-case.
  vant_device_ntp_timer_stop();
  const std::string ntpd_a = "ntpd -q -n -p 127.0.0.1";
  const std::string ntpd_b = "ntpd -q -n -p 127.0.0.2";
  const std::string hw = "hwclock -w";
  struct {
    const char *what;
    vant_ntp_cfg cfg;
    const char *ntpd_status;
    std::vector<std::string> commands;
  } cases[] = {
      {"primary syncs", make_cfg(1, "127.0.0.1", "127.0.0.2"), "0", {ntpd_a, hw, hw}},
      {"primary fails", make_cfg(1, "127.0.0.1", "127.0.0.2"), "1", {ntpd_a, ntpd_b}},
      // Only the secondary answers pings: ntpd still tries the primary first.
      {"primary unreachable", make_cfg(1, "192.0.2.1", "127.0.0.2"), "0",
       {"ntpd -q -n -p 192.0.2.1", hw, hw}},
      {"both unreachable", make_cfg(1, "192.0.2.1", "192.0.2.2"), "0", {}},
      {"switched off", make_cfg(0, "127.0.0.1", "127.0.0.2"), "0", {}},
      // A stored name that is no server name never reaches a tool.
      {"bad stored name", make_cfg(1, "-p", "127.0.0.2"), "0", {"ntpd -q -n -p 127.0.0.2", hw, hw}},
  };
  for (auto &c : cases) {
    write_file(kNtpdStatus, c.ntpd_status);
    vant_device_ntp_cfg_put(c.cfg);
    // Each case counts only its own commands.
    commands_from_ = read_file(kCommands).size();
    EXPECT_EQ(vant_device_ntp_setting_thread(nullptr), nullptr);
    EXPECT_EQ(commands(), c.commands) << c.what;
  }
  // The secondary succeeding after a failed primary.
  vant_device_ntp_cfg_put(make_cfg(1, "127.0.0.1", "127.0.0.2"));
  write_file(kNtpdStatus, "1");
  commands_from_ = read_file(kCommands).size();
  // The first run fails through the stub status; removing the file lets the second succeed. Only
  // the success adds hwclock.
  EXPECT_EQ(vant_device_ntp_set("127.0.0.2"), -1);
  remove_file(kNtpdStatus);
  EXPECT_EQ(vant_device_ntp_set("127.0.0.2"), 0);
  EXPECT_EQ(commands(), (std::vector<std::string>{ntpd_b, ntpd_b, hw}));
  // An option-like name is refused before any tool runs.
  EXPECT_EQ(vant_device_ntp_set("-q"), -1);
}

TEST_F(Ntp, InitFallsBackToDefaultsAndSavesThem)
{
  // A record whose names are empty counts as none.
  vant_ntp_cfg empty = make_cfg(0, "", "");
  // Empty names count as no record, so init saves the defaults.
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_NTP_CFG_ID, &empty, sizeof empty), 0);
  EXPECT_EQ(vant_device_ntp_init(), 0);
  vant_ntp_cfg saved = stored();
  EXPECT_EQ(saved.ntp_enable, 1);
  EXPECT_EQ(saved.ntp_proriy, 0);
  EXPECT_TRUE(vant_device_ntp_server_valid(saved.ntp_primary_timer_serve));
  EXPECT_TRUE(vant_device_ntp_server_valid(saved.ntp_second_timer_serve));
  EXPECT_EQ(vant_device_ntp_enable_get(), 1);
  // Started with NTP on: it is running, so it can be stopped.
  EXPECT_EQ(vant_device_ntp_timer_stop(), 0);

  // A stored record is taken as it is; with NTP off the timer stays stopped.
  vant_ntp_cfg off = make_cfg(0, "127.0.0.3", "127.0.0.4");
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_NTP_CFG_ID, &off, sizeof off), 0);
  EXPECT_EQ(vant_device_ntp_init(), 0);
  EXPECT_STREQ(vant_device_ntp_cfg_get().ntp_primary_timer_serve, "127.0.0.3");
  EXPECT_EQ(vant_device_ntp_enable_get(), 0);
  // -1 because init left the timer stopped.
  EXPECT_EQ(vant_device_ntp_timer_stop(), -1);
}

TEST_F(Ntp, SetActStoresAndGetActAnswers)
{
  vant_ntp_cfg start = make_cfg(1, "ntp-a.invalid", "ntp-b.invalid");
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_NTP_CFG_ID, &start, sizeof start), 0);
  vant_device_ntp_cfg_put(start);
  const std::string too_long(128, 'n');
  struct {
    const char *what;
    std::vector<param> params;
    int result;
    int32_t enable;
    const char *primary, *secondary;
  } cases[] = {
      {"no switch", {str(E_DEVICE_NTP_SERVER1, "x.invalid")}, 502, 1, "ntp-a.invalid", "ntp-b.invalid"},
      {"switch -1", {num(E_DEVICE_NTP_ENABLE, -1)}, 3, 1, "ntp-a.invalid", "ntp-b.invalid"},
      {"switch 2", {num(E_DEVICE_NTP_ENABLE, 2)}, 3, 1, "ntp-a.invalid", "ntp-b.invalid"},
      {"primary only",
       {num(E_DEVICE_NTP_ENABLE, 1), str(E_DEVICE_NTP_SERVER1, "192.0.2.7")}, 0, 1, "192.0.2.7",
       "ntp-b.invalid"},
      {"no servers", {num(E_DEVICE_NTP_ENABLE, 1)}, 0, 1, "192.0.2.7", "ntp-b.invalid"},
      {"shell text",
       {num(E_DEVICE_NTP_ENABLE, 1), str(E_DEVICE_NTP_SERVER2, "x;reboot")}, 3, 1, "192.0.2.7",
       "ntp-b.invalid"},
      {"option", {num(E_DEVICE_NTP_ENABLE, 1), str(E_DEVICE_NTP_SERVER1, "-d")}, 3, 1, "192.0.2.7",
       "ntp-b.invalid"},
      {"too long",
       {num(E_DEVICE_NTP_ENABLE, 1), str(E_DEVICE_NTP_SERVER1, "192.0.2.8"),
        str(E_DEVICE_NTP_SERVER2, too_long)},
       3, 1, "192.0.2.7", "ntp-b.invalid"},
      // Off: the servers sent along are ignored.
      {"off", {num(E_DEVICE_NTP_ENABLE, 0), str(E_DEVICE_NTP_SERVER1, "192.0.2.9")}, 0, 0,
       "192.0.2.7", "ntp-b.invalid"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(act_call(vant_device_act_set_ntp, c.params).result, c.result) << c.what;
    vant_ntp_cfg saved = stored();
    EXPECT_EQ(saved.ntp_enable, c.enable) << c.what;
    EXPECT_STREQ(saved.ntp_primary_timer_serve, c.primary) << c.what;
    EXPECT_STREQ(saved.ntp_second_timer_serve, c.secondary) << c.what;
    act_call get(vant_device_act_get_ntp);
    EXPECT_EQ(get.result, 0);
    int32_t enable = -1;
    EXPECT_TRUE(get.int_of(E_DEVICE_NTP_ENABLE, &enable));
    EXPECT_EQ(enable, c.enable) << c.what;
    EXPECT_EQ(get.text(E_DEVICE_NTP_SERVER1), c.primary) << c.what;
    EXPECT_EQ(get.text(E_DEVICE_NTP_SERVER2), c.secondary) << c.what;
  }
  // Switched off, the timer was stopped; switched on, it runs again.
  EXPECT_EQ(vant_device_ntp_timer_stop(), -1);
  // Switched on without servers, it keeps the stored names and starts the timer again.
  EXPECT_EQ(act_call(vant_device_act_set_ntp, {num(E_DEVICE_NTP_ENABLE, 1)}).result, 0);
  EXPECT_EQ(vant_device_ntp_timer_stop(), 0);
}

}  // namespace
