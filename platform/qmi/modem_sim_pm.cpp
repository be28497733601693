// The simulated pm configuration driver: the two reads answer state keys pm_gpio_levels and
// pm_ap_ready_level; every wake-host drive is appended to pm_wake_host_drives, so a test sees a
// pulse however short it was; the other settings are only recorded (last_request).
#include "modem_sim_core.h"
#include "vant_pm_sim_v01.h"

namespace {

// Every message uses the same request and response structs, so each handler casts to these two
// types.
#define PM_MSG(id, name) {id, sizeof(vant_pm_sim_req), sizeof(vant_pm_sim_resp), 0, name}
const vant_qmi_msg_desc pm_msgs[] = {
    PM_MSG(VANT_PM_SIM_SLEEP_CONFIG_MSG, "PM_SET_SLEEP_CONFIG"),
    PM_MSG(VANT_PM_SIM_GPIO_LEVEL_MSG, "PM_GET_GPIO_LEVEL"),
    PM_MSG(VANT_PM_SIM_WAKE_HOST_MSG, "PM_SET_WAKE_HOST"),
    PM_MSG(VANT_PM_SIM_AP_READY_CONFIG_MSG, "PM_SET_AP_READY"),
    PM_MSG(VANT_PM_SIM_AP_READY_LEVEL_MSG, "PM_GET_AP_READY_LEVEL"),
};
#undef PM_MSG

const vant_qmi_service_object pm_service = {
    VANT_PM_SIM_SERVICE_ID, "pm", 1, 0, 6, pm_msgs, sizeof pm_msgs / sizeof pm_msgs[0],
};

// A GPIO with no entry in pm_gpio_levels reads as level 0.
void pm_gpio_level(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_pm_sim_req *>(req);
  auto it = ctx.st.pm_gpio_levels.find(q->v[0]);
  static_cast<vant_pm_sim_resp *>(resp)->level = it == ctx.st.pm_gpio_levels.end() ? 0 : it->second;
}

void pm_ap_ready_level(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  static_cast<vant_pm_sim_resp *>(resp)->level = ctx.st.pm_ap_ready_level;
}

// Each request appends two values, v[0] then v[1], so the list grows in pairs. Both drives of a
// pulse stay visible even if the level is read back only afterwards.
void pm_wake_host(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *q = static_cast<const vant_pm_sim_req *>(req);
  ctx.st.pm_wake_host_drives.push_back(q->v[0]);
  ctx.st.pm_wake_host_drives.push_back(q->v[1]);
}

// Does nothing itself: these two messages need no answer beyond the recording that happens outside
// the handler.
void pm_record(vant_sim_ctx &, const void *, uint32_t, void *) {}

const vant_sim_handler_row pm_handlers[] = {
    {VANT_PM_SIM_SLEEP_CONFIG_MSG, pm_record},
    {VANT_PM_SIM_GPIO_LEVEL_MSG, pm_gpio_level},
    {VANT_PM_SIM_WAKE_HOST_MSG, pm_wake_host},
    {VANT_PM_SIM_AP_READY_CONFIG_MSG, pm_record},
    {VANT_PM_SIM_AP_READY_LEVEL_MSG, pm_ap_ready_level},
};

// Returns the same object as vant_pm_sim_get_service_object, for use by the service table.
qmi_idl_service_object_type pm_object()
{
  return &pm_service;
}

}  // namespace

qmi_idl_service_object_type vant_pm_sim_get_service_object(void)
{
  return &pm_service;
}

extern const vant_sim_service vant_sim_pm_service = {
    pm_object, pm_handlers, sizeof pm_handlers / sizeof pm_handlers[0], nullptr, nullptr, nullptr,
};
