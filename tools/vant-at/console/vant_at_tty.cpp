#include "vant_at_tty.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "vant_at_input.h"

namespace {

// One terminal, one console: the saved state is the process's, so that a signal handler can reach it.
termios g_saved;
volatile sig_atomic_t g_entered = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_actions[sizeof kSignals / sizeof kSignals[0]];

void restore_and_reraise(int sig)
{
  if (g_entered)
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

bool vant_at_tty_entry::enter()
{
  if (g_entered)
    return true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0)
    return false;
  termios t = g_saved;
  t.c_lflag |= ICANON | ECHO | IEXTEN;  // IEXTEN: the terminal honours VEOL2
  t.c_iflag |= ICRNL;                   // Enter reads as LF, sent on as CR
  t.c_iflag &= ~static_cast<tcflag_t>(IGNCR);
  t.c_cc[VEOL] = VANT_AT_CTRL_Z;
  t.c_cc[VEOL2] = VANT_AT_ESC;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  struct sigaction sa = {};
  sa.sa_handler = restore_and_reraise;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; i++)
    sigaction(kSignals[i], &sa, &g_old_actions[i]);
  g_entered = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) {
    leave();
    return false;
  }
  return true;
}

void vant_at_tty_entry::leave()
{
  if (!g_entered)
    return;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_entered = 0;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; i++)
    sigaction(kSignals[i], &g_old_actions[i], nullptr);
}
