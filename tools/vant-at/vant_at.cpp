// vant-at: AT console on the daemon's IPC socket.
//
//   vant-at [-s NAME] [-t SECONDS] [AT-COMMAND...]
//
// Without commands it reads command lines from standard input and prints every answer and URC as
// it comes; "exit", "quit" or the end of input leave. With commands it sends them one after the
// other, prints each answer and ends: status 0 when every answer was OK, 1 when one was not, 2 when
// the daemon could not be reached or did not answer in time.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_client.h"

namespace {

int usage()
{
  fprintf(stderr,
          "usage: vant-at [-s NAME] [-t SECONDS] [AT-COMMAND...]\n"
          "  -s NAME     abstract socket name (default %s)\n"
          "  -t SECONDS  how long to wait for the daemon and for each answer (default 10)\n"
          "Without commands: an interactive console; \"exit\" or end of input leaves.\n",
          VANT_CLIENT_SOCKET_NAME);
  return 2;
}

// Answer texts carry CR LF line ends; the terminal wants LF.
std::string for_terminal(const std::string &text)
{
  std::string out;
  for (char ch : text)
    if (ch != '\r')
      out.push_back(ch);
  return out;
}

void print_frame(const vant_client_frame &f, void *)
{
  switch (f.type) {
    case VANT_FRAME_RESULT:
    case VANT_FRAME_URC:
      fputs(for_terminal(vant_client_frame_text(f)).c_str(), stdout);
      if (f.type == VANT_FRAME_URC)
        fputc('\n', stdout);
      break;
    case VANT_FRAME_OPEN_ACK:
      break;  // the settings the daemon reports on open; nothing to show
    case VANT_FRAME_NOT_AT:
      printf("[message type %d, %zu bytes]\n", f.msg_type, f.payload.size());
      break;
    default:
      printf("[frame type %u, code %d, %zu bytes]\n", f.type, f.code, f.payload.size());
      break;
  }
  fflush(stdout);
}

bool answer_ok(const vant_client_frame &f)
{
  std::string text = vant_client_frame_text(f);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return f.code == 0 && text.size() >= 2 && text.compare(text.size() - 2, 2, "OK") == 0;
}

int one_shot(vant_client &c, const std::vector<std::string> &commands, int limit_ms)
{
  int status = 0;
  uint32_t value = 1;
  for (const std::string &cmd : commands) {
    if (c.send_command(cmd, value) != 0) {
      fprintf(stderr, "vant-at: lost the daemon\n");
      return 2;
    }
    vant_client_frame f;
    int rc = c.wait_result(value, &f, limit_ms, print_frame, nullptr);
    if (rc <= 0) {
      fprintf(stderr, "vant-at: %s\n", rc == 0 ? "no answer in time" : "lost the daemon");
      return 2;
    }
    print_frame(f, nullptr);
    if (!answer_ok(f))
      status = 1;
    value++;
  }
  return status;
}

int console(vant_client &c)
{
  uint32_t value = 1;
  std::string line;
  bool tty = isatty(STDIN_FILENO);
  if (tty)
    printf("Connected. Type AT commands; \"exit\" leaves.\n");
  bool input_open = true;
  uint32_t outstanding = 0;
  // After the input ends, answers still on their way are waited for a little while.
  for (;;) {
    if (!input_open && outstanding == 0)
      return 0;
    pollfd p[2] = {{c.fd(), POLLIN, 0}, {input_open ? STDIN_FILENO : -1, POLLIN, 0}};
    int rc = poll(p, 2, input_open ? -1 : 2000);
    if (rc == 0)
      return 0;
    if (rc < 0)
      continue;
    if (p[0].revents) {
      vant_client_frame f;
      int got;
      while ((got = c.recv_frame(&f, 0)) == 1) {
        print_frame(f, nullptr);
        if (f.type == VANT_FRAME_RESULT && outstanding > 0)
          outstanding--;
      }
      if (got < 0) {
        fprintf(stderr, "vant-at: the daemon closed the connection\n");
        return 2;
      }
    }
    if (p[1].revents) {
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        input_open = false;
        continue;
      }
      line.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = line.find('\n')) != std::string::npos;) {
        std::string cmd = line.substr(0, nl);
        line.erase(0, nl + 1);
        while (!cmd.empty() && (cmd.back() == '\r' || cmd.back() == ' '))
          cmd.pop_back();
        if (cmd == "exit" || cmd == "quit") {  // like the end of input: answers due still print
          input_open = false;
          line.clear();
          break;
        }
        if (cmd.empty())
          continue;
        if (c.send_command(cmd, value++) != 0) {
          fprintf(stderr, "vant-at: lost the daemon\n");
          return 2;
        }
        outstanding++;
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv)
{
  const char *name = VANT_CLIENT_SOCKET_NAME;
  int seconds = 10;
  int opt;
  while ((opt = getopt(argc, argv, "s:t:h")) != -1) {
    switch (opt) {
      case 's':
        name = optarg;
        break;
      case 't':
        seconds = atoi(optarg);
        if (seconds <= 0)
          return usage();
        break;
      default:
        return usage();
    }
  }
  std::vector<std::string> commands(argv + optind, argv + argc);

  vant_client c;
  int rc = c.connect_to(name, seconds * 1000);
  if (rc != 0) {
    fprintf(stderr, "vant-at: cannot reach the daemon on \"%s\": %s\n", name, strerror(-rc));
    return 2;
  }
  // The open frame makes this an AT client, so that URCs reach it too.
  if (c.send_open(0) != 0) {
    fprintf(stderr, "vant-at: lost the daemon\n");
    return 2;
  }
  return commands.empty() ? console(c) : one_shot(c, commands, seconds * 1000);
}
