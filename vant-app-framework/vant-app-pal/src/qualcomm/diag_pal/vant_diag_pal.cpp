// Log capture: each kind is a few children writing into files the daemon opened itself.
#include "vant_diag_pal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "vant_dir.h"
#include "vant_log.h"

namespace {

constexpr size_t kPathMax = 127;
constexpr char kLogSize[] = "20480";

constexpr int kFilterWaitMs = 5000;

void clear(vant_capture *cap)
{
  for (pid_t &p : cap->pids)
    p = -1;
  cap->filter = -1;
}

int open_out(const std::string &path)
{
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; O_TRUNC
  // empties an earlier capture of the same name.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
}

// Starts argv with the given stdin and stdout (-1: /dev/null); the pid or -1.
pid_t start(const std::vector<const char *> &argv, int in_fd, int out_fd)
{
  // The parent gets the child's pid, or -1 when fork fails.
  pid_t pid = fork();
  if (pid != 0)
    return pid;
  sigset_t none;
  sigemptyset(&none);
  // An empty signal mask and default SIGPIPE keep the daemon's blocked or ignored signals out of
  // the program.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  int null_fd = open("/dev/null", O_RDWR);
  // dup2 clears close-on-exec on descriptors 0 and 1, so the pipe ends and files the parent opened
  // with O_CLOEXEC still reach the program.
  dup2(in_fd >= 0 ? in_fd : null_fd, 0);
  dup2(out_fd >= 0 ? out_fd : null_fd, 1);
  dup2(null_fd, 2);
  execvp(argv[0], const_cast<char *const *>(argv.data()));
  _exit(127);
}

void remember(vant_capture *cap, pid_t pid)
{
  // A failed start (pid -1) is not recorded; -1 marks a free slot.
  if (pid <= 0)
    return;
  for (pid_t &p : cap->pids)
    if (p == -1) {
      p = pid;
      return;
    }
}

void stop(vant_capture *cap)
{
  for (pid_t &p : cap->pids) {
    if (p <= 0)
      continue;
    VANT_LOG(VANT_LOG_INFO, "stop process:pid[%d]\n", static_cast<int>(p));
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
    VANT_LOG(VANT_LOG_INFO, "kill child process.\n");
    p = -1;
  }
  // The filter is not killed first: it gets end of input once the logread feeding it is killed, as
  // the parent closed its own pipe ends.
  if (cap->filter > 0) {
    // Its input is closed now; give it the time to write out and end, then make sure it has.
    int waited = 0;
    while (waitpid(cap->filter, nullptr, WNOHANG) == 0) {
      if (waited >= kFilterWaitMs) {
        kill(cap->filter, SIGKILL);
        waitpid(cap->filter, nullptr, 0);
        break;
      }
      usleep(10000);
      waited += 10;
    }
    cap->filter = -1;
  }
}

std::string folder_base(const vant_log_control_ctx *ctx)
{
  std::string p = ctx->log_path ? ctx->log_path : "";
  // A trailing slash is dropped except for "/" itself: "/data/log/" gives "/data/log".
  if (p.size() > 1 && p.back() == '/')
    p.pop_back();
  return p;
}

// The keyword as it may appear in a file name.
std::string name_part(const char *keyword)
{
  // Keeps letters, digits, '_' and '-': "a/b c" gives "abc", so the keyword cannot add folders to
  // the file name.
  std::string out;
  for (const char *c = keyword; *c; c++)
    if (isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-')
      out += *c;
  return out;
}

void start_kmsg(vant_log_control_ctx *ctx)
{
  char stamp[128];
  vant_diag_pal_get_time_string(stamp);
  std::string folder = folder_base(ctx) + "/kmsg/kmsg_" + stamp;
  if (dir_make_path(folder.c_str(), 0755) != 0) {
    VANT_LOG(VANT_LOG_ERR, "mkdir %s failed\n", folder.c_str());
    return;
  }
  // The children take these as stdout; the parent closes its copies once both are started.
  int snap = open_out(folder + "/dmesg.log");
  int live = open_out(folder + "/kmsg.log");
  if (snap >= 0)
    remember(&ctx->kmsg, start({"dmesg", nullptr}, -1, snap));
  if (live >= 0)
    remember(&ctx->kmsg, start({"cat", "/proc/kmsg", nullptr}, -1, live));
  if (snap >= 0)
    close(snap);
  if (live >= 0)
    close(live);
}

void start_aplog(vant_log_control_ctx *ctx)
{
  char stamp[128];
  vant_diag_pal_get_time_string(stamp);
  std::string folder = folder_base(ctx) + "/aplog/APLog_" + stamp;
  if (dir_make_path(folder.c_str(), 0755) != 0) {
    VANT_LOG(VANT_LOG_ERR, "mkdir %s failed\n", folder.c_str());
    return;
  }
  std::string early = folder + "/early_system.log";
  remember(&ctx->aplog, start({"logread", "-S", kLogSize, "-F", early.c_str(), nullptr}, -1, -1));
  vant_log_set_level(static_cast<unsigned>(ctx->log_level));
  if (ctx->aplog_source != 0 && ctx->aplog_source != 1) {
    VANT_LOG(VANT_LOG_ERR, "no capture for system-log source %d\n", ctx->aplog_source);
    return;
  }
  std::string file = folder + "/system_" + (ctx->aplog_source == 1 ? "FWA" : "ALL") + "_" +
                     name_part(ctx->keyword) + ".log";
  int out = open_out(file);
  int pipe_fds[2];
  // The pipe carries the reader's output into grep; O_CLOEXEC keeps its ends out of the other
  // children.
  if (out < 0 || pipe2(pipe_fds, O_CLOEXEC) != 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed\n", file.c_str());
    if (out >= 0)
      close(out);
    return;
  }
  std::vector<const char *> reader = {"logread"};
  if (ctx->aplog_source == 1) {
    reader.push_back("-e");
    reader.push_back("fwa");
  }
  for (const char *a : {"-S", kLogSize, "-f"})
    reader.push_back(a);
  reader.push_back(nullptr);
  remember(&ctx->aplog, start(reader, -1, pipe_fds[1]));
  // -F matches the keyword as plain text and "--" stops one starting with '-' from being an
  // option; filter, not pids, holds this pid so stop waits for it.
  ctx->aplog.filter = start({"grep", "-F", "--", ctx->keyword, nullptr}, pipe_fds[0], out);
  close(pipe_fds[0]);
  // Without closing the write end here grep would not see end of input when the reader is killed.
  close(pipe_fds[1]);
  close(out);
}

// The shared decision of both capture kinds.
void apply(vant_log_control_ctx *ctx, int32_t sw, int32_t *changed, vant_capture *cap, const char *what,
           void (*begin)(vant_log_control_ctx *))
{
  // The changed flag is cleared in every branch, so a change is acted on at most once.
  if (sw == 1) {
    bool running = vant_diag_pal_running(cap);
    // A running capture restarts only when its config changed; unchanged, it is left alone.
    if (*changed == 1 && running) {
      VANT_LOG(VANT_LOG_INFO, "restart grab %s\n", what);
      stop(cap);
      begin(ctx);
    } else if (!running) {
      VANT_LOG(VANT_LOG_INFO, "start grab %s\n", what);
      begin(ctx);
    }
  } else if (sw == 0 && vant_diag_pal_running(cap)) {
    VANT_LOG(VANT_LOG_INFO, "stop grab %s\n", what);
    stop(cap);
  } else {
    VANT_LOG(VANT_LOG_INFO, "Ignore solution!!!\n");
  }
  *changed = 0;
}

}  // namespace

void vant_diag_pal_ctx_init(vant_log_control_ctx *ctx)
{
  memset(ctx, 0, sizeof *ctx);
  // memset leaves pid 0 in every slot; remember only fills slots holding -1, so the slots are set
  // to -1 here.
  clear(&ctx->aplog);
  clear(&ctx->spare1);
  clear(&ctx->spare2);
  clear(&ctx->kmsg);
}

int vant_diag_pal_running(const vant_capture *cap)
{
  for (pid_t p : cap->pids)
    if (p > 0)
      return 1;
  return cap->filter > 0 ? 1 : 0;
}

int vant_diag_pal_check_path(const char *path)
{
  // 3 for a path that is not absolute, longer than 127 characters or holding ".." anywhere, even
  // inside a name.
  if (!path || path[0] != '/' || strlen(path) > kPathMax || strstr(path, ".."))
    return 3;
  return 0;
}

void vant_diag_pal_get_time_string(char *buf)
{
  time_t now = time(nullptr);
  struct tm tm;
  // buf must hold 128 bytes; "E" replaces the stamp when the local time cannot be formatted.
  if (!localtime_r(&now, &tm) || strftime(buf, 128, "%Y_%m%d_%H%M%S", &tm) == 0)
    strcpy(buf, "E");
}

int vant_diag_pal_kmsg_config_change(vant_log_control_ctx *ctx)
{
  if (!ctx) {
    VANT_LOG(VANT_LOG_ERR, "ptr is NULL\n");
    return 3;
  }
  apply(ctx, ctx->kmsg_switch, &ctx->kmsg_changed, &ctx->kmsg, "kmsg", start_kmsg);
  return 0;
}

int vant_diag_pal_aplog_config_change(vant_log_control_ctx *ctx)
{
  if (!ctx) {
    VANT_LOG(VANT_LOG_ERR, "ptr is NULL\n");
    return 3;
  }
  apply(ctx, ctx->aplog_switch, &ctx->aplog_changed, &ctx->aplog, "aplog", start_aplog);
  return 0;
}

int vant_diag_pal_stub_ok2(vant_log_control_ctx *)
{
  return 0;
}

int vant_diag_pal_stub_ok(vant_log_control_ctx *)
{
  return 0;
}

void vant_diag_pal_stop_all(vant_log_control_ctx *ctx)
{
  stop(&ctx->aplog);
  stop(&ctx->kmsg);
}
