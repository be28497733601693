// The GPIO ioctls as requests to the simulated modem's "gpio" service, one short-lived client each.
#include "vant_dev_sim_gpio.h"

#include <cerrno>
#include <cstring>

#include "qmi_client.h"
#include "vant_gpio_sim_v01.h"

namespace {

constexpr unsigned long kGet = 0x40016701ul;
constexpr unsigned long kSet = 0x40016702ul;
constexpr unsigned kTimeoutMs = 3000;

}  // namespace

int vant_dev_sim_gpio_ioctl(unsigned long request, void *arg)
{
  if ((request != kGet && request != kSet) || !arg) {
    errno = request != kGet && request != kSet ? ENOTTY : EFAULT;
    return -1;
  }
  qmi_client_type client = nullptr;
  qmi_client_os_params os;
  memset(&os, 0, sizeof os);
  if (qmi_client_init_instance(vant_gpio_sim_get_service_object(), QMI_CLIENT_INSTANCE_ANY, nullptr,
                               nullptr, &os, kTimeoutMs, &client) != QMI_NO_ERR) {
    errno = ENODEV;
    return -1;
  }
  vant_gpio_sim_req req;
  memcpy(&req, arg, sizeof req);
  vant_gpio_sim_resp resp;
  memset(&resp, 0, sizeof resp);
  unsigned msg = static_cast<unsigned>(request & 0xffff);
  int rc = qmi_client_send_msg_sync(client, msg, &req, sizeof req, &resp, sizeof resp, kTimeoutMs);
  qmi_client_release(client);
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    errno = rc == QMI_NO_ERR && resp.resp.error ? static_cast<int>(resp.resp.error) : EIO;
    return -1;
  }
  if (request == kGet)
    static_cast<vant_gpio_sim_req *>(arg)->value = resp.value;
  return 0;
}
