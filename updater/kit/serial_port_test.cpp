#include <thread>
#include <type_traits>

#ifdef _WIN32
#include <windows.h>
#endif

#include "kit_test_util.h"
#include "platform_test_util.h"
#include "serial_port.h"
#include "thread_msg.h"

namespace {

// The count of reads in hand is a test hook: product code has no way to it but the tests' peek.
template <class T, class = void>
struct ReadsInHandInReach : std::false_type {};
template <class T>
struct ReadsInHandInReach<T, std::void_t<decltype(T::ReadsInHand())>> : std::true_type {};
static_assert(!ReadsInHandInReach<CSerialPort>::value, "CSerialPort::ReadsInHand is for tests alone");
static_assert(ReadsInHandInReach<mftest::SerialPortPeek>::value);

TEST(ThreadMsgTest, RangesAreTakenOldestFirstAndOthersStay)
{
  kit::EnsureThreadQueue();
  const uint32_t me = kit::CurrentThreadId();
  ASSERT_TRUE(kit::PostThreadMsg(me, 1143, 1, 0));
  ASSERT_TRUE(kit::PostThreadMsg(me, 200000, 2, 0));
  ASSERT_TRUE(kit::PostThreadMsg(me, 1137, 3, 0));
  kit::ThreadMsg m;
  ASSERT_TRUE(kit::PeekThreadMsg(1137, 1137, m));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(kit::PeekThreadMsg(0, 111111, m));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(kit::PeekThreadMsg(0, 111111, m));  // the one out of range stays
  ASSERT_TRUE(kit::PeekThreadMsg(200000, 200000, m));
  EXPECT_FALSE(kit::PeekThreadMsg(0, 0xFFFFFFFF, m));
}

TEST(ThreadMsgTest, ThreadsGetTheirOwnQueueAndIdBeforeRunning)
{
  struct Seen {
    uint32_t idInside = 0;
    uint32_t idGiven = 0;
    uintptr_t handleGiven = 0;
  } seen;
  uint32_t id = 0;
  uintptr_t handle = 0;
  static Seen *s;
  s = &seen;
  auto proc = [](void *arg) -> unsigned {
    auto *ids = static_cast<uint32_t *>(arg);
    s->idInside = kit::CurrentThreadId();
    s->idGiven = *ids;
    kit::ThreadMsg m;
    while (!kit::PeekThreadMsg(7000, 7000, m))
      std::this_thread::yield();
    return 0;
  };
  ASSERT_NE(kit::StartThread(proc, &id, &id, &handle), 0u);
  EXPECT_NE(handle, 0u);
  ASSERT_TRUE(mftest::WaitUntil([&] { return kit::PostThreadMsg(id, 7000, 0, 0); }));
  kit::WaitThread(handle);
  kit::CloseThreadHandle(handle);
  EXPECT_EQ(seen.idInside, id);
  EXPECT_EQ(seen.idGiven, id);  // stored before the thread ran
}

TEST(SerialPortTest, MissingPortDoesNotOpenAndCloseIsHarmless)
{
  CSerialPort port;
  port.ClosePort();
  EXPECT_EQ(port.InitPortEX(kit::CurrentThreadId(), 250, 115200, 'N', 8, 1, 11, 1024, 1000, 1000, 1000, 1000, 1000), 0);
  EXPECT_EQ(port.StartMonitoringEX(), 0);
  port.WriteToPort("AT\r\n", 4);  // nowhere to go
  port.ClosePort();
}

#ifndef _WIN32
class PtyPortTest : public ::testing::Test {
 protected:
  PtyPortTest() { kit::EnsureThreadQueue(); }
  ~PtyPortTest() override { mftest::DrainKitMessages(); }
  int Open(CSerialPort &port, int n = 7)
  {
    return port.InitPortEX(kit::CurrentThreadId(), n, 115200, 'N', 8, 1, 11, 1024, 1000, 1000, 1000, 1000, 1000) &&
           port.StartMonitoringEX();
  }
  mftest::ScratchDir dir_;
};

TEST_F(PtyPortTest, BytesGoBothWaysAsChunks)
{
  mftest::PtyPair pty(dir_.path(), 7);
  CSerialPort port;
  ASSERT_TRUE(Open(port));
  port.WriteToPort("ATI8\r\n", 6);
  EXPECT_EQ(pty.Receive(6), "ATI8\r\n");

  std::string big(120000, 'x');  // more than one read can take
  big[0] = '\r';
  std::string got;
  std::thread writer([&] { pty.Send(big); });
  EXPECT_TRUE(mftest::WaitUntil([&] {
    mftest::DrainKitMessages(&got);
    return got.size() >= big.size();
  }));
  writer.join();
  EXPECT_EQ(got, big);  // in order, no translation of CR
}

TEST_F(PtyPortTest, ChunksCarryPortNumberAndTerminator)
{
  mftest::PtyPair pty(dir_.path(), 12);
  CSerialPort port;
  ASSERT_TRUE(Open(port, 12));
  pty.Send("OK");
  kit::ThreadMsg m;
  ASSERT_TRUE(mftest::WaitUntil([&] { return kit::PeekThreadMsg(WM_COMM_TEXT_RECEIVED, WM_COMM_TEXT_RECEIVED, m); }));
  auto *info = reinterpret_cast<CommChunkInfo *>(m.lParam);
  char *bytes = reinterpret_cast<char *>(m.wParam);
  EXPECT_EQ(info->port, 12);
  ASSERT_GE(info->count, 1);
  EXPECT_EQ(bytes[info->count], '\0');
  delete info;
  delete[] bytes;
}

TEST_F(PtyPortTest, HangUpPostsErrorAndClosesPort)
{
  mftest::PtyPair pty(dir_.path(), 7);
  CSerialPort port;
  ASSERT_TRUE(Open(port));
  pty.CloseSlave();
  pty.CloseMaster();  // the device vanishes
  int errors = 0;
  EXPECT_TRUE(mftest::WaitUntil([&] { return (errors += mftest::DrainKitMessages()) > 0; }));
  EXPECT_EQ(errors, 1);
  port.WriteToPort("AT\r\n", 4);  // the port is closed: nothing happens
  port.ClosePort();
  EXPECT_EQ(mftest::DrainKitMessages(), 0);
}

TEST_F(PtyPortTest, OpeningAgainClosesTheEarlierConnection)
{
  mftest::PtyPair first(dir_.path(), 7);
  mftest::PtyPair second(dir_.path(), 8);
  CSerialPort port;
  ASSERT_TRUE(Open(port, 7));
  ASSERT_TRUE(Open(port, 8));
  port.WriteToPort("AT\r\n", 4);
  EXPECT_EQ(second.Receive(4), "AT\r\n");
  EXPECT_EQ(first.Receive(1, 200), "");
}

// An answer that reached the line while the port was closed (sent by the module before it
// restarted) is never taken for an answer to what is sent after the open.
TEST_F(PtyPortTest, BytesFromBeforeTheOpenAreDropped)
{
  mftest::PtyPair pty(dir_.path(), 7);
  pty.Send("\r\nOK\r\n");
  ASSERT_TRUE(mftest::WaitUntil([&] { return pty.Unread() == 6; }));
  CSerialPort port;
  ASSERT_TRUE(Open(port));
  pty.Send("\r\nERROR\r\n");
  std::string got;
  EXPECT_TRUE(mftest::WaitUntil([&] {
    mftest::DrainKitMessages(&got);
    return got.size() >= 9;
  }));
  EXPECT_EQ(got, "\r\nERROR\r\n");
}

TEST_F(PtyPortTest, WithoutComDirNoPortOpens)
{
  mftest::PtyPair pty(dir_.path(), 7);
  mftest::UnsetEnv("MODFLASH_COM_DIR");
  CSerialPort port;
  EXPECT_FALSE(Open(port));
}
#endif

}  // namespace

#ifdef _WIN32
namespace {

// The kit on a pty that the test run mapped as one of wine's COM ports. Wine serves a pty only in
// part: where opening or setting it up fails, the test skips and says so.
TEST(WinePtyTest, KitTalksOverAMappedPort)
{
  const char *n = std::getenv("MODFLASH_WINE_COM");
  if (!n || !*n)
    GTEST_SKIP() << "no pty is mapped as a COM port in this run (the wine pty run maps one)";
  kit::EnsureThreadQueue();
  CSerialPort port;
  if (!port.InitPortEX(kit::CurrentThreadId(), std::atoi(n), 115200, 'N', 8, 1, 11, 1024, 1000, 1000, 1000, 1000,
                       1000))
    GTEST_SKIP() << "wine's serial support does not hold on this pty: the port did not open and set up";
  ASSERT_TRUE(port.StartMonitoringEX());
  port.WriteToPort("ATI8\r\n", 6);
  std::string got;
  EXPECT_TRUE(mftest::WaitUntil([&] {
    mftest::DrainKitMessages(&got);
    return got.find("OK") != std::string::npos;
  }));
  EXPECT_EQ(got, "\r\nOK\r\n");
  port.ClosePort();
}

// On a line whose far end the run maps too (the wine pty run with a pair): what the owner queued
// just before it closed the port still reaches the far end, as the switch to the download mode
// does when its port closes at once.
TEST(WinePtyLineTest, BytesQueuedJustBeforeTheCloseReachTheFarEnd)
{
  const char *nearEnd = std::getenv("MODFLASH_WINE_COM"), *farEnd = std::getenv("MODFLASH_WINE_PEER_COM");
  if (!nearEnd || !farEnd)
    GTEST_SKIP() << "no line is mapped in this run (the wine pty run with a pair maps one)";
  const std::wstring farName = L"\\\\.\\COM" + std::to_wstring(std::atoi(farEnd));
  HANDLE peer = CreateFileW(farName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(peer, INVALID_HANDLE_VALUE);
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = MAXDWORD;
  t.ReadTotalTimeoutConstant = 50;
  SetCommTimeouts(peer, &t);
  kit::EnsureThreadQueue();
  const std::string command = "at+syscmd=sys_reboot edl\r\n";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CSerialPort port;
    ASSERT_TRUE(port.InitPortEX(kit::CurrentThreadId(), std::atoi(nearEnd), 115200, 'N', 8, 1, 11, 1024, 1000, 1000,
                                1000, 1000, 1000));
    ASSERT_TRUE(port.StartMonitoringEX());
    port.WriteToPort(command.data(), static_cast<int>(command.size()));
    port.ClosePort();
    std::string got;
    mftest::WaitUntil([&] {
      char buf[64];
      DWORD n = 0;
      if (ReadFile(peer, buf, sizeof buf, &n, nullptr))
        got.append(buf, n);
      return got.size() >= command.size();
    });
    EXPECT_EQ(got, command);
  }
  CloseHandle(peer);
}

}  // namespace
#endif
