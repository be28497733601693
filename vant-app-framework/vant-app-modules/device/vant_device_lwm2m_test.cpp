// LwM2M settings against a small LwM2M client stand-in on the client's socket path.
#include "vant_device_lwm2m.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "vant_app_device.h"
#include "vant_device_test_util.h"
#include "vant_log.h"

using namespace device_test;

namespace {

using record = std::vector<uint8_t>;

// Builds a whole reply record: method little-endian in the first two bytes, flag bytes zero,
// payload copied at offset 4 and the rest left zero, which terminates any shorter text; len must
// not exceed VANT_LWM2M_PAYLOAD_SIZE.
record reply_record(uint16_t type, const void *payload, size_t len)
{
  record r(VANT_LWM2M_RECORD_SIZE, 0);
  r[0] = static_cast<uint8_t>(type);
  r[1] = static_cast<uint8_t>(type >> 8);
  memcpy(r.data() + VANT_LWM2M_PAYLOAD_OFFSET, payload, len);
  return r;
}
record reply_int32(uint16_t type, int32_t v) { return reply_record(type, &v, sizeof v); }
record reply_u16(uint16_t type, uint16_t v) { return reply_record(type, &v, sizeof v); }
record reply_text(uint16_t type, const std::string &t) { return reply_record(type, t.data(), t.size()); }

// Listens on the client's path and serves at most one connection: reads the request until a
// whole record is there or the peer stops sending, then writes `reply` (may be partial or empty)
// and closes, or holds the connection open without answering.
class lwm2m_peer {
 public:
  explicit lwm2m_peer(record reply = {}, bool hold = false) : reply_(std::move(reply)), hold_(hold)
  {
    // A socket file left from an earlier run would make bind fail, so it is removed first.
    unlink(VANT_LWM2M_SOCKET_PATH);
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, VANT_LWM2M_SOCKET_PATH);
    EXPECT_EQ(bind(listen_fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(listen_fd_, 4), 0);
    // The pipe lets the test wake the serving thread: a byte written to stop_[1] ends both the
    // wait for a connection and the hold.
    EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~lwm2m_peer()
  {
    // Joining first ensures the thread no longer uses the descriptors closed below.
    wait();
    close(listen_fd_);
    close(stop_[0]);
    close(stop_[1]);
    unlink(VANT_LWM2M_SOCKET_PATH);
  }
  // True once a holding peer has stopped waiting for the test by itself.
  bool gave_up() const { return gave_up_; }
  // Called once the act has returned: a connection it made is already queued.
  bool connected()
  {
    wait();
    return connected_;
  }
  const record &request()
  {
    wait();
    return request_;
  }

 private:
  void wait()
  {
    // Only the first call signals and joins; later calls from connected, request or the destructor
    // find the thread joined and return at once.
    if (!thread_.joinable())
      return;
    EXPECT_EQ(write(stop_[1], "x", 1), 1);
    thread_.join();
  }
  void serve()
  {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // Retries while poll fails, as on a signal, with no time-out: it returns only on a pending
    // connection or the stop byte.
    while (poll(p, 2, -1) < 0) {
    }
    // When the stop byte came first, the listening socket is checked once more without waiting, so
    // a connection the act already queued is still accepted; otherwise the peer counts as never
    // connected.
    if (!(p[0].revents & POLLIN) && poll(p, 1, 0) <= 0)
      return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      return;
    connected_ = true;
    uint8_t buf[VANT_LWM2M_RECORD_SIZE];
    // Reads until a whole record has arrived or the sender closes or fails; the tests compare the
    // collected size against exactly one record.
    while (request_.size() < VANT_LWM2M_RECORD_SIZE) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0)
        break;
      request_.insert(request_.end(), buf, buf + n);
    }
    // An empty reply_ sends nothing; a shortened one lets the act see the peer close in the middle
    // of a record.
    if (!reply_.empty()) {
      EXPECT_EQ(send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(reply_.size()));
    }
    if (hold_) {  // silent until the test is done with it (or long past any time-out)
      pollfd stop = {stop_[0], POLLIN, 0};
      // Waits up to 120 s for the stop byte; only if none comes does gave_up_ turn true.
      if (poll(&stop, 1, 120000) == 0)
        gave_up_ = true;
    }
    close(fd);
  }

  record reply_;
  bool hold_;
  // Atomic because the test reads it while the serving thread may still be holding the connection.
  std::atomic<bool> gave_up_{false};
  int listen_fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  // connected_ and request_ are written by the serving thread and read only through wait(), after
  // the join, so they need no atomic.
  bool connected_ = false;
  record request_;
};

class Lwm2m : public ::testing::Test {
 protected:
  // Initialises the module once for the suite; the data-manager handle used by set_timeout and by
  // the act's timeout read comes from it.
  static void SetUpTestSuite() { ASSERT_EQ(vant_device_log_config_init(), 0); }
  // Each test starts from the default time-out, so the one-second setting of the silent-client
  // case does not carry over.
  void SetUp() override { set_timeout(VANT_LWM2M_TIMEOUT_DEFAULT); }
  static void set_timeout(int32_t seconds)
  {
    ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_LWM2M_TIMEOUT_ID, &seconds, sizeof seconds), 0);
  }
};

uint16_t le16(const record &r, size_t at) { return static_cast<uint16_t>(r[at] | r[at + 1] << 8); }
int32_t le32(const record &r, size_t at)
{
  int32_t v;
  memcpy(&v, r.data() + at, sizeof v);
  return v;
}
// Reads up to the first zero byte, which the zeroed record supplies after any text shorter than
// the payload.
std::string text_at(const record &r, size_t at) { return reinterpret_cast<const char *>(r.data() + at); }

TEST_F(Lwm2m, SetsSendOneRecordAndReadNothing)
{
  const std::string bs = "\"coaps://bs.example:5684;psk=7465\"";
  const std::string longest(VANT_LWM2M_TEXT_MAX, 'c');
  struct {
    std::vector<param> params;
    uint16_t method;
    int32_t number;  // payload for the numeric methods
    std::string text;
    bool is_text;
  } cases[] = {
      {{num(E_DEVICE_LWM2M_METHOD, 0), str(E_DEVICE_LWM2M_VALUE, "86400")}, 0, 86400, "", false},
      {{num(E_DEVICE_LWM2M_METHOD, 0), str(E_DEVICE_LWM2M_VALUE, "-5")}, 0, -5, "", false},
      {{num(E_DEVICE_LWM2M_METHOD, 2), str(E_DEVICE_LWM2M_VALUE, "70000")}, 2, 4464, "", false},
      {{num(E_DEVICE_LWM2M_METHOD, 13), str(E_DEVICE_LWM2M_VALUE, "1")}, 13, 1, "", false},
      // Texts reach the client as sent, quotes included.
      {{num(E_DEVICE_LWM2M_METHOD, 1), str(E_DEVICE_LWM2M_VALUE, bs)}, 1, 0, bs, true},
      {{num(E_DEVICE_LWM2M_METHOD, 10), str(E_DEVICE_LWM2M_VALUE, "reset")}, 10, 0, "reset", true},
      {{num(E_DEVICE_LWM2M_METHOD, 11), str(E_DEVICE_LWM2M_VALUE, longest)}, 11, 0, longest, true},
  };
  // Each case gets its own peer, destroyed at the end of the iteration, so the socket path is
  // recreated for the next one.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.method);
    // The peer answers nothing: a set must not wait for a reply.
    lwm2m_peer peer;
    act_call call(vant_device_act_lwm2m_config, c.params);
    EXPECT_EQ(call.result, 0);
    EXPECT_FALSE(call.has(E_DEVICE_LWM2M_METHOD));
    // request() joins the serving thread, which stops reading once the act's whole record has
    // arrived.
    const record &r = peer.request();
    ASSERT_EQ(r.size(), static_cast<size_t>(VANT_LWM2M_RECORD_SIZE));
    EXPECT_EQ(le16(r, 0), c.method);
    // Set flag 1 marks a set; byte 3 stays zero.
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(r[3], 0);
    // Text methods must read back exactly as sent; numeric ones are read as four payload bytes, so
    // the 70000 case expects 4464, its low 16 bits.
    if (c.is_text)
      EXPECT_EQ(text_at(r, 4), c.text);
    else
      EXPECT_EQ(le32(r, 4), c.number);  // 16-bit values leave the upper bytes zero
  }
}

TEST_F(Lwm2m, QueriesReturnTheClientsValueAsText)
{
  const std::string no_nul(VANT_LWM2M_PAYLOAD_SIZE, 'z');
  struct {
    std::vector<param> params;
    uint16_t method;
    record reply;
    const char *answer;
  } cases[] = {
      {{num(E_DEVICE_LWM2M_METHOD, 0)}, 0, reply_int32(0, 86400), "86400"},
      {{num(E_DEVICE_LWM2M_METHOD, 0)}, 0, reply_int32(0, -1), "-1"},
      {{num(E_DEVICE_LWM2M_METHOD, 2)}, 2, reply_u16(2, 65535), "65535"},
      {{num(E_DEVICE_LWM2M_METHOD, 13)}, 13, reply_u16(13, 1), "1"},
      {{num(E_DEVICE_LWM2M_METHOD, 1)}, 1, reply_text(1, "coaps://bs"), "coaps://bs"},
      {{num(E_DEVICE_LWM2M_METHOD, 3), str(E_DEVICE_LWM2M_VALUE, "ignored")}, 3,
       reply_text(3, "cid=1"), "cid=1"},
      {{num(E_DEVICE_LWM2M_METHOD, 12), str(E_DEVICE_LWM2M_VALUE, "x")}, 12,
       reply_text(12, "REGISTERED"), "REGISTERED"},
      // An unknown reply type gives an empty answer; an unterminated text stays in bounds.
      {{num(E_DEVICE_LWM2M_METHOD, 12)}, 12, reply_int32(7, 1), ""},
      {{num(E_DEVICE_LWM2M_METHOD, 12)}, 12, reply_text(12, no_nul), nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.method);
    lwm2m_peer peer(c.reply);
    act_call call(vant_device_act_lwm2m_config, c.params);
    ASSERT_EQ(call.result, 0);
    EXPECT_TRUE(call.encoded);
    const record &r = peer.request();
    ASSERT_EQ(r.size(), static_cast<size_t>(VANT_LWM2M_RECORD_SIZE));
    EXPECT_EQ(le16(r, 0), c.method);
    // A query carries flag 0 and an all-zero payload, even when a value was passed with methods 3
    // or 12.
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(std::count(r.begin() + 4, r.end(), 0), VANT_LWM2M_PAYLOAD_SIZE);  // payload empty
    // A null answer marks the unterminated text: it must come back cut to VANT_LWM2M_ANSWER_SIZE -
    // 1, that is 499 'z' characters.
    if (c.answer)
      EXPECT_EQ(call.text(E_DEVICE_LWM2M_METHOD), c.answer);
    else
      EXPECT_EQ(call.text(E_DEVICE_LWM2M_METHOD), std::string(VANT_LWM2M_ANSWER_SIZE - 1, 'z'));
  }
}

TEST_F(Lwm2m, RefusedOrIgnoredRequestsSendNothing)
{
  struct {
    std::vector<param> params;
    int result;
  } cases[] = {
      {{}, 3},                                                               // no parameters
      {{str(E_DEVICE_LWM2M_VALUE, "1")}, 502},                               // no method
      {{num(E_DEVICE_LWM2M_METHOD, 10)}, 3},                                 // command without text
      {{num(E_DEVICE_LWM2M_METHOD, 11)}, 3},
      {{num(E_DEVICE_LWM2M_METHOD, 0), str(E_DEVICE_LWM2M_VALUE, "\"60\"")}, 3},  // not a number
      {{num(E_DEVICE_LWM2M_METHOD, 0), str(E_DEVICE_LWM2M_VALUE, "99999999999")}, 3},
      {{num(E_DEVICE_LWM2M_METHOD, 2), str(E_DEVICE_LWM2M_VALUE, "")}, 3},
      {{num(E_DEVICE_LWM2M_METHOD, 1), str(E_DEVICE_LWM2M_VALUE, std::string(501, 'b'))}, 3},
      {{num(E_DEVICE_LWM2M_METHOD, 5), str(E_DEVICE_LWM2M_VALUE, "x")}, 0},  // nothing to serve
      {{num(E_DEVICE_LWM2M_METHOD, 9)}, 0},
      {{num(E_DEVICE_LWM2M_METHOD, 14)}, 0},
      {{num(E_DEVICE_LWM2M_METHOD, 65536)}, 0},
      {{num(E_DEVICE_LWM2M_METHOD, -1)}, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    SCOPED_TRACE(i);
    lwm2m_peer peer;
    act_call call(vant_device_act_lwm2m_config, cases[i].params);
    EXPECT_EQ(call.result, cases[i].result);
    EXPECT_FALSE(call.has(E_DEVICE_LWM2M_METHOD));
    // connected() joins the peer only after the act has returned, so any connection the act made
    // would already be queued and seen.
    EXPECT_FALSE(peer.connected());
  }
}

TEST_F(Lwm2m, UnreachableShortOrSilentClientFails)
{
  // With no socket file the connect fails, for a query and for a set alike.
  unlink(VANT_LWM2M_SOCKET_PATH);
  {
    act_call call(vant_device_act_lwm2m_config, {num(E_DEVICE_LWM2M_METHOD, 0)});
    EXPECT_EQ(call.result, 3);  // nobody listens
  }
  {
    act_call call(vant_device_act_lwm2m_config,
                  {num(E_DEVICE_LWM2M_METHOD, 0), str(E_DEVICE_LWM2M_VALUE, "60")});
    EXPECT_EQ(call.result, 3);
  }
  {
    // A reply cut short is no reply.
    record half = reply_int32(0, 60);
    // Half a record, 0x2F2 bytes, then the peer closes, so recv_all reaches the end of the stream
    // before a whole record.
    half.resize(VANT_LWM2M_RECORD_SIZE / 2);
    lwm2m_peer peer(half);
    act_call call(vant_device_act_lwm2m_config, {num(E_DEVICE_LWM2M_METHOD, 0)});
    EXPECT_EQ(call.result, 3);
  }
  {
    // A client that never answers holds the module thread only for the configured time.
    set_timeout(1);
    lwm2m_peer peer({}, true);
    act_call call(vant_device_act_lwm2m_config, {num(E_DEVICE_LWM2M_METHOD, 12)});
    EXPECT_EQ(call.result, 3);
    // The act gives up after about one second while the peer still waits out its two minutes; the
    // destructor then sends the stop byte and ends it.
    EXPECT_FALSE(peer.gave_up()) << "the act waited for the peer, which holds on for two minutes";
  }
}

TEST_F(Lwm2m, CredentialsNeverReachTheLog)
{
  // The log settings are saved here and restored as soon as the capture ends, before the checks on
  // its text.
  int level = vant_log_get_level(), mode = vant_log_get_diag_mode();
  vant_log_set_level(0);
  vant_log_set_diag_mode(0);  // standard output, captured
  // Captures standard output over three exchanges: a bootstrap set, a command set and a bootstrap
  // query.
  testing::internal::CaptureStdout();
  {
    lwm2m_peer peer;
    act_call call(vant_device_act_lwm2m_config,
                  {num(E_DEVICE_LWM2M_METHOD, 1), str(E_DEVICE_LWM2M_VALUE, "psk=SETSECRET")});
    EXPECT_EQ(call.result, 0);
  }
  {
    lwm2m_peer peer;
    act_call call(vant_device_act_lwm2m_config,
                  {num(E_DEVICE_LWM2M_METHOD, 10), str(E_DEVICE_LWM2M_VALUE, "key=CMDSECRET")});
    EXPECT_EQ(call.result, 0);
  }
  {
    lwm2m_peer peer(reply_text(1, "psk=GOTSECRET"));
    act_call call(vant_device_act_lwm2m_config, {num(E_DEVICE_LWM2M_METHOD, 1)});
    // The secret must still reach the caller as the answer; only the log leaves it out.
    EXPECT_EQ(call.text(E_DEVICE_LWM2M_METHOD), "psk=GOTSECRET");
  }
  std::string out = testing::internal::GetCapturedStdout();
  vant_log_set_level(static_cast<unsigned>(level));
  vant_log_set_diag_mode(mode);
  // Shows that logging was active during the capture, so the missing secrets do not come from an
  // empty capture.
  EXPECT_NE(out.find("lwm2m config method:1"), std::string::npos) << out;  // the log did run
  for (const char *secret : {"SETSECRET", "CMDSECRET", "GOTSECRET"})
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

}  // namespace
