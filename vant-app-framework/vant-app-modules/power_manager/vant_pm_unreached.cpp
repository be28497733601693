// Pm operations that no command, event or indication of this system reaches yet: the AP_READY
// setter and query, the interrupt reports of the driver, clearing every held lock and the host
// wake-up report. Callers hold g_pm_lock, as for every other pm operation.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "vant_dm_setting.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_pm_internal.h"
#include "vant_pm_pal.h"

int vant_app_pm_wakelock_clear(void)
{
  std::vector<char> held(VANT_PM_WAKE_LOCK_LIST_SIZE, 0);
  if (vant_pm_pal_get_wake_lock_name(held.data(), static_cast<int>(held.size())) != 0) {
    VANT_LOG(VANT_LOG_INFO, "There are no locks.\n");
    return -1;
  }
  std::istringstream names(held.data());
  for (std::string name; names >> name;)
    vant_pm_pal_wake_unlock(name.c_str());
  return 0;
}

int vant_app_pm_set_ap_ready_config(int32_t enable, int32_t level, int32_t interval)
{
  if (level < 0 || level > 1 || interval < 10 || interval > 2000)
    return 3;
  // One setting, one write: a crash keeps all three old or all three new.
  const vant_dm_write_item items[] = {{PM_DATA_APREADY_EN_ID, &enable, sizeof enable},
                                      {PM_DATA_APREADY_LEVEL_ID, &level, sizeof level},
                                      {PM_DATA_APREADY_INTERVAL_ID, &interval, sizeof interval}};
  return vant_dm_write_setting(&g_pm_dm, items, 3, [&] {
    vant_pm_ap_ready_arg arg = {enable, level, interval};
    int rc = vant_pm_pal_set_ap_ready_config(VANT_PM_IOC_SET_AP_READY, &arg);
    if (rc != 0)
      return rc;
    g_pm_ap_ready_cfg.enable = enable;
    g_pm_ap_ready_cfg.level = level;
    g_pm_ap_ready_cfg.interval = interval;
    return 0;
  });
}

int vant_app_pm_ap_ready_name_match(const char *name)
{
  return name && strcmp(name, g_pm_ap_ready_cfg.name) == 0 ? 0 : 302;
}

vant_pm_ap_ready_cfg vant_app_pm_get_ap_ready_config(void)
{
  return g_pm_ap_ready_cfg;
}

int vant_app_pm_ap_ready_test(int32_t level)
{
  int32_t read = 0;
  if (vant_pm_pal_get_ap_ready_level(VANT_PM_IOC_GET_AP_READY_LEVEL, &read) != 0)
    return 1;  // a failed read counts as ready
  return read == level;
}

int vant_app_pm_ap_ready_irq_ind(void)
{
  if (vant_app_pm_stop_timer(&g_pm_ap_ready_timer) != 0 || vant_app_pm_stop_wake_host() != 0) {
    VANT_LOG(VANT_LOG_INFO, "ap_ready It's already over.\n");
    return -1;
  }
  return 0;
}

int vant_app_pm_sleep_gpio_irq_ind(int32_t gpio, int32_t level)
{
  if (gpio != vant_pm_read_item(PM_DATA_SLEEP_MODE_ID, 0) || !vant_pm_sleep_lock_name(gpio)) {
    VANT_LOG(VANT_LOG_INFO, "pm_gpio_num is Invalid.\n");
    return 3;
  }
  const char *lock = vant_pm_sleep_lock_name(gpio);
  return level == vant_pm_read_item(PM_DATA_SLEEP_LEVEL_ID, 0) ? vant_app_pm_wake_lock(lock)
                                                                : vant_app_pm_wake_unlock(lock);
}

void vant_app_pm_wakeup_host_ind(int32_t type)
{
  vant_pm_al_notify_wakeup_host_state(type);
  if (type == 7) {  // ODM_MSG_VALUE_GLINK_TCPIP_PORT
    ind_data ind = {VANT_PM_MODULE_ID, E_VANT_PM_IND_TCPIP_DATA, nullptr, 0};
    vant_oem_ind(&ind);
  }
}
