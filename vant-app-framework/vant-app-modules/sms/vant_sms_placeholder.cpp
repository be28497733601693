// Stand-in for the SMS service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_sms.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {6, "sms", 0x20000, 1, -1};

}  // namespace

int vant_app_sms_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_sms_early_init: placeholder of the SMS service\n");
  vant_placeholder_declare(&g_service);
  vant_placeholder_create(&g_service);
  return 0;
}
