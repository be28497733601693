// The command-line client against a simulated modem running in this test process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vant_modem_sim.h"

namespace {

struct run_result {
  int status;
  std::string out;
};

// Runs the tool with the arguments; its standard output and exit status.
run_result run_tool(std::vector<std::string> args)
{
  int fds[2];
  if (pipe(fds) != 0)
    return {-1, ""};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char *> argv;
    static char tool[] = VANT_MODEM_TOOL;
    argv.push_back(tool);
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool, argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    out.append(buf, size_t(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(VantModemTool, GetSetSendAndExitStatus)
{
  vant_modem_sim_start();
  vant_modem_sim_control(R"({"cmd":"reset"})");

  run_result set = run_tool({"set", "imei", "490154203237518"});
  EXPECT_EQ(set.status, 0) << set.out;
  run_result get = run_tool({"get", "imei"});
  EXPECT_EQ(get.status, 0);
  // A digit string stays a string: the tool does not turn it into a number.
  EXPECT_NE(get.out.find("\"value\":\"490154203237518\""), std::string::npos) << get.out;

  run_result bands = run_tool({"set", "lte_bands", "[1,3,7]"});
  EXPECT_EQ(bands.status, 0) << bands.out;

  run_result sent = run_tool({"send", R"({"cmd":"nv_set","id":71,"text":"x"})"});
  EXPECT_EQ(sent.status, 0) << sent.out;

  struct row {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{"set", "no_such_key", "1"}, 1},          // the simulator refuses: its error is printed
      {{"send", R"({"cmd":"explode"})"}, 1},
      {{"send", "{not json"}, 2},                // refused before sending
      {{"set", "lte_bands", "[1,"}, 2},
      {{"frobnicate"}, 2},
      {{}, 2},
  };
  for (const row &r : rows) {
    run_result res = run_tool(r.args);
    EXPECT_EQ(res.status, r.status) << (r.args.empty() ? "" : r.args[0]) << ": " << res.out;
    if (r.status == 1) {
      EXPECT_NE(res.out.find("\"ok\":false"), std::string::npos) << res.out;
    }
  }
}

}  // namespace
