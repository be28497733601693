// The simulated GPIO driver: GET answers the level of state key gpio_levels (0 by default), SET
// is only recorded (last_request).
#include "modem_sim_core.h"
#include "vant_gpio_sim_v01.h"

namespace {

// Both messages use the same request and response types.
const vant_qmi_msg_desc gpio_msgs[] = {
    {VANT_GPIO_SIM_GET_MSG, sizeof(vant_gpio_sim_req), sizeof(vant_gpio_sim_resp), 0, "GPIO_IOC_GET"},
    {VANT_GPIO_SIM_SET_MSG, sizeof(vant_gpio_sim_req), sizeof(vant_gpio_sim_resp), 0, "GPIO_IOC_SET"},
};

// gpio_object and the exported getter return this one static object, so the simulator and its
// clients refer to the same service.
const vant_qmi_service_object gpio_service = {
    VANT_GPIO_SIM_SERVICE_ID, "gpio", 1, 0, 6, gpio_msgs, sizeof gpio_msgs / sizeof gpio_msgs[0],
};

void gpio_get(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_gpio_sim_req *>(req);
  auto it = ctx.st.gpio_levels.find(q->gpio);
  // A pin with no entry in gpio_levels reads 0.
  static_cast<vant_gpio_sim_resp *>(resp)->value = it == ctx.st.gpio_levels.end() ? 0 : it->second;
}

void gpio_set(vant_sim_ctx &, const void *, uint32_t, void *) {}

const vant_sim_handler_row gpio_handlers[] = {
    {VANT_GPIO_SIM_GET_MSG, gpio_get},
    {VANT_GPIO_SIM_SET_MSG, gpio_set},
};

qmi_idl_service_object_type gpio_object()
{
  return &gpio_service;
}

}  // namespace

qmi_idl_service_object_type vant_gpio_sim_get_service_object(void)
{
  return &gpio_service;
}

// There is no report mask, indication builder or state hook, so this service queues no
// indications.
extern const vant_sim_service vant_sim_gpio_service = {
    gpio_object, gpio_handlers, sizeof gpio_handlers / sizeof gpio_handlers[0], nullptr, nullptr, nullptr,
};
