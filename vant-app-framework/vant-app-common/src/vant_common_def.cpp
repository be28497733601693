/*
 * Implements the clock readings, the ping probe and the text stripping declared in
 * vant_common_def.h. Clock readings truncate nanoseconds to microseconds and narrow seconds to 32
 * bits. The probe checks the host text against a narrow character set before it builds the shell
 * command and hands it to vant_system_call_ex.
 */
#include "vant_common_def.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "vant_log.h"
#include "vant_shell.h"

void vant_clk_GetAbsoluteTime(vant_clk_time *t)
{
  if (!t)
    return;
  struct timespec ts = {};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) {
    VANT_LOG(VANT_LOG_CRIT, "CLOCK_REALTIME is not supported for Absolute time\n");
    t->sec = 0;
    t->usec = 0;
    return;
  }
  t->sec = static_cast<int32_t>(ts.tv_sec);
  // Truncates rather than rounds; e.g. 123456789 ns gives 123456 us.
  t->usec = static_cast<int32_t>(ts.tv_nsec / 1000);
}

void vant_clk_GetMonotonicTime(vant_clk_time *t)
{
  if (!t)
    return;
  struct timespec ts = {};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
    printf("clock_gettime() failed. errno = %d (%m)\n", errno);
    ts = {};
  }
  t->sec = static_cast<int32_t>(ts.tv_sec);
  t->usec = static_cast<int32_t>(ts.tv_nsec / 1000);
}

vant_clk_time vant_clk_add_time(vant_clk_time a, vant_clk_time b)
{
  // One carry is enough for inputs with usec in 0..999999, whose sum is at most 1999998; e.g. {1,
  // 600000} + {2, 500000} gives {4, 100000}.
  vant_clk_time sum = {a.sec + b.sec, a.usec + b.usec};
  if (sum.usec > 999999) {
    sum.sec += 1;
    sum.usec -= 1000000;
  }
  return sum;
}

namespace {

// A host name, an IPv4 address or an IPv6 address with an optional zone. Anything else could
// carry shell syntax or a ping option into the command line.
bool is_host_text(const char *host)
{
  size_t n = strlen(host);
  if (n == 0)
    return false;
  // A leading '-' is refused so the host is never read as a ping option; a leading ':' allows IPv6
  // forms such as ::1.
  if (!isalnum(static_cast<unsigned char>(host[0])) && host[0] != ':')
    return false;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    if (!isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_' && c != '%')
      return false;
  }
  return true;
}

}  // namespace

int vant_ping_state(const char *host)
{
  if (!host)
    return 3;
  if (!is_host_text(host)) {
    VANT_LOG(VANT_LOG_ERR, "invalid host: %.64s\n", host);
    return 3;
  }
  char cmd[256];
  int len = snprintf(cmd, sizeof cmd, "ping %s -c 2 -W 3 >/dev/null", host);
  // The fixed text takes 26 characters, so a host of 230 or more characters would be truncated; it
  // is refused instead of being run cut short.
  if (len < 0 || static_cast<size_t>(len) >= sizeof cmd) {
    VANT_LOG(VANT_LOG_ERR, "host too long: %.64s\n", host);
    return 3;
  }
  // The first exit status 0 ends the loop, so a host that answers on the second run costs two
  // runs.
  for (int i = 0; i < 3; i++) {
    int rc = vant_system_call_ex(cmd, len);
    VANT_LOG(VANT_LOG_WARN, ">>>ping status:%d>>>\n", rc);
    if (rc == 0)
      return 0;
  }
  return -1;
}

char *vant_str_strip_chars(char *text, const char *set)
{
  if (!text || !set)
    return text;
  char *start = text + strspn(text, set);
  char *end = start + strlen(start);
  // Overwrites trailing set characters from the end inward; end > start stops on a fully stripped
  // text, leaving start at the terminating zero.
  while (end > start && strchr(set, end[-1]))
    *--end = '\0';
  return start;
}
