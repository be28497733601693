// Stand-in for the power-management service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_pm.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {12, "pm", 0x10000, 4, 3};

}  // namespace

int vant_pm_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_pm_early_init: placeholder of the power-management service\n");
  vant_placeholder_declare(&g_service);
  return 0;
}

int vant_pm_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_pm_init: placeholder of the power-management service\n");
  vant_placeholder_listen(&g_service);
  vant_placeholder_create(&g_service);
  return vant_placeholder_raise(&g_service);
}

int vant_pm_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "pm resource clean.\n");
  return 0;
}
