// The control socket of the simulated modem inside the daemon under test: one JSON request per
// line, one reply line back (see platform/qmi/vant_modem_sim.h).
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace e2e {

// The reply line of one request, "" when the socket cannot be reached.
inline std::string modem_ctl(const std::string &request)
{
  static const char kName[] = "vant-modem-sim";
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path + 1, kName, sizeof kName - 1);
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof kName);
  std::string reply;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
    std::string line = request + "\n";
    if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char ch;
      while (read(fd, &ch, 1) == 1 && ch != '\n')
        reply += ch;
    }
  }
  if (fd >= 0)
    close(fd);
  return reply;
}

// Sets a state key (value as JSON text) and expects the simulator to take it.
inline void modem_set(const std::string &key, const std::string &json_value)
{
  std::string reply = modem_ctl(R"({"cmd":"set","key":")" + key + R"(","value":)" + json_value + "}");
  EXPECT_NE(reply.find("\"ok\":true"), std::string::npos) << key << " -> " << reply;
}

// The value of a state key as JSON text ("1", "\"present\""), "" when there is none.
inline std::string modem_get(const std::string &key)
{
  std::string reply = modem_ctl(R"({"cmd":"get","key":")" + key + "\"}");
  size_t at = reply.find("\"value\":");
  if (at == std::string::npos)
    return "";
  at += 8;
  size_t end = reply.find_first_of(",}", at);
  return reply.substr(at, end - at);
}

// The elements of an array-valued state key as "a,b,c" without blanks, "" when empty or absent.
inline std::string modem_get_list(const std::string &key)
{
  std::string reply = modem_ctl(R"({"cmd":"get","key":")" + key + "\"}");
  size_t from = reply.find("\"value\":");
  from = from == std::string::npos ? std::string::npos : reply.find('[', from);
  std::string out;
  for (size_t i = from == std::string::npos ? reply.size() : from + 1; i < reply.size() && reply[i] != ']'; i++)
    if (reply[i] != ' ')
      out += reply[i];
  return out;
}

}  // namespace e2e
