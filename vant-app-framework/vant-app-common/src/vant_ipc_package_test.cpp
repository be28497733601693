/*
 * Google Test checks of the package format and the joiner: exact header bytes, how messages are
 * cut into packages, which arguments the builder refuses, the msg_type maps, joining under many
 * cuts, refusal and recovery, the total_length cap, and a real socket pair. Most joiner tests use
 * the Joiner fixture. Its feed helper pushes a stream into j_ in fixed-size pieces, with kOps
 * recording every package and message into sink_. Streams come from build_all, the same bytes a
 * sender writes, and are then damaged on purpose where a refusal is wanted.
 */
#include "vant_ipc_package.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(uint32_t len, uint8_t seed = 1)
{
  Bytes b(len);
  for (uint32_t i = 0; i < len; i++)
    b[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return b;
}

// Every package of one message, back to back, as the daemon writes them.
Bytes build_all(const Bytes &msg, int32_t type, uint32_t tx, uint32_t value)
{
  Bytes out;
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  for (uint32_t k = 0; k < vant_ipc_package_count(static_cast<uint32_t>(msg.size())); k++) {
    int n = vant_ipc_server_build_sock_data(msg.data(), static_cast<uint32_t>(msg.size()), type, tx,
                                            value, k, pkg, sizeof pkg);
    // EXPECT rather than ASSERT, so a refused package is reported while the loop carries on.
    EXPECT_GT(n, 0);
    out.insert(out.end(), pkg, pkg + n);
  }
  return out;
}

uint32_t u32_at(const uint8_t *p, size_t off)
{
  // The last byte is widened before the 24-bit shift so a high byte cannot overflow int.
  return p[off] | p[off + 1] << 8 | p[off + 2] << 16 | static_cast<uint32_t>(p[off + 3]) << 24;
}

struct Joined {
  vant_ipc_msg_package hdr;
  Bytes data;
  // Records whether the byte after the data was the zero the joiner promises.
  bool terminated;
};

struct Sink {
  std::vector<Joined> messages;
  std::vector<vant_ipc_sock_package> packages;
};

const vant_ipc_join_ops kOps = {
    [](void *user, const vant_ipc_sock_package *pkg) { static_cast<Sink *>(user)->packages.push_back(*pkg); },
    [](void *user, const vant_ipc_msg_package *hdr, const uint8_t *data, uint32_t len) {
      // Header and data are copied, because the callback's pointers are valid only during the
      // call.
      static_cast<Sink *>(user)->messages.push_back({*hdr, Bytes(data, data + len), data[len] == 0});
    },
};

class Joiner : public ::testing::Test {
 protected:
  void SetUp() override { vant_ipc_joiner_init(&j_, VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH); }
  // Releases the buffer a test may have left behind, including in a pending state.
  void TearDown() override { vant_ipc_joiner_release(&j_); }

  // Feeds the stream in pieces of cut bytes; returns the first refusal or 0.
  int feed(const Bytes &stream, size_t cut = SIZE_MAX)
  {
    // With cut SIZE_MAX the whole stream goes in one call.
    for (size_t off = 0; off < stream.size(); off += cut) {
      size_t n = std::min(cut, stream.size() - off);
      int rc = vant_ipc_joiner_feed(&j_, stream.data() + off, n, &kOps, &sink_);
      if (rc != VANT_IPC_JOIN_OK)
        return rc;
    }
    return 0;
  }

  vant_ipc_joiner j_;
  Sink sink_;
};

TEST(IpcPackage, HeaderBytesOfOnePackage)
{
  const Bytes msg = {'A', 'T', '\r'};
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  // Type 2, tx 9, value 0x1234, package 0 of a 3-byte message: 56 + 3 = 59 bytes.
  ASSERT_EQ(vant_ipc_server_build_sock_data(msg.data(), 3, 2, 9, 0x1234, 0, pkg, sizeof pkg), 59);
  // total_length and sock_len are both 59, last is 1, and msg_length is 24 + 3 = 27.
  const uint8_t want[59] = {
      'k', 'c', 'a', 'p',  59, 0, 0, 0,  59, 0, 0, 0,  0, 0, 0, 0,   // head, total, sock_len, reserved
      9, 0, 0, 0,  0, 0, 0, 0,  1, 0, 0, 0,  0x34, 0x12, 0, 0,     // tx, seq, last + reserved, value
      2, 0, 0, 0,  27, 0, 0, 0,  0, 0, 0, 0,  9, 0, 0, 0,          // msg_type, msg_length, reserved, tx
      0x34, 0x12, 0, 0,  0, 0, 0, 0,                              // value, data_ptr
      'A', 'T', '\r'};
  EXPECT_EQ(Bytes(pkg, pkg + 59), Bytes(want, want + 59));

  vant_ipc_sock_package back;
  vant_ipc_sock_package_decode(pkg, &back);
  uint8_t again[VANT_IPC_SOCK_HEADER_LEN];
  vant_ipc_sock_package_encode(&back, again);
  // Decoding and then re-encoding must reproduce the header bytes exactly.
  EXPECT_EQ(Bytes(again, again + 56), Bytes(want, want + 56));
}

TEST(IpcPackage, CuttingMessagesIntoPackages)
{
  struct Case {
    uint32_t len, k;
    int32_t type;
    int sock_len;
    // For 4097 bytes and k 1: offset 4096 and fragment 1, so sock_len is 57, msg_length 25 and
    // total 4153. For 9000 bytes and k 2 the fragment is 808, giving 864.
    uint32_t total, seq, last, msg_length, tx, value;
  } cases[] = {
      {0, 0, 2, 56, 56, 0, 1, 24, 9, 0x1234},
      {4096, 0, 2, 4152, 4152, 0, 1, 4120, 9, 0x1234},
      {4097, 0, 2, 4152, 4153, 0, 0, 4120, 9, 0x1234},
      {4097, 1, 2, 57, 4153, 1, 1, 25, 9, 0x1234},
      {9000, 2, 8, 864, 9056, 2, 1, 832, 9, 0x1234},
      // Indications carry seq_id, tx_number_id and value 0 in every package.
      {5000, 0, 3, 4152, 5056, 0, 0, 4120, 0, 0},
      {5000, 1, 3, 960, 5056, 0, 1, 928, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("len " + std::to_string(c.len) + " k " + std::to_string(c.k));
    Bytes msg = pattern(c.len);
    uint8_t pkg[VANT_IPC_MAX_PACKAGE];
    ASSERT_EQ(vant_ipc_server_build_sock_data(msg.data(), c.len, c.type, 9, 0x1234, c.k, pkg, sizeof pkg),
              c.sock_len);
    // The four head bytes are VANT_IPC_SOCK_HEAD written little-endian.
    EXPECT_EQ(Bytes(pkg, pkg + 4), Bytes({0x6B, 0x63, 0x61, 0x70}));
    EXPECT_EQ(u32_at(pkg, 4), c.total);
    EXPECT_EQ(u32_at(pkg, 8), static_cast<uint32_t>(c.sock_len));
    EXPECT_EQ(u32_at(pkg, 16), c.tx);
    EXPECT_EQ(u32_at(pkg, 20), c.seq);
    EXPECT_EQ(pkg[24], c.last);
    EXPECT_EQ(u32_at(pkg, 28), c.value);
    EXPECT_EQ(u32_at(pkg, 32), static_cast<uint32_t>(c.type));
    EXPECT_EQ(u32_at(pkg, 36), c.msg_length);
    EXPECT_EQ(u32_at(pkg, 44), c.tx);
    EXPECT_EQ(u32_at(pkg, 48), c.value);
    EXPECT_EQ(u32_at(pkg, 52), 0u);
    // The fragment must be the message slice starting at k * 4096.
    EXPECT_EQ(Bytes(pkg + 56, pkg + c.sock_len),
              Bytes(msg.begin() + c.k * 4096, msg.begin() + c.k * 4096 + (c.sock_len - 56)));
  }
}

TEST(IpcPackage, BuildRefusesWhatCannotBeBuilt)
{
  Bytes msg = pattern(4097);
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  // A 4097-byte message has only packages 0 and 1.
  EXPECT_EQ(vant_ipc_server_build_sock_data(msg.data(), 4097, 2, 0, 0, 2, pkg, sizeof pkg), -1);
  // An empty message has a single package, k 0.
  EXPECT_EQ(vant_ipc_server_build_sock_data(msg.data(), 0, 2, 0, 0, 1, pkg, sizeof pkg), -1);
  // 4151 is one byte short of a full package.
  EXPECT_EQ(vant_ipc_server_build_sock_data(msg.data(), 4097, 2, 0, 0, 0, pkg, 4151), -1);
  // The last package needs only 56 + 1 bytes.
  EXPECT_EQ(vant_ipc_server_build_sock_data(msg.data(), 4097, 2, 0, 0, 1, pkg, 57), 57);
  EXPECT_EQ(vant_ipc_server_build_sock_data(nullptr, 1, 2, 0, 0, 0, pkg, sizeof pkg), -1);
  // An empty message with no pointer still builds its 56-byte header.
  EXPECT_EQ(vant_ipc_server_build_sock_data(nullptr, 0, 2, 0, 0, 0, pkg, sizeof pkg), 56);
  // UINT32_MAX - 55 is one past the largest length whose total_length still fits.
  EXPECT_EQ(vant_ipc_server_build_sock_data(msg.data(), UINT32_MAX - 55, 2, 0, 0, 0, pkg, sizeof pkg), -1);
}

TEST(IpcPackage, MessageTypeMaps)
{
  struct Case {
    int32_t msg_type;
    int rc, cmd_type, dest, client_type;
  } cases[] = {
      {0, 0, 0, 2, 0},   {1, -1, -1, -1, 0}, {2, -1, -1, -1, -1}, {3, -1, -1, -1, -1},
      {4, -1, -1, -1, 1}, {7, 0, 4, 3, 2},   {8, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
  };
  for (const Case &c : cases) {
    int cmd = -1, dest = -1;
    EXPECT_EQ(vant_get_thread_cmd_info(c.msg_type, &cmd, &dest), c.rc) << c.msg_type;
    EXPECT_EQ(cmd, c.cmd_type) << c.msg_type;
    EXPECT_EQ(dest, c.dest) << c.msg_type;
    EXPECT_EQ(vant_ipc_client_type_from_msg_type(c.msg_type), c.client_type) << c.msg_type;
  }
}

// Several messages back to back come out whole and in order however the stream is cut.
TEST_F(Joiner, JoinsMessagesAcrossAnyCut)
{
  // Lengths around the 4096 boundary need 1, 1, 1, 1, 2, 2 and 3 packages, 11 in all.
  const uint32_t lens[] = {0, 1, 4095, 4096, 4097, 8192, 10000};
  Bytes stream;
  for (uint32_t i = 0; i < 7; i++) {
    Bytes part = build_all(pattern(lens[i], static_cast<uint8_t>(i)), 0, 100 + i, 0xA000 + i);
    stream.insert(stream.end(), part.begin(), part.end());
  }
  // The cuts are 1 byte, an odd size, one short of a header, exactly a header, a full package and
  // one past it.
  for (size_t cut : {size_t{1}, size_t{7}, size_t{55}, size_t{56}, size_t{4152}, size_t{4153}, SIZE_MAX}) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    sink_ = Sink{};
    ASSERT_EQ(feed(stream, cut), 0);
    // Nothing may be held after the last package of the last message.
    EXPECT_FALSE(vant_ipc_joiner_pending(&j_));
    ASSERT_EQ(sink_.messages.size(), 7u);
    EXPECT_EQ(sink_.packages.size(), 1u + 1 + 1 + 1 + 2 + 2 + 3);
    for (uint32_t i = 0; i < 7; i++) {
      const Joined &m = sink_.messages[i];
      EXPECT_EQ(m.data, pattern(lens[i], static_cast<uint8_t>(i)));
      EXPECT_TRUE(m.terminated);
      EXPECT_EQ(m.hdr.msg_type, 0);
      EXPECT_EQ(m.hdr.msg_length, 24 + lens[i]);
      EXPECT_EQ(m.hdr.tx_number_id, 100 + i);
      EXPECT_EQ(m.hdr.value, 0xA000 + i);
      EXPECT_EQ(m.hdr.data_ptr, 0u);
    }
  }
}

TEST_F(Joiner, HoldsAnUnfinishedPackageUntilTheRestArrives)
{
  Bytes stream = build_all(pattern(4097), 0, 1, 2);
  // 4200 bytes cover the 4152-byte first package and 48 bytes of the second header, so a package
  // is held and no message is out yet.
  ASSERT_EQ(feed(Bytes(stream.begin(), stream.begin() + 4200)), 0);
  EXPECT_TRUE(vant_ipc_joiner_pending(&j_));
  EXPECT_TRUE(sink_.messages.empty());
  // After a reset the same stream fed from its start joins normally.
  vant_ipc_joiner_reset(&j_);
  EXPECT_FALSE(vant_ipc_joiner_pending(&j_));
  ASSERT_EQ(feed(stream), 0);
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages[0].data, pattern(4097));
}

// The daemon numbers every package of an indication 0; a client joining them still gets one message.
TEST_F(Joiner, JoinsIndicationsNumberedZero)
{
  // All three packages of this 9000-byte indication carry seq 0, and it is fed 100 bytes at a
  // time.
  ASSERT_EQ(feed(build_all(pattern(9000), 3, 5, 6), 100), 0);
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages[0].data, pattern(9000));
  EXPECT_EQ(sink_.messages[0].hdr.msg_type, 3);
}

// Packages that break the format are refused; the joiner starts afresh and later messages pass.
TEST_F(Joiner, RefusesBrokenPackages)
{
  // Overwrites a little-endian word at off in a copy of the stream.
  auto with = [](Bytes s, size_t off, uint32_t v) {
    s[off] = static_cast<uint8_t>(v);
    s[off + 1] = static_cast<uint8_t>(v >> 8);
    s[off + 2] = static_cast<uint8_t>(v >> 16);
    s[off + 3] = static_cast<uint8_t>(v >> 24);
    return s;
  };
  const Bytes one = build_all(pattern(10), 0, 1, 2);     // one package, total 66
  const Bytes two = build_all(pattern(5000), 0, 1, 2);   // 4152 + 960, total 5056
  Bytes restart = Bytes(two.begin(), two.begin() + 4152);
  // The second message begins with seq 0 while type 0 still expects seq 1.
  restart.insert(restart.end(), one.begin(), one.end());  // seq 0 again before the last package
  // With sock_len 900 the fragment is 844, so 4096 + 844 falls short of 5000 in a package marked
  // last.
  Bytes short_last = with(two, 4152 + 8, 900);            // last package shorter than the rest
  short_last.resize(4152 + 900);
  struct Case {
    const char *name;
    Bytes stream;
    int rc;
  } cases[] = {
      {"head", with(one, 0, 0x7061636C), VANT_IPC_JOIN_BAD_HEAD},
      {"random bytes", pattern(200, 0x55), VANT_IPC_JOIN_BAD_HEAD},
      {"sock_len 55", with(one, 8, 55), VANT_IPC_JOIN_BAD_SOCK_LEN},
      {"sock_len 4153", with(one, 8, 4153), VANT_IPC_JOIN_BAD_SOCK_LEN},
      {"total 55", with(with(one, 4, 55), 8, 56), VANT_IPC_JOIN_BAD_TOTAL},
      {"total above cap", with(two, 4, VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH + 1), VANT_IPC_JOIN_TOO_LONG},
      {"first seq 1", with(one, 20, 1), VANT_IPC_JOIN_BAD_SEQ},
      {"seq skipped", with(two, 4152 + 20, 2), VANT_IPC_JOIN_BAD_SEQ},
      {"seq 0 again", restart, VANT_IPC_JOIN_BAD_SEQ},
      {"total changes", with(two, 4152 + 4, 5057), VANT_IPC_JOIN_BAD_TOTAL},
      {"fragment beyond total", with(one, 4, 60), VANT_IPC_JOIN_BAD_LENGTH},
      {"last package short", short_last, VANT_IPC_JOIN_BAD_LENGTH},
      {"fragments beyond total", with(with(two, 4, 4200), 4152 + 4, 4200), VANT_IPC_JOIN_BAD_LENGTH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is fed both 3 bytes at a time and whole; afterwards nothing is pending and a good
    // message still joins, which shows the reset.
    for (size_t cut : {size_t{3}, SIZE_MAX}) {
      sink_ = Sink{};
      EXPECT_EQ(feed(c.stream, cut), c.rc);
      EXPECT_TRUE(sink_.messages.empty());
      EXPECT_FALSE(vant_ipc_joiner_pending(&j_));
      ASSERT_EQ(feed(one), 0);
      ASSERT_EQ(sink_.messages.size(), 1u);
      EXPECT_EQ(sink_.messages[0].data, pattern(10));
    }
  }
}

// A total_length that lies costs only the bytes that arrive, and the cap is a setting.
TEST_F(Joiner, TotalLengthCap)
{
  vant_ipc_joiner small;
  // A cap of 4152 admits a 4096-byte message exactly; 4097 bytes give a total of 4153.
  vant_ipc_joiner_init(&small, 4096 + 56);
  Bytes ok = build_all(pattern(4096), 0, 0, 0);
  Bytes big = build_all(pattern(4097), 0, 0, 0);
  EXPECT_EQ(vant_ipc_joiner_feed(&small, ok.data(), ok.size(), &kOps, &sink_), VANT_IPC_JOIN_OK);
  EXPECT_EQ(vant_ipc_joiner_feed(&small, big.data(), big.size(), &kOps, &sink_), VANT_IPC_JOIN_TOO_LONG);
  EXPECT_EQ(sink_.messages.size(), 1u);
  vant_ipc_joiner_release(&small);

  EXPECT_EQ(vant_ipc_get_max_total_length(), VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH);
  // The global is restored to the default afterwards so other tests see it unchanged.
  vant_ipc_set_max_total_length(100);
  EXPECT_EQ(vant_ipc_get_max_total_length(), 100u);
  vant_ipc_set_max_total_length(0);
  EXPECT_EQ(vant_ipc_get_max_total_length(), VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH);

  // Claims a full MiB, sends one small package and stays pending.
  Bytes liar = build_all(pattern(5000), 0, 0, 0);
  // Bytes 00 00 10 00 read as 0x100000, which equals the default cap and so is accepted.
  liar[4] = 0x00;  // total_length 1 MiB
  liar[5] = 0x00;
  liar[6] = 0x10;
  liar[7] = 0x00;
  ASSERT_EQ(feed(Bytes(liar.begin(), liar.begin() + 4152)), 0);
  EXPECT_TRUE(vant_ipc_joiner_pending(&j_));
  // Only the first 4096 bytes arrived, so the buffer is about 4097 bytes rather than the claimed
  // MiB.
  EXPECT_LT(j_.data_cap, 2u * 4152);
}

// What the send side writes to a stream socket, byte for byte, and what a joiner makes of it.
TEST(IpcPackage, SendsWholeMessagesOverASocket)
{
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Bytes msg = pattern(4097);
  ASSERT_EQ(vant_ipc_server_send_sock_data(sv[0], msg.data(), 4097, 2, 9, 0x1234), 0);
  // One spare byte would reveal anything sent past the two packages.
  Bytes got(4152 + 57 + 1);
  size_t have = 0;
  // A stream read may return less than asked, so reading continues until both packages are in.
  while (have < 4152 + 57) {
    ssize_t n = read(sv[1], got.data() + have, got.size() - have);
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  EXPECT_EQ(have, 4152u + 57);
  got.resize(have);
  EXPECT_EQ(got, build_all(msg, 2, 9, 0x1234));

  vant_ipc_joiner j;
  vant_ipc_joiner_init(&j, VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH);
  Sink sink;
  EXPECT_EQ(vant_ipc_joiner_feed(&j, got.data(), got.size(), &kOps, &sink), VANT_IPC_JOIN_OK);
  vant_ipc_joiner_release(&j);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].data, msg);
  EXPECT_EQ(sink.messages[0].hdr.msg_type, 2);
  EXPECT_EQ(sink.messages[0].hdr.tx_number_id, 9u);
  EXPECT_EQ(sink.messages[0].hdr.value, 0x1234u);

  // A peer that has gone: every package fails, none kills the sender.
  close(sv[1]);
  // The two packages are each tried and each fails; MSG_NOSIGNAL keeps the test process alive.
  EXPECT_EQ(vant_ipc_server_send_sock_data(sv[0], msg.data(), 4097, 2, 9, 0x1234), -1);
  close(sv[0]);
}

}  // namespace
