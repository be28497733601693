// Stand-in for the I/O configuration service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_ioconfig.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {30, "IOCONFIG", 0x20000, 1, 0};

}  // namespace

int vant_app_ioconfig_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_ioconfig_early_init: placeholder of the I/O configuration service\n");
  vant_placeholder_declare(&g_service);
  vant_placeholder_create(&g_service);
  vant_placeholder_listen(&g_service);
  return 0;
}

int vant_app_ioconfig_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_ioconfig_init: placeholder of the I/O configuration service\n");
  return vant_placeholder_raise(&g_service);
}
