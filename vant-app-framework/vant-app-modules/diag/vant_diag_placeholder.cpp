// Stand-in for the diagnostics service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_diag.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {20, "diag", 0x10000, 1, -1};

}  // namespace

int vant_app_diag_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_diag_early_init: placeholder of the diagnostics service\n");
  vant_placeholder_declare(&g_service);
  return 0;
}

int vant_app_diag_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_diag_init: placeholder of the diagnostics service\n");
  vant_placeholder_create(&g_service);
  return 0;
}

int vant_app_diag_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app diag resource clean.\n");
  return 0;
}
