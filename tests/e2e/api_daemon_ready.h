// Test builds of the daemon register their extra AT tables after the daemon's own start-up mark;
// each drops this file once its tables are in, and the tests wait for it before the first command.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace e2e {

constexpr char kApiDaemonReady[] = "/tmp/vant_api_daemon_ready";

inline void api_daemon_mark_ready()
{
  int fd = open(kApiDaemonReady, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0)
    close(fd);
}

}  // namespace e2e
