// The test's side of the driven clock of a program run in a process of its own
// (platform_driven_clock.h). POSIX builds only.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "kit_test_util.h"

namespace mftest {

// Listens on a socket named by MODFLASH_CLOCK while it lives and lets each pause of the program
// pass once settled() holds, as FlowClock does for a flow in this process; the wait has a generous
// ceiling, which only a broken simulator reaches, and fails the test when it runs out. onSleep then sees the program's time: the ms of
// all its pauses so far. Programs may connect one after another.
class ClockDriver {
 public:
  ClockDriver(const std::filesystem::path &at, std::function<bool()> settled,
              std::function<void(uint64_t)> onSleep = nullptr)
      : path_(at), settled_(std::move(settled)), onSleep_(std::move(onSleep))
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path_.string().size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(0, bind(listen_, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    EXPECT_EQ(0, listen(listen_, 4));
    SetEnv("MODFLASH_CLOCK", path_.string());
    thread_ = std::thread([this] { Run(); });
  }
  ~ClockDriver()
  {
    stop_ = true;
    thread_.join();
    close(listen_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    UnsetEnv("MODFLASH_CLOCK");
  }
  ClockDriver(const ClockDriver &) = delete;
  ClockDriver &operator=(const ClockDriver &) = delete;

  uint64_t Now() const { return now_; }

 private:
  void Run()
  {
    int program = -1;
    uint32_t ms = 0;
    size_t got = 0;  // bytes of ms received
    while (!stop_) {
      pollfd p{program >= 0 ? program : listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0)
        continue;
      if (program < 0) {
        program = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      ssize_t n = recv(program, reinterpret_cast<char *>(&ms) + got, sizeof ms - got, 0);
      if (n <= 0) {  // the program has ended
        close(program);
        program = -1;
        got = 0;
        continue;
      }
      got += static_cast<size_t>(n);
      if (got < sizeof ms)
        continue;
      got = 0;
      // A wait that runs out proves nothing: the test's idea of settled is wrong.
      if (!WaitUntil([this] { return stop_ || !settled_ || settled_(); }, std::chrono::seconds(60)))
        ADD_FAILURE() << "the simulators did not settle within 60 s, at " << now_ << " ms";
      now_ += ms;
      if (onSleep_)
        onSleep_(now_);
      const char word = 1;
      if (send(program, &word, 1, MSG_NOSIGNAL) != 1) {
        close(program);
        program = -1;
      }
    }
    if (program >= 0)
      close(program);
  }

  std::filesystem::path path_;
  std::function<bool()> settled_;
  std::function<void(uint64_t)> onSleep_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> now_{0};
  std::thread thread_;
};

}  // namespace mftest
