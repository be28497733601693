// The AT module's dispatcher, client list, URC delivery and data echo, seen from clients.
#include <poll.h>
#include <sys/socket.h>

#include "vant_ipc_package.h"
#include "vant_log.h"
#include "vant_at_process_test_util.h"

namespace atm {
namespace {

class AtModuleTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    setup();
    // Clients of earlier tests are gone from the list before this one starts.
    ASSERT_TRUE(wait_until([] { return vant_at_server_count() == 0; }));
  }
  static bool urc_timer_running()
  {
    vant_at_state &st = vant_at_state_get();
    std::lock_guard<std::mutex> lock(st.mutex);
    return vant_timer_is_already_start(&st.urc_timer) != 0;
  }
};

std::string urc_text(const vant_client_frame &f) { return vant_client_frame_text(f); }

// The messages (not frames) that reach a client, read straight off its socket.
class MessageReader {
 public:
  explicit MessageReader(int fd) : fd_(fd) { vant_ipc_joiner_init(&joiner_, 1u << 20); }
  ~MessageReader() { vant_ipc_joiner_release(&joiner_); }
  // Data lengths of the next n messages.
  std::vector<uint32_t> lengths(size_t n)
  {
    while (lens_.size() < n) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, kLimitMs) <= 0)
        break;
      char buf[8192];
      ssize_t got = recv(fd_, buf, sizeof buf, 0);
      if (got <= 0)
        break;
      vant_ipc_joiner_feed(&joiner_, buf, static_cast<size_t>(got), &kOps, this);
    }
    std::vector<uint32_t> out(lens_.begin(), lens_.begin() + std::min(n, lens_.size()));
    lens_.erase(lens_.begin(), lens_.begin() + static_cast<ptrdiff_t>(out.size()));
    return out;
  }

 private:
  static void on_message(void *self, const vant_ipc_msg_package *, const uint8_t *, uint32_t len)
  {
    static_cast<MessageReader *>(self)->lens_.push_back(len);
  }
  static constexpr vant_ipc_join_ops kOps = {nullptr, on_message};
  int fd_;
  vant_ipc_joiner joiner_;
  std::vector<uint32_t> lens_;
};

TEST_F(AtModuleTest, OpenAckCarriesTheSettingsAndOpenAddsNoSecondEntry)
{
  Client c;
  EXPECT_EQ("\r\nOK\r\n", vant_client_frame_text(c.command("AT")));  // reported: in the list
  ASSERT_EQ(1, vant_at_server_count());
  c.send(VANT_AT_FRAME_OPEN, 0x77, "");
  vant_client_frame ack;
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_OPEN_ACK, &ack));
  EXPECT_EQ(0u, ack.value);
  EXPECT_EQ(0, ack.code);
  std::string want = u32le(1) + u32le(1) + u32le(static_cast<uint32_t>(vant_log_get_level())) +
                     u32le(static_cast<uint32_t>(vant_log_get_diag_mode())) + u32le(1);
  want.resize(VANT_AT_OPEN_ACK_LEN, '\0');  // no filters
  EXPECT_EQ(want, ack.payload);

  // Another open with a new context word replaces the word; the client stays one entry and gets
  // every URC once.
  c.send(VANT_AT_FRAME_OPEN, 0x78, "");
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_OPEN_ACK, &ack));
  EXPECT_EQ(1, vant_at_server_count());
  vant_module_send_at_urc("+ONCE", 4);
  vant_client_frame u;
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_URC, &u));
  EXPECT_EQ(u32le(4) + u32le(6) + std::string("+ONCE\0", 6), u.payload);
  EXPECT_EQ("\r\nOK\r\n", vant_client_frame_text(c.command("AT")));
  EXPECT_TRUE(c.others().empty());
}

// Frames longer than one message go out as messages of 4096 bytes and the rest.
TEST_F(AtModuleTest, LongFramesAreCutIntoPiecesOf4096)
{
  Client c;
  c.command("AT");
  MessageReader reader(c.raw().fd());
  const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
      {10000, {4096, 4096, 1808}}, {4096, {4096}}, {8193, {4096, 4096, 1}}};
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.first);
    // A URC frame: 16 header bytes, value and length words, text and NUL.
    std::string text(tc.first - 16 - 8 - 1, 'u');
    vant_module_send_at_urc(text.c_str(), 0);
    EXPECT_EQ(tc.second, reader.lengths(tc.second.size()));
  }
}

// The cache waits for a client that stays: when the only client leaves before the 2 s are over,
// its URCs stay cached and go to the next client 2 s after it connects.
TEST_F(AtModuleTest, UrcsCachedForAClientThatLeftGoToTheNextOne)
{
  {
    Client first;
    first.command("AT");
    ASSERT_TRUE(urc_timer_running());
    vant_module_send_at_urc("+KEPT: 1", 0);  // cached: the timer runs
    vant_module_send_at_urc("+KEPT: 2", 0);
    ASSERT_TRUE(wait_until([] { return vant_at_urc_cache_count() == 2; }));
  }
  ASSERT_TRUE(wait_until([] { return vant_at_server_count() == 0; }));
  ASSERT_TRUE(wait_until([] { return !urc_timer_running(); }));  // expired with nobody there
  EXPECT_EQ(2, vant_at_urc_cache_count());

  const auto before_connect = std::chrono::steady_clock::now();
  Client next;
  next.command("AT");
  vant_client_frame f;
  ASSERT_TRUE(next.wait_type(VANT_AT_FRAME_URC, &f));
  EXPECT_GE(std::chrono::steady_clock::now() - before_connect, std::chrono::seconds(2));
  EXPECT_EQ("+KEPT: 1", urc_text(f));
  ASSERT_TRUE(next.wait_type(VANT_AT_FRAME_URC, &f));
  EXPECT_EQ("+KEPT: 2", urc_text(f));
  EXPECT_EQ(0, vant_at_urc_cache_count());
}

// Echo frames during data entry: sent while echo is on or when the module forces them.
TEST_F(AtModuleTest, DataEchoFollowsEchoModeUnlessForced)
{
  Client c;
  c.command("ATE1");
  uint32_t v = c.send_line("AT+TECHO");
  vant_client_frame f;
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_DATA_PROMPT, &f));
  EXPECT_EQ(v, f.value);
  c.send(VANT_AT_FRAME_DATA_ANSWER, 0, u32le(ALPHA) + u32le(0));
  auto echo_of = [](const std::string &data, uint32_t force) {
    return u32le(ALPHA) + u32le(force) + u32le(static_cast<uint32_t>(data.size())) + data;
  };

  c.send(VANT_AT_FRAME_DATA, 0, u32le(ALPHA) + "abc");
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_DATA_ECHO, &f));
  EXPECT_EQ(echo_of("abc", 0), f.payload);
  EXPECT_EQ(0u, f.value);

  c.command("ATE0");
  c.send(VANT_AT_FRAME_DATA, 0, u32le(ALPHA) + "xyz");  // not echoed
  c.send(VANT_AT_FRAME_DATA, 0, u32le(ALPHA) + "!yz");  // forced
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_DATA_ECHO, &f));
  EXPECT_EQ(echo_of("!yz", 1), f.payload);

  c.send(VANT_AT_FRAME_DATA, 0, u32le(ALPHA) + "END");
  ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_DATA_EXIT, &f));
  EXPECT_EQ(u32le(ALPHA) + u32le(0), f.payload);
  c.command("ATE1");
  for (const vant_client_frame &o : c.others())
    EXPECT_EQ(VANT_AT_FRAME_OPEN_ACK, o.type);  // the echo changes were announced
}

}  // namespace
}  // namespace atm
