// The sandbox that every daemon test runs in, checked from both sides.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
  int status = -1;
  std::string out;
};

std::string read_file(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines_of(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/vant-sandbox-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { system(("rm -rf " + dir_).c_str()); }

  // Runs `sh -c script` in the sandbox with the exchange folder dir_ and extra options.
  Result run(const std::string &script, std::vector<std::string> options = {})
  {
    std::vector<std::string> argv = {VANT_SANDBOX_PATH, "--dir", dir_};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"/bin/sh", "-c", script});

    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char *> args;
      for (auto &a : argv)
        args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    Result r;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
      r.out.append(buf, n);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
  }

  std::string dir_;
};

TEST_F(SandboxTest, EtcIsReadOnlyUnlessAWritableCopyIsAsked)
{
  EXPECT_NE(run("touch /etc/vant_probe").status, 0);
  EXPECT_EQ(run("echo x > /etc/vant_probe && grep -q x /etc/vant_probe && test -r /etc/passwd",
                {"--rw-etc"})
                .status,
            0);
  struct stat st;
  EXPECT_NE(stat("/etc/vant_probe", &st), 0) << "a write inside reached this machine's /etc";
}

TEST_F(SandboxTest, ModuleFoldersAreWritableAndEmptyAtStart)
{
  // The checkout itself is bound in at its own path, which may lie below /tmp.
  std::string launcher = VANT_SANDBOX_PATH;  // <checkout>/tests/sandbox
  std::string tests_dir = launcher.substr(0, launcher.rfind('/'));
  char repo[PATH_MAX];
  ASSERT_NE(realpath((tests_dir + "/..").c_str(), repo), nullptr);
  std::string script =
      std::string("repo=") + repo +
      "; for d in /data /databak /vantnv /vantnvbak /tmp /run /mnt/vendor /dev/socket; do"
      "  top=${repo#$d/}; top=${top%%/*};"
      "  [ -z \"$(ls -A $d | grep -vx \"$top\")\" ] || { echo \"$d not empty\"; exit 1; };"
      "  touch $d/written || exit 1;"
      "done";
  Result first = run(script);
  EXPECT_EQ(first.status, 0) << first.out;
  Result second = run(script);
  EXPECT_EQ(second.status, 0) << "files survived into a new sandbox: " << second.out;
}

// The help shows every option the launcher takes.
TEST_F(SandboxTest, HelpNamesEveryOption)
{
  FILE *p = popen((std::string(VANT_SANDBOX_PATH) + " --help 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string help;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
    help.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
  for (const char *option : {"--dir DIR", "--rw-etc", "--data-size BYTES", "--file SRC:DST",
                             "--ro PATH", "--proc-file SRC:NAME", "--stub-status NAME=N"})
    EXPECT_NE(help.find(option), std::string::npos) << option << " missing from:\n" << help;
}

// A small /data stands for a nearly full partition: writes beyond its size fail, the other
// folders keep their room.
TEST_F(SandboxTest, DataCanBeMadeSmall)
{
  Result r = run("dd if=/dev/zero of=/data/fill bs=4096 count=64 2>/dev/null; echo data=$?;"
                 " dd if=/dev/zero of=/tmp/fill bs=4096 count=64 2>/dev/null; echo tmp=$?;"
                 " echo $(($(stat -c %s /data/fill) / 1024))",
                 {"--data-size", "131072"});
  EXPECT_EQ(r.out, "data=1\ntmp=0\n128\n");
  EXPECT_EQ(run("true", {"--data-size", "128k"}).status, 2);
}

TEST_F(SandboxTest, OnlyLoopbackExists)
{
  Result r = run("tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' '");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"lo"});
}

// The daemon's and the updater's own settings come in; the rest of this machine's stays out.
TEST_F(SandboxTest, OnlyOwnEnvironmentVariablesComeIn)
{
  setenv("VANT_SANDBOX_PROBE", "v", 1);
  setenv("MODFLASH_SANDBOX_PROBE", "m", 1);
  setenv("OTHER_SANDBOX_PROBE", "o", 1);
  Result r = run("echo ${VANT_SANDBOX_PROBE-unset} ${MODFLASH_SANDBOX_PROBE-unset} ${OTHER_SANDBOX_PROBE-unset}");
  for (const char *name : {"VANT_SANDBOX_PROBE", "MODFLASH_SANDBOX_PROBE", "OTHER_SANDBOX_PROBE"})
    unsetenv(name);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "v m unset\n");
}

TEST_F(SandboxTest, KernelLogKeepsEveryLineInOrder)
{
  Result r = run("for i in $(seq 1 100); do sh -c \"echo vant:line$i > /dev/kmsg\"; done");
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> want;
  for (int i = 1; i <= 100; i++)
    want.push_back("vant:line" + std::to_string(i));
  EXPECT_EQ(lines_of(read_file(dir_ + "/kmsg.log")), want);
}

TEST_F(SandboxTest, SystemToolsAreRecordingStubs)
{
  const std::vector<std::string> commands = {
      "reboot",
      "sys_reboot edl",
      "hwclock -w",
      "ntpd -q -n -p 127.0.0.1",
      "systemctl stop vant-at-client.service",
      "usb_composition vantrel n y y y",
      "odm_upgrader backup",
      "poweroff -f",
      "devmem 0x000A01D0",
      "mount -o remount,rw /",
  };
  std::string script;
  for (const auto &c : commands)
    script += c + " || exit 1; ";
  script += "/sbin/reboot -f || exit 1";
  Result r = run(script);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> want = commands;
  want.push_back("reboot -f");
  EXPECT_EQ(lines_of(read_file(dir_ + "/commands.log")), want);

  Result scripted = run("reboot now; echo status=$?", {"--stub-status", "reboot=3"});
  EXPECT_EQ(scripted.out, "status=3\n");
}

TEST_F(SandboxTest, ClockCannotBeSet)
{
  time_t before = time(nullptr);
  Result r = run("date -s \"@$(date +%s)\" >/dev/null 2>&1; echo date=$?; hwclock -s; echo hw=$?");
  EXPECT_EQ(r.out, "date=1\nhw=0\n") << "date must fail; hwclock is the stub";
  EXPECT_LE(std::abs(difftime(time(nullptr), before)), 60.0);
}

TEST_F(SandboxTest, FixturesAreCopiedInAndStatusComesBack)
{
  std::string fixture = dir_ + "/fixture.cfg";
  std::ofstream(fixture) << "V1.2.3\n";
  Result r = run("cat /etc/APfirmwareversion.cfg /sbin/usb/compositions/vantrel &&"
                 " echo more >> /etc/APfirmwareversion.cfg && exit 7",
                 {"--rw-etc", "--file", fixture + ":/etc/APfirmwareversion.cfg", "--file",
                  fixture + ":/sbin/usb/compositions/vantrel"});
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, "V1.2.3\nV1.2.3\n");
  EXPECT_EQ(read_file(fixture), "V1.2.3\n") << "the fixture on this machine stays as it was";

  // /proc files such as "mtd" can be fixtures while the rest of /proc keeps working.
  std::string mtd = dir_ + "/mtd";
  std::ofstream(mtd) << "dev:    size   erasesize  name\nmtd0: 00040000 00020000 \"oeminfo\"\n";
  Result p = run("cat /proc/mtd && grep -q '^Name:' /proc/self/status && test -r /proc/uptime",
                 {"--proc-file", mtd + ":mtd"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, read_file(mtd));
}

}  // namespace
