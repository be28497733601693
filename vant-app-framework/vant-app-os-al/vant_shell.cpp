/*
 * Runs shell commands in several ways. vant_spawn_wait starts a program with posix_spawnp and
 * waits for its raw wait status; vant_shell_run and vant_system_call build on it with /bin/sh -c.
 * vant_system_call_fmt formats a command into the caller's buffer first, and vant_system_call_ex
 * uses popen in write mode instead. The popen_call functions read the command's output into a
 * caller buffer, one line or all of it. vant_check_mtd_partitions reports whether /proc/partitions
 * lists any mtd device.
 */
#include "vant_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "vant_log.h"

namespace {

// Logged in place of a system error when the caller's arguments are unusable.
const char k_bad_args[] = "parameter invaild!";

// Starts cmd with its output to read; null, logged, when the caller's arguments are not usable
// (args_ok false) or the command cannot be started.
FILE *popen_reading(const char *cmd, bool args_ok)
{
  if (!cmd || !args_ok) {
    VANT_LOG(VANT_LOG_ERR, "popen call:%s fail[%s]\n", cmd ? cmd : "", k_bad_args);
    return nullptr;
  }
  // "e": the daemon's end of the pipe is not inherited by children started by other threads.
  FILE *f = popen(cmd, "re");
  if (!f)
    VANT_LOG(VANT_LOG_ERR, "popen call:%s fail[%s]\n", cmd, strerror(errno));
  return f;
}

}  // namespace

int vant_spawn_wait(const char *const argv[], bool quiet)
{
  if (!argv || !argv[0])
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Quiet mode opens /dev/null as stdout, then duplicates it onto stderr, so both streams are
  // discarded.
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with an empty signal mask and SIGPIPE, SIGINT and SIGTERM at their default
  // actions, whatever the caller blocked or ignored.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char *const *>(argv), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawnp returns its error rather than setting errno, so it is copied for the caller.
    errno = rc;
    return -1;
  }
  int status = 0;
  // Retries on EINTR; the result is the raw status from waitpid, not an exit code.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  return status;
}

int vant_shell_run(const char *cmd)
{
  if (!cmd)
    return -1;
  // The whole command goes to the shell as one argument, so the shell handles quoting and pipes.
  const char *const argv[] = {"/bin/sh", "-c", cmd, nullptr};
  return vant_spawn_wait(argv, false);
}

int vant_system_call(const char *cmd, int len)
{
  if (!cmd)
    return -1;
  // Callers pass the length of the text they built; a mismatch means a cut or garbled command.
  if (len != static_cast<int>(strlen(cmd))) {
    VANT_LOG(VANT_LOG_ERR, "System call length mismatch: %d != %d\n", len, static_cast<int>(strlen(cmd)));
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "System call: %s\n", cmd);
  int status = vant_shell_run(cmd);
  if (status == -1) {
    VANT_LOG(VANT_LOG_ERR, "system error!\n");
    return -1;
  }
  // Nonzero low 7 bits mean the child died from a signal; the raw status is returned.
  if ((status & 0x7f) != 0) {
    VANT_LOG(VANT_LOG_ERR, "result=%d, exit status = [%d]\n", status, (status >> 8) & 0xff);
    return status;
  }
  // Example: exit 2 gives status 512, so code is 2 and 512 is returned.
  int code = (status >> 8) & 0xff;
  if (code != 0) {
    VANT_LOG(VANT_LOG_ERR, "run shell script fail=%d, script exit code: %d\n", status, code);
    return status;
  }
  VANT_LOG(VANT_LOG_DEBUG, "run shell script successfully result=%d.\n", status);
  return 0;
}

int vant_system_call_fmt(char *buf, int size, const char *fmt, ...)
{
  if (!buf || size <= 0 || !fmt)
    return -1;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, static_cast<size_t>(size), fmt, ap);
  va_end(ap);
  // The length is measured from the buffer just written, so it always passes vant_system_call's
  // check.
  return vant_system_call(buf, static_cast<int>(strlen(buf)));
}

int vant_system_call_ex(const char *cmd, int len)
{
  if (!cmd)
    return -1;
  if (len != static_cast<int>(strlen(cmd))) {
    VANT_LOG(VANT_LOG_ERR, "system call length mismatch: %d != %d\n", len, static_cast<int>(strlen(cmd)));
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "system call: %s\n", cmd);
  int rc;
  // Write mode: the command's input is the pipe and its output goes wherever this process's stdout
  // goes. pclose waits for it.
  FILE *f = popen(cmd, "we");
  if (!f) {
    VANT_LOG(VANT_LOG_ERR, "system command failed\n");
    rc = -1;
  } else {
    int status = pclose(f);
    // A normal exit yields its code, 0 meaning success; a signal death or a pclose failure yields
    // the raw status.
    if (status != -1 && WIFEXITED(status)) {
      if (WEXITSTATUS(status) == 0)
        return 0;
      rc = WEXITSTATUS(status);
    } else {
      rc = status;
    }
  }
  VANT_LOG(VANT_LOG_ERR, "system command failed, rc=%d errno: %d\n", rc, errno);
  return rc;
}

int vant_popen_call(const char *cmd, char *out, int size)
{
  // out must exist and hold at least 2 bytes.
  FILE *f = popen_reading(cmd, out && size >= 2);
  if (!f)
    return -1;
  memset(out, 0, static_cast<size_t>(size));
  // Reads one line of at most size - 2 characters; the newline is kept if it fits.
  if (!fgets(out, size - 1, f))
    out[0] = '\0';
  pclose(f);
  VANT_LOG(VANT_LOG_DEBUG, "popen call: %s success. result string:%s\n", cmd, out);
  return 0;
}

int vant_popen_call_ex(const char *cmd, char *out, unsigned size)
{
  FILE *f = popen_reading(cmd, out && size >= 2);
  if (!f)
    return -1;
  sleep(1);
  memset(out, 0, size);
  size_t len = 0;
  char line[512] = {0};
  while (fgets(line, sizeof line - 1, f)) {
    VANT_LOG(VANT_LOG_DEBUG, "%s\n", line);
    // Example: size 10 and the line "abcdefghij\n" give room 9, so 8 characters are copied and len
    // is 8. Room is then 1, and later lines add nothing.
    size_t room = size - 1 - len;
    if (room > 0) {
      snprintf(out + len, room, "%s", line);
      len = strlen(out);
    }
    memset(line, 0, sizeof line);
  }
  pclose(f);
  return 0;
}

// 1 when grep printed anything, 0 when it printed nothing, 4 when the pipeline cannot be started.
// At most 32 bytes are read.
int vant_check_mtd_partitions(void)
{
  FILE *f = popen("cat /proc/partitions 2>/dev/null | grep mtd", "re");
  if (!f)
    return 4;
  char buf[32];
  size_t n = fread(buf, 1, sizeof buf, f);
  pclose(f);
  return n > 0 ? 1 : 0;
}
