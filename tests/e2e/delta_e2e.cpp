// The delta update end to end: the updater's delta driver (modflash-delta) on a pty, the AT relay
// and the daemon with its simulated modem. The driver's program folder, logs and package live in
// the test's temporary folder; the test plays the module's restart by taking the port off the
// device list and putting it back, and gives the modem its new revision meanwhile.

#include "relay_e2e.h"

namespace e2e {
namespace {

constexpr char kOldRevision[] = "ZR501GL_V1.0.0.07";
constexpr char kDeltaFile[] = "/data/delta.zip";
constexpr char kAtPort[] = "USB\\VID_3C5A&PID_0100&MI_02\\6&1A2B&0&0002\tVantrel USB AT Port (COM7)\t\n";
constexpr int kRunLimitMs = 300000;  // only keeps a broken run from hanging

struct updater_run {
  int code = -1;
  std::vector<std::string> out;  // one window message a line
  std::string err;
  std::string text() const
  {
    std::string t;
    for (const std::string &l : out)
      t += l + "\n";
    return t + err;
  }
  std::vector<int> progress() const
  {
    std::vector<int> p;
    for (const std::string &l : out)
      if (l.rfind("8528 ", 0) == 0)
        p.push_back(std::stoi(l.substr(5)));
    return p;
  }
  std::string line_with(const std::string &text) const
  {
    for (const std::string &l : out)
      if (l.find(text) != std::string::npos)
        return l;
    return "";
  }
};

class DeltaTest : public RelayTest {
 protected:
  void SetUp() override
  {
    RelayTest::SetUp();
    std::string copy = "cp '" MODFLASH_DELTA_PATH "' '" + dir_ + "/modflash-delta'";
    ASSERT_EQ(system(copy.c_str()), 0);
    // The delta verbs are empty by default; the start command is the device service's +DELTA.
    write_file(dir_ + "/ATSettings.ini",
               "[PROJECT_TYPE]\nMODULE=Common\n[MARK_TYPE]\nCGMR=AT+CGMR\nGTUDSET=AT+GTUDSET\nGTUD=AT+GTUD\n"
               "GTUDCHECK=AT+GTUDCHECK\nGTDELTA=AT+DELTA\n");
    devices(true);
    start_with_relay(std::string(R"({"revision":")") + kOldRevision + "\"}");
  }

  // The device list with or without the module's AT port, never seen half written.
  void devices(bool with_port)
  {
    write_file(dir_ + "/devices.new", with_port ? kAtPort : "");
    ASSERT_EQ(rename((dir_ + "/devices.new").c_str(), (dir_ + "/devices.txt").c_str()), 0);
  }

  // Runs the driver on COM7 with the package. Once the start command is taken the port leaves the
  // device list, the modem gets new_revision (none when empty), and the port comes back when the
  // driver has seen it gone and waits for its return.
  updater_run update(const std::string &package, const std::string &new_revision)
  {
    write_file(dir_ + "/delta.zip", package);
    int out[2], err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      if (chdir(dir_.c_str()) != 0)
        _exit(126);
      setenv("MODFLASH_COM_DIR", dir_.c_str(), 1);
      setenv("MODFLASH_DEVICES", (dir_ + "/devices.txt").c_str(), 1);
      setenv("MODFLASH_TIME_SCALE", "1000", 1);  // fixed pauses shrink; answers keep their time-outs
      execl("./modflash-delta", "modflash-delta", "7", "delta.zip", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    updater_run run;
    std::string partial;
    enum { transfer, restarting, back } phase = transfer;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs);
    for (bool out_open = true, err_open = true; (out_open || err_open) && std::chrono::steady_clock::now() < end;) {
      pollfd fds[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
      if (poll(fds, 2, 1000) <= 0)
        continue;
      char buf[65536];
      for (int i = 0; i < 2; i++) {
        if (!fds[i].revents)
          continue;
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          (i == 0 ? out_open : err_open) = false;
          continue;
        }
        if (i == 1) {
          run.err.append(buf, static_cast<size_t>(n));
          continue;
        }
        partial.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
          run.out.push_back(partial.substr(0, nl));
      }
      if (phase == transfer && !run.line_with("Get and check delta informations success").empty()) {
        if (!new_revision.empty()) {
          std::string set = std::string(VANT_MODEM_TOOL) + " set revision " + new_revision + " >/dev/null";
          EXPECT_EQ(system(set.c_str()), 0);
        }
        devices(false);
        phase = restarting;
      }
      if (phase == restarting && run.err.find("port COM7 left") != std::string::npos &&
          !run.line_with("Waiting device reboot").empty()) {
        devices(true);
        phase = back;
      }
    }
    if (!partial.empty())
      run.out.push_back(partial);
    close(out[0]);
    close(err[0]);
    int status = -1;
    if (std::chrono::steady_clock::now() >= end)
      kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // The relayed lines that start with prefix, with their answers.
  std::vector<at_relay_exchange> exchanges(const std::string &prefix) const
  {
    std::vector<at_relay_exchange> found;
    for (const at_relay_exchange &e : relay_->transcript())
      if (e.line.rfind(prefix, 0) == 0)
        found.push_back(e);
    return found;
  }
  static bool same_file(const std::string &path, const std::string &bytes) { return read_file(path) == bytes; }
};

TEST_F(DeltaTest, PackagesGoThroughAndEachReplacesTheFileWhole)
{
  const std::string first = random_bytes(1000000, 1);
  updater_run run = update(first, "ZR501GL_V1.0.0.08");
  EXPECT_EQ(run.code, 0) << run.text();
  EXPECT_TRUE(same_file(kDeltaFile, first));
  EXPECT_EQ(run.progress(), (std::vector<int>{40, 80, 81, 82, 100})) << run.text();
  EXPECT_EQ(run.out.back(), "8526 0");
  std::string compared = run.line_with("Step 11: Before=[");
  size_t before = compared.find(kOldRevision), after = compared.find("ZR501GL_V1.0.0.08");
  EXPECT_TRUE(before != std::string::npos && after != std::string::npos && before < after) << compared;
  // Two packets, each taken after its prompt; the digest check and the start command answer OK.
  std::vector<at_relay_exchange> packets = exchanges("AT+GTUD=");
  ASSERT_EQ(packets.size(), 2u);
  for (const at_relay_exchange &p : packets)
    EXPECT_EQ(p.answer, "\r\n> \r\nOK\r\n") << p.line;
  ASSERT_EQ(exchanges("AT+GTUDCHECK=").size(), 1u);
  EXPECT_EQ(exchanges("AT+GTUDCHECK=")[0].answer, "\r\nOK\r\n");
  ASSERT_EQ(exchanges("AT+DELTA=1").size(), 1u);
  EXPECT_EQ(exchanges("AT+DELTA=1")[0].answer, "\r\nOK\r\n");
  EXPECT_NE(read_file(dir_ + "/Modflash_Foat.log").find("FoatUpdate SUCCEED"), std::string::npos);

  // Shorter packages whose last packet is two or one zero bytes (checksum 0, as a zip's empty
  // comment length gives): each is taken and leaves no tail of the file before it.
  struct {
    size_t zeros;
    const char *revision;
  } cases[] = {{2, "ZR501GL_V1.0.0.09"}, {1, "ZR501GL_V1.0.0.10"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.revision);
    const std::string shorter = random_bytes(523264, static_cast<unsigned>(c.zeros) + 1) + std::string(c.zeros, '\0');
    run = update(shorter, c.revision);
    EXPECT_EQ(run.code, 0) << run.text();
    EXPECT_TRUE(same_file(kDeltaFile, shorter));
    EXPECT_EQ(run.progress(), (std::vector<int>{40, 80, 81, 82, 100})) << run.text();
    EXPECT_EQ(exchanges("AT+GTUD=523264,").back().answer, "\r\n> \r\nOK\r\n");
    at_relay_exchange last = exchanges("AT+GTUD=").back();
    EXPECT_EQ(last.line, "AT+GTUD=" + std::to_string(c.zeros) + ",0,1");
    EXPECT_EQ(last.answer, "\r\n> \r\nOK\r\n");
  }
}

TEST_F(DeltaTest, AnUnchangedRevisionFailsTheRunAndNothingIsSentAgain)
{
  const std::string package = random_bytes(1000, 7);
  updater_run run = update(package, "");
  EXPECT_EQ(run.code, 1) << run.text();
  EXPECT_TRUE(same_file(kDeltaFile, package));
  // One packet of a count of one: 80, then the digest check and the start command; no 100.
  EXPECT_EQ(run.progress(), (std::vector<int>{80, 81, 82})) << run.text();
  EXPECT_EQ(run.out.back(), "8527 0");
  std::string revision = std::string("[\"") + kOldRevision + "\"]";
  EXPECT_NE(run.line_with("Step 11: Before=[").find(revision + ", After=" + revision), std::string::npos)
      << run.line_with("Step 11: Before=[");
  for (const char *command : {"AT+GTUDSET=", "AT+GTUD=", "AT+GTUDCHECK=", "AT+DELTA="})
    EXPECT_EQ(exchanges(command).size(), 1u) << command;
  EXPECT_NE(read_file(dir_ + "/Modflash_Foat.log").find("FoatUpdate FAILED"), std::string::npos);
}

}  // namespace
}  // namespace e2e
