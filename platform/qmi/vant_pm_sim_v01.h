// The simulated pm configuration driver as a service of the simulated modem, so that it shares the
// modem's control socket and scenario. Its messages are the driver's ioctls, numbered by the
// request code's type and number bits (0x40044C00 -> 0x4C00).
#pragma once

#include <cstdint>

#include "qmi_idl.h"

#define VANT_PM_SIM_SERVICE_ID 0x7702
#define VANT_PM_SIM_SLEEP_CONFIG_MSG 0x4C00
#define VANT_PM_SIM_GPIO_LEVEL_MSG 0x4C01
#define VANT_PM_SIM_WAKE_HOST_MSG 0x4C03
#define VANT_PM_SIM_AP_READY_CONFIG_MSG 0x4C04
#define VANT_PM_SIM_AP_READY_LEVEL_MSG 0x4C05

// The ioctl's record as passed: two or three i32 fields (one for the AP_READY level).
struct vant_pm_sim_req {
  int32_t v[3];
};
struct vant_pm_sim_resp {
  qmi_response_type_v01 resp;
  int32_t level;  // 0x4C01 and 0x4C05: the level read
};

qmi_idl_service_object_type vant_pm_sim_get_service_object(void);
