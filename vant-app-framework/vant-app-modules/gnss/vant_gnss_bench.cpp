// Filing one engine sentence (GB talker rewritten, checksum recomputed) against a bare sendto of
// the same sentence to a datagram socket: filing must cost less.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vant_gnss_nmea.h"

namespace {

// 80 characters with its checksum and line end.
const std::string kSentence =
    "$GBGGA,123519.00,4807.0381,N,01131.0002,E,1,08,0.9,545.4,M,46.9,M,1.0,00000*4B\r\n";

void BM_FileSentence(benchmark::State &state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(vant_gnss_get_sentence_type_and_save(kSentence.c_str(), kSentence.size()));
}
BENCHMARK(BM_FileSentence);

void BM_SendtoDatagram(benchmark::State &state)
{
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  char buf[256];
  int sent = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sendto(fds[0], kSentence.data(), kSentence.size(), 0, nullptr, 0));
    if (++sent == 64) {
      // Drain outside the measurement so that the queue never fills.
      state.PauseTiming();
      while (recv(fds[1], buf, sizeof buf, MSG_DONTWAIT) > 0) {
      }
      sent = 0;
      state.ResumeTiming();
    }
  }
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_SendtoDatagram);

}  // namespace
