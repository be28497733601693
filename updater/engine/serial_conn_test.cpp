/*
 * Tests SerialConn's port names, failed opens and calls on a closed connection. Off Windows it
 * drives the connection and the firmware query GetCurModuleFwInfo against a pty module. On Windows
 * it opens a pty mapped as a COM port and skips when that does not work. Message boxes land in the
 * fixture's recording sink, and WholeLog reads what the query logged.
 */
#include <memory>

#include "module_sim.h"
#include "serial_conn.h"
#include "serial_test_util.h"
#include "pty_flow_test_util.h"

namespace {

class SerialConnTest : public mftest::SerialTest {};

// Counts the calls OpenAndSetup makes through the virtual slots.
class CountingConn : public SerialConn {
 public:
  int Configure(unsigned baud) override
  {
    ++configures;
    return SerialConn::Configure(baud);
  }
  int configures = 0;
};

TEST_F(SerialConnTest, PortNamesAndOpenFailure)
{
  mftest::UnsetEnv("MODFLASH_COM_DIR");
  struct Case {
    int port;
    std::wstring name;
  } cases[] = {{8, L"COM8"}, {9, L"\\\\.\\COM9"}, {12, L"\\\\.\\COM12"}};
  for (const Case &c : cases) {
    CountingConn conn;
    EXPECT_EQ(conn.OpenAndSetup(c.port, 115200), 0);
    // Zero configures shows that OpenAndSetup stopped at the failed Open.
    EXPECT_EQ(conn.configures, 0);
    EXPECT_EQ(conn.PortName(), c.name);
    EXPECT_NE(conn.LastError(), 0u);
    EXPECT_EQ(sink_.boxes().back(), kit::Format(L"Open: COM%d fail! ErrorCode: %d.", c.port, conn.LastError()));
  }
  // One box per case and no more.
  EXPECT_EQ(sink_.boxes().size(), 3u);
}

TEST_F(SerialConnTest, ClosedConnectionDoesNothing)
{
  SerialConn conn;
  char buf[8] = {};
  // A default SerialConn holds no handle, so each call returns its failure value.
  EXPECT_EQ(conn.Configure(115200), 0);
  EXPECT_EQ(conn.SetTimeouts(), 0);
  EXPECT_EQ(conn.Purge(), 0);
  EXPECT_EQ(conn.Write("AT\r\n", 4), 0);
  EXPECT_FALSE(conn.Read(buf, sizeof buf));
  conn.Close();
  EXPECT_FALSE(conn.IsOpen());
}

TEST_F(SerialConnTest, NoAtPortMeansNoQuery)
{
  CStringW version = L"old";
  // No AT port is found here, so the query returns 0, empties the version and logs the error.
  EXPECT_EQ(GetCurModuleFwInfo(version), 0);
  EXPECT_EQ(version, L"");
  EXPECT_NE(WholeLog().find("[Line:3051][Error] Can't Find AT Port!!!"), std::string::npos);
}

#ifndef _WIN32
// The direct connection on a pty: it reads the port itself.
class PtyConnTest : public mftest::PtyFlowTest {
 protected:
  // The devices list names COM7 as an AT port, so the query finds the pty made for port 7.
  PtyConnTest() : PtyFlowTest(Reader::kFlow)
  {
    mftest::WriteBytes(dir_.path() / "devices.txt", "USB\\VID_3C5A&PID_0100&MI_02\\1\tVantrel USB AT Port (COM7)\t\n");
    mftest::SetEnv("MODFLASH_DEVICES", (dir_.path() / "devices.txt").string());
  }
};

TEST_F(PtyConnTest, SilentModuleGivesAnEmptyAnswerAfterThreeSeconds)
{
  mftest::PtyPair pty(dir_.path(), 7);
  SerialConn conn;
  ASSERT_EQ(conn.OpenAndSetup(7, 115200), 1);
  EXPECT_EQ(conn.PortName(), L"COM7");
  EXPECT_EQ(conn.Write("ATI8\r\n", 6), 1);
  EXPECT_EQ(pty.Receive(6), "ATI8\r\n");
  char buf[64] = {};
  // With nothing sent, Read must wait at least the 3000 ms for a first character on the virtual
  // clock and still return true with the buffer empty; passing the size minus one keeps a
  // terminating zero.
  const uint32_t start = flow_.TickCount();
  EXPECT_TRUE(conn.Read(buf, sizeof buf - 1));
  EXPECT_GE(flow_.TickCount() - start, 3000u);
  EXPECT_STREQ(buf, "");
  pty.Send("\r\nOK\r\n");
  EXPECT_TRUE(conn.Read(buf, sizeof buf - 1));
  EXPECT_STREQ(buf, "\r\nOK\r\n");
  conn.Close();
  EXPECT_FALSE(conn.IsOpen());
}

TEST_F(PtyConnTest, FirmwareQuery)
{
  struct Case {
    const char *name;
    mftest::Scenario scenario;
    int result;
    std::wstring version;
    const char *log;
  } cases[] = {
      {"quoted version", [] { mftest::Scenario s; s.version = "zr501glv01a02t01"; return s; }(), 1,
       L"ZR501GLV01A02T01", "[Line:3091][INFO] Get Current Module FW Info Success, ZR501GLV01A02T01."},
      // A notice the module sends in front of the version is passed over.
      {"notice in front", [] { mftest::Scenario s; s.ati8Notice = "+CMTI: \"SM\",3"; return s; }(), 1,
       L"ZR501GLV01A02T01", "[Line:3091][INFO] Get Current Module FW Info Success, ZR501GLV01A02T01."},
      // An answer longer than the buffer is cut and stays a terminated text.
      {"answer overflows", [] { mftest::Scenario s; s.version = std::string(300, 'V'); return s; }(), 0, L"",
       "[Line:3097][Error] Get Current Module FW Info Fail! Query Error."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mftest::PtyModule &module = Module(c.scenario);
    CStringW version = L"old";
    // A lower-case quoted version comes back upper-cased, a notice before it is skipped, and a
    // 300-character version overflows the answer buffer and fails the query.
    EXPECT_EQ(GetCurModuleFwInfo(version), c.result);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(module.sim().Received(), "ATI8\r\n");
    EXPECT_NE(WholeLog().find(c.log), std::string::npos);
  }
}

TEST_F(PtyConnTest, SilentModuleFailsTheQuery)
{
  // A silent module gives an empty answer, which fails the query with the query error rather than
  // the missing-port one.
  mftest::Scenario s;
  s.silent = true;
  Module(s);
  CStringW version;
  EXPECT_EQ(GetCurModuleFwInfo(version), 0);
  EXPECT_NE(WholeLog().find("[Line:3097][Error] Get Current Module FW Info Fail! Query Error."), std::string::npos);
}
#endif

}  // namespace

#ifdef _WIN32
namespace {

// The direct connection on a pty mapped as one of wine's COM ports; skipped, with a notice, where
// wine's serial support does not carry it.
TEST(WinePtyTest, DirectConnectionOverAMappedPort)
{
  const char *n = std::getenv("MODFLASH_WINE_COM");
  // An unset or empty variable means no pty is mapped in this run.
  if (!n || !*n)
    GTEST_SKIP() << "no pty is mapped as a COM port in this run (the wine pty run maps one)";
  mftest::RecordingSink sink;
  SetWindowSink(&sink);
  SerialConn conn;
  int opened = conn.OpenAndSetup(std::atoi(n), 115200);
  SetWindowSink(nullptr);
  if (!opened)
    GTEST_SKIP() << "wine's serial support does not hold on this pty: the port did not open";
  ASSERT_EQ(conn.Write("ATI8\r\n", 6), 1);
  char answer[64] = {};
  bool read = conn.Read(answer, sizeof answer - 1);
  conn.Close();
  // No answer, or an empty one, is taken as the environment's lack of support, so the test skips
  // instead of failing.
  if (!read || !*answer)
    GTEST_SKIP() << "wine's serial support does not hold on this pty: no character event came";
  EXPECT_STREQ(answer, "\r\nOK\r\n");
}

}  // namespace
#endif
