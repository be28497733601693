#include "diag_lsm.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "diag_log_buffer.h"

namespace {

std::mutex g_init_mutex;
bool g_inited = false;
std::atomic<diag_sink_fn> g_sink{nullptr};

}  // namespace

bool Diag_LSM_Init(uint8_t *)
{
  std::lock_guard<std::mutex> lock(g_init_mutex);
  if (g_inited)
    return true;
  const char *path = getenv("VANT_DIAG_LOG");
  int fd = (path && *path) ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666) : STDERR_FILENO;
  if (fd < 0)
    return false;
  diag_log_buffer_start(fd);
  g_inited = true;
  return true;
}

void msg_sprintf(const diag_msg_const_type *desc, ...)
{
  if (!desc || !desc->fmt)
    return;
  // One byte more than the text may take, for the line feed.
  char text[4097];
  va_list ap;
  va_start(ap, desc);
  int n = vsnprintf(text, sizeof text - 1, desc->fmt, ap);
  va_end(ap);
  if (n < 0)
    return;

  if (diag_sink_fn sink = g_sink.load())
    sink(desc, text);

  // Messages end in their own line feed as a rule; keep one line per message either way.
  size_t len = std::min<size_t>(static_cast<size_t>(n), sizeof text - 2);
  if (len == 0 || text[len - 1] != '\n')
    text[len++] = '\n';
  diag_log_buffer_put(text, len);
}

void diag_set_sink(diag_sink_fn sink)
{
  g_sink.store(sink);
}
