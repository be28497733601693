#include "vant_app_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "vant_ipc_package.h"
#include "vant_ipc_server.h"
#include "vant_log.h"

namespace {

// The number in environment variable name when it is set and lies in [lo, hi]; a value that is
// set but unusable is logged with the value kept.
bool env_number(const char *name, unsigned long long lo, unsigned long long hi, unsigned keeping,
                unsigned long long *out)
{
  const char *text = getenv(name);
  if (!text || !*text)
    return false;
  char *end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) {
    VANT_LOG(VANT_LOG_ERR, "%s=%s is not usable, keeping %u\n", name, text, keeping);
    return false;
  }
  *out = v;
  return true;
}

}  // namespace

void vant_app_apply_settings(void)
{
  const char *group = getenv("VANT_IPC_CLIENT_GROUP");
  if (group && *group)
    vant_ipc_set_client_group(group);

  unsigned long long v = 0;
  if (env_number("VANT_IPC_MAX_TOTAL_LENGTH", VANT_IPC_SOCK_HEADER_LEN, UINT32_MAX,
                 vant_ipc_get_max_total_length(), &v))
    vant_ipc_set_max_total_length(static_cast<uint32_t>(v));
  if (env_number("VANT_IPC_MAX_IN_FLIGHT", 1, 65536, vant_ipc_get_max_in_flight(), &v))
    vant_ipc_set_max_in_flight(static_cast<uint32_t>(v));
}
