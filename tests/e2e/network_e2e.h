// What the network end-to-end tests share: the simulated modem's control socket, and a daemon
// test whose client keeps the URCs that arrive while it waits for answers.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "daemon_fixture.h"

namespace e2e {

// One control request to the simulated modem in the daemon; the reply line ("" on failure).
inline std::string modem(const std::string &request)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return "";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const char name[] = "vant-modem-sim";
  memcpy(addr.sun_path + 1, name, sizeof name - 1);
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof name);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
    std::string line = request + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
      char buf[4096];
      pollfd p{fd, POLLIN, 0};
      while (reply.find('\n') == std::string::npos && poll(&p, 1, kLimitMs) == 1) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
          break;
        reply.append(buf, size_t(n));
      }
    }
  }
  close(fd);
  return reply;
}

inline void modem_set(const std::string &key, const std::string &json)
{
  std::string reply = modem(R"({"cmd":"set","key":")" + key + R"(","value":)" + json + "}");
  ASSERT_NE(reply.find("\"ok\":true"), std::string::npos) << key << " -> " << reply;
}

// Writes a scenario file for the simulated modem.
inline void scenario(const std::string &path, const std::string &json)
{
  write_file(path, json);
}

class NetworkTest : public DaemonTest {
 protected:
  // The answer text of one command; URCs met on the way are kept.
  std::string at_keep(const std::string &cmd, int *code = nullptr, int limit_ms = kLimitMs)
  {
    uint32_t value = next_value_++;
    EXPECT_EQ(client_->send_command(cmd, value), 0);
    vant_client_frame f;
    EXPECT_EQ(client_->wait_result(value, &f, limit_ms, keep_urc, this), 1) << cmd;
    if (code)
      *code = f.code;
    return vant_client_frame_text(f);
  }
  // Reads URCs until one starting with last has come; false when it did not within the limit.
  bool urcs_until(const std::string &last, int limit_ms = kLimitMs)
  {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      for (const std::string &u : urcs_)
        if (u.compare(0, last.size(), last) == 0)
          return true;
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                         end - std::chrono::steady_clock::now())
                         .count());
      if (left <= 0)
        return false;
      vant_client_frame f;
      if (client_->recv_frame(&f, left) == 1)
        keep_urc(f, this);
    }
  }
  // The SIM service announces the card on its own schedule; only the network's URCs count here.
  static void keep_urc(const vant_client_frame &f, void *self)
  {
    if (f.type != VANT_FRAME_URC)
      return;
    std::string text = vant_client_frame_text(f);
    if (text.rfind("+SIM", 0) != 0)
      static_cast<NetworkTest *>(self)->urcs_.push_back(text);
  }

  std::vector<std::string> urcs_;
};

}  // namespace e2e
