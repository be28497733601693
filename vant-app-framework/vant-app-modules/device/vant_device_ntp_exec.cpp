// Tools of the NTP synchronisation (ping, ntpd) run from an argument vector: a server name is
// one word, whatever it holds, and never reaches a shell.
#include <sys/wait.h>

#include <cerrno>

#include "vant_device_ntp.h"
#include "vant_log.h"
#include "vant_shell.h"

int vant_device_run_tool(const char *const argv[], bool quiet)
{
  int status = vant_spawn_wait(argv, quiet);
  if (status == -1) {
    VANT_LOG(VANT_LOG_ERR, "start %s failed: %d\n", argv && argv[0] ? argv[0] : "", errno);
    return -1;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return 0;
  return status;
}
