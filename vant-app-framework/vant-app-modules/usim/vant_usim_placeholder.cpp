// Stand-in for the SIM service until it is built: it takes its place in start-up and
// shutdown and does nothing else.
#include "vant_app_usim.h"

#include "vant_log.h"
#include "vant_placeholder.h"

namespace {

vant_placeholder g_service = {5, "usim", 0x10000, 1, 0};

}  // namespace

int vant_app_usim_early_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_usim_early_init: placeholder of the SIM service\n");
  vant_placeholder_declare(&g_service);
  vant_placeholder_listen(&g_service);
  vant_placeholder_create(&g_service);
  return 0;
}

int vant_app_usim_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "vant_app_usim_init: placeholder of the SIM service\n");
  return vant_placeholder_raise(&g_service);
}

int vant_app_usim_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app usim resource clean.\n");
  return 0;
}
int Vant_PC_set_lpw_mode_by_sim_status(void)
{
  // Without the SIM service there is no card state to act on: the modem stays as it is.
  VANT_LOG(VANT_LOG_INFO, "Vant_PC_set_lpw_mode_by_sim_status: placeholder, no SIM state to check\n");
  return 0;
}
