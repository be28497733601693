// The diagnostics port's wire, byte for byte against frames built by hand: the framing, what the
// NV calls send and how they take answers, and what the test module answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag_packet.h"

#ifndef _WIN32
#include <deque>

#include "module_sim.h"
#include "platform_test_util.h"
#include "qmsl.h"
#endif

namespace mftest {
namespace {

using namespace std::string_literals;

std::string Zeros(size_t n) { return std::string(n, '\0'); }

// Frames written out by hand: packet bytes with 0x7E and 0x7D escaped, CRC-16/X.25 low byte
// first (escaped too), then the flag.
const std::string kVersionRequest = "\x00\x78\xF0\x7E"s;
const std::string kVersionAnswer = "\x00"s + "Jan 05 202609:30:00Jan 05 202609:30:00vantrel " + Zeros(8) + "\x44\x2E\x7E";
// Item 205 (CD 00): the request's CRC 0x337D ends in 7D, sent as 7D 5D.
const std::string kRead205 = "\x26\xCD\x00"s + Zeros(130) + "\x7D\x5D\x33\x7E";
// Its answer: data 7E 7D 41, status 0.
const std::string kRead205Answer = "\x26\xCD\x00\x7D\x5E\x7D\x5D\x41"s + Zeros(127) + "\x75\x89\x7E";
// Item 550 (26 02).
const std::string kRead550 = "\x26\x26\x02"s + Zeros(130) + "\x3E\x2B\x7E";
const std::string kRead550Inactive = "\x26\x26\x02"s + Zeros(128) + "\x05\x00\x86\x55\x7E"s;
const std::string kWrite550 = "\x27\x26\x02IMEI"s + Zeros(126) + "\x4E\xE6\x7E";
// An unknown command 0x7B and the module's refusal (0x13 and the request; CRC 0x7DEA).
const std::string kUnknown = "\x7B\x2C\x3D\x7E"s;
const std::string kUnknownRefused = "\x13\x7B\xEA\x7D\x5D\x7E"s;
const std::string kSwitchToDownload = "\x4B\x65\x01\x00\x54\x0F\x7E"s;

TEST(DiagFrameTest, CrcEscapesAndUnframing)
{
  EXPECT_EQ(0x906E, diag::Crc16X25("123456789"));
  EXPECT_EQ("\x7D\x5E\x01\x7D\x5D\x5E\x42\xA9\x7E"s, diag::Frame("\x7E\x01\x7D\x5E"s));
  EXPECT_EQ(kVersionRequest, diag::Frame("\x00"s));
  EXPECT_EQ(kRead205, diag::Frame(diag::BuildNvPacket({diag::kNvRead, 205, "", 0})));
  EXPECT_EQ(kWrite550, diag::Frame(diag::BuildNvPacket({diag::kNvWrite, 550, "IMEI", 0})));

  // Two frames and the start of a third; a leading flag and a frame with a bad CRC give no packet.
  std::string bad = kRead550;
  bad[5] = 1;
  std::string buffer = "\x7E"s + kRead205Answer + bad + kVersionRequest + "\x26\x26";
  std::string packet;
  std::vector<std::string> packets;
  while (diag::Unframe(buffer, packet))
    packets.push_back(packet);
  ASSERT_EQ(4u, packets.size());
  EXPECT_EQ("", packets[0]);
  diag::NvPacket nv;
  ASSERT_TRUE(diag::ParseNvPacket(packets[1], nv));
  EXPECT_EQ(diag::kNvRead, nv.command);
  EXPECT_EQ(205, nv.item);
  EXPECT_EQ("\x7E\x7D\x41"s + Zeros(125), nv.data);
  EXPECT_EQ(0, nv.status);
  EXPECT_EQ("", packets[2]);
  EXPECT_EQ("\x00"s, packets[3]);
  EXPECT_EQ("\x26\x26"s, buffer);  // kept until its flag arrives

  EXPECT_FALSE(diag::ParseNvPacket("\x26\x26\x02"s + Zeros(129), nv));  // one byte short
  EXPECT_FALSE(diag::ParseNvPacket("\x13\x26\x02"s + Zeros(130), nv));
  EXPECT_TRUE(diag::IsRefusal("\x13\x7B"s, 0x7B));
  EXPECT_FALSE(diag::IsRefusal("\x13\x7B"s, 0x26));
}

// A port that sends without a flag: the reader holds no more than a frame's length and a chunk,
// drops the overlong frame up to its flag, and reads the frame after it whole.
TEST(DiagFrameTest, ReaderDropsWhatNoFrameCanHold)
{
  diag::FrameReader reader;
  const std::string junk(4096, '\x55');
  std::string packet;
  for (int i = 0; i < 256; ++i) {  // a megabyte
    reader.Add(junk.data(), junk.size());
    EXPECT_FALSE(reader.Next(packet));
    ASSERT_LE(reader.Held(), diag::FrameReader::kMaxFrameBytes + junk.size());
  }
  const std::string rest = junk + "\x7E"s + kVersionRequest.substr(0, 2);
  reader.Add(rest.data(), rest.size());
  reader.Add(kVersionRequest.data() + 2, kVersionRequest.size() - 2);
  ASSERT_TRUE(reader.Next(packet));
  EXPECT_EQ("\x00"s, packet);
  EXPECT_FALSE(reader.Next(packet));
  EXPECT_EQ(0u, reader.Held());
}

#ifndef _WIN32

// A module on a pty that expects, in turn, requests of known bytes and sends each its answers.
class ScriptedDiag : public PtyPeer {
 public:
  struct Step {
    std::string request;  // what must arrive
    std::string answer;   // sent once it has
  };
  ScriptedDiag(const std::filesystem::path &dir, int n, std::deque<Step> steps) : PtyPeer(dir, n), steps_(std::move(steps))
  {
    Start();
  }
  ~ScriptedDiag() override { Stop(); }
  std::vector<std::string> Requests()
  {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  bool Idle() { return PtyIdle(); }

 private:
  void Received(const std::string &bytes) override
  {
    std::lock_guard<std::mutex> hold(mutex_);
    buffer_ += bytes;
    while (!steps_.empty() && buffer_.size() >= steps_.front().request.size()) {
      requests_.push_back(buffer_.substr(0, steps_.front().request.size()));
      buffer_.erase(0, steps_.front().request.size());
      pty().Send(steps_.front().answer);
      steps_.pop_front();
    }
  }

  std::mutex mutex_;
  std::deque<Step> steps_;
  std::string buffer_;
  std::vector<std::string> requests_;
};

class DiagWireTest : public ::testing::Test {
 protected:
  DiagWireTest() { kit::EnsureThreadQueue(); }
  ~DiagWireTest() override { DrainKitMessages(); }
  ScratchDir dir_;
};

TEST_F(DiagWireTest, NvCallsSendTheProtocolsFramesAndTakeItsAnswers)
{
  const std::string logPacket = "\x10\x00\x02\x00\xCF\x0C\x7E"s;  // sent by the module on its own
  const std::string staleAnswer = "\x26\xCE\x00"s + Zeros(130) + "\x0F\x99\x7E";  // item 206
  const std::string refused550 = "\x13\x26\x26\x02"s + Zeros(130) + "\x9F\x44\x7E";
  ScriptedDiag module(dir_.path(), 5,
                      {{kVersionRequest, logPacket + kVersionAnswer},
                       {kRead205, staleAnswer + kRead205Answer},
                       {kRead550, kRead550Inactive},
                       {kRead550, refused550},
                       {kWrite550, kWrite550}});
  FlowClock clock;  // each wait for an answer ends once the module has answered
  clock.settled = [&] { return module.Idle(); };
  mfplat::ScopedClock use(clock);
  QLIB_SetLibraryMode(0);
  QLIB_HANDLE h = QLIB_ConnectServer(5);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(1, QLIB_IsPhoneConnected(h));

  std::string buffer(8192, '\xAA');
  auto *data = reinterpret_cast<unsigned char *>(&buffer[0]);
  unsigned short status = 0xFFFF;
  EXPECT_EQ(1, QLIB_DIAG_NV_READ_F(h, 205, data, 8192, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ("\x7E\x7D\x41"s + Zeros(125) + std::string(8192 - 128, '\xAA'), buffer);  // the item's 128 bytes

  EXPECT_EQ(1, QLIB_DIAG_NV_READ_F(h, 550, data, 8192, &status));
  EXPECT_EQ(5, status);
  status = 0xFFFF;
  EXPECT_EQ(0, QLIB_DIAG_NV_READ_F(h, 550, data, 8192, &status));  // refused: no answer to take
  EXPECT_EQ(0xFFFF, status);

  buffer.assign(8192, '\0');
  buffer.replace(0, 4, "IMEI");
  buffer[200] = 'x';  // beyond the item: not sent
  EXPECT_EQ(1, QLIB_DIAG_NV_WRITE_F(h, 550, data, 8192, &status));
  EXPECT_EQ(0, status);
  QLIB_DisconnectServer(h);

  EXPECT_EQ((std::vector<std::string>{kVersionRequest, kRead205, kRead550, kRead550, kWrite550}), module.Requests());
  EXPECT_EQ(nullptr, QLIB_ConnectServer(6));  // nothing behind COM6
}

// A clock that moves a millisecond each time it is read, as time passes while the engine works.
class RunningClock : public mfplat::VirtualClock {
 public:
  uint32_t TickCount() override
  {
    Advance(1);
    return VirtualClock::TickCount();
  }
};

// A port that keeps sending, none of it an answer: the request gives up at its ceiling, with most
// of what was received never looked at, rather than once the port falls silent.
TEST_F(DiagWireTest, RequestEndsByItsCeilingWhileThePortFloods)
{
  PtyPair silent(dir_.path(), 5);
  RunningClock clock;
  mfplat::ScopedClock use(clock);
  QLIB_HANDLE h = QLIB_ConnectServer(5);
  ASSERT_NE(nullptr, h);
  const std::string junk(64, '\x55');
  constexpr size_t kChunks = 20000;  // four times what the ceiling's 5000 turns take
  for (size_t i = 0; i < kChunks; ++i)
    PostReceivedChunk(kit::CurrentThreadId(), 5, junk.data(), static_cast<int>(junk.size()));
  std::string buffer(8192, '\0');
  unsigned short status = 0xFFFF;
  EXPECT_EQ(0, QLIB_DIAG_NV_READ_F(h, 205, reinterpret_cast<unsigned char *>(&buffer[0]), 8192, &status));
  QLIB_DisconnectServer(h);
  std::string left;
  DrainKitMessages(&left);
  EXPECT_GT(left.size(), junk.size() * kChunks / 2);
}

// The test module's answers to hand-built requests, read back from its port as a client would.
TEST_F(DiagWireTest, SimulatedModuleAnswersByteForByte)
{
  DiagSim sim(dir_.path(), 3);
  sim.SetItems({{205, "\x7E\x7D\x41"}, {550, "old"}});
  sim.FailReads({{550, diag::kNvNotActive}});
  int fd = open((dir_.path() / "COM3").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios tio;
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  auto exchange = [&](const std::string &request, size_t answerBytes) {
    EXPECT_EQ(static_cast<ssize_t>(request.size()), write(fd, request.data(), request.size()));
    std::string got;
    WaitUntil([&] {
      char buf[512];
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
          got.append(buf, static_cast<size_t>(n));
      }
      return got.size() >= answerBytes;
    });
    return got;
  };
  EXPECT_EQ(kVersionAnswer, exchange(kVersionRequest, kVersionAnswer.size()));
  EXPECT_EQ(kRead205Answer, exchange(kRead205, kRead205Answer.size()));
  EXPECT_EQ(kRead550Inactive, exchange(kRead550, kRead550Inactive.size()));
  EXPECT_EQ(kWrite550, exchange(kWrite550, kWrite550.size()));
  EXPECT_EQ(kUnknownRefused, exchange(kUnknown, kUnknownRefused.size()));
  EXPECT_EQ((std::vector<int>{550}), sim.Writes());
  EXPECT_EQ("IMEI"s + Zeros(124), sim.Items()[550]);

  EXPECT_EQ(static_cast<ssize_t>(kSwitchToDownload.size()), write(fd, kSwitchToDownload.data(), kSwitchToDownload.size()));
  EXPECT_TRUE(WaitUntil([&] { return sim.Switched(); }));
  close(fd);
}

#endif

}  // namespace
}  // namespace mftest
