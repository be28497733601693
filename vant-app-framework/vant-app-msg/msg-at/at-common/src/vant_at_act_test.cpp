// Act fan-out and completion, seen from a client: one answer per command, after its last act, with
// the acts' errors and CME details shaped by the CMEE and verbose modes.
#include "vant_at_process_test_util.h"

namespace atm {
namespace {

class ActFanOutTest : public ::testing::Test {
 protected:
  void SetUp() override { setup(); }
};

TEST_F(ActFanOutTest, AnswerWaitsForTheLastActAndKeepsTableOrder)
{
  Client c;
  // alpha's act waits for beta's: beta finishes first, alpha last.
  const int beta_next = atm::finished_count(atm::BETA) + 1;
  vant_client_frame f = c.command("AT+TFAN=0,-1," + std::to_string(-beta_next) + ",0,-1,0");
  EXPECT_EQ("\r\n+TFAN: 1400,1500\r\n\r\nOK\r\n", vant_client_frame_text(f));
  EXPECT_EQ(0, f.code);
  // Acts that were never queued must not delay, nor repeat, the answer of the next command.
  EXPECT_EQ("\r\nOK\r\n", vant_client_frame_text(c.command("AT")));
  EXPECT_TRUE(c.others().empty());
}

// Errors and CME details of two acts of one module (they finish in table order).
TEST_F(ActFanOutTest, RecordedErrorAndCmeCodeShapeTheAnswer)
{
  struct Case {
    const char *cmee;
    const char *line;
    const char *text;
    int16_t code;
  };
  const Case cases[] = {
      {"0", "AT+TSEQ=302,10,0,-1", "\r\nERROR\r\n", 302},
      {"1", "AT+TSEQ=302,10,0,-1", "\r\n+CME ERROR: 10\r\n", 302},
      {"2", "AT+TSEQ=302,10,0,-1", "\r\n+CME ERROR: SIM not inserted\r\n", 302},
      {"0", "AT+TSEQ=5,-1,7,-1", "\r\nERROR\r\n", 7},           // the last failure is recorded
      {"0", "AT+TSEQ=302,-1,7,-1", "\r\nERROR\r\n", 302},       // ... but 302 stays
      {"1", "AT+TSEQ=0,10,7,-1", "\r\n+CME ERROR: 10\r\n", 7},  // a successful act's detail counts
      {"1", "AT+TSEQ=0,-1,0,12", "\r\n+TSEQ: 1400,1401\r\n\r\nOK\r\n", 0},  // no error: no CME
      {"1", "AT+TSEQ=3,-1,0,-1", "\r\nERROR\r\n", 3},           // no CME code known
      {"2", "AT+TSEQ=3,324,0,-1", "\r\nERROR\r\n", 3},          // a code the table lacks
  };
  Client c;
  for (const Case &tc : cases) {
    SCOPED_TRACE(std::string(tc.line) + " CMEE " + tc.cmee);
    vant_client_frame set = c.command(std::string("AT+CMEE=") + tc.cmee);
    EXPECT_EQ(302, set.code);  // the modem gets the line too
    vant_client_frame f = c.command(tc.line);
    EXPECT_EQ(tc.text, vant_client_frame_text(f));
    EXPECT_EQ(tc.code, f.code);
  }
  c.command("AT+CMEE=0");
  EXPECT_EQ(0u, vant_at_get_cmee_mode());
}

// Commands whose acts cannot all run are still answered, once, after the acts that did run.
TEST_F(ActFanOutTest, EveryCommandIsAnsweredExactlyOnce)
{
  struct Case {
    const char *line;
    const char *text;
    int16_t code;
  };
  const Case cases[] = {
      {"AT+TPART", "\r\nERROR\r\n", 100},    // ghost's act cannot be queued, the others run
      {"AT+TGHOST", "\r\nERROR\r\n", 100},   // no act can be queued
      {"AT+TBADACT", "\r\nERROR\r\n", 101},  // the module has no such act
      {"AT+TFAN=?", "\r\n+TFAN: (0-9)\r\n\r\nOK\r\n", 0},  // no acts: answered at once
  };
  Client c;
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.line);
    for (int round = 0; round < 3; round++) {
      vant_client_frame f = c.command(tc.line);
      EXPECT_EQ(tc.text, vant_client_frame_text(f));
      EXPECT_EQ(tc.code, f.code);
    }
  }
  // A second answer to any of them would arrive before this one.
  EXPECT_EQ("\r\nOK\r\n", vant_client_frame_text(c.command("AT")));
  EXPECT_TRUE(c.others().empty());
}

// Data mode through the fan-out: the prompt frame replaces the answer; its module id is the act's
// module for one act and 0 for several; an entry that fails is an ordinary error answer.
TEST_F(ActFanOutTest, DataModePromptReplacesTheAnswer)
{
  Client c;
  struct Case {
    const char *line;
    uint32_t m_id;
    uint32_t timeout;
  };
  for (const Case &tc : {Case{"AT+TDM=4,7", ALPHA, 7}, Case{"AT+TDMTWO=4,0", 0, 30}}) {
    SCOPED_TRACE(tc.line);
    uint32_t v = c.send_line(tc.line);
    vant_client_frame f;
    ASSERT_TRUE(c.wait_type(VANT_AT_FRAME_DATA_PROMPT, &f));
    EXPECT_EQ(v, f.value);
    EXPECT_EQ(0, f.code);
    EXPECT_EQ(u32le(tc.m_id) + u32le(tc.timeout) + std::string("\r\n> \0", 5), f.payload);

    // Entering again while the prompt is pending fails (700) and says so once.
    vant_client_frame again = c.command("AT+TDM=4,7");
    EXPECT_EQ("\r\nERROR\r\n", vant_client_frame_text(again));
    EXPECT_EQ(700, again.code);

    // Refusing the prompt ends data mode without an exit frame.
    c.send(VANT_AT_FRAME_DATA_ANSWER, 0, u32le(ALPHA) + u32le(5));
    EXPECT_EQ("\r\nOK\r\n", vant_client_frame_text(c.command("AT")));
  }
  EXPECT_TRUE(c.others().empty());
}

}  // namespace
}  // namespace atm
