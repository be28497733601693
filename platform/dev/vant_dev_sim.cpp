// Which node a simulated driver serves.
#include <cstring>

#include "vant_dev_sim.h"
#include "vant_dev_sim_gpio.h"
#include "vant_dev_sim_pm.h"

// Only an exact whole-string match counts, so another spelling of the same node, such as a
// relative path, gets no driver, and neither does NULL.
vant_dev_sim_ioctl_fn vant_dev_sim_driver(const char *path)
{
  if (path && strcmp(path, "/dev/vant_gpio_ctl") == 0)
    return vant_dev_sim_gpio_ioctl;
  if (path && strcmp(path, "/dev/vant_pm_config") == 0)
    return vant_dev_sim_pm_ioctl;
  return nullptr;
}
