// The firmware delta download over AT, spoken as the updater's relay speaks it: +GTUDSET, one
// +GTUD per packet answered with a data-mode prompt, the packet's bytes in data frames, the
// packet's result in the exit frame, then +GTUDCHECK with the package's MD5.
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "daemon_fixture.h"
#include "vant_client_test_util.h"

namespace e2e {
namespace {

constexpr uint32_t kSmsModule = 6;
constexpr size_t kPacket = 523264;  // the updater's packet size
constexpr char kFile[] = "/data/delta.zip";
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";

// The packet checksum one bit at a time: reflected 0xEDB88320, from 0, no inversion.
int32_t packet_crc(const std::string &s)
{
  uint32_t crc = 0;
  for (unsigned char b : s) {
    crc ^= b;
    for (int k = 0; k < 8; k++)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return static_cast<int32_t>(crc);
}

std::string md5_hex(const std::string &s)
{
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
  char out[33];
  for (unsigned i = 0; i < 16; i++)
    snprintf(out + 2 * i, 3, "%02x", d[i]);
  return out;
}

std::string upper(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(toupper(c)); });
  return s;
}

// How one packet went: refused at once (code of the answer), or prompted and ended with the exit
// frame's result (exit -1 while none came).
struct packet_outcome {
  bool prompted = false;
  int answer_code = 0;
  std::string answer;
  int exit = -1;
  std::vector<uint32_t> statuses;  // the status reports, in order
};

class SmsDeltaTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    unlink(kFile);
  }

  // The +GTUD header line; waits for its prompt (checked as the relay needs it) or its answer.
  static packet_outcome announce(vant_test_client &c, const std::string &header)
  {
    packet_outcome out;
    uint32_t v = c.send_line(header);
    for (;;) {
      vant_client_frame f;
      if (c.raw().recv_frame(&f, kLimitMs) != 1) {
        ADD_FAILURE() << header << ": nothing came";
        return out;
      }
      if (f.type == VANT_FRAME_DATA_PROMPT && f.value == v) {
        EXPECT_EQ(u32le(kSmsModule) + u32le(5) + std::string("\r\n> \0", 5), f.payload);
        out.prompted = true;
        return out;
      }
      if (f.type == VANT_FRAME_RESULT && f.value == v) {
        out.answer_code = f.code;
        out.answer = vant_client_frame_text(f);
        return out;
      }
      c.others().push_back(f);
    }
  }
  // The client's frames after an accepted prompt: data in chunks (value word 0: no status reports).
  static void feed(vant_test_client &c, const std::string &bytes, size_t chunk, uint32_t value)
  {
    for (size_t at = 0; at < bytes.size(); at += chunk)
      c.send(VANT_FRAME_DATA, value ? value + static_cast<uint32_t>(at / chunk) : 0,
             u32le(kSmsModule) + bytes.substr(at, chunk));
  }
  // Waits for the exit frame; status reports on the way are collected.
  static void await_exit(vant_test_client &c, packet_outcome *out)
  {
    for (;;) {
      vant_client_frame f;
      if (c.raw().recv_frame(&f, kLimitMs) != 1) {
        ADD_FAILURE() << "no exit frame";
        return;
      }
      if (f.type == VANT_FRAME_DATA_STATUS) {
        out->statuses.push_back(u32_at(f.payload, 4));
      } else if (f.type == VANT_FRAME_DATA_EXIT) {
        EXPECT_EQ(u32le(kSmsModule), f.payload.substr(0, 4));
        out->exit = static_cast<int32_t>(u32_at(f.payload, 4));
        EXPECT_EQ(static_cast<int16_t>(out->exit), f.code);
        return;
      } else {
        c.others().push_back(f);
      }
    }
  }
  // One whole packet as the relay sends it.
  static packet_outcome packet(vant_test_client &c, const std::string &bytes, int32_t crc, int index,
                               size_t chunk = kPacket, uint32_t value = 0)
  {
    packet_outcome out = announce(c, header(bytes.size(), crc, index));
    if (!out.prompted)
      return out;
    c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kSmsModule) + u32le(0));
    feed(c, bytes, chunk, value);
    await_exit(c, &out);
    return out;
  }
  static std::string header(size_t len, int32_t crc, int index)
  {
    return "AT+GTUD=" + std::to_string(len) + "," + std::to_string(crc) + "," + std::to_string(index) + "\r\n";
  }
  static std::string gtudset(size_t size) { return "AT+GTUDSET=" + std::to_string(size) + "\r\n"; }
  static std::string gtudset_answer(size_t size)
  {
    return "\r\n+GTUDSET: \"" + std::to_string(size) + "\n\"\r\n\r\nOK\r\n";
  }
  static std::string check(vant_test_client &c, const std::string &digest)
  {
    return c.text("AT+GTUDCHECK=" + digest + "\r\n");
  }
  // The whole package as the updater splits it; true when every packet was stored. The digest of
  // the package before, when given, must no longer match once +GTUDSET has answered.
  static bool send_package(vant_test_client &c, const std::string &pkg, size_t chunk = kPacket, uint32_t value = 0,
                           const std::string &before = "")
  {
    EXPECT_EQ(c.text(gtudset(pkg.size())), gtudset_answer(pkg.size()));
    if (!before.empty()) {
      EXPECT_EQ(check(c, md5_hex(before)), kError);
    }
    int index = 0;
    for (size_t off = 0; off < pkg.size(); off += kPacket, index++) {
      std::string part = pkg.substr(off, kPacket);
      packet_outcome o = packet(c, part, packet_crc(part), index, chunk, value);
      EXPECT_TRUE(o.prompted) << index << ": " << o.answer;
      EXPECT_EQ(o.exit, 0) << index;
      if (value) {
        std::vector<uint32_t> want((part.size() + chunk - 1) / chunk, 0);
        want.back() = 1;
        EXPECT_EQ(o.statuses, want) << index;
      }
      if (!o.prompted || o.exit != 0)
        return false;
    }
    return true;
  }
};

// Packages of the sizes the updater meets, split as it splits them, over whatever file was there:
// a longer one, a link to a file of someone else's, none.
TEST_F(SmsDeltaTest, PackagesArriveWholeAndChecked)
{
  start();
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  write_file("/tmp/victim", "untouched");
  struct {
    size_t size;
    const char *before;  // "long", "link" or "none"
    size_t chunk;        // bytes per data frame
    uint32_t value;      // value word of the data frames: non-zero asks for status reports
  } cases[] = {
      {1000000, "long", kPacket, 0},
      {523264, "link", 4096, 0},
      {1048576, "none", 100000, 7},
  };
  unsigned seed = 1;
  std::string previous;  // straight after +GTUDSET its digest must not match
  for (const auto &k : cases) {
    SCOPED_TRACE(k.size);
    unlink(kFile);
    if (std::string(k.before) == "long") {
      write_file(kFile, std::string(3 * kPacket, 'L'));
    } else if (std::string(k.before) == "link") {
      ASSERT_EQ(symlink("/tmp/victim", kFile), 0);
    }
    const std::string pkg = random_bytes(k.size, seed++);
    ASSERT_TRUE(send_package(c, pkg, k.chunk, k.value, previous));
    previous = pkg;
    EXPECT_EQ(check(c, md5_hex(pkg)), kOk);
    EXPECT_EQ(check(c, upper(md5_hex(pkg))), kOk);  // as often as asked, in either case
    EXPECT_EQ(read_file(kFile), pkg);
    struct stat st;
    ASSERT_EQ(lstat(kFile, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, getuid());
    // The updater's next command, which starts applying the delta, leaves the file alone.
    EXPECT_EQ(c.text("AT+DELTA=1\r\n"), kOk);
    EXPECT_EQ(read_file(kFile), pkg);
  }
  EXPECT_EQ(read_file("/tmp/victim"), "untouched");
  EXPECT_EQ(c.text("AT+GTUD?"), "\r\n+GTUD: \"V2\"\r\n\r\nOK\r\n");
  EXPECT_EQ(c.text("AT+GTUD=?"), "\r\n+GTUD: (0,4096), (0,536870911), (0,65535)\r\n\r\nOK\r\n");
  EXPECT_EQ(c.text("AT+GTUDSET=?"), "\r\n+GTUDSET: (0,536870911)\r\n\r\nOK\r\n");
  EXPECT_EQ(c.text("AT+GTUDCHECK=?"), "\r\n+GTUDCHECK: (md5sum str)\r\n\r\nOK\r\n");
}

// Checksums with bit 31 set go as negative numbers; a last packet of zero bytes has checksum 0.
TEST_F(SmsDeltaTest, SignedAndZeroChecksums)
{
  start();
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  ASSERT_EQ(packet_crc("abc"), -899311408);
  EXPECT_EQ(c.text(gtudset(3)), gtudset_answer(3));
  EXPECT_EQ(packet(c, "abc", -899311408, 0).exit, 0);
  EXPECT_EQ(check(c, md5_hex("abc")), kOk);
  for (size_t zeros : {1, 2}) {
    SCOPED_TRACE(zeros);
    std::string pkg = random_bytes(kPacket, 9) + std::string(zeros, '\0');
    ASSERT_TRUE(send_package(c, pkg));
    EXPECT_EQ(check(c, md5_hex(pkg)), kOk);
    EXPECT_EQ(read_file(kFile), pkg);
  }
  // A checksum of 0 is refused only when the bytes say otherwise.
  EXPECT_EQ(c.text(gtudset(1)), gtudset_answer(1));
  EXPECT_EQ(packet(c, "x", 0, 0).exit, 3);
}

// Every refusal: before the prompt (3, moving no bytes), after the data (3, 4, 7), on silence
// (703); a refused packet changes neither file nor digest nor offset and may be sent again.
TEST_F(SmsDeltaTest, RefusalsLeaveTheTransferWhereItWas)
{
  start();
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  const std::string a = random_bytes(1000, 3), b = random_bytes(500, 4);
  const std::string pkg = a + b;

  // No package announced yet, or one of a negative size: nothing fits.
  EXPECT_EQ(packet(c, a, packet_crc(a), 0).answer_code, 3);
  EXPECT_EQ(c.command("AT+GTUDSET=-1").code, 3);
  EXPECT_EQ(packet(c, a, packet_crc(a), 0).answer_code, 3);

  EXPECT_EQ(c.text(gtudset(pkg.size())), gtudset_answer(pkg.size()));
  struct {
    std::string header;
    int code;  // code of the error answer; 0 for the parser's plain ERROR
  } before[] = {
      {header(0, 0, 0), 3},
      {header(kPacket + 1, 0, 0), 3},
      {header(1501, 0, 0), 3},                  // beyond the announced size
      {header(1000, packet_crc(a), 1), 3},      // out of order
      {"AT+GTUD=1000,abc,0\r\n", 0},            // not a number
      {"AT+GTUD=1000,,0\r\n", 3},
      {"AT+GTUD=1000,1\r\n", 3},
  };
  for (const auto &k : before) {
    SCOPED_TRACE(k.header);
    packet_outcome o = announce(c, k.header);
    EXPECT_FALSE(o.prompted);
    EXPECT_EQ(o.answer, kError);
    EXPECT_EQ(o.answer_code, k.code);
  }

  // Wrong checksum, with and without status reports.
  EXPECT_EQ(packet(c, a, packet_crc(a) ^ 1, 0).exit, 3);
  packet_outcome reported = packet(c, a, packet_crc(a) ^ 1, 0, 400, 50);
  EXPECT_EQ(reported.exit, 3);
  EXPECT_EQ(reported.statuses, (std::vector<uint32_t>{0, 0, 1}));
  // Too few bytes, then silence: 703 after the five seconds.
  packet_outcome silent = announce(c, header(a.size(), packet_crc(a), 0));
  ASSERT_TRUE(silent.prompted);
  c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kSmsModule) + u32le(0));
  feed(c, a.substr(0, 999), kPacket, 0);
  await_exit(c, &silent);
  EXPECT_EQ(silent.exit, 703);
  // The prompt refused: the session closes without an exit frame.
  ASSERT_TRUE(announce(c, header(a.size(), packet_crc(a), 0)).prompted);
  c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kSmsModule) + u32le(1));
  EXPECT_EQ(c.text("AT"), kOk);
  EXPECT_FALSE(exists(kFile));

  // The same first packet now goes in; the second one too, after a file error.
  EXPECT_EQ(packet(c, a, packet_crc(a), 0).exit, 0);
  EXPECT_EQ(check(c, md5_hex(pkg)), kError);  // not complete yet
  ASSERT_EQ(rename(kFile, "/data/part"), 0);
  EXPECT_EQ(packet(c, b, packet_crc(b), 1).exit, 4);
  ASSERT_EQ(rename("/data/part", kFile), 0);
  EXPECT_EQ(packet(c, b, packet_crc(b), 1).exit, 0);
  EXPECT_EQ(check(c, md5_hex(pkg)), kOk);
  EXPECT_EQ(read_file(kFile), pkg);
  // A package is complete: nothing more fits.
  EXPECT_EQ(packet(c, b, packet_crc(b), 2).answer_code, 3);

  // A folder in the file's place cannot be replaced.
  unlink(kFile);
  ASSERT_EQ(mkdir(kFile, 0755), 0);
  EXPECT_EQ(c.text(gtudset(a.size())), gtudset_answer(a.size()));
  EXPECT_EQ(packet(c, a, packet_crc(a), 0).exit, 4);
  ASSERT_EQ(rmdir(kFile), 0);
  EXPECT_EQ(packet(c, a, packet_crc(a), 0).exit, 0);

  // Digest texts of the wrong length, quoted or different.
  const std::string d = md5_hex(a);
  for (const std::string &bad : {d.substr(1), d + "0", "\"" + d + "\"", std::string(32, '0')})
    EXPECT_EQ(check(c, bad), kError) << bad;
  EXPECT_EQ(check(c, d), kOk);
}

// A packet in flight when the transfer is reset is refused; a second +GTUD while one is open
// leaves the open one alone.
TEST_F(SmsDeltaTest, OnePacketAtATime)
{
  start();
  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs), other(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  const std::string a = random_bytes(2000, 5);
  EXPECT_EQ(c.text(gtudset(a.size())), gtudset_answer(a.size()));
  packet_outcome o = announce(c, header(a.size(), packet_crc(a), 0));
  ASSERT_TRUE(o.prompted);
  c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kSmsModule) + u32le(0));
  feed(c, a.substr(0, 1000), kPacket, 0);
  EXPECT_EQ(other.command(header(a.size(), packet_crc(a), 0)).code, 1);
  feed(c, a.substr(1000), kPacket, 0);
  await_exit(c, &o);
  EXPECT_EQ(o.exit, 0);
  EXPECT_EQ(check(c, md5_hex(a)), kOk);

  // Reset by another client half-way through.
  EXPECT_EQ(c.text(gtudset(a.size())), gtudset_answer(a.size()));
  o = announce(c, header(a.size(), packet_crc(a), 0));
  ASSERT_TRUE(o.prompted);
  c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kSmsModule) + u32le(0));
  feed(c, a.substr(0, 1000), kPacket, 0);
  EXPECT_EQ(other.text(gtudset(a.size())), gtudset_answer(a.size()));
  feed(c, a.substr(1000), kPacket, 0);
  await_exit(c, &o);
  EXPECT_EQ(o.exit, 3);
  EXPECT_EQ(check(c, md5_hex(a)), kError);
  EXPECT_EQ(packet(c, a, packet_crc(a), 0).exit, 0);
  EXPECT_EQ(check(c, md5_hex(a)), kOk);
}

// A write that stops short (the file-size limit here) answers 7 and leaves the file as it was.
TEST_F(SmsDeltaTest, ShortWriteLeavesTheFileAsItWas)
{
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = kPacket + 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  sighandler_t was = signal(SIGXFSZ, SIG_IGN);  // the daemon inherits both
  start();
  signal(SIGXFSZ, was);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

  vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
  const std::string pkg = random_bytes(kPacket + 2000, 6);
  const std::string first = pkg.substr(0, kPacket), rest = pkg.substr(kPacket);
  EXPECT_EQ(c.text(gtudset(pkg.size())), gtudset_answer(pkg.size()));
  EXPECT_EQ(packet(c, first, packet_crc(first), 0).exit, 0);
  EXPECT_EQ(packet(c, rest, packet_crc(rest), 1).exit, 7);
  EXPECT_EQ(read_file(kFile), first);
  EXPECT_EQ(check(c, md5_hex(pkg)), kError);
}

}  // namespace
}  // namespace e2e
