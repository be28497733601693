// The lock parameters of a settings request.
#include "vant_act.h"
#include "vant_log.h"
#include "vant_network_internal.h"

int vant_network_lock_config_progress(const vant_act_data *req, vant_network_settings *)
{
  int32_t value = 0;
  if (vant_get_act_data_ele_int32(req, E_NW_CELL_LOCK_ENABLE, &value) == 0 ||
      vant_get_act_data_ele_int32(req, E_NW_PLMN_LOCK_ENABLE, &value) == 0) {
    VANT_LOG(VANT_LOG_ERR, "cell and PLMN locks are not available\n");
    return 3;
  }
  return 0;
}
