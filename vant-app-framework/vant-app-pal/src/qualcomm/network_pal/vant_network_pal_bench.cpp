// One network information query with every group asked for (registration, serving cell, signal,
// carrier aggregation) against the simulated modem. Its client start writes the kernel log: run
// inside the sandbox, from the checkout, with B the build folder:
//   tests/sandbox --ro $PWD/B B/vant-app-framework/vant-app-pal/src/qualcomm/network_pal/vant_network_pal_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_network_pal.h"

namespace {

[[maybe_unused]] const bool g_ready = [] {
  if (access("/.sandbox", F_OK) != 0) {
    fprintf(stderr, "run inside tests/sandbox: the client start writes the kernel log\n");
    exit(2);
  }
  vant_log_set_level(4);
  if (vant_m2m_pal_init() != 0 || vant_network_pal_init() != 0) {
    fprintf(stderr, "no NAS client\n");
    exit(1);
  }
  return true;
}();

void BM_GetNetworkInfoEveryFlag(benchmark::State &state)
{
  auto info = std::make_unique<vant_network_info>();
  for (auto _ : state) {
    *info = vant_network_info{};
    info->serving.req_flag = 1;
    info->reg_req_flag = 1;
    info->reg.ps.req_flag = 1;
    info->reg.cs.req_flag = 1;
    info->signal.req_flag = 1;
    info->ca.req_flag = 1;
    vant_network_pal_get_network_info(0, info.get());
    benchmark::DoNotOptimize(info->signal.csq_rssi);
  }
}
BENCHMARK(BM_GetNetworkInfoEveryFlag);

}  // namespace
