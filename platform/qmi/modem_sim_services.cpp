// The services the simulated modem offers, one row each (see modem_sim_core.h).
#include "modem_sim_core.h"

extern const vant_sim_service vant_sim_dms_service;
extern const vant_sim_service vant_sim_m2m_service;
extern const vant_sim_service vant_sim_uim_service;
extern const vant_sim_service vant_sim_gpio_service;
extern const vant_sim_service vant_sim_pm_service;
extern const vant_sim_service vant_sim_nas_service;
extern const vant_sim_service vant_sim_loc_service;

const vant_sim_service *const vant_sim_services[] = {
    &vant_sim_dms_service,
    &vant_sim_m2m_service,
    &vant_sim_uim_service,
    &vant_sim_gpio_service,
    &vant_sim_pm_service,
    &vant_sim_nas_service,
    &vant_sim_loc_service,
};
const size_t vant_sim_service_count = sizeof vant_sim_services / sizeof vant_sim_services[0];
