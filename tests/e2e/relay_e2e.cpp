// The AT relay against the daemon with a data-mode command that the SMS service already has:
// lines become commands one at a time, answers reach the port unchanged, and a prompt turns the
// port's bytes into data until the data mode ends with its final result.
#include "modem_ctl.h"
#include "relay_e2e.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";

TEST_F(RelayTest, CommandsAndDataEntriesThroughThePort)
{
  start_with_relay(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145","sms_next_mr":7})");
  test_port port(port_path());

  // Two lines in one write: the second waits in the pty until the first is answered; a line may
  // end in LF alone.
  port.send("AT+CMGF=1\r\nAT+CMGF?\n");
  EXPECT_EQ(port.read_text("\r\nOK\r\n\r\n+CMGF: 1\r\n\r\nOK\r\n"), "\r\nOK\r\n\r\n+CMGF: 1\r\n\r\nOK\r\n");
  port.send("AT+NOSUCH\r\n");
  EXPECT_EQ(port.read_text(kError), kError);

  // The entry written together with its command waits in the pty for the prompt, then goes to the
  // SMS service as data; it never becomes a command.
  port.send("AT+CMGS=\"+31641600986\"\r\nhello\x1a");
  std::string shown = port.read_until({kOk, kError});
  EXPECT_EQ(shown.substr(0, 4), "\r\n> ");
  EXPECT_NE(shown.find("+CMGS: 7"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 6), kOk) << shown;
  EXPECT_NE(modem_get_list("sms_sent").find("E8329BFD06"), std::string::npos);

  // An entry the service refuses ends with the error result; the port goes on taking commands.
  port.send("AT+CMGF=0\r\n");
  EXPECT_EQ(port.read_text(kOk), kOk);
  port.send("AT+CMGS=23\r\n");
  EXPECT_EQ(port.read_text("\r\n> "), "\r\n> ");
  port.send("04000B916407281553F80000AA0AE8329BFD4697D9EC37\x1a");
  shown = port.read_until({kOk, kError});
  EXPECT_EQ(shown.substr(shown.size() - 9), kError) << shown;
  port.send("AT\r\n");
  EXPECT_EQ(port.read_text(kOk), kOk);

  EXPECT_EQ(relayed_lines(), (std::vector<std::string>{"AT+CMGF=1", "AT+CMGF?", "AT+NOSUCH",
                                                        "AT+CMGS=\"+31641600986\"", "AT+CMGF=0",
                                                        "AT+CMGS=23", "AT"}));
}

}  // namespace
}  // namespace e2e
