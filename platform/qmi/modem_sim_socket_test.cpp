// The control socket as a client sees it: one JSON reply per request line, errors as JSON.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "qmi_test_util.h"
#include "vant_modem_sim.h"

namespace {

// Each test starts the simulator, resets its state and connects to the control socket by its
// abstract name.
class ControlSocket : public ::testing::Test {
protected:
  void SetUp() override
  {
    vant_modem_sim_start();
    sim_ctl(R"({"cmd":"reset"})");
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path + 1, VANT_MODEM_SIM_SOCKET_NAME, strlen(VANT_MODEM_SIM_SOCKET_NAME));
    // The length is the family field, the leading NUL and the name, the same length the server
    // binds with.
    socklen_t len =
        socklen_t(offsetof(sockaddr_un, sun_path) + 1 + strlen(VANT_MODEM_SIM_SOCKET_NAME));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), len), 0) << strerror(errno);
  }
  void TearDown() override
  {
    if (fd >= 0)
      close(fd);
  }
  // Loops until every byte is written, since send may take only part of the text.
  void send_all(const std::string &text)
  {
    size_t off = 0;
    while (off < text.size()) {
      ssize_t n = send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
      ASSERT_GT(n, 0) << strerror(errno);
      off += size_t(n);
    }
  }
  // Next reply line; empty when none comes within a generous bound.
  std::string read_line()
  {
    // Bytes after the returned line stay in pending for the next call.
    for (;;) {
      size_t nl = pending.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return line;
      }
      pollfd p{fd, POLLIN, 0};
      // Waits up to 60 s for each read. A timeout or a closed socket returns an empty line.
      if (poll(&p, 1, 60000) <= 0)
        return "";
      char buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0)
        return "";
      pending.append(buf, size_t(n));
    }
  }
  int fd = -1;
  std::string pending;
};

TEST_F(ControlSocket, GoodRequestsAnswerInOrder)
{
  // Two requests in one write, then one split over two writes.
  send_all("{\"cmd\":\"set\",\"key\":\"imei\",\"value\":\"490154203237518\"}\n"
           "{\"cmd\":\"get\",\"key\":\"imei\"}\n{\"cmd\":\"get\",");
  // Completes the third request, whose trailing CR must be stripped before parsing.
  send_all("\"key\":\"ue_mode\"}\r\n");
  ctl_reply set(read_line());
  EXPECT_TRUE(set.ok());
  ctl_reply get(read_line());
  EXPECT_TRUE(get.ok());
  EXPECT_EQ(get.str("value"), "490154203237518");
  ctl_reply mode(read_line());
  EXPECT_EQ(mode.str("value"), "2");

  // A get with no key answers with the whole state under "state".
  send_all("{\"cmd\":\"get\"}\n");
  ctl_reply all(read_line());
  ASSERT_TRUE(all.ok());
  json_object *model = nullptr;
  EXPECT_TRUE(json_object_object_get_ex(all.get("state"), "model", &model));
}

TEST_F(ControlSocket, BadRequestsGetJsonErrorsAndTheLineStaysUsable)
{
  struct row {
    const char *line;
    const char *error;
  } rows[] = {
      {"{\"cmd\":\"get\"", "malformed JSON"},
      {"not json at all", "malformed JSON"},
      {"[1,2]", "not a JSON object"},
      {"{\"cmd\":\"explode\"}", "unknown command"},
      {"{\"key\":\"imei\"}", "missing cmd"},
      {"{\"cmd\":\"get\",\"key\":\"nope\"}", "unknown key"},
      {"{\"cmd\":\"set\",\"key\":\"sn\",\"value\":\"0123456789ABC\"}", "longer than 12"},
      {"{\"cmd\":\"fail\",\"service\":\"gps\",\"msg_id\":1,\"transport\":-1}", "service"},
      {"{\"cmd\":\"fail\",\"service\":\"m2m\",\"msg_id\":70000,\"transport\":-1}", "msg_id"},
      {"{\"cmd\":\"last_request\",\"service\":\"m2m\",\"msg_id\":50}", "no request recorded"},
      {"{\"cmd\":\"indicate\",\"service\":\"dms\",\"msg\":\"nothing\"}", "event_report"},
  };
  // Each bad line must get an error reply containing the expected text, and the same connection
  // then serves the next row.
  for (const row &r : rows) {
    send_all(std::string(r.line) + "\n");
    ctl_reply reply(read_line());
    EXPECT_FALSE(reply.ok()) << r.line;
    EXPECT_NE(reply.str("error").find(r.error), std::string::npos)
        << r.line << " -> " << reply.str("error");
  }

  // A line beyond the limit is refused once, its rest is skipped, and the next line is served.
  std::string huge(VANT_MODEM_SIM_MAX_LINE + 100000, 'x');
  // The over-long line and a valid request go out in one send. The replies must be one refusal,
  // then the model.
  send_all(huge + "\n{\"cmd\":\"get\",\"key\":\"model\"}\n");
  ctl_reply refused(read_line());
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.str("error").find("longer than"), std::string::npos);
  ctl_reply next(read_line());
  EXPECT_TRUE(next.ok());
  EXPECT_EQ(next.str("value"), "ZR501-GL");
}

}  // namespace
