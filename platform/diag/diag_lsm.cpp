#include "diag_lsm.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_mutex;
FILE *g_out = nullptr;
std::atomic<diag_sink_fn> g_sink{nullptr};

}  // namespace

bool Diag_LSM_Init(uint8_t *)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_out)
    return true;
  const char *path = getenv("VANT_DIAG_LOG");
  g_out = (path && *path) ? fopen(path, "ae") : stderr;
  return g_out != nullptr;
}

void msg_sprintf(const diag_msg_const_type *desc, ...)
{
  if (!desc || !desc->fmt)
    return;
  char text[4096];
  va_list ap;
  va_start(ap, desc);
  vsnprintf(text, sizeof text, desc->fmt, ap);
  va_end(ap);

  if (diag_sink_fn sink = g_sink.load())
    sink(desc, text);

  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_out)
    return;
  // Messages end in their own line feed as a rule; keep one line per message either way.
  size_t n = 0;
  while (text[n])
    n++;
  fputs(text, g_out);
  if (n == 0 || text[n - 1] != '\n')
    fputc('\n', g_out);
  fflush(g_out);
}

void diag_set_sink(diag_sink_fn sink)
{
  g_sink.store(sink);
}
