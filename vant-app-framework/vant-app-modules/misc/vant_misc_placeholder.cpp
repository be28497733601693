// Stand-in for the misc service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_misc.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {25, "misc", 0x10000, 1, -1};

}  // namespace

int vant_app_misc_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_misc_early_init: placeholder of the misc service\n");
  return 0;
}

int vant_app_misc_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_misc_init: placeholder of the misc service\n");
  vant_placeholder_declare(&g_service);
  vant_placeholder_create(&g_service);
  return 0;
}

int vant_app_misc_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "misc resource clean.\n");
  return 0;
}
