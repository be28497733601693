// The two start-up groups that register the AT tables of the modules, in their fixed order.
#include "vant_at_at_info.h"
#include "vant_at_process.h"
#include "vant_device_at_info.h"
#include "vant_gnss_at_info.h"
#include "vant_ioconfig_at_info.h"
#include "vant_log.h"
#include "vant_misc_at_info.h"
#include "vant_network_at_info.h"
#include "vant_pm_at_info.h"
#include "vant_sms_at_info.h"
#include "vant_usim_at_info.h"

void vant_core_at_info_init(void)
{
  VANT_LOG(VANT_LOG_DEBUG, "vant_core_at_info_init\n");
  vant_network_at_info_init();
  vant_usim_at_info_init();
  vant_device_at_info_init();
}

void vant_module_at_info_init(void)
{
  // pm, sms, gnss and misc come before the AT module, IOCONFIG after it.
  vant_pm_at_info_init();
  vant_sms_at_info_init();
  vant_gnss_at_info_init();
  vant_misc_at_info_init();
  vant_at_at_info_init();
  vant_ioconfig_at_info_init();
}
