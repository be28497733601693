// The AT module of the real daemon, as AT clients see it: answers and settings, URCs and their
// cache, AT data mode, and frames that break the format. Where a service module is needed the
// test daemon's module 27 stands in (see e2e_test_daemon.cpp).
#include <cstring>

#include "daemon_fixture.h"
#include "vant_client_test_util.h"

namespace e2e {
namespace {

constexpr char kReady[] = "/tmp/vant_test_daemon_ready";
constexpr uint32_t kTestModule = 27;
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";

// A client of the daemon's socket: commands with their answers, other frames kept in order.
struct Client : vant_test_client {
  Client() : vant_test_client(VANT_CLIENT_SOCKET_NAME, kLimitMs) {}
};

struct OpenAck {
  uint32_t echo, verbose, log_level, log_output, urc_mode;
  std::vector<std::string> filters;
};

OpenAck decode_ack(const vant_client_frame &f)
{
  OpenAck a{};
  EXPECT_EQ(132u, f.payload.size());
  if (f.payload.size() != 132)
    return a;
  a.echo = u32_at(f.payload, 0);
  a.verbose = u32_at(f.payload, 4);
  a.log_level = u32_at(f.payload, 8);
  a.log_output = u32_at(f.payload, 12);
  a.urc_mode = u32_at(f.payload, 16);
  for (int i = 0; i < static_cast<uint8_t>(f.payload[20]); i++)
    a.filters.push_back(f.payload.substr(21 + 11 * i, 11).c_str());
  return a;
}

class AtModuleE2eTest : public DaemonTest {
 protected:
  void start_test_daemon(std::vector<std::pair<std::string, std::string>> env = {})
  {
    unlink(kReady);
    start(env, VANT_TEST_DAEMON_PATH);
    ASSERT_TRUE(wait_until([] { return exists(kReady); }));
  }
  OpenAck open(Client &c)
  {
    c.send(VANT_FRAME_OPEN, 0x51, "");
    vant_client_frame f;
    EXPECT_TRUE(c.wait_type(VANT_FRAME_OPEN_ACK, &f));
    EXPECT_EQ(0u, f.value);
    return decode_ack(f);
  }
};

TEST_F(AtModuleE2eTest, OpenAckAndTheAnswersOfTheEngine)
{
  start();
  Client c;
  OpenAck a = open(c);
  EXPECT_EQ(1u, a.echo);
  EXPECT_EQ(1u, a.verbose);
  EXPECT_LE(a.log_level, 4u);
  EXPECT_EQ(1u, a.urc_mode);
  EXPECT_TRUE(a.filters.empty());

  struct Case {
    const char *line;
    std::string text;
    int16_t code;
  };
  const Case cases[] = {
      {"AT", kOk, 0},
      {"\r\nat", kOk, 0},
      {"XYZ", kError, 0},
      {"AT+FOO", kError, 302},  // not served here: the client passes it to the modem
      {"AT+X?1", kError, 302},
      {"ATS3?", kError, 312},
      {"ATS3=13", kError, 312},
      {"ATS4", kError, 312},
      {"ATS5=?", kError, 312},
      {"ATE?", "\r\n001\r\n\r\nOK\r\n", 0},
      {"AT+GTURCMODE=?", "\r\n+GTURCMODE: (0,1)\r\n\r\nOK\r\n", 0},
      {"AT+GTURCMODE?", "\r\n+GTURCMODE: 1\r\n\r\nOK\r\n", 0},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.line);
    vant_client_frame f = c.command(tc.line);
    EXPECT_EQ(tc.text, vant_client_frame_text(f));
    EXPECT_EQ(tc.code, f.code);
  }
}

// Echo, verbose and CMEE as a client changes them; every change of echo or verbose is announced to
// every client with a new open ack, in both result-code formats.
TEST_F(AtModuleE2eTest, EchoVerboseAndCmeeInBothFormats)
{
  start();
  Client a, b;
  open(a);
  open(b);
  auto next_ack = [&b]() {
    vant_client_frame f;
    EXPECT_TRUE(b.wait_type(VANT_FRAME_OPEN_ACK, &f));
    return decode_ack(f);
  };
  struct Step {
    const char *line;
    std::string text;
    int16_t code;
  };
  const Step echo_steps[] = {
      {"ATE0", kOk, 0},  {"ATE0", kOk, 0},  // unchanged: no second announcement
      {"ATE?", "\r\n000\r\n\r\nOK\r\n", 0}, {"ATE1", kOk, 0},
      {"ATE", kOk, 0},   {"ATE1", kOk, 0},
  };
  for (const Step &s : echo_steps) {
    SCOPED_TRACE(s.line);
    vant_client_frame f = a.command(s.line);
    EXPECT_EQ(s.text, vant_client_frame_text(f));
    EXPECT_EQ(s.code, f.code);
  }
  for (uint32_t want : {0u, 1u, 0u, 1u})
    EXPECT_EQ(want, next_ack().echo);

  // Verbose and CMEE are changed here and passed on to the modem (302) as well.
  const Step verbose_steps[] = {
      {"AT+CMEE=2", kError, 302},
      {"AT+CMEE=3", kError, 302},
      {"ATV0", "4\r", 302},
      {"AT", "0\r", 0},
      {"XYZ", "4\r", 0},
      {"AT+FOO", "4\r", 302},
      {"ATE?", "001\r\n0\r", 0},
      {"AT+GTURCMODE=?", "+GTURCMODE: (0,1)\r\n0\r", 0},
      {"AT+GTURCMODE?", "+GTURCMODE: 1\r\n0\r", 0},
      {"ATV1", kError, 302},
      {"AT", kOk, 0},
  };
  for (const Step &s : verbose_steps) {
    SCOPED_TRACE(s.line);
    vant_client_frame f = a.command(s.line);
    EXPECT_EQ(s.text, vant_client_frame_text(f));
    EXPECT_EQ(s.code, f.code);
  }
  EXPECT_EQ(0u, next_ack().verbose);
  EXPECT_EQ(1u, next_ack().verbose);
  // Acknowledgements go out before any later answer to the same client.
  EXPECT_EQ(kOk, vant_client_frame_text(b.command("AT")));
  for (const vant_client_frame &extra : b.others())
    EXPECT_NE(VANT_FRAME_OPEN_ACK, extra.type);
}

// The URC filter list is kept across a restart; echo, verbose and CMEE start afresh.
TEST_F(AtModuleE2eTest, UrcFiltersSurviveARestartOtherSettingsDoNot)
{
  start_test_daemon();
  {
    Client c;
    const std::pair<std::string, std::string> steps[] = {
        {"AT+GTURCMODE=0,\"+CREG\"", kOk},
        {"AT+GTURCMODE=0,\"+CREG\"", kError},        // already there
        {"AT+GTURCMODE=0,+CGREG", kError},           // must be quoted
        {"AT+GTURCMODE=0,\"ABCDEFGHIJK\"", kError},  // 11 characters
        {"AT+GTURCMODE=0,\"\"", kError},
        {"AT+GTURCMODE=1,\"+NOPE\"", kError},        // nothing to remove
        {"AT+GTURCMODE=2,\"+CGREG\"", kError},
        {"AT+GTURCMODE=0,\"+CGREG\"", kOk},
        {"AT+GTURCMODE=0,\"+CEREG\"", kOk},
        {"AT+GTURCMODE=1,\"+CREG\"", kOk},  // the last one takes the freed slot
        {"AT+GTURCMODE?", "\r\n+GTURCMODE: 0,\"+CEREG\"\r\n+GTURCMODE: 0,\"+CGREG\"\r\n\r\nOK\r\n"},
    };
    for (const auto &s : steps)
      EXPECT_EQ(s.second, c.text(s.first)) << s.first;
    for (int i = 2; i < 10; i++)
      EXPECT_EQ(kOk, c.text("AT+GTURCMODE=0,\"F" + std::to_string(i) + "\""));
    EXPECT_EQ(kError, c.text("AT+GTURCMODE=0,\"F10\""));  // an eleventh
    for (int i = 2; i < 10; i++)
      EXPECT_EQ(kOk, c.text("AT+GTURCMODE=1,\"F" + std::to_string(i) + "\""));

    EXPECT_EQ(kOk, c.text("ATE0"));
    c.command("AT+CMEE=2");
    vant_client_frame f = c.command("AT+TFAIL=3,10");
    EXPECT_EQ("\r\n+CME ERROR: SIM not inserted\r\n", vant_client_frame_text(f));
    EXPECT_EQ(3, f.code);
    EXPECT_EQ("4\r", c.text("ATV0"));
  }
  stop(SIGTERM);
  start_test_daemon();
  Client c;
  OpenAck a = open(c);
  EXPECT_EQ(1u, a.echo);
  EXPECT_EQ(1u, a.verbose);
  EXPECT_EQ(0u, a.urc_mode);
  EXPECT_EQ((std::vector<std::string>{"+CEREG", "+CGREG"}), a.filters);
  EXPECT_EQ(kError, c.text("AT+TFAIL=3,10"));  // CMEE is 0 again

  EXPECT_EQ(kOk, c.text("AT+GTURCMODE=0"));  // mode 0, empty list
  EXPECT_EQ("\r\n+GTURCMODE: 0\r\n\r\nOK\r\n", c.text("AT+GTURCMODE?"));
  EXPECT_EQ(kOk, c.text("AT+GTURCMODE=1"));
  EXPECT_EQ("\r\n+GTURCMODE: 1\r\n\r\nOK\r\n", c.text("AT+GTURCMODE?"));
}

// Frames that break the format get no answer and leave the connection and the daemon working.
TEST_F(AtModuleE2eTest, MalformedFramesGetNoAnswer)
{
  start();
  Client c;
  const std::string good = vant_client_frame_encode(VANT_FRAME_COMMAND, 5, std::string("AT\r\0", 4));
  auto with_length = [&good](uint32_t len) {
    std::string f = good;
    memcpy(&f[8], u32le(len).data(), 4);
    return f;
  };
  const std::pair<const char *, std::string> cases[] = {
      {"command of length 0", vant_client_frame_encode(VANT_FRAME_COMMAND, 5, "")},
      {"last byte not NUL", vant_client_frame_encode(VANT_FRAME_COMMAND, 5, "AT\r")},
      {"length beyond the message", with_length(5)},
      {"length short of the message", with_length(3)},
      {"length near 4 GiB", with_length(0xFFFFFFF0u)},
      {"shorter than a header", good.substr(0, 10)},
      {"data frame without data", vant_client_frame_encode(VANT_FRAME_DATA, 5, u32le(kTestModule))},
      {"data frame for module 31", vant_client_frame_encode(VANT_FRAME_DATA, 5, u32le(31) + "x")},
      {"data answer of 7 bytes", vant_client_frame_encode(VANT_FRAME_DATA_ANSWER, 5, std::string(7, '\0'))},
      {"data answer for module 31", vant_client_frame_encode(VANT_FRAME_DATA_ANSWER, 5, u32le(31) + u32le(0))},
      {"data answer for a module not in data mode",
       vant_client_frame_encode(VANT_FRAME_DATA_ANSWER, 5, u32le(9) + u32le(0))},
      {"result frame from a client", vant_client_frame_encode(VANT_FRAME_RESULT, 5, std::string("AT\r\0", 4))},
      {"URC frame from a client", vant_client_frame_encode(VANT_FRAME_URC, 5, std::string("AT\r\0", 4))},
      {"unknown type", vant_client_frame_encode(200, 5, std::string("AT\r\0", 4))},
  };
  for (const auto &tc : cases)
    c.send_raw(tc.second);
  // A wrong magic is not checked.
  std::string other_magic = vant_client_frame_encode(VANT_FRAME_COMMAND, 6, std::string("AT\r\0", 4));
  other_magic[0] = 0;
  c.send_raw(other_magic);
  vant_client_frame f;
  ASSERT_TRUE(c.wait_type(VANT_FRAME_RESULT, &f));
  EXPECT_EQ(6u, f.value);  // the first answer: none of the frames above got one
  EXPECT_EQ(kOk, vant_client_frame_text(f));
  EXPECT_EQ(kOk, c.text("AT"));
  EXPECT_TRUE(c.others().empty());
  EXPECT_TRUE(alive());
}

// With no client, the last 51 URCs are kept and reach the first client 2 s after it connects,
// oldest first; later URCs go to every client at once.
TEST_F(AtModuleE2eTest, UrcsAreCachedUntilAClientIsThere)
{
  start_test_daemon({{"VANT_TEST_URCS", "60"}});
  const auto before_connect = std::chrono::steady_clock::now();
  Client a;
  EXPECT_EQ(kOk, a.text("AT"));
  vant_client_frame f;
  for (uint32_t i = 9; i < 60; i++) {
    ASSERT_TRUE(a.wait_type(VANT_FRAME_URC, &f)) << i;
    if (i == 9) {  // held back for 2 s from the connection
      EXPECT_GE(std::chrono::steady_clock::now() - before_connect, std::chrono::seconds(2));
    }
    std::string text = "+BOOT: " + std::to_string(i);
    EXPECT_EQ(u32le(i) + u32le(static_cast<uint32_t>(text.size() + 1)) + text + '\0', f.payload);
    EXPECT_EQ(0, f.code);
    EXPECT_EQ(0u, f.value);
  }

  Client b;
  EXPECT_EQ(kOk, b.text("AT"));
  EXPECT_EQ(kOk, a.text("AT+TURC=3"));
  for (Client *c : {&a, &b}) {
    for (int i = 0; i < 3; i++) {
      ASSERT_TRUE(c->wait_type(VANT_FRAME_URC, &f));
      EXPECT_EQ("+TURC: " + std::to_string(i), vant_client_frame_text(f));
    }
  }
  EXPECT_FALSE(a.wait_type(VANT_FRAME_URC, &f, 200));  // the cache was delivered once
}

// Data mode: the prompt, the data frames with their status frames, and the exit frame with the
// module's result, also when the client asked for status reports; the inactivity time-out.
TEST_F(AtModuleE2eTest, DataModeFromPromptToExit)
{
  start_test_daemon();
  Client c;
  auto status = [](uint32_t st) { return u32le(kTestModule) + u32le(st); };
  auto enter = [&](const std::string &line, uint32_t timeout) {
    uint32_t v = c.send_line(line);
    vant_client_frame f;
    EXPECT_TRUE(c.wait_type(VANT_FRAME_DATA_PROMPT, &f));
    EXPECT_EQ(v, f.value);
    EXPECT_EQ(0, f.code);
    EXPECT_EQ(u32le(kTestModule) + u32le(timeout) + std::string("\r\n> \0", 5), f.payload);
    c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kTestModule) + u32le(0));
  };
  auto data = [&](const std::string &bytes, uint32_t value) {
    c.send(VANT_FRAME_DATA, value, u32le(kTestModule) + bytes);
  };
  auto expect_frame = [&](uint16_t type, uint32_t value, const std::string &payload, int16_t code) {
    vant_client_frame f;
    ASSERT_TRUE(c.wait_type(type, &f));
    EXPECT_EQ(value, f.value);
    EXPECT_EQ(payload, f.payload);
    EXPECT_EQ(code, f.code);
  };

  enter("AT+TDM=10,5", 5);
  data("abcd", 71);
  data("efgh", 72);
  data("ijklmn", 73);  // two bytes too many: dropped
  expect_frame(VANT_FRAME_DATA_STATUS, 71, status(0), 0);
  expect_frame(VANT_FRAME_DATA_STATUS, 72, status(0), 0);
  expect_frame(VANT_FRAME_DATA_STATUS, 73, status(1), 0);
  expect_frame(VANT_FRAME_DATA_EXIT, 0, u32le(kTestModule) + u32le(0), 0);

  // Refused data: the exit frame says so, with or without status reports.
  for (uint32_t value : {81u, 0u}) {
    SCOPED_TRACE(value);
    enter("AT+TDM=4,5", 5);
    data("Fail", value);
    if (value)
      expect_frame(VANT_FRAME_DATA_STATUS, value, status(1), 0);
    expect_frame(VANT_FRAME_DATA_EXIT, 0, u32le(kTestModule) + u32le(9), 9);
  }

  // Nothing more within the time-out: 703.
  enter("AT+TDM=10,1", 1);
  data("ab", 91);
  expect_frame(VANT_FRAME_DATA_STATUS, 91, status(0), 0);
  expect_frame(VANT_FRAME_DATA_EXIT, 0, u32le(kTestModule) + u32le(703), 703);
  EXPECT_EQ(kOk, c.text("AT"));
  EXPECT_TRUE(c.others().empty());
}

// A data-mode session belongs to the client whose command opened it: others can neither answer
// its prompt nor feed it, and the owner's disconnect ends it at once, as a time-out would, with
// no leave frame to anyone.
TEST_F(AtModuleE2eTest, DataModeBelongsToTheClientThatOpenedIt)
{
  const char kCodes[] = "/tmp/vant_test_dm_codes";
  unlink(kCodes);
  start_test_daemon();
  Client other;
  EXPECT_EQ(kOk, other.text("AT"));
  auto open_session = [](Client &c, const std::string &line) {
    uint32_t v = c.send_line(line);
    vant_client_frame f;
    EXPECT_TRUE(c.wait_type(VANT_FRAME_DATA_PROMPT, &f));
    EXPECT_EQ(v, f.value);
  };
  const std::string m = u32le(kTestModule);
  {
    Client owner;
    open_session(owner, "AT+TDM=4,-1");  // no time-out
    // Each of other's frames has reached the module before its "AT" is answered.
    other.send(VANT_FRAME_DATA_ANSWER, 0, m + u32le(1));  // would cancel the session
    EXPECT_EQ(kOk, other.text("AT"));
    other.send(VANT_FRAME_DATA_ANSWER, 0, m + u32le(0));  // would take the session over
    EXPECT_EQ(kOk, other.text("AT"));
    owner.send(VANT_FRAME_DATA_ANSWER, 0, m + u32le(0));
    EXPECT_EQ(kOk, owner.text("AT"));
    other.send(VANT_FRAME_DATA, 5, m + "Fail");  // would be refused data filling the session
    EXPECT_EQ(kOk, other.text("AT"));
    owner.send(VANT_FRAME_DATA, 6, m + "abcd");
    vant_client_frame f;
    ASSERT_TRUE(owner.wait_type(VANT_FRAME_DATA_STATUS, &f));
    EXPECT_EQ(6u, f.value);
    EXPECT_EQ(m + u32le(1), f.payload);
    ASSERT_TRUE(owner.wait_type(VANT_FRAME_DATA_EXIT, &f));
    EXPECT_EQ(m + u32le(0), f.payload);

    // The owner leaves half-way through a session that has no time-out.
    open_session(owner, "AT+TDM=10,-1");
    owner.send(VANT_FRAME_DATA_ANSWER, 0, m + u32le(0));
    owner.send(VANT_FRAME_DATA, 0, m + "ab");
    EXPECT_EQ(kOk, owner.text("AT"));
  }
  // Once the daemon has seen the owner go, the module is free for a new session.
  vant_client_frame f;
  ASSERT_TRUE(wait_until([&] {
    uint32_t v = other.send_line("AT+TDM=4,-1");
    for (;;) {
      if (other.raw().recv_frame(&f, kLimitMs) != 1)
        return false;
      if (f.value == v && (f.type == VANT_FRAME_DATA_PROMPT || f.type == VANT_FRAME_RESULT))
        return f.type == VANT_FRAME_DATA_PROMPT;
      other.others().push_back(f);
    }
  }));
  EXPECT_EQ("703\n", read_file(kCodes));  // the callback heard of the end as of a time-out
  other.send(VANT_FRAME_DATA_ANSWER, 0, m + u32le(1));
  EXPECT_TRUE(wait_until([&] { return read_file(kCodes) == "703\n1\n"; })) << read_file(kCodes);
  EXPECT_EQ(kOk, other.text("AT"));
  for (const vant_client_frame &o : other.others())
    EXPECT_NE(VANT_FRAME_DATA_EXIT, o.type) << "a leave frame reached another client";
}

// Lines of commands that carry PINs, passwords or the factory-access answer reach the log without
// their parameters, even at debug level.
TEST_F(AtModuleE2eTest, SecretsNeverReachTheLog)
{
  start_test_daemon({{"VANT_TEST_LOG_LEVEL", "0"}});
  Client c;
  const char *lines[] = {
      "AT+CPIN=\"98765\"",           "at + cpin = \"98765\",\"11223\"", "AT+CPWD=\"SC\",\"98765\",\"11223\"",
      "AT+CLCK=\"SC\",1,\"98765\"",  "AT+CPINR=\"98765\"",             "AT+GTFTIDAUTH=1,\"98765\"",
      "AT+GTSN=1,2,\"98765\"",
  };
  for (const char *line : lines)
    EXPECT_NE(0, c.command(line).code) << line;
  stop(SIGTERM);
  std::string log = read_file(kDaemonLog);
  EXPECT_NE(std::string::npos, log.find("+CPIN"));  // the lines were logged ...
  EXPECT_EQ(std::string::npos, log.find("98765"));  // ... without their secrets
  EXPECT_EQ(std::string::npos, log.find("11223"));
}

}  // namespace
}  // namespace e2e
