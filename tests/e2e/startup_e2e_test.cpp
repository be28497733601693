// Start-up order, start-up files and shutdown of the real daemon.
#include <dirent.h>
#include <fcntl.h>

#include <map>

#include "daemon_fixture.h"

namespace e2e {
namespace {

class StartupTest : public DaemonTest {};

// The radio-state file decides the probe's mark and whether the low-power check runs at the end.
TEST_F(StartupTest, MarksComeInOrderAndTheFilesExist)
{
  struct Case {
    const char *name;
    const char *radio_state;  // content, or nullptr for no file
    const char *probe_mark;   // as the shell echoes it
    bool low_power_check;
  } cases[] = {
      {"no radio state", nullptr, "vant:[get_radio_state_info] open error!", false},
      {"one byte", "1", "vant:[get_radio_state_info]read error", false},
      {"two bytes", "13", "vant:[get_radio_state_info]read ok", true},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.name);
    SetUp();
    system("rm -rf /data/mbimd");
    if (tc.radio_state) {
      system("mkdir -p /data/mbimd/0");
      std::ofstream("/data/mbimd/0/radio_state") << tc.radio_state;
    }
    start();
    EXPECT_TRUE(exists(kDoneFile));
    EXPECT_TRUE(exists("/vantnv/file_stat"));
    const std::string lpw = "vant:Vant_PC_set_lpw_mode_by_sim_status exec";
    if (tc.low_power_check) {
      ASSERT_TRUE(wait_until([&] { return kmsg().find(lpw) != std::string::npos; }));
    }

    std::vector<std::string> lines = lines_of(kmsg());
    std::vector<std::string> want = {"vant:sock_server_init start", "vant:core early_init begin",
                                     "vant:core_module_init begin", tc.probe_mark,
                                     "vant:oem_early_init begin",  "vant:module_init begin",
                                     "vant:module_init end",       "[get_set_boot_times] ",
                                     kInitedMark};
    if (tc.low_power_check)
      want.push_back(lpw);
    std::vector<int> at = find_in_order(lines, want);
    for (size_t i = 0; i < want.size(); i++)
      EXPECT_GE(at[i], 0) << "missing or out of order: " << want[i] << "\nkernel log:\n" << kmsg();
    if (!tc.low_power_check) {
      EXPECT_EQ(kmsg().find("Vant_PC_set_lpw_mode_by_sim_status"), std::string::npos);
    }
    EXPECT_EQ(stop(SIGTERM), 0);
  }
}

TEST_F(StartupTest, SigtermAndSigintEndAfterTheExitHooksInOrder)
{
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    SetUp();
    start();
    int status = stop(sig);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(read_file(kDaemonOut).find("oops! stop!!!\n"), std::string::npos);
    std::vector<std::string> want = {"app usim resource clean.",    "app device resource clean.",
                                     "app network resource clean.", "pm resource clean.",
                                     "app diag resource clean.",    "app gnss resource clean.",
                                     "misc resource clean."};
    std::vector<int> at = find_in_order(lines_of(read_file(kDaemonLog)), want);
    for (size_t i = 0; i < want.size(); i++)
      EXPECT_GE(at[i], 0) << "missing or out of order: " << want[i];
  }
}

// A client that vanishes before its answer, or a stray SIGPIPE, leaves the daemon serving.
TEST_F(StartupTest, SigpipeDoesNotEndTheDaemon)
{
  start();
  for (int i = 0; i < 20; i++) {
    vant_client gone;
    ASSERT_EQ(gone.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
    ASSERT_EQ(gone.send_command(std::string(20000, 'A'), 1), 0);
  }
  kill(pid(), SIGPIPE);
  // The gone clients' places are free at once.
  vant_client c;
  vant_client_frame f;
  ASSERT_EQ(c.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  ASSERT_EQ(c.send_command("AT", 77), 0);
  ASSERT_EQ(c.wait_result(77, &f, kLimitMs), 1);
  EXPECT_EQ(vant_client_frame_text(f), "\r\nOK\r\n");
  EXPECT_TRUE(alive());
}

TEST_F(StartupTest, EveryDescriptorIsCloseOnExec)
{
  start();
  vant_client c;
  connect_and_check(c);  // a client connection is open too
  std::string dir = "/proc/" + std::to_string(pid()) + "/fdinfo";
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int checked = 0;
  while (dirent *e = readdir(d)) {
    int fd = atoi(e->d_name);
    if (e->d_name[0] == '.' || fd <= 2)
      continue;
    std::istringstream info(read_file(dir + "/" + e->d_name));
    std::string key, flags;
    while (info >> key && key != "flags:")
      ;
    // A descriptor the daemon closed since the walk began (a file it read for a moment) has no
    // information left: nothing to check.
    if (!(info >> flags))
      continue;
    std::string target(256, '\0');
    ssize_t n = readlink(("/proc/" + std::to_string(pid()) + "/fd/" + e->d_name).c_str(), &target[0], target.size());
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_NE(std::stoul(flags, nullptr, 8) & O_CLOEXEC, 0u) << "fd " << fd << " " << target;
    checked++;
  }
  closedir(d);
  EXPECT_GT(checked, 0);
}

// A client that connects the moment the socket opens, while modules and their AT tables are still
// coming up: each command waits for the tables and gets its whole answer, never a bare OK nor the
// error of a row that is not in yet.
TEST_F(StartupTest, CommandsSentWhileStartingGetTheirWholeAnswers)
{
  launch();
  vant_client c;
  ASSERT_EQ(c.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  const bool early = kmsg().find(kInitedMark) == std::string::npos;
  const struct {
    const char *cmd;
    std::string want;
  } cases[] = {
      {"ATE?", "\r\n001\r\n\r\nOK\r\n"},  // the AT module's own table comes last
      {"AT+CGMI", ok("Korelis Wireless S.a.r.l.")},
      {"AT", "\r\nOK\r\n"},
  };
  const uint32_t n = sizeof cases / sizeof cases[0], count = 10 * n;
  for (uint32_t value = 0; value < count; value++)
    ASSERT_EQ(c.send_command(cases[value % n].cmd, value), 0);
  // A command answered by the AT module itself may overtake one that waits for an act. Indications
  // of the starting modules (such as "+SIM READY") may come in between: they answer nothing.
  std::map<uint32_t, std::string> answers;
  while (answers.size() < count) {
    vant_client_frame f;
    ASSERT_EQ(c.recv_frame(&f, kLimitMs), 1) << answers.size() << " answers";
    if (f.type == VANT_FRAME_URC)
      continue;
    EXPECT_TRUE(answers.emplace(f.msg_value, vant_client_frame_text(f)).second) << f.msg_value;
  }
  for (uint32_t value = 0; value < count; value++)
    EXPECT_EQ(answers[value], cases[value % n].want) << cases[value % n].cmd << " " << value;
  RecordProperty("sent_before_start_up_ended", early ? 1 : 0);
}

}  // namespace
}  // namespace e2e
