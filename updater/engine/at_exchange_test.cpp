/*
 * Checks the worker's AT exchange against a scripted port and a test clock that moves only when
 * the code sleeps. A full time-out therefore costs no real time, and elapsed ticks can be compared
 * exactly. Each test loads port_.next with the chunks the port answers with and calls a send form
 * on worker_. It then checks the result, the ticks spent, the bytes written and what sink_
 * recorded as posted to windows. Messages queued for the thread outlive a wait, so the tests
 * either rely on that or clear them.
 */
#include "module_sim.h"
#include "serial_test_util.h"

namespace {

using mftest::SimPort;

using mftest::ScriptPort;

class ExchangeTest : public mftest::SerialTest {
 protected:
  uint32_t Elapsed(uint32_t since) { return clock_.TickCount() - since; }
  ScriptPort port_;
};

TEST_F(ExchangeTest, IsTimeoutCountsStrictlyAndRestartsOnWrap)
{
  uint32_t start = clock_.TickCount();
  // After exactly 1000 ticks a 1000 ms limit has not passed, because only more than the limit
  // counts; at 1001 it has.
  clock_.Advance(1000);
  EXPECT_FALSE(IsTimeout(1000, start));
  clock_.Advance(1);
  EXPECT_TRUE(IsTimeout(1000, start));
  // A start ahead of now is taken as a wrapped tick count: even with a limit of 0 the answer is
  // false, and start is moved to now.
  uint32_t ahead = clock_.TickCount() + 5;  // as after the tick count wrapped
  EXPECT_FALSE(IsTimeout(0, ahead));
  EXPECT_EQ(ahead, clock_.TickCount());
}

TEST_F(ExchangeTest, MatchRuleAcrossChunks)
{
  struct Case {
    const char *name;
    std::vector<std::string> chunks;
    const char *expected;
    int result;
  } cases[] = {
      {"expected at the very end", {"\r\nOK"}, "OK", 1},
      {"split over two chunks", {"\r\nO", "K\r\n"}, "OK", 1},
      {"first part only", {"\r\nO"}, "OK", -1},
      {"case counts", {"\r\nok\r\n"}, "OK", -1},
      {"prompt after a header", {"\r\n", "> "}, ">", 1},
      {"empty expected never matches", {"\r\nOK\r\n"}, "", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sink_.Clear();
    port_.next = c.chunks;
    uint32_t start = clock_.TickCount();
    // The Match form compares the text as received, so "ok" misses "OK". It searches everything
    // received in the wait, so the OK split over two chunks is found.
    EXPECT_EQ(worker_.SendWaitMatch(0, port_, 15000, NewCommand("AT\r\n"), 4, c.expected), c.result);
    if (c.result == 1) {
      EXPECT_LT(Elapsed(start), 100u);
      EXPECT_EQ(sink_.texts(), std::vector<std::string>{c.chunks.back()});  // the chunk that completed it
    } else {
      // Without a match the wait runs until more than the 15000 ms limit has passed, and it posts
      // nothing.
      EXPECT_GT(Elapsed(start), 15000u);
      EXPECT_TRUE(sink_.texts().empty());
    }
    // Chunks still queued would be taken by the next case's wait, so they are cleared.
    mftest::DrainKitMessages();
  }
}

TEST_F(ExchangeTest, ExpectFormsPostUpperCasedCommandAndOutcome)
{
  // Kind 1 posts to the delta thread's window. posted is the one log text: the upper-cased
  // command, then OK, ERROR, or (for the first form waiting on '>') the prompt plus a newline.
  struct Case {
    const char *name;
    int expect;  // 1 SendWaitExpect, 2 SendWaitExpect2
    std::string command;
    std::vector<std::string> chunks;
    const char *expected;
    int result;
    std::string posted;
  } cases[] = {
      {"error at once", 1, "at+gtud=1\r\n", {"\r\nERROR\r\n"}, "OK", 2, "AT+GTUD=1\r\nERROR\n"},
      {"ok", 1, "at+gtudset=9\r\n", {"\r\n9\r\n", "\r\nOK\r\n"}, "ok", 1, "AT+GTUDSET=9\r\nOK\n"},
      {"prompt", 1, "at+gtud=3,4,0\r\n", {"\r\n> "}, ">", 1, "AT+GTUD=3,4,0\r\n>\n"},
      {"second form says OK", 2, "at+gtud=3,4,1\r\n", {"\r", "\n"}, "\r\n", 1, "AT+GTUD=3,4,1\r\nOK\n"},
      {"error split", 2, "at+x\r\n", {"\r\nERR", "OR\r\n"}, "OK", 2, "AT+X\r\nERROR\n"},
      {"cme error", 1, "at+x\r\n", {"\r\n+CME ERROR: 3\r\n"}, "OK", 2, "AT+X\r\nERROR\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sink_.Clear();
    port_.written.clear();
    port_.next = c.chunks;
    uint32_t start = clock_.TickCount();
    char *cmd = NewCommand(c.command);
    // For "prompt" the wanted ">" is in "\r\n> " and the first form sees '>' in it, so
    // "AT+GTUD=3,4,0\r\n>\n" is posted. For "ok", both sides are upper-cased before matching.
    int r = c.expect == 1 ? worker_.SendWaitExpect(1, port_, 15000, cmd, static_cast<int>(c.command.size()), c.expected)
                          : worker_.SendWaitExpect2(1, port_, 15000, cmd, static_cast<int>(c.command.size()), c.expected);
    EXPECT_EQ(r, c.result);
    EXPECT_LT(Elapsed(start), 100u);
    EXPECT_EQ(port_.written, c.command);  // sent unchanged
    auto posted = sink_.posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, kDeltaWindow);
    EXPECT_EQ(posted[0].message, static_cast<unsigned>(WM_UPD_LOG_TEXT));
    EXPECT_EQ(posted[0].text, c.posted);
  }
}

TEST_F(ExchangeTest, PackageWaitHasNoErrorTest)
{
  // The package form has no ERROR check, so an ERROR answer leaves it waiting out the 15000 ms and
  // returning -1 without a post.
  port_.next = {"\r\nERROR\r\n"};
  uint32_t start = clock_.TickCount();
  EXPECT_EQ(worker_.SendPackage(1, port_, 15000, NewCommand("data"), 4, "OK", 3), -1);
  EXPECT_GT(Elapsed(start), 15000u);
  port_.next = {"\r\nO", "K\r\n"};
  EXPECT_EQ(worker_.SendPackage(1, port_, 15000, NewCommand("data"), 4, "OK", 4), 1);
  EXPECT_EQ(sink_.texts(), std::vector<std::string>{"Send pkg:4 success!\n"});
}

TEST_F(ExchangeTest, NullBuffersAndNullWindow)
{
  uint32_t start = clock_.TickCount();
  // With no expected text the call returns 1 straight after the write, without listening or
  // spending a tick. A null command writes nothing.
  EXPECT_EQ(worker_.SendWaitMatch(0, port_, 15000, NewCommand("AT+SYSCMD=sys_reboot edl\r\n"), 26, nullptr), 1);
  EXPECT_EQ(worker_.SendWaitMatch(0, port_, 15000, nullptr, 0, nullptr), 1);
  EXPECT_EQ(Elapsed(start), 0u);
  EXPECT_EQ(port_.written, "AT+SYSCMD=sys_reboot edl\r\n");
  EXPECT_TRUE(sink_.posted().empty());

  // No command: the wait still listens, here to a chunk already queued.
  SimPort::PostChunk("\r\nOK\r\n");
  EXPECT_EQ(worker_.SendWaitMatch(0, port_, 15000, nullptr, 0, "OK"), 1);
  EXPECT_EQ(sink_.posted().size(), 1u);

  // Console mode: nothing is posted, and the chunks and texts are released (the sanitizer build
  // finds a leak otherwise).
  sink_.Clear();
  // With both windows null the waits still decide as before, and nothing reaches the sink.
  worker_.m_wholeThread.window = nullptr;
  worker_.m_deltaThread.window = nullptr;
  port_.next = {"\r\nOK\r\n"};
  EXPECT_EQ(worker_.SendWaitMatch(0, port_, 1000, NewCommand("AT\r\n"), 4, "OK"), 1);
  port_.next = {"\r\nERROR\r\n"};
  EXPECT_EQ(worker_.SendWaitExpect(1, port_, 1000, NewCommand("AT\r\n"), 4, "OK"), 2);
  port_.next = {"a", "b"};
  CStringA answer;
  EXPECT_EQ(worker_.Send_Recv_A_While(0, port_, 1000, "AT\r\n", answer), -1);
  ComThread_Process::PostText(nullptr, "status");
  EXPECT_TRUE(sink_.posted().empty());
  EXPECT_EQ(answer, "ab");
}

TEST_F(ExchangeTest, LateBytesAnswerTheNextWait)
{
  // This wait times out, and the answer queued after it is still there when the next wait starts.
  EXPECT_EQ(worker_.SendWaitMatch(1, port_, 1000, NewCommand("AT+A\r\n"), 6, "OK"), -1);
  SimPort::PostChunk("\r\nOK\r\n");  // the first command's answer, too late
  port_.next = {"\r\nERROR\r\n"};    // what the second command really gets
  EXPECT_EQ(worker_.SendWaitExpect(1, port_, 1000, NewCommand("AT+B\r\n"), 6, "OK"), 1);
  EXPECT_EQ(sink_.texts(), std::vector<std::string>{"AT+B\r\nOK\n"});
}

TEST_F(ExchangeTest, PortErrorClosesThePort)
{
  // The empty second entry ends the listen on a port error, which closes the port well before the
  // 2000 ms limit.
  port_.next = {"\r\n+CGMR: ", ""};
  CStringA answer = "kept:";
  uint32_t start = clock_.TickCount();
  EXPECT_EQ(worker_.Send_Recv_A_While(0, port_, 2000, "AT+CGMR?\r\n", answer), -1);
  EXPECT_LT(Elapsed(start), 100u);
  // Earlier text in answer is kept; the logged 9 is the length of "\r\n+CGMR: ".
  EXPECT_EQ(answer, "kept:\r\n+CGMR: ");
  EXPECT_EQ(port_.closes, 1);
  std::string log = WholeLog();
  EXPECT_NE(log.find("Send_Recv_A_While(): recv bytes = [9]"), std::string::npos);
  EXPECT_NE(log.find("Send_Recv_A_While(): WM_COMM_ERR_DETECTED"), std::string::npos);

  port_.next = {""};
  EXPECT_EQ(worker_.SendWaitExpect(0, port_, 2000, NewCommand("AT\r\n"), 4, "OK"), -1);
  EXPECT_EQ(port_.closes, 2);
  EXPECT_LT(Elapsed(start), 100u);
}

TEST_F(ExchangeTest, ListeningTakesTheWholeTimeAndLogsIt)
{
  port_.next = {"\r\nOK\r\n"};
  CStringA answer;
  uint32_t start = clock_.TickCount();
  worker_.Send_Recv_A_While(0, port_, 800, "ATI8\r\n", answer);
  // The listen stops only once more than 800 ms have passed, and the test clock moves 1 ms per
  // loop, so exactly 801 are spent.
  EXPECT_EQ(Elapsed(start), 801u);
  EXPECT_EQ(answer, "\r\nOK\r\n");
  EXPECT_EQ(sink_.texts(), std::vector<std::string>{"\r\nOK\r\n"});
  std::string log = WholeLog();
  EXPECT_NE(log.find("Send_Recv_A_While(): recv str = [\r\nOK\r\n]"), std::string::npos);
  EXPECT_NE(log.find("Send_Recv_A_While(): time over , nRecvLimit_ms = [800]ms, spend time = [801]ms"),
            std::string::npos);
}

TEST_F(ExchangeTest, PostTextAndWindowCopies)
{
  ComThread_Process::PostText(kWholeWindow, "Checking module");
  auto posted = sink_.posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<unsigned>(WM_UPD_STATUS_TEXT));
  EXPECT_EQ(posted[0].text, "Checking module");
  char *copy = nullptr;
  CopyTextForWindow("tool line", copy);
  EXPECT_STREQ(copy, "tool line");
  delete[] copy;
}

}  // namespace
