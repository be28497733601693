// The GPIO ioctls as requests to the simulated modem's "gpio" service, one short-lived client each.
#include "vant_dev_sim_gpio.h"

#include <cerrno>
#include <cstring>

#include "vant_dev_sim_call.h"
#include "vant_gpio_sim_v01.h"

namespace {

constexpr unsigned long kGet = 0x40016701ul;
constexpr unsigned long kSet = 0x40016702ul;

}  // namespace

int vant_dev_sim_gpio_ioctl(unsigned long request, void *arg)
{
  // An unknown request gets ENOTTY even when arg is NULL; EFAULT is returned only for a known
  // request without arg.
  if ((request != kGet && request != kSet) || !arg) {
    errno = request != kGet && request != kSet ? ENOTTY : EFAULT;
    return -1;
  }
  vant_gpio_sim_req req;
  memcpy(&req, arg, sizeof req);
  vant_gpio_sim_resp resp;
  memset(&resp, 0, sizeof resp);
  // The request's low 16 bits become the message id, for example 0x6701 for kGet.
  if (vant_dev_sim_call(vant_gpio_sim_get_service_object(), static_cast<unsigned>(request & 0xffff), &req,
                        sizeof req, &resp, sizeof resp) != 0)
    return -1;
  // Only a get writes back, and only the value field; a set leaves the caller's record as it was
  // passed.
  if (request == kGet)
    static_cast<vant_gpio_sim_req *>(arg)->value = resp.value;
  return 0;
}
