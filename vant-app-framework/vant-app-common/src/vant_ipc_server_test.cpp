// The IPC server in this process, with a stand-in AT module (module 2) that echoes what it gets.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vant_ipc_package.h"
#include "vant_ipc_server.h"
#include "vant_ipc_server_internal.h"
#include "vant_log.h"
#include "vant_spine_test_util.h"

namespace {

constexpr char kName[] = "/vant/ipc-server-test";
constexpr int kLimitMs = 20000;  // only keeps a broken test from hanging

struct Change {
  vant_client_change_info info;
};
struct Request {
  int32_t fd;
  uint32_t number_id;
  uint32_t value;
  std::vector<uint8_t> data;
  uint32_t req_buf_len;
  bool tail_zero;  // the 24 bytes behind the data are zero
};

// What the stand-in AT module saw, and the requests it holds back.
struct Seen {
  spine::Waiter waiter;
  std::vector<Change> changes;
  std::vector<Request> requests;
  std::vector<vant_cmd_q_data> held;  // client words of "hold" requests
  bool marker = false;
};
Seen &seen()
{
  static Seen s;
  return s;
}

constexpr uint32_t kMarkerState = 0x4D41524B;

// Echoes every request; "big:N" is answered with N bytes, "pad:..." with 40000 bytes more,
// "hold" not at once.
int echo_hook(vant_cmd_q_data *node)
{
  if (node->type == VANT_CMD_CLIENT_CHANGE) {
    auto *req = static_cast<vant_client_req *>(node->payload);
    Change c;
    memcpy(&c.info, req->req_buf, sizeof c.info);
    seen().waiter.update([&] {
      if (static_cast<uint32_t>(c.info.client_state) == kMarkerState)
        seen().marker = true;
      else
        seen().changes.push_back(c);
    });
    return 0;
  }
  if (node->type != VANT_CMD_AT_REQ)
    return VANT_CMD_HOOK_CONTINUE;
  auto *req = static_cast<vant_client_req *>(node->payload);
  Request r{node->client_fd, node->number_id, node->value,
            std::vector<uint8_t>(req->req_buf, req->req_buf + req->req_buf_len), req->req_buf_len, true};
  for (uint32_t i = 0; i < VANT_IPC_MSG_HEADER_LEN; i++)
    r.tail_zero = r.tail_zero && req->req_buf[req->req_buf_len + i] == 0;
  std::string text(r.data.begin(), r.data.end());
  // Seen before it is answered: the answer may reach the client before this hook returns.
  seen().waiter.update([&] { seen().requests.push_back(r); });
  if (text == "hold") {
    seen().waiter.update([&] { seen().held.push_back(*node); });
  } else if (text.rfind("pad:", 0) == 0) {
    std::string padded = text + std::string(40000, '.');
    vant_send_rsp_to_sock(0, padded.data(), static_cast<uint32_t>(padded.size()), node);
  } else if (text.rfind("big:", 0) == 0) {
    std::vector<uint8_t> big(std::stoul(text.substr(4)), 'b');
    vant_send_rsp_to_sock(0, big.data(), static_cast<uint32_t>(big.size()), node);
  } else {
    vant_send_rsp_to_sock(0, r.data.data(), static_cast<uint32_t>(r.data.size()), node);
  }
  return 0;
}

struct Message {
  vant_ipc_msg_package hdr;
  std::string data;
};

// A client as another process would be one: packages over the abstract socket.
class Client {
 public:
  // before_connect runs between socket() and connect().
  explicit Client(const char *name = kName, const std::function<void()> &before_connect = nullptr)
  {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (before_connect)
      before_connect();
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path + 1, name, strlen(name));
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + strlen(name));
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr *>(&addr), len), 0) << strerror(errno);
    vant_ipc_joiner_init(&joiner_, 64u << 20);
  }
  ~Client()
  {
    close(fd_);
    vant_ipc_joiner_release(&joiner_);
  }
  int fd() const { return fd_; }

  bool send_raw(const void *p, size_t n)
  {
    return ::send(fd_, p, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
  }
  // The packages of one message, as a byte string.
  static std::string packages(const std::string &data, int32_t type, uint32_t tx, uint32_t value)
  {
    std::string out;
    uint8_t pkg[VANT_IPC_MAX_PACKAGE];
    auto len = static_cast<uint32_t>(data.size());
    for (uint32_t k = 0; k < vant_ipc_package_count(len); k++) {
      int n = vant_ipc_server_build_sock_data(data.data(), len, type, tx, value, k, pkg, sizeof pkg);
      out.append(reinterpret_cast<char *>(pkg), static_cast<size_t>(n));
    }
    return out;
  }
  bool send_msg(const std::string &data, uint32_t tx = 1, uint32_t value = 2)
  {
    std::string p = packages(data, VANT_IPC_MSG_AT_REQ, tx, value);
    return send_raw(p.data(), p.size());
  }
  // Next whole message from the server; false on end of stream or after the time limit.
  bool recv_msg(Message *out, int limit_ms = kLimitMs)
  {
    while (inbox_.empty()) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, limit_ms) <= 0)
        return false;
      char buf[65536];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0)
        return false;
      raw_.append(buf, static_cast<size_t>(n));
      static const vant_ipc_join_ops ops = {nullptr, [](void *user, const vant_ipc_msg_package *hdr,
                                                         const uint8_t *data, uint32_t len) {
        static_cast<Client *>(user)->inbox_.push_back(
            {*hdr, std::string(reinterpret_cast<const char *>(data), len)});
      }};
      EXPECT_EQ(vant_ipc_joiner_feed(&joiner_, buf, static_cast<size_t>(n), &ops, this), VANT_IPC_JOIN_OK);
    }
    *out = inbox_.front();
    inbox_.pop_front();
    return true;
  }
  // True when the server ended the connection (reads whatever is still queued first).
  bool closed_by_server(int limit_ms = kLimitMs)
  {
    for (;;) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, limit_ms) <= 0)
        return false;
      char buf[65536];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0)
        return true;
    }
  }
  const std::string &raw() const { return raw_; }

 private:
  int fd_ = -1;
  vant_ipc_joiner joiner_;
  std::deque<Message> inbox_;
  std::string raw_;
};

uint32_t u32_at(const std::string &s, size_t off)
{
  uint32_t v;
  memcpy(&v, s.data() + off, 4);
  return v;
}

int32_t client_count()
{
  return queue_count(&vant_ipc_clients_get()->list);
}

class IpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    spine::setup_modules();
    vant_ipc_start_sock_server(kName);
    saved_hook_ = vant_module_get(2)->hook;
    vant_module_set_cmd_hook(2, echo_hook);
    seen().waiter.update([] {
      seen().changes.clear();
      seen().requests.clear();
      seen().held.clear();
      seen().marker = false;
    });
  }
  void TearDown() override
  {
    // Every client gone and every notice about them handled before the hook goes back.
    clients_.clear();
    for (int i = 0; i < kLimitMs / 10 && client_count() > 0; i++)
      usleep(10000);
    EXPECT_EQ(client_count(), 0);
    vant_cmd_q_data *node = vant_malloc_cmd_q_data(VANT_CMD_AT_REQ);
    node->type = VANT_CMD_CLIENT_CHANGE;
    node->dest_m_id = 2;
    auto *req = static_cast<vant_client_req *>(node->payload);
    req->req_buf = static_cast<uint8_t *>(calloc(1, sizeof(vant_client_change_info)));
    vant_client_change_info marker = {static_cast<int32_t>(kMarkerState), 0, 0, 0};
    memcpy(req->req_buf, &marker, sizeof marker);
    ASSERT_EQ(vant_thread_send_cmd(node), 0);
    EXPECT_TRUE(seen().waiter.wait([] { return seen().marker; }));
    vant_module_set_cmd_hook(2, saved_hook_);
  }

  Client &client()
  {
    clients_.push_back(std::make_unique<Client>());
    return *clients_.back();
  }
  // A request and its echo on c; the echo must match.
  void round_trip(Client &c, const std::string &data, uint32_t tx = 7)
  {
    ASSERT_TRUE(c.send_msg(data, tx, tx + 1));
    Message m;
    ASSERT_TRUE(c.recv_msg(&m));
    EXPECT_EQ(m.data, data);
    EXPECT_EQ(m.hdr.tx_number_id, tx);
    EXPECT_EQ(m.hdr.value, tx + 1);
    EXPECT_EQ(m.hdr.msg_type, VANT_IPC_MSG_RSP);
  }
  size_t requests_seen()
  {
    std::lock_guard<std::mutex> lock(seen().waiter.mutex());
    return seen().requests.size();
  }

  vant_cmd_hook saved_hook_ = nullptr;
  std::vector<std::unique_ptr<Client>> clients_;
};

TEST_F(IpcServerTest, RequestAndAnswerKeepTheLayoutAndTheClientWords)
{
  Client &c = client();
  std::string data(4097, 'x');
  data[0] = 'A';
  data[4096] = 'Z';
  ASSERT_TRUE(c.send_msg(data, 9, 0x1234));
  Message m;
  ASSERT_TRUE(c.recv_msg(&m));
  EXPECT_EQ(m.data, data);

  // On the wire: 4152 + 57 bytes, both packages with total_length 4153 and both word copies.
  const std::string &raw = c.raw();
  ASSERT_EQ(raw.size(), 4152u + 57u);
  const size_t starts[2] = {0, 4152};
  for (int k = 0; k < 2; k++) {
    size_t o = starts[k];
    EXPECT_EQ(raw.substr(o, 4), "kcap");
    EXPECT_EQ(u32_at(raw, o + 4), 4153u);
    EXPECT_EQ(u32_at(raw, o + 8), k == 0 ? 4152u : 57u);
    EXPECT_EQ(u32_at(raw, o + 12), 0u);
    EXPECT_EQ(u32_at(raw, o + 16), 9u);
    EXPECT_EQ(u32_at(raw, o + 20), static_cast<uint32_t>(k));
    EXPECT_EQ(raw[o + 24], k == 0 ? 0 : 1);
    EXPECT_EQ(u32_at(raw, o + 28), 0x1234u);
    EXPECT_EQ(u32_at(raw, o + 32), static_cast<uint32_t>(VANT_IPC_MSG_RSP));
    EXPECT_EQ(u32_at(raw, o + 36), k == 0 ? 4120u : 25u);
    EXPECT_EQ(u32_at(raw, o + 44), 9u);
    EXPECT_EQ(u32_at(raw, o + 48), 0x1234u);
  }
  EXPECT_EQ(raw.substr(56, 4096), data.substr(0, 4096));
  EXPECT_EQ(raw.substr(4152 + 56), "Z");

  // The module heard of the client first, then got the joined message with the client words.
  std::lock_guard<std::mutex> lock(seen().waiter.mutex());
  ASSERT_EQ(seen().changes.size(), 1u);
  const vant_client_change_info &ci = seen().changes[0].info;
  EXPECT_EQ(ci.client_state, VANT_CLIENT_ADDED);
  EXPECT_EQ(ci.client_type, VANT_IPC_CLIENT_AT);
  EXPECT_EQ(ci.value, 0x1234u);
  ASSERT_EQ(seen().requests.size(), 1u);
  const Request &r = seen().requests[0];
  EXPECT_EQ(r.fd, ci.client_fd);
  EXPECT_EQ(r.number_id, 9u);
  EXPECT_EQ(r.value, 0x1234u);
  EXPECT_EQ(r.req_buf_len, 4097u);
  EXPECT_TRUE(r.tail_zero);
}

// A stream socket may cut and merge packages anywhere: every cut gives the same messages.
TEST_F(IpcServerTest, PackagesCutOrMergedAnywhereJoinTheSame)
{
  std::string first(5000, 'f'), second = "second", third(4096, 't');
  std::string stream = Client::packages(first, 0, 1, 1) + Client::packages(second, 0, 2, 2) +
                       Client::packages(third, 0, 3, 3);
  struct Case {
    const char *name;
    std::vector<size_t> cuts;  // piece sizes; the rest goes in one last piece
  };
  std::mt19937 rng(7);
  std::vector<size_t> random_cuts;
  for (size_t used = 0; used + 700 < stream.size();) {
    random_cuts.push_back(1 + rng() % 700);
    used += random_cuts.back();
  }
  const Case cases[] = {
      {"all at once", {}},
      {"header split", {30, 26, 4096, 3}},
      {"inside the second package", {4152 + 100}},
      {"one byte at a time", std::vector<size_t>(stream.size(), 1)},
      {"random", random_cuts},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.name);
    Client &c = client();
    size_t off = 0;
    for (size_t n : tc.cuts) {
      ASSERT_TRUE(c.send_raw(stream.data() + off, n));
      off += n;
      if (tc.cuts.size() < 100)
        usleep(20000);  // lets the server take the piece on its own
    }
    ASSERT_TRUE(c.send_raw(stream.data() + off, stream.size() - off));
    Message m;
    for (const std::string *want : {&first, &second, &third}) {
      ASSERT_TRUE(c.recv_msg(&m));
      EXPECT_EQ(m.data, *want);
    }
  }
}

// Half a package from one client leaves the server free for the others.
TEST_F(IpcServerTest, StalledSenderDoesNotHoldUpOthers)
{
  Client &slow = client();
  Client &other = client();
  std::string pkgs = Client::packages("slow one", 0, 5, 5);
  ASSERT_TRUE(slow.send_raw(pkgs.data(), 20));
  round_trip(other, "quick");
  ASSERT_TRUE(slow.send_raw(pkgs.data() + 20, pkgs.size() - 20));
  Message m;
  ASSERT_TRUE(slow.recv_msg(&m));
  EXPECT_EQ(m.data, "slow one");
}

// Nothing of a stream that breaks the format is delivered; the server goes on serving.
TEST_F(IpcServerTest, BadStreamsAreRefusedAndTheServerGoesOn)
{
  auto header = [](uint32_t head, uint32_t total, uint32_t sock_len, uint32_t seq, uint8_t last,
                   int32_t type) {
    vant_ipc_sock_package p = {};
    p.head = head;
    p.total_length = total;
    p.sock_len = sock_len;
    p.seq_id = seq;
    p.last = last;
    p.msg_header.msg_type = type;
    uint8_t out[VANT_IPC_SOCK_HEADER_LEN];
    vant_ipc_sock_package_encode(&p, out);
    return std::string(reinterpret_cast<char *>(out), sizeof out);
  };
  std::string random_bytes(3000, 0);
  std::mt19937 rng(11);
  for (char &ch : random_bytes)
    ch = static_cast<char>(rng());
  const uint32_t H = VANT_IPC_SOCK_HEAD;
  const std::pair<const char *, std::string> cases[] = {
      {"wrong head", header(0x12345678, 60, 60, 0, 1, 0) + "abcd"},
      {"sock_len below 56", header(H, 60, 55, 0, 1, 0) + "abcd"},
      {"sock_len above 4152", header(H, 5000, 4153, 0, 1, 0) + std::string(4097, 'a')},
      {"total_length above the cap", header(H, (1u << 20) + 1, 60, 0, 0, 0) + "abcd"},
      {"total_length longer than the data", header(H, 100, 60, 0, 1, 0) + "abcd"},
      {"total_length shorter than the data", header(H, 58, 60, 0, 1, 0) + "abcd"},
      {"first package not seq_id 0", header(H, 60, 60, 1, 1, 0) + "abcd"},
      {"message for module 3", Client::packages("abcd", VANT_IPC_MSG_TARGET2_REQ, 1, 1)},
      {"hello message", Client::packages("abcd", VANT_IPC_MSG_AT_HELLO, 1, 1)},
      {"random bytes", random_bytes},
  };
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.first);
    Client &bad = client();
    ASSERT_TRUE(bad.send_raw(tc.second.data(), tc.second.size()));
    round_trip(client(), "still here");
  }
  std::lock_guard<std::mutex> lock(seen().waiter.mutex());
  for (const Request &r : seen().requests)
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "still here");
}

// An answer waiting for one client survives other clients that send junk or go away.
TEST_F(IpcServerTest, AnswersOutliveOtherClientsFaults)
{
  Client &waiting = client();
  ASSERT_TRUE(waiting.send_msg("hold", 21, 22));
  ASSERT_TRUE(seen().waiter.wait([] { return !seen().held.empty(); }));
  {
    Client junk;
    ASSERT_TRUE(junk.send_raw("junk junk junk junk junk junk junk junk junk junk junk junk", 59));
    Client gone;
    ASSERT_TRUE(gone.send_msg("bye"));
  }
  for (int i = 0; i < kLimitMs / 10 && client_count() > 1; i++)
    usleep(10000);
  vant_cmd_q_data held;
  {
    std::lock_guard<std::mutex> lock(seen().waiter.mutex());
    held = seen().held[0];
  }
  ASSERT_EQ(vant_send_rsp_to_sock(0, "late answer", 11, &held), 0);
  Message m;
  ASSERT_TRUE(waiting.recv_msg(&m));
  EXPECT_EQ(m.data, "late answer");
  EXPECT_EQ(m.hdr.tx_number_id, 21u);
  EXPECT_EQ(m.hdr.value, 22u);
}

// The answer to a client that has gone never reaches the next client, although the kernel hands
// the next client the lowest free descriptor number: the gone one's.
TEST_F(IpcServerTest, LateAnswerToAGoneClientReachesNobodyElse)
{
  {
    Client gone;
    ASSERT_TRUE(gone.send_msg("hold", 31, 32));
    ASSERT_TRUE(seen().waiter.wait([] { return !seen().held.empty(); }));
  }
  for (int i = 0; i < kLimitMs / 10 && client_count() > 0; i++)
    usleep(10000);
  Client &next = client();
  round_trip(next, "hello");
  vant_cmd_q_data held;
  {
    std::lock_guard<std::mutex> lock(seen().waiter.mutex());
    held = seen().held[0];
    EXPECT_EQ(seen().requests.back().fd, held.client_fd);  // the number was given again
  }
  ASSERT_EQ(vant_send_rsp_to_sock(0, "late answer", 11, &held), 0);
  round_trip(next, "after");  // answered in order: anything misdelivered would come first
}

// An indication is addressed to no client, not even to one whose descriptor is 0 (a daemon
// started without standard input).
TEST_F(IpcServerTest, IndicationsReachNoClient)
{
  int saved_stdin = dup(0);
  ASSERT_GE(saved_stdin, 0);
  // The client's own socket is made while 0 is taken, so the server's accepted one gets 0.
  clients_.push_back(std::make_unique<Client>(kName, [] { close(0); }));
  Client &c = *clients_.back();
  round_trip(c, "hello");
  struct stat st;
  ASSERT_TRUE(fstat(0, &st) == 0 && S_ISSOCK(st.st_mode)) << "descriptor 0 is not the server's";
  ASSERT_EQ(vant_send_ind_to_sock("indication", 10, 2), 0);
  round_trip(c, "after");  // answered in order: a delivered indication would come first
  close(saved_stdin);
}

// The daemon ends with exit() while the receive thread is busy with a client, after another one
// has gone. The server runs in the child only, under a name of its own.
TEST(IpcServerExit, ServerStateOutlivesExit)
{
  auto busy_exit = [] {
    static const char name[] = "/vant/ipc-server-exit-test";
    vant_log_set_level(4);
    spine::setup_modules();
    vant_ipc_start_sock_server(name);
    { Client gone(name); }
    for (int i = 0; i < kLimitMs / 10 && client_count() > 0; i++)
      usleep(10000);
    // Messages that are never delivered keep the receive thread waking up.
    auto *busy = new Client(name);
    std::string spam = Client::packages("x", VANT_IPC_MSG_TYPE1_HELLO, 0, 0);
    std::thread([busy, spam] {
      for (;;)
        busy->send_raw(spam.data(), spam.size());
    }).detach();
    usleep(50000);
    exit(0);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(busy_exit(), testing::ExitedWithCode(0), "");
}

TEST_F(IpcServerTest, TwentyFirstClientIsClosedAndTheOthersStay)
{
  std::vector<Client *> twenty;
  for (int i = 0; i < VANT_IPC_MAX_CLIENTS; i++) {
    twenty.push_back(&client());
    round_trip(*twenty.back(), "in " + std::to_string(i), static_cast<uint32_t>(i));
  }
  Client &extra = client();
  EXPECT_TRUE(extra.closed_by_server());
  for (int i = 0; i < VANT_IPC_MAX_CLIENTS; i++)
    round_trip(*twenty[static_cast<size_t>(i)], "again " + std::to_string(i), static_cast<uint32_t>(i));
}

TEST_F(IpcServerTest, GoneClientIsAnnouncedAsRemoved)
{
  {
    Client c;
    round_trip(c, "hello");
  }
  ASSERT_TRUE(seen().waiter.wait([] { return seen().changes.size() == 2; }));
  std::lock_guard<std::mutex> lock(seen().waiter.mutex());
  EXPECT_EQ(seen().changes[0].info.client_state, VANT_CLIENT_ADDED);
  EXPECT_EQ(seen().changes[1].info.client_state, VANT_CLIENT_REMOVED);
  EXPECT_EQ(seen().changes[1].info.client_type, VANT_IPC_CLIENT_AT);
  EXPECT_EQ(seen().changes[1].info.client_fd, seen().changes[0].info.client_fd);
}

// A client that stops reading gets whole packages up to the point where it is dropped, and the
// others are served all the while.
TEST_F(IpcServerTest, ReaderThatFallsBehindIsDroppedWithoutFreezingOthers)
{
  Client &stalled = client();
  Client &other = client();
  const int answers = 12;  // 12 MiB: more than socket buffers and the output limit together
  round_trip(stalled, "in");
  round_trip(other, "in");
  // The server may drop it before it has written all of them: a send then fails, and it stops.
  int sent = 0;
  while (sent < answers && stalled.send_msg("big:1048576", static_cast<uint32_t>(sent)))
    sent++;
  ASSERT_GT(sent, 0);
  // Dropped once its unread answers pass the limit; its requests still queued then are not run.
  for (int i = 0; i < kLimitMs / 10 && client_count() > 1; i++)
    usleep(10000);
  ASSERT_EQ(client_count(), 1);
  round_trip(other, "not stuck");

  // What the stalled client finally reads is a clean prefix of its answers (the joiner checks
  // every package), ending where the server closed the stream.
  int whole = 0;
  Message m;
  while (stalled.recv_msg(&m)) {
    EXPECT_EQ(m.data.size(), 1048576u);
    whole++;
  }
  EXPECT_LT(whole, answers);
}

// Answers that the socket cannot take at once wait, and later ones (written by the module thread
// or queued for the send thread) go out behind them, in the order they were given.
TEST_F(IpcServerTest, AnswersKeepTheirOrderWhenTheReaderLags)
{
  Client &c = client();
  const int n = 100;  // 4 MB of answers: far more than the socket takes, less than the limit
  for (int i = 0; i < n; i++)
    ASSERT_TRUE(c.send_msg("pad:" + std::to_string(i), static_cast<uint32_t>(i)));
  ASSERT_TRUE(seen().waiter.wait([] { return seen().requests.size() >= n; }));
  for (int i = 0; i < n; i++) {
    Message m;
    ASSERT_TRUE(c.recv_msg(&m)) << i;
    EXPECT_EQ(m.data.substr(0, m.data.find('.')), "pad:" + std::to_string(i));
    EXPECT_EQ(m.hdr.tx_number_id, static_cast<uint32_t>(i));
  }
}

TEST_F(IpcServerTest, TotalLengthCapIsASetting)
{
  vant_ipc_set_max_total_length(8192);
  Client &over = client();  // clients take the cap when they are accepted
  Client &at_cap = client();
  round_trip(over, "before");  // both accepted now
  round_trip(at_cap, "before");
  vant_ipc_set_max_total_length(0);
  std::string too_long = Client::packages(std::string(8192 - 56 + 1, 'o'), 0, 1, 1);
  ASSERT_TRUE(over.send_raw(too_long.data(), too_long.size()));
  round_trip(at_cap, std::string(8192 - 56, 'k'));
  std::lock_guard<std::mutex> lock(seen().waiter.mutex());
  for (const Request &r : seen().requests)
    EXPECT_NE(r.data.size(), 8192u - 56 + 1);
}

TEST(IpcAccess, RootAndTheSetGroupMayConnect)
{
  const gid_t some[] = {5, 27, 100};
  const vant_ipc_access root_only = {false, 0};
  const vant_ipc_access group27 = {true, 27};
  struct Case {
    uid_t uid;
    gid_t gid;
    int ngroups;
    const vant_ipc_access *access;
    int allowed;
  } cases[] = {
      {0, 0, 0, &root_only, 1},   {0, 1000, 0, &group27, 1},   {1000, 1000, 3, &root_only, 0},
      {1000, 27, 0, &group27, 1}, {1000, 1000, 3, &group27, 1}, {1000, 1000, 1, &group27, 0},
      {1000, 1000, 0, nullptr, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vant_ipc_peer_allowed(c.uid, c.gid, some, c.ngroups, c.access), c.allowed)
        << c.uid << " " << c.gid << " " << c.ngroups;

  EXPECT_EQ(vant_ipc_set_client_group("root"), 0);
  EXPECT_TRUE(vant_ipc_get_access().has_group);
  EXPECT_EQ(vant_ipc_get_access().group, 0u);
  EXPECT_EQ(vant_ipc_set_client_group("no-such-group-here"), -1);
  EXPECT_FALSE(vant_ipc_get_access().has_group);
  EXPECT_EQ(vant_ipc_set_client_group(nullptr), 0);
  EXPECT_FALSE(vant_ipc_get_access().has_group);
}

}  // namespace
