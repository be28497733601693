// vant-at: AT console on the daemon's IPC socket.
//
//   vant-at [-s NAME] [-t SECONDS] [AT-COMMAND...]
//
// Without commands it is an interactive console (console/vant_at_console.h): command lines from
// standard input, every answer and URC printed as it comes, and the text of a message typed at the
// "> " prompt of +CMGS, +CMGW or +CNMA. With commands it sends them one after the other, prints
// each answer and ends: status 0 when every answer was OK, 1 when one was not (a command that opens
// a data entry is refused there: it has no text to take), 2 when the daemon could not be reached
// or did not answer in time.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_at_console.h"
#include "vant_at_output.h"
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

void print_frame(const vant_client_frame &f, void *)
{
  std::string text = vant_at_frame_display(f);
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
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
    // The answer, or the prompt of a data entry that replaces it.
    vant_client_frame f;
    int rc;
    while ((rc = c.recv_frame(&f, limit_ms)) == 1 &&
           !(f.value == value && (f.type == VANT_FRAME_RESULT || f.type == VANT_FRAME_DATA_PROMPT)))
      print_frame(f, nullptr);
    if (rc <= 0) {
      fprintf(stderr, "vant-at: %s\n", rc == 0 ? "no answer in time" : "lost the daemon");
      return 2;
    }
    value++;
    if (f.type == VANT_FRAME_DATA_PROMPT) {
      fprintf(stderr, "vant-at: %s opens a data entry; type its text in the console (vant-at without commands)\n",
              cmd.c_str());
      if (f.payload.size() >= 4 &&
          c.send_frame(VANT_FRAME_DATA_ANSWER, 0, f.payload.substr(0, 4) + u32le(1), value++) != 0)
        return 2;
      status = 1;
      continue;
    }
    print_frame(f, nullptr);
    if (!vant_at_answer_ok(f))
      status = 1;
  }
  return status;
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
  return commands.empty() ? vant_at_console(c, seconds * 1000) : one_shot(c, commands, seconds * 1000);
}
