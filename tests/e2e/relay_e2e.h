// The daemon with the AT relay in front of it: the module's AT port as a PC sees it, a pty whose
// slave is linked as COM7 in a temporary folder of the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <memory>
#include <thread>

#include "at_relay.h"
#include "daemon_fixture.h"

namespace e2e {

constexpr int kCom = 7;
constexpr char kRelayScenario[] = "/tmp/relay-e2e-scenario.json";

// The test's end of the port, as the updater opens it.
class test_port {
 public:
  explicit test_port(const std::string &path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
  {
    EXPECT_GE(fd_, 0) << path;
  }
  ~test_port()
  {
    if (fd_ >= 0)
      close(fd_);
  }
  test_port(const test_port &) = delete;
  test_port &operator=(const test_port &) = delete;

  void send(const std::string &bytes)
  {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the port shows until the text read ends with one of the ends (or the limit passes).
  std::string read_until(const std::vector<std::string> &ends)
  {
    std::string got;
    auto done = [&] {
      for (const std::string &e : ends)
        if (got.size() >= e.size() && got.compare(got.size() - e.size(), e.size(), e) == 0)
          return true;
      return false;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0)
        continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // Exactly the text, read as it comes.
  std::string read_text(const std::string &text) { return read_until({text}); }

 private:
  int fd_;
};

class RelayTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    char tmpl[] = "/tmp/relay-e2e.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override
  {
    if (relay_thread_.joinable()) {
      relay_->stop();
      relay_thread_.join();
    }
    relay_.reset();
    DaemonTest::TearDown();
    unlink(kRelayScenario);
    EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }

  // Starts the daemon on the scenario, then the relay on dir_/COM7.
  void start_with_relay(const std::string &scenario, at_relay_port port = at_relay_port::updater)
  {
    write_file(kRelayScenario, scenario);
    start({{"VANT_MODEM_SCENARIO", kRelayScenario}});
    relay_ = std::make_unique<at_relay>(port);
    ASSERT_EQ(relay_->open(dir_, kCom, kLimitMs), 0);
    relay_thread_ = std::thread([this] { relay_->run(); });
  }
  std::string port_path() const { return dir_ + "/COM" + std::to_string(kCom); }

  // The command lines the relay has passed on, in order.
  std::vector<std::string> relayed_lines() const
  {
    std::vector<std::string> lines;
    for (const at_relay_exchange &e : relay_->transcript())
      lines.push_back(e.line);
    return lines;
  }

  std::string dir_;
  std::unique_ptr<at_relay> relay_;
  std::thread relay_thread_;
};

}  // namespace e2e
