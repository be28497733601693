// Clients on the real daemon's socket: the package layout both ways, the client limit and input
// that breaks the format.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "daemon_fixture.h"

namespace e2e {
namespace {

class SocketTest : public DaemonTest {};

// Reads raw bytes until n have arrived.
std::string read_raw(int fd, size_t n)
{
  std::string out;
  while (out.size() < n) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, kLimitMs) <= 0)
      break;
    char buf[8192];
    ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (got <= 0)
      break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

TEST_F(SocketTest, PackagesTravelByteForByteBothWays)
{
  start();
  vant_client c;
  ASSERT_EQ(c.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  // An AT frame of 4097 bytes: 4152 + 57 bytes on the wire, joined by the daemon before the AT
  // module checks the frame's length against the message.
  std::string line = "AT+" + std::string(4097 - 16 - 5, 'X') + "\r";
  std::string frame = vant_client_frame_encode(VANT_FRAME_COMMAND, 0xCAFE, line + '\0');
  ASSERT_EQ(frame.size(), 4097u);
  std::string wire;
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  for (uint32_t k = 0; k < 2; k++) {
    int n = vant_ipc_server_build_sock_data(frame.data(), 4097, VANT_IPC_MSG_AT_REQ, 9, 0x1234, k, pkg, sizeof pkg);
    ASSERT_EQ(n, k == 0 ? 4152 : 57);
    wire.append(reinterpret_cast<char *>(pkg), static_cast<size_t>(n));
  }
  ASSERT_EQ(send(c.fd(), wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));

  const std::string text("\r\nERROR\r\n\0", 10);
  std::string got = read_raw(c.fd(), 56 + 16 + text.size());
  ASSERT_EQ(got.size(), 82u);
  EXPECT_EQ(got.substr(0, 4), "kcap");
  EXPECT_EQ(u32_at(got, 4), 82u);   // total_length
  EXPECT_EQ(u32_at(got, 8), 82u);   // sock_len
  EXPECT_EQ(u32_at(got, 12), 0u);
  EXPECT_EQ(u32_at(got, 16), 9u);   // tx_number_id
  EXPECT_EQ(u32_at(got, 20), 0u);   // seq_id
  EXPECT_EQ(got[24], 1);            // last
  EXPECT_EQ(got.substr(25, 3), std::string(3, '\0'));
  EXPECT_EQ(u32_at(got, 28), 0x1234u);  // value
  EXPECT_EQ(u32_at(got, 32), static_cast<uint32_t>(VANT_IPC_MSG_RSP));
  EXPECT_EQ(u32_at(got, 36), 24u + 26u);  // msg_length
  EXPECT_EQ(u32_at(got, 40), 0u);
  EXPECT_EQ(u32_at(got, 44), 9u);
  EXPECT_EQ(u32_at(got, 48), 0x1234u);
  // The AT frame: magic, code 302 (not handled here), type 1, length, the command's value word.
  EXPECT_EQ(u32_at(got, 56), static_cast<uint32_t>(VANT_CLIENT_FRAME_MAGIC));
  EXPECT_EQ(u32_at(got, 60), 302u | 1u << 16);
  EXPECT_EQ(u32_at(got, 64), 10u);
  EXPECT_EQ(u32_at(got, 68), 0xCAFEu);
  EXPECT_EQ(got.substr(72), text);
}

TEST_F(SocketTest, TwentyFirstClientIsClosedAndTheOthersKeepWorking)
{
  start();
  std::vector<std::unique_ptr<vant_client>> clients;
  for (int i = 0; i < 20; i++) {
    clients.push_back(std::make_unique<vant_client>());
    connect_and_check(*clients.back());
  }
  vant_client extra;
  ASSERT_EQ(extra.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  vant_client_frame f;
  EXPECT_EQ(extra.recv_frame(&f, kLimitMs), -1);  // closed by the daemon
  uint32_t v = 1;
  for (auto &c : clients)
    expect_error_answer(*c, "AT+VANTNONE", v++);  // no table has it
  // A place that frees up can be taken again at once.
  clients.pop_back();
  vant_client late;
  ASSERT_EQ(late.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  expect_answer(late, "AT", 77, "\r\nOK\r\n");
}

// Clients that leave with half a message sent free their places at once: a client that connects
// right after them is served, every time, without a second try.
TEST_F(SocketTest, GoneClientsFreeTheirPlacesAtOnce)
{
  start();
  std::string frame = vant_client_frame_encode(VANT_FRAME_COMMAND, 1, std::string("AT\r\0", 4));
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  int n = vant_ipc_server_build_sock_data(frame.data(), static_cast<uint32_t>(frame.size()), VANT_IPC_MSG_AT_REQ,
                                          1, 1, 0, pkg, sizeof pkg);
  ASSERT_GT(n, 2);
  for (int round = 0; round < 10; round++) {
    SCOPED_TRACE(round);
    // Every other round they were served first; otherwise the daemon may take them and the
    // newcomer in one go.
    for (int i = 0; i < 20; i++) {
      vant_client gone;
      if (round % 2)
        connect_and_check(gone);
      else
        ASSERT_EQ(gone.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
      ASSERT_EQ(send(gone.fd(), pkg, static_cast<size_t>(n / 2), MSG_NOSIGNAL), n / 2);
    }
    vant_client late;
    ASSERT_EQ(late.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
    expect_answer(late, "AT", next_value_++, "\r\nOK\r\n");
  }
}

// A tight burst of non-blocking connects, as scripting languages make them when a time-out is
// set: every connect goes through, 20 clients are served and the others are closed cleanly.
TEST_F(SocketTest, BurstOfConnectsFindsRoomAndTheTwentyFirstOnAreClosed)
{
  start();
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path + 1, VANT_CLIENT_SOCKET_NAME, strlen(VANT_CLIENT_SOCKET_NAME));
  auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + strlen(VANT_CLIENT_SOCKET_NAME));
  std::vector<int> fds;
  for (int i = 0; i < 40; i++) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), len), 0) << i << ": " << strerror(errno);
  }
  // The refused ones are closed at once: wait until 20 have ended (clean end of stream).
  std::vector<int> served = fds, closed;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
  while (closed.size() < 20 && std::chrono::steady_clock::now() < end) {
    std::vector<pollfd> p;
    for (int fd : served)
      p.push_back({fd, POLLIN, 0});
    if (poll(p.data(), p.size(), 100) <= 0)
      continue;
    for (const pollfd &q : p) {
      if (!q.revents)
        continue;
      char c;
      EXPECT_EQ(recv(q.fd, &c, 1, 0), 0);
      closed.push_back(q.fd);
      served.erase(std::find(served.begin(), served.end(), q.fd));
    }
  }
  ASSERT_EQ(closed.size(), 20u);
  ASSERT_EQ(served.size(), 20u);
  uint32_t value = 1;
  for (int fd : served) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string frame = vant_client_frame_encode(VANT_FRAME_COMMAND, value, std::string("AT\r\0", 4));
    uint8_t pkg[VANT_IPC_MAX_PACKAGE];
    int n = vant_ipc_server_build_sock_data(frame.data(), static_cast<uint32_t>(frame.size()), VANT_IPC_MSG_AT_REQ,
                                            value, value, 0, pkg, sizeof pkg);
    ASSERT_EQ(send(fd, pkg, static_cast<size_t>(n), MSG_NOSIGNAL), n);
    std::string got = read_raw(fd, 56 + 16 + 7);
    ASSERT_EQ(got.size(), 79u);
    EXPECT_EQ(u32_at(got, 68), value);
    EXPECT_EQ(got.substr(72), std::string("\r\nOK\r\n\0", 7));
    value++;
  }
  for (int fd : fds)
    close(fd);
}

// Clients that send commands and leave at once while new clients connect: the new ones get the
// answers to their own commands only, whatever descriptor number they are given.
TEST_F(SocketTest, AnswersNeverReachAnotherClient)
{
  start();
  uint32_t value = 1000;
  for (int round = 0; round < 100; round++) {
    {
      vant_client gone;
      ASSERT_EQ(gone.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
      for (int i = 0; i < 20; i++)
        ASSERT_EQ(gone.send_command("ATI", value++), 0);
    }
    vant_client next;
    ASSERT_EQ(next.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
    std::set<uint32_t> mine, answered;
    for (int i = 0; i < 3; i++) {
      mine.insert(value);
      ASSERT_EQ(next.send_command("ATI", value++), 0);
    }
    while (answered.size() < mine.size()) {
      vant_client_frame f;
      ASSERT_EQ(next.recv_frame(&f, kLimitMs), 1) << "round " << round;
      if (f.type != VANT_FRAME_RESULT)
        continue;  // a URC goes to every client
      ASSERT_EQ(mine.count(f.value), 1u) << "round " << round << ": answer for value " << f.value;
      EXPECT_EQ(f.tx_number_id, f.value);
      EXPECT_EQ(f.msg_value, f.value);
      EXPECT_TRUE(answered.insert(f.value).second);
      EXPECT_NE(vant_client_frame_text(f).find("OK"), std::string::npos);
    }
  }

  // More commands at once than the daemon reads ahead: it reads on as they are answered ("AT"
  // by the AT module, "ATI" after an act of the device module, so not in command order).
  vant_client busy;
  ASSERT_EQ(busy.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  std::set<uint32_t> pending;
  for (int i = 0; i < 200; i++) {
    pending.insert(value);
    ASSERT_EQ(busy.send_command(i % 2 ? "ATI" : "AT", value++), 0);
  }
  while (!pending.empty()) {
    vant_client_frame f;
    ASSERT_EQ(busy.recv_frame(&f, kLimitMs), 1) << pending.size() << " unanswered";
    if (f.type == VANT_FRAME_RESULT) {
      EXPECT_EQ(pending.erase(f.value), 1u) << f.value;
    }
  }
}

// Resident memory of a process in KiB, from its status file.
long rss_kib(pid_t pid)
{
  std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : atol(status.c_str() + at + 6);
}

// Round trips of "AT" on c, in microseconds, sorted.
std::vector<long> at_round_trips(vant_client &c, uint32_t *value, int n)
{
  std::vector<long> us;
  for (int i = 0; i < n; i++) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.send_command("AT", *value), 0);
    vant_client_frame f;
    // A generous ceiling: a flood of another client must not hold this one up for long.
    EXPECT_EQ(c.wait_result((*value)++, &f, 10000), 1);
    us.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - t0).count()));
  }
  std::sort(us.begin(), us.end());
  return us;
}

// One client writes commands without ever reading: the daemon stops reading from it, so its memory
// stays bounded, and other clients are still answered.
TEST_F(SocketTest, FloodingClientIsHeldBackAndOthersAreServed)
{
  start();
  vant_client other;
  connect_and_check(other);
  uint32_t value = 1;
  std::vector<long> quiet = at_round_trips(other, &value, 50);
  long rss_before = rss_kib(pid());
  ASSERT_GT(rss_before, 0);

  vant_client flooder;
  ASSERT_EQ(flooder.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
  std::string batch;
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  std::string frame = vant_client_frame_encode(VANT_FRAME_COMMAND, 7, std::string("ATI\r\0", 5));
  for (int i = 0; i < 1000; i++) {
    int n = vant_ipc_server_build_sock_data(frame.data(), static_cast<uint32_t>(frame.size()),
                                            VANT_IPC_MSG_AT_REQ, 7, 7, 0, pkg, sizeof pkg);
    batch.append(reinterpret_cast<char *>(pkg), static_cast<size_t>(n));
  }
  std::atomic<long> sent{0};
  std::thread flood([&] {
    // Until a million commands are out, the daemon drops the connection or the test ends it.
    while (sent.load() < 1000000 && send(flooder.fd(), batch.data(), batch.size(), MSG_NOSIGNAL) > 0)
      sent += 1000;
  });
  ASSERT_TRUE(wait_until([&] { return sent.load() >= 5000; }));
  std::vector<long> flooded = at_round_trips(other, &value, 50);
  long rss_flooded = rss_kib(pid());
  shutdown(flooder.fd(), SHUT_RDWR);
  flood.join();

#if defined(__SANITIZE_ADDRESS__)
  const long kGrowthKib = 512 * 1024;  // freed memory waits in the sanitizer's quarantine
#else
  const long kGrowthKib = 64 * 1024;  // output buffers of 8 MiB at most, queues of 32 requests
#endif
  EXPECT_LT(rss_flooded - rss_before, kGrowthKib) << "RSS " << rss_before << " -> " << rss_flooded << " KiB";
  // A figure for the record, not a check: a flood's effect on another client's latency.
  std::cout << "AT round trip p50/max, unloaded: " << quiet[25] << "/" << quiet.back()
            << " us; during a flood of " << sent.load() << " commands: " << flooded[25] << "/"
            << flooded.back() << " us; RSS " << rss_before << " -> " << rss_flooded << " KiB\n";
  EXPECT_TRUE(alive());
}

// No input breaks or wedges the server: each bad stream is refused, and a half-sent package only
// holds up its own connection.
TEST_F(SocketTest, BadInputIsRefusedAndServingGoesOn)
{
  start({{"VANT_IPC_MAX_TOTAL_LENGTH", "65536"}});
  auto header = [](uint32_t head, uint32_t total, uint32_t sock_len, uint32_t seq, uint8_t last) {
    vant_ipc_sock_package p = {};
    p.head = head;
    p.total_length = total;
    p.sock_len = sock_len;
    p.seq_id = seq;
    p.last = last;
    uint8_t out[VANT_IPC_SOCK_HEADER_LEN];
    vant_ipc_sock_package_encode(&p, out);
    return std::string(reinterpret_cast<char *>(out), sizeof out);
  };
  std::string random_bytes(10000, '\0');
  std::mt19937 rng(3);
  for (char &ch : random_bytes)
    ch = static_cast<char>(rng());
  const uint32_t H = VANT_IPC_SOCK_HEAD;
  const std::string frame = vant_client_frame_encode(VANT_FRAME_COMMAND, 1, std::string("AT\r\0", 4));
  const std::pair<const char *, std::string> cases[] = {
      {"wrong head", header(0x6B636170, 76, 76, 0, 1) + frame},
      {"sock_len below 56", header(H, 76, 40, 0, 1) + frame},
      {"sock_len above 4152", header(H, 5000, 4153, 0, 1) + std::string(4097, 'a')},
      {"total_length above the setting", header(H, 65537, 4152, 0, 0) + std::string(4096, 'a')},
      {"total_length longer than the data", header(H, 200, 76, 0, 1) + frame},
      {"total_length shorter than the data", header(H, 70, 76, 0, 1) + frame},
      {"first package not seq_id 0", header(H, 76, 76, 3, 1) + frame},
      {"half a package, then nothing", header(H, 76, 76, 0, 1) + frame.substr(0, 5)},
      {"random bytes", random_bytes},
  };
  std::vector<std::unique_ptr<vant_client>> bad;
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.first);
    bad.push_back(std::make_unique<vant_client>());
    ASSERT_EQ(bad.back()->connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs), 0);
    ASSERT_EQ(send(bad.back()->fd(), tc.second.data(), tc.second.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(tc.second.size()));
    vant_client good;
    connect_and_check(good);
  }
  // None of the bad streams was taken for a command.
  vant_client_frame f;
  for (auto &c : bad)
    EXPECT_EQ(c->recv_frame(&f, 200), 0);
  EXPECT_TRUE(alive());
}

}  // namespace
}  // namespace e2e
