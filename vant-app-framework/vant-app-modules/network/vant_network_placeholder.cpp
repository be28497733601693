// Stand-in for the network service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_network.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {4, "network", 0x10000, 1, 0};

}  // namespace

int vant_app_network_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_network_early_init: placeholder of the network service\n");
  vant_placeholder_declare(&g_service);
  vant_placeholder_listen(&g_service);
  vant_placeholder_create(&g_service);
  return 0;
}

int vant_app_network_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_network_init: placeholder of the network service\n");
  return vant_placeholder_raise(&g_service);
}

int vant_app_network_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app network resource clean.\n");
  return 0;
}
