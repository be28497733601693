#include "vant_ds_exec.h"
#include "vant_ds_exec_test_hook.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "vant_log.h"
#include "vant_string.h"

namespace {

const char k_exec_name[] = "vant_ds_exec_internal";

std::atomic<vant_ds_test_wait_fn> g_wait{nullptr};  // tests only

// A first word that names a program in one of these folders runs as it is.
const char *const k_system_dirs[] = {"/system/bin", "/bin", "/usr/bin", "/sbin", "/usr/sbin"};

struct allowed_tool {
  const char *name;
  const char *program;
};

const allowed_tool k_allowed[] = {
    {"iptables", "/usr/sbin/iptables"},
    {"ip6tables", "/usr/sbin/ip6tables"},
    {"ip", "/sbin/ip"},
    {"ndc", "ndc"},  // found through PATH
    {"ifconfig", "/sbin/ifconfig"},
    {"tc", "/sbin/tc"},
    {"rm", "/bin/rm"},
    {"echo", "/bin/echo"},
    {"ls", "/bin/ls"},
    {"sleep", "/bin/sleep"},
};

const char *select_program(const char *word)
{
  for (const char *dir : k_system_dirs)
    if (strstr(word, dir))
      return word;
  for (const allowed_tool &t : k_allowed)
    if (strcmp(word, t.name) == 0)
      return t.program;
  return nullptr;
}

void close_fd(int &fd)
{
  if (fd >= 0)
    close(fd);
  fd = -1;
}

void close_pipes(int out_pipe[2], int end_pipe[2])
{
  for (int i = 0; i < 2; i++) {
    close_fd(out_pipe[i]);
    close_fd(end_pipe[i]);
  }
}

pid_t wait_child(pid_t pid, int *status, int flags)
{
  pid_t w;
  do
    w = waitpid(pid, status, flags);
  while (w < 0 && errno == EINTR);
  return w;
}

// Ends a child the parent gives up on, and collects it so that no zombie stays behind.
void kill_child(pid_t pid)
{
  if (kill(pid, SIGKILL) == 0) {
    VANT_LOG(VANT_LOG_INFO, "%s(): [cpid:%d] ds_exec kill()ed pid %d with SIGKILL\n", k_exec_name,
             static_cast<int>(pid), static_cast<int>(pid));
    wait_child(pid, nullptr, 0);
  } else {
    int e = errno;
    VANT_LOG(VANT_LOG_INFO, "%s(): [cpid:%d] ds_exec tried kill(); failed with error %d - %s\n",
             k_exec_name, static_cast<int>(pid), e, strerror(e));
    wait_child(pid, nullptr, WNOHANG);
  }
}

// Between fork and exec only async-signal-safe calls: other threads of the daemon may hold
// locks (allocator, stdio, log) that the child would wait on for ever.
[[noreturn]] void run_child(char *const argv[], int out_w, int end_w)
{
  // Copies above the standard descriptors: the end pipe's stays open across exec (it closes when
  // the program ends), every other descriptor of the daemon is close-on-exec.
  int end_fd = fcntl(end_w, F_DUPFD, 3);
  int out_fd = fcntl(out_w, F_DUPFD_CLOEXEC, 3);
  int err = 0;
  if (end_fd < 0 || out_fd < 0 || dup2(out_fd, STDOUT_FILENO) < 0 || dup2(out_fd, STDERR_FILENO) < 0) {
    err = errno;
  } else {
    execvp(argv[0], argv);
    err = errno;
  }
  // The parent reads the reason from the end pipe and logs it; the child cannot log safely.
  if (end_fd >= 0) {
    ssize_t ignored = write(end_fd, &err, sizeof err);
    (void)ignored;
  }
  _exit(255);
}

// Stores what fits of the child's output and keeps out terminated.
struct output_sink {
  char *out;
  size_t size;
  size_t stored = 0;

  void add(const char *data, size_t n)
  {
    if (!out || size == 0)
      return;
    size_t room = size - 1 - stored;
    if (n > room)
      n = room;
    memcpy(out + stored, data, n);
    stored += n;
    out[stored] = '\0';
  }
};

int vant_ds_exec_internal(vant_ds_argv *cmd, const char *text, char *out, int out_size, bool verbose)
{
  if (verbose)
    VANT_LOG(VANT_LOG_INFO, "%s(): Executing command \"%s\"\n", k_exec_name, text);

  // Close-on-exec from the start, so that children started by other threads inherit none.
  int out_pipe[2] = {-1, -1};
  int end_pipe[2] = {-1, -1};
  int ret = pipe2(out_pipe, O_CLOEXEC);
  VANT_LOG(VANT_LOG_DEBUG, "ret=%d\n", ret);
  int ret2 = pipe2(end_pipe, O_CLOEXEC);
  VANT_LOG(VANT_LOG_DEBUG, "ret=%d\n", ret2);
  if (ret != 0 || ret2 != 0) {
    close_pipes(out_pipe, end_pipe);
    return -1;
  }

  pid_t pid = fork();
  if (pid < 0) {
    close_pipes(out_pipe, end_pipe);
    return -1;
  }
  if (pid == 0)
    run_child(cmd->argv, out_pipe[1], end_pipe[1]);

  int cpid = static_cast<int>(pid);
  VANT_LOG(VANT_LOG_INFO, "%s(): [cpid:%d] Spawned child PID(%d) command:\"%s\"\n", k_exec_name, cpid,
           cpid, text);
  close_fd(out_pipe[1]);
  close_fd(end_pipe[1]);

  output_sink sink{out, out_size > 0 ? static_cast<size_t>(out_size) : 0};
  sink.add("", 0);
  int exec_errno = 0;
  size_t exec_errno_len = 0;

  // poll ignores a negative descriptor, so a closed pipe simply drops out of the watch.
  struct pollfd watch[2] = {{out_pipe[0], POLLIN, 0}, {end_pipe[0], POLLIN, 0}};
  while (watch[0].fd >= 0 || watch[1].fd >= 0) {
    vant_ds_test_wait_fn wait = g_wait.load();
    int n = wait ? wait(watch, 2, VANT_DS_SILENCE_MS) : poll(watch, 2, VANT_DS_SILENCE_MS);
    if (n < 0) {
      int e = errno;
      VANT_LOG(VANT_LOG_INFO, "%s(): [cpid:%d] Failed to select() -> %d:%s\n", k_exec_name, cpid, e,
               strerror(e));
      if (e == EINTR) {
        VANT_LOG(VANT_LOG_INFO, "%s(): select() was interrupted, continuing", k_exec_name);
        continue;
      }
      kill_child(pid);
      close_fd(out_pipe[0]);
      close_fd(end_pipe[0]);
      return -1;
    }
    if (n == 0) {
      kill_child(pid);
      close_fd(out_pipe[0]);
      close_fd(end_pipe[0]);
      return -1;
    }
    for (int i = 0; i < 2; i++) {
      if (watch[i].fd < 0 || watch[i].revents == 0)
        continue;
      char buf[256];
      ssize_t got = read(watch[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0) {
        close_fd(i == 0 ? out_pipe[0] : end_pipe[0]);
        watch[i].fd = -1;
      } else if (i == 0) {
        sink.add(buf, static_cast<size_t>(got));
      } else {
        // Only a child whose exec failed writes here: the errno it got.
        size_t take = sizeof exec_errno - exec_errno_len;
        if (take > static_cast<size_t>(got))
          take = static_cast<size_t>(got);
        memcpy(reinterpret_cast<char *>(&exec_errno) + exec_errno_len, buf, take);
        exec_errno_len += take;
      }
    }
  }

  int status = 0;
  pid_t w = wait_child(pid, &status, 0);
  if (w == pid && WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    if (code == 255 && exec_errno_len == sizeof exec_errno)
      VANT_LOG(VANT_LOG_INFO, "%s(): exec() failed: %d:%s\nDying\n", k_exec_name, exec_errno,
               strerror(exec_errno));
    VANT_LOG(VANT_LOG_INFO, "%s(): [cpid:%d] Process exited normally with rc=%d\n", k_exec_name, cpid, code);
    return code == 0 ? 0 : -1;
  }
  VANT_LOG(VANT_LOG_INFO, "%s(): [cpid:%d] wait_pid = %d\n", k_exec_name, cpid, w == pid ? 1 : 0);
  return -1;
}

}  // namespace

int vant_ds_build_argv(const char *cmd, vant_ds_argv *out)
{
  if (!cmd || !out)
    return -1;
  if (vant_strlcpy(out->words, cmd, sizeof out->words) >= sizeof out->words) {
    VANT_LOG(VANT_LOG_ERR,
             "%s(): unable to re-direct stderr: command string too long.Command string was: %s\n",
             "vant_ds_system_call3", cmd);
    return -1;
  }

  int count = 0;
  char *rest = out->words;
  while (char *word = strsep(&rest, " ")) {
    if (*word == '\0')
      continue;
    if (count < VANT_DS_MAX_WORDS)
      out->argv[count] = word;
    count++;
  }
  if (count == 0)
    return -1;
  out->program = select_program(out->argv[0]);
  if (!out->program)
    return -1;
  if (count > VANT_DS_MAX_WORDS) {
    VANT_LOG(VANT_LOG_INFO, "%s(): command is too long\n", k_exec_name);
    return -1;
  }
  out->argv[0] = const_cast<char *>(out->program);
  out->argv[count] = nullptr;
  return 0;
}

void vant_ds_test_hook_set_wait(vant_ds_test_wait_fn wait)
{
  g_wait.store(wait);
}

int vant_ds_system_call3(const char *cmd, int len, char *out, int out_size, bool verbose)
{
  (void)len;  // the text's own terminator is what counts
  vant_ds_argv args;
  if (vant_ds_build_argv(cmd, &args) != 0)
    return -1;
  return vant_ds_exec_internal(&args, cmd, out, out_size, verbose);
}
