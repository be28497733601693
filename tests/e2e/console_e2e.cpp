// The vant-at console against the daemon, as a user runs it: from a pipe, and from a terminal (a
// pty). Messages typed at its "> " prompt reach the simulated modem, are sent or written, and the
// console comes back to command mode.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>

#include "daemon_fixture.h"
#include "run_program.h"
#include "sms_sent.h"

namespace e2e {
namespace {

constexpr char kScenario[] = "/tmp/console-e2e-scenario.json";
constexpr char kTo[] = "+15551234567";
// Received "Hello World!" from +31641600986.
constexpr char kReceived[] = "07911326040000F0040B911346610089F60000208062917314080CC8329BFD065DDF72363904";

// The destination and text of a sent message.
std::string sent_text(const std::string &hex)
{
  vant_sms_decoded_msg m = sent_submit(hex);
  return sms_addr_text(m.submit.dest_address) + " " + sms_ud_text(m.submit.dcs, m.submit.user_data);
}

class ConsoleTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    write_file(kScenario, R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":7})");
    start({{"VANT_MODEM_SCENARIO", kScenario}});
  }
  void TearDown() override
  {
    DaemonTest::TearDown();
    unlink(kScenario);
  }

  // The console with input from a pipe, run to its end; commands, when given, are its arguments.
  static program_run run_piped(const std::string &input, const std::vector<std::string> &commands = {})
  {
    std::vector<std::string> argv = {VANT_AT_PATH, "-t", "30"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    return run_program(argv, input, kLimitMs);
  }
};

TEST_F(ConsoleTest, PipedInputSendsAndWritesMessages)
{
  // With command echo on (the default) the module echoes the text; Enter stays in the message as
  // CR; what follows Ctrl-Z on its line is no command.
  program_run r = run_piped(std::string("AT+CMGF=1\n") + "AT+CMGS=\"" + kTo + "\"\n" +
                            "Hello\nfrom the console\x1a and not a command\n" +
                            "AT+CMGW=\"" + kTo + "\"\nA stored text\x1a\n" +
                            "AT+CMGL=\"ALL\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\nOK\n"
            "> Hello\n"
            "> from the console\n"
            "+CMGS: 7\n"
            "[data mode ended with code 0]\n"
            "\nOK\n"
            "> A stored text\n"
            "+CMGW: 1\n"
            "[data mode ended with code 0]\n"
            "\nOK\n"
            "\n+CMGL: 1,\"STO UNSENT\",\"+15551234567\",,\nA stored text\n"
            "\nOK\n");
  std::vector<std::string> pdus = modem_sent();
  ASSERT_EQ(pdus.size(), 1u);
  EXPECT_EQ(sent_text(pdus[0]), std::string(kTo) + " Hello\rfrom the console");

  // ESC cancels; input that ends inside an entry cancels it too. Nothing more is sent.
  r = run_piped(std::string("AT+CMGF=1\nAT+CMGS=\"") + kTo + "\"\nnot this\x1b\nAT+CMGS=\"" + kTo +
                "\"\nnor this");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "vant-at: the input ended inside the entry; it is cancelled\n");
  EXPECT_EQ(r.out,
            "\nOK\n"
            "> not this\n"
            "[data mode ended with code 0]\n"
            "\nOK\n"
            "> nor this\n"
            "> \n"
            "[data mode ended with code 0]\n"
            "\nOK\n");
  EXPECT_EQ(modem_sent().size(), 1u);

  // Given as arguments, a command that opens an entry is refused (there is no text to take) and the
  // module is free for the next one.
  std::string cmgs = std::string("AT+CMGS=\"") + kTo + "\"";
  r = run_piped("", {cmgs, cmgs});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err), std::vector<std::string>(2, "vant-at: " + cmgs +
                                                            " opens a data entry; type its text in the console "
                                                            "(vant-at without commands)"));
}

// Under the GSM set "@" is the byte 0: the answer is shown whole, and it is an OK.
TEST_F(ConsoleTest, OneShotShowsAnswersWhole)
{
  using namespace std::string_literals;
  // "A@B" from +31641600986, GSM 7-bit.
  std::string reply = modem_ctl(
      R"({"cmd":"sms_deliver","storage":"sim","pdu":"07911326040000F0040B911346610089F600002080629173140803418010"})");
  ASSERT_NE(reply.find("\"index\":0"), std::string::npos) << reply;
  program_run r = run_piped("", {"AT+CMGF=1", "AT+CSCS=\"GSM\"", "AT+CMGR=1"});  // the first index is 1
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "\nOK\n\nOK\n\n+CMGR: \"REC UNREAD\",\"+31641600986\",,\"02/08/26,19:37:41+00\"\nA\0B\n\nOK\n"s);
}

TEST_F(ConsoleTest, TerminalEditsLinesAndCtrlZSends)
{
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(VANT_AT_PATH, VANT_AT_PATH, "-t", "30", static_cast<char *>(nullptr));
    _exit(127);
  }
  termios before;
  ASSERT_EQ(tcgetattr(master, &before), 0);
  std::string screen;
  // What the terminal shows until text appears after from (or the ceiling passes).
  auto shows = [&](const std::string &text, size_t from) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (screen.find(text, from) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p = {master, POLLIN, 0};
      char buf[4096];
      ssize_t n = poll(&p, 1, 100) > 0 ? read(master, buf, sizeof buf) : 0;
      if (n > 0)
        screen.append(buf, static_cast<size_t>(n));
    }
    return screen.find(text, from) != std::string::npos;
  };
  auto type = [&](const std::string &keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };

  ASSERT_TRUE(shows("leaves.", 0)) << screen;
  type("AT+CMGF=1\r");
  ASSERT_TRUE(shows("OK", 0)) << screen;
  size_t from = screen.size();
  type(std::string("AT+CMGS=\"") + kTo + "\"\r");
  ASSERT_TRUE(shows("> ", from)) << screen;
  // The terminal edits the line (DEL erases the p) and echoes it; the module's own echo is not
  // shown twice. Ctrl-Z ends the entry; the terminal shows it as ^Z.
  from = screen.size();
  type("Hellp\x7fo\r");
  ASSERT_TRUE(shows("> ", from)) << screen;
  from = screen.size();
  type("world\x1a");
  ASSERT_TRUE(shows("[data mode ended with code 0]", from)) << screen;
  ASSERT_TRUE(shows("OK", from)) << screen;
  EXPECT_NE(screen.find("Hellp\b \bo\r\n> world^Z\r\n+CMGS: 7\r\n[data mode ended with code 0]\r\n\r\nOK\r\n"),
            std::string::npos)
      << screen;
  std::vector<std::string> pdus = modem_sent();
  ASSERT_EQ(pdus.size(), 1u);
  EXPECT_EQ(sent_text(pdus[0]), std::string(kTo) + " Hello\rworld");

  // Back in command mode, with the terminal's modes as they were.
  termios after;
  ASSERT_EQ(tcgetattr(master, &after), 0);
  EXPECT_EQ(after.c_cc[VEOL], before.c_cc[VEOL]);
  EXPECT_EQ(after.c_cc[VSUSP], before.c_cc[VSUSP]);

  // The acknowledgement of a routed message, typed after +CNMA with a length, reaches the modem.
  for (const char *line : {"AT+CMGF=0", "AT+CSMS=1", "AT+CNMI=2,2"}) {
    from = screen.size();
    type(std::string(line) + "\r");
    ASSERT_TRUE(shows("OK", from)) << line << "\n" << screen;
  }
  from = screen.size();
  EXPECT_NE(modem_ctl(std::string(R"({"cmd":"sms_route","transaction_id":20,"pdu":")") + kReceived + "\"}"), "");
  ASSERT_TRUE(shows("+CMT: ", from)) << screen;
  type("AT+CNMA=1,2\r");
  ASSERT_TRUE(shows("> ", from)) << screen;
  from = screen.size();
  type("\"0000\"\x1a");
  ASSERT_TRUE(shows("[data mode ended with code 0]", from)) << screen;
  // The record the m2m service received carries the transaction (offset 4).
  std::string ack = modem_ctl(R"({"cmd":"last_request","service":"m2m","msg_id":30})");
  EXPECT_NE(ack.find("\"hex\":\"01000000" "14000000"), std::string::npos) << ack;

  type("exit\r");
  int st = -1;
  ASSERT_TRUE(wait_until([&] { return waitpid(pid, &st, WNOHANG) == pid; }));
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  close(master);
}

}  // namespace
}  // namespace e2e
