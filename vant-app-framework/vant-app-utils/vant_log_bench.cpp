#include <benchmark/benchmark.h>

#include <cstdlib>

#include "vant_log.h"

// A message below the threshold must cost only the level comparison.
static void BM_LogFiltered(benchmark::State &state)
{
  vant_log_set_level(1);
  int i = 0;
  for (auto _ : state) {
    VANT_LOG(VANT_LOG_DEBUG, "value %d of %s\n", i++, "filtered");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LogFiltered);

static void sink(const diag_msg_const_type *, const char *) {}

// For comparison: a message that passes and goes to the diag service.
static void BM_LogToDiag(benchmark::State &state)
{
  setenv("VANT_DIAG_LOG", "/dev/null", 0);
  vant_log_set_level(1);
  vant_log_set_diag_mode(1);
  diag_set_sink(sink);
  int i = 0;
  for (auto _ : state)
    VANT_LOG(VANT_LOG_INFO, "value %d of %s\n", i++, "sent");
  diag_set_sink(nullptr);
}
BENCHMARK(BM_LogToDiag);
