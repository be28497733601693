#include "vant_app_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "vant_ipc_package.h"
#include "vant_ipc_server.h"
#include "vant_log.h"
#include "vant_rsa.h"

void vant_app_apply_settings(void)
{
  const char *group = getenv("VANT_IPC_CLIENT_GROUP");
  if (group && *group)
    vant_ipc_set_client_group(group);

  const char *max = getenv("VANT_IPC_MAX_TOTAL_LENGTH");
  if (max && *max) {
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(max, &end, 10);
    if (errno != 0 || *end != '\0' || v < VANT_IPC_SOCK_HEADER_LEN || v > UINT32_MAX)
      VANT_LOG(VANT_LOG_ERR, "VANT_IPC_MAX_TOTAL_LENGTH=%s is not usable, keeping %u\n", max,
               vant_ipc_get_max_total_length());
    else
      vant_ipc_set_max_total_length(static_cast<uint32_t>(v));
  }

  const char *prv = getenv("VANT_RSA_PRIVATE_KEY_PATH");
  const char *pub = getenv("VANT_RSA_PUBLIC_KEY_PATH");
  vant_rsa_set_key_paths(prv && *prv ? prv : nullptr, pub && *pub ? pub : nullptr);
}
