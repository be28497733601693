// Control requests come from outside the daemon: no line may crash it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vant_modem_sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static unsigned runs;
  if (++runs % 10000 == 0)
    vant_modem_sim_control(R"({"cmd":"reset"})");  // keep the NV maps from growing for ever
  vant_modem_sim_control(std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
