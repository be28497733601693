// The simulated GPIO driver as a service of the simulated modem, so that it shares the modem's
// control socket and scenario. Its messages are the driver's two ioctls, numbered by the request
// code's type and number bits (VANT_GPIO_IOC_GET 0x40016701 -> 0x6701).
#pragma once

#include <cstdint>

#include "qmi_idl.h"

#define VANT_GPIO_SIM_SERVICE_ID 0x7701
#define VANT_GPIO_SIM_GET_MSG 0x6701
#define VANT_GPIO_SIM_SET_MSG 0x6702

// The ioctl's 12-byte record as passed.
struct vant_gpio_sim_req {
  int32_t gpio;
  int32_t mode;
  int32_t value;
};
struct vant_gpio_sim_resp {
  qmi_response_type_v01 resp;
  int32_t value;  // GET: the pin's level
};

qmi_idl_service_object_type vant_gpio_sim_get_service_object(void);
