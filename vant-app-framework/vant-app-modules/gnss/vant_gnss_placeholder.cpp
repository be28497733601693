// Stand-in for the positioning service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_gnss.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {24, "gnss", 0x10000, 1, 0};

}  // namespace

int vant_app_gnss_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_gnss_early_init: placeholder of the positioning service\n");
  vant_placeholder_declare(&g_service);
  vant_placeholder_create(&g_service);
  return 0;
}

int vant_app_gnss_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_gnss_init: placeholder of the positioning service\n");
  vant_placeholder_listen(&g_service);
  return vant_placeholder_raise(&g_service);
}

int vant_app_gnss_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app gnss resource clean.\n");
  return 0;
}
