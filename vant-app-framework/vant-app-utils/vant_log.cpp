/*
 * Filters, formats and routes log messages. vant_log_voutput checks the level against the shared
 * threshold and formats into the caller's buffer. In diag mode it returns 1, so vant_log_emit
 * passes the text to msg_sprintf with the call-site descriptor, the process id and the function
 * name. Otherwise it prints one time-stamped line on standard output itself. The threshold, the
 * diag mode, the init flag and the cached process id are process-wide atomics with relaxed
 * ordering. The diag library is first initialised by the first setter or passing message, and the
 * echo helpers append time-stamped lines to a file whatever the threshold.
 */
#include "vant_log.h"

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

// Starts at INFO (1): a message passes when its level is at least this value, so debug messages
// (0) are dropped until the threshold becomes 0.
std::atomic<int> vant_log_threshold{1};

namespace {

// Starts in diag mode; any non-zero value means diag.
std::atomic<int> g_diag_mode{1};
std::atomic<int> g_diag_inited{0};
// 0 means not yet known in this process; log_pid fills it in.
std::atomic<int> g_pid{0};

void forget_pid()
{
  // Runs in the child after fork, as registered by log_pid, so the child's next line asks the
  // kernel for its own id instead of repeating the parent's.
  g_pid.store(0, std::memory_order_relaxed);
}

// The process id goes with every line: asked of the kernel once per process (a forked child asks
// again), not once per line.
int log_pid()
{
  int pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static std::once_flag once;
    // Registered once per process; the child handler is what makes the cached id safe across fork.
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, forget_pid); });
    pid = static_cast<int>(getpid());
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

// A failed initialisation is tried again by the next call.
void diag_init_once()
{
  if (g_diag_inited.load(std::memory_order_relaxed) == 0 && Diag_LSM_Init(nullptr))
    g_diag_inited.store(1, std::memory_order_relaxed);
}

const char *level_name(int level)
{
  static const char *const names[] = {" DBUG", " INFO", "-WRN-", "=ERR=", "*CRT*"};
  // Indexed by level 0..4; VANT_LOG_ALWAYS (-1) and any other out-of-range level get the dashes.
  return (level >= 0 && level <= 4) ? names[level] : "-----";
}

// "YYYY-MM-DD hh:mm:ss.mmm" of the local time.
void format_now(char *out, size_t size)
{
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  localtime_r(&tv.tv_sec, &tm);
  // tm_year counts from 1900 and tm_mon from 0; microseconds are cut to milliseconds, e.g. 123456
  // us gives .123.
  snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
           tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

int append_line(const char *path, const char *line)
{
  if (!path || !line)
    return -1;
  // "a" appends and creates the file if needed; "e" is the glibc close-on-exec flag, so exec'd
  // programs do not inherit the descriptor.
  FILE *f = fopen(path, "ae");
  if (!f)
    return -1;
  int ok = fprintf(f, "%s\n", line) >= 0;
  // Both the write and the close must succeed, since a buffered write error may only show at
  // fclose.
  return (fclose(f) == 0 && ok) ? 0 : -1;
}

}  // namespace

int vant_log_voutput(int level, char *buf, const char *func, int line, const char *fmt, va_list ap)
{
  // Filtered messages return before formatting and leave buf untouched; vant_log_output callers
  // rely on this test, as they skip the macro's.
  if (!vant_log_enabled(level) || !buf || !fmt)
    return 0;
  diag_init_once();
  // Longer text is cut and always NUL-terminated: 3000 characters leave 2047 in buf.
  vsnprintf(buf, VANT_LOG_BUF_SIZE, fmt, ap);
  // Any non-zero mode, not only 1, leaves the sending to the caller.
  if (g_diag_mode.load(std::memory_order_relaxed) != 0)
    return 1;

  char now[64];
  format_now(now, sizeof now);
  // One printf per line keeps lines of different threads apart; flushed so that a pipe reader
  // sees each line as it happens.
  printf("%s : %s | [%d] | %s %d | %s", now, level_name(level), log_pid(),
         func ? func : "", line, buf);
  fflush(stdout);
  return 0;
}

int vant_log_output(int level, char *buf, const char *func, int line, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  int rc = vant_log_voutput(level, buf, func, line, fmt, ap);
  va_end(ap);
  return rc;
}

// Each call formats into its own stack buffer. The descriptor's format "VANT-WA[%d] %s(): %s"
// takes the process id, the function and the message, in that order.
void vant_log_emit(const vant_log_desc *desc, int level, const char *func, int line, const char *fmt, ...)
{
  char buf[VANT_LOG_BUF_SIZE] = {0};
  va_list ap;
  va_start(ap, fmt);
  int rc = vant_log_voutput(level, buf, func, line, fmt, ap);
  va_end(ap);
  // Only diag mode returns 1; in standard-output mode the line is already printed, and a filtered
  // message comes back 0.
  if (rc == 1)
    msg_sprintf(desc, log_pid(), func, buf);
}

void vant_log_set_level(unsigned level)
{
  diag_init_once();
  // For example 3 stays 3, while 0, 5 or (unsigned)-2 all become 0, which lets every level
  // through.
  vant_log_threshold.store((level >= 1 && level <= 4) ? static_cast<int>(level) : 0,
                           std::memory_order_relaxed);
}

int vant_log_get_level(void)
{
  return vant_log_threshold.load(std::memory_order_relaxed);
}

void vant_log_set_diag_mode(int mode)
{
  diag_init_once();
  // Stored as given, so vant_log_get_diag_mode returns e.g. 7 rather than 1.
  g_diag_mode.store(mode, std::memory_order_relaxed);
}

int vant_log_get_diag_mode(void)
{
  return g_diag_mode.load(std::memory_order_relaxed);
}

int vant_log_echo_to_file(const char *path, const char *text)
{
  char now[64];
  format_now(now, sizeof now);
  char line[VANT_LOG_BUF_SIZE];
  // The text is copied as it stands (quotes and $() included) and not used as a format; null text
  // gives just the stamp, and overlong lines are cut to 2047 bytes.
  snprintf(line, sizeof line, "[%s]%s", now, text ? text : "");
  return append_line(path, line);
}

void vant_log_echo_format_to_file(char *buf, const char *path, const char *tag, const char *fmt, ...)
{
  // Nothing is written and buf stays untouched when buf or fmt is null.
  if (!buf || !fmt)
    return;
  char now[64];
  format_now(now, sizeof now);
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, VANT_LOG_BUF_SIZE, fmt, ap);
  va_end(ap);
  // Twice the buffer size leaves room for the stamp and the tag beside a full 2047-byte message.
  char line[2 * VANT_LOG_BUF_SIZE];
  snprintf(line, sizeof line, "[%s]%s: %s", now, tag ? tag : "", buf);
  // The result of the append is dropped.
  append_line(path, line);
}
