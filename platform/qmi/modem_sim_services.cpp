// The services the simulated modem offers, one row each (see modem_sim_core.h).
#include "modem_sim_core.h"

extern const vant_sim_service vant_sim_dms_service;
extern const vant_sim_service vant_sim_m2m_service;
extern const vant_sim_service vant_sim_uim_service;
extern const vant_sim_service vant_sim_gpio_service;
extern const vant_sim_service vant_sim_pm_service;
extern const vant_sim_service vant_sim_nas_service;
extern const vant_sim_service vant_sim_loc_service;
extern const vant_sim_service vant_sim_wms_service;

// Each entry points to one service row. The count below is computed from the array size, so adding
// a service needs only its extern declaration above and an entry here.
const vant_sim_service *const vant_sim_services[] = {
    &vant_sim_dms_service,
    &vant_sim_m2m_service,
    &vant_sim_uim_service,
    &vant_sim_gpio_service,
    &vant_sim_pm_service,
    &vant_sim_nas_service,
    &vant_sim_loc_service,
    &vant_sim_wms_service,
};
const size_t vant_sim_service_count = sizeof vant_sim_services / sizeof vant_sim_services[0];

bool vant_sim_wms_control(vant_sim_core &core, vant_modem_state &st, const std::string &cmd,
                          json_object *req, json_object *reply, bool &handled, std::string &err);

// Control functions, each taking the core, the state, the command name and the request and reply
// objects. The count again comes from the array size.
const vant_sim_control_fn vant_sim_controls[] = {
    vant_sim_wms_control,
};
const size_t vant_sim_control_count = sizeof vant_sim_controls / sizeof vant_sim_controls[0];
