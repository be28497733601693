// The two start-up groups that register the AT tables of the modules, in their fixed order.
#include "vant_at_at_info.h"
#include "vant_at_process.h"
#include "vant_device_at_info.h"
#include "vant_log.h"
#include "vant_sms_at_info.h"

void vant_core_at_info_init(void)
{
  // network, usim and device register their tables here once they have them.
  VANT_LOG(VANT_LOG_DEBUG, "vant_core_at_info_init\n");
  vant_device_at_info_init();
}

void vant_module_at_info_init(void)
{
  // pm, sms, gnss and misc come before the AT module, IOCONFIG after it.
  vant_sms_at_info_init();
  vant_at_at_info_init();
}
