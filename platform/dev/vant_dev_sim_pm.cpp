// The pm ioctls as requests to the simulated modem's "pm" service, one short-lived client each.
#include "vant_dev_sim_pm.h"

#include <cerrno>
#include <cstring>

#include "qmi_client.h"
#include "vant_pm_sim_v01.h"

namespace {

constexpr unsigned kTimeoutMs = 3000;

struct pm_request {
  unsigned long code;
  size_t record;  // bytes of the record the caller passes
  bool reads;     // the driver fills the level field
  size_t level_at;
};

const pm_request k_requests[] = {
    {0x40044C00ul, 8, false, 0}, {0x40084C01ul, 8, true, 1}, {0x40084C03ul, 8, false, 0},
    {0x40044C04ul, 12, false, 0}, {0x40044C05ul, 4, true, 0},
};

}  // namespace

int vant_dev_sim_pm_ioctl(unsigned long request, void *arg)
{
  const pm_request *row = nullptr;
  for (const auto &r : k_requests)
    if (r.code == request)
      row = &r;
  if (!row || !arg) {
    errno = row ? EFAULT : ENOTTY;
    return -1;
  }
  qmi_client_type client = nullptr;
  qmi_client_os_params os;
  memset(&os, 0, sizeof os);
  if (qmi_client_init_instance(vant_pm_sim_get_service_object(), QMI_CLIENT_INSTANCE_ANY, nullptr,
                               nullptr, &os, kTimeoutMs, &client) != QMI_NO_ERR) {
    errno = ENODEV;
    return -1;
  }
  vant_pm_sim_req req;
  memset(&req, 0, sizeof req);
  memcpy(&req, arg, row->record);
  vant_pm_sim_resp resp;
  memset(&resp, 0, sizeof resp);
  int rc = qmi_client_send_msg_sync(client, static_cast<unsigned>(request & 0xffff), &req,
                                    static_cast<unsigned>(row->record), &resp, sizeof resp, kTimeoutMs);
  qmi_client_release(client);
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    errno = rc == QMI_NO_ERR && resp.resp.error ? static_cast<int>(resp.resp.error) : EIO;
    return -1;
  }
  if (row->reads)
    static_cast<int32_t *>(arg)[row->level_at] = resp.level;
  return 0;
}
