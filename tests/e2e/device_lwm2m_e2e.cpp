// +GTLWMCONF against a small LwM2M client stand-in listening on the client's socket path: the
// request records it receives and the answers it gives, as an AT client sees them.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "device_acts_e2e.h"

namespace e2e {
namespace {

constexpr char kSocketPath[] = "/data/vant_lwm2m_at_domain_socket";
constexpr size_t kRecord = 0x5E4;

using record = std::vector<uint8_t>;

record reply(uint16_t type, const void *payload, size_t len)
{
  record r(kRecord, 0);
  r[0] = static_cast<uint8_t>(type);
  r[1] = static_cast<uint8_t>(type >> 8);
  memcpy(r.data() + 4, payload, len);
  return r;
}

// Serves connections one after another until stopped: each request record is kept, and answered
// with the next queued reply when the request is a query (set flag 0).
class lwm2m_client_stub {
 public:
  explicit lwm2m_client_stub(std::vector<record> replies) : replies_(std::move(replies))
  {
    unlink(kSocketPath);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, kSocketPath);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(fd_, 4), 0);
    EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~lwm2m_client_stub()
  {
    EXPECT_EQ(write(stop_[1], "x", 1), 1);
    thread_.join();
    close(fd_);
    close(stop_[0]);
    close(stop_[1]);
    unlink(kSocketPath);
  }
  std::vector<record> requests()
  {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  void serve()
  {
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0)
        continue;
      if (p[1].revents)
        return;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0)
        continue;
      record req;
      uint8_t buf[kRecord];
      while (req.size() < kRecord) {
        ssize_t n = recv(c, buf, kRecord - req.size(), 0);
        if (n <= 0)
          break;
        req.insert(req.end(), buf, buf + n);
      }
      if (req.size() == kRecord && req[2] == 0 && next_ < replies_.size()) {
        const record &r = replies_[next_++];
        EXPECT_EQ(send(c, r.data(), r.size(), MSG_NOSIGNAL), static_cast<ssize_t>(r.size()));
      }
      close(c);
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(req);
    }
  }

  std::vector<record> replies_;
  size_t next_ = 0;
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mu_;
  std::vector<record> requests_;
};

TEST_F(DeviceActsTest, Lwm2mSettingsThroughTheClientsSocket)
{
  start_device();
  EXPECT_EQ(at("AT+GTLWMCONF=0"), kError);  // no LwM2M client running
  EXPECT_EQ(at("AT+GTLWMCONF=?"), ok("+GTLWMCONF: Lwm2m Config"));

  int32_t lifetime = 3600;
  uint16_t oper = 7;
  const char state[] = "REGISTERED";
  lwm2m_client_stub stub({reply(0, &lifetime, sizeof lifetime), reply(2, &oper, sizeof oper),
                          reply(12, state, sizeof state)});
  struct {
    const char *cmd;
    std::string answer;
  } cases[] = {
      {"AT+GTLWMCONF=0,86400", kOk},
      {"AT+GTLWMCONF=0", ok("+GTLWMCONF: \"3600\"")},
      {"AT+GTLWMCONF=2,70000", kOk},
      {"AT+GTLWMCONF=2", ok("+GTLWMCONF: \"7\"")},
      {"AT+GTLWMCONF=1,\"coaps://bs.example:5684\"", kOk},
      {"AT+GTLWMCONF=12,x", ok("+GTLWMCONF: \"REGISTERED\"")},
      {"AT+GTLWMCONF=10", kError},   // a command needs its text
      {"AT+GTLWMCONF=5,x", kOk},     // nothing the client serves: nothing sent
      {"AT+GTLWMCONF=0,abc", kError},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(c.cmd), c.answer) << c.cmd;

  std::vector<record> got = stub.requests();
  ASSERT_EQ(got.size(), 6u);
  struct {
    uint16_t method;
    uint8_t set;
  } sent[] = {{0, 1}, {0, 0}, {2, 1}, {2, 0}, {1, 1}, {12, 0}};
  for (size_t i = 0; i < got.size(); i++) {
    ASSERT_EQ(got[i].size(), kRecord) << i;
    EXPECT_EQ(got[i][0] | got[i][1] << 8, sent[i].method) << i;
    EXPECT_EQ(got[i][2], sent[i].set) << i;
  }
  int32_t sent_lifetime;
  memcpy(&sent_lifetime, got[0].data() + 4, 4);
  EXPECT_EQ(sent_lifetime, 86400);
  EXPECT_EQ(got[2][4] | got[2][5] << 8, 4464);  // 70000 in 16 bits
  EXPECT_STREQ(reinterpret_cast<const char *>(got[4].data() + 4), "\"coaps://bs.example:5684\"");
  // The bootstrap text may carry credentials: it never reaches the log.
  stop(SIGTERM);
  for (const std::string &line : lines_of(read_file(kDaemonLog)))
    EXPECT_EQ(line.find("coaps://"), std::string::npos) << line;
}

}  // namespace
}  // namespace e2e
