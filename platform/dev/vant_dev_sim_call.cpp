// One request of a simulated driver, answered by the simulated modem.
#include "vant_dev_sim_call.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned kTimeoutMs = 3000;

}  // namespace

int vant_dev_sim_call(qmi_idl_service_object_type service, unsigned msg_id, void *req, unsigned req_len,
                      void *resp, unsigned resp_len)
{
  qmi_client_type client = nullptr;
  qmi_client_os_params os;
  memset(&os, 0, sizeof os);
  if (qmi_client_init_instance(service, QMI_CLIENT_INSTANCE_ANY, nullptr, nullptr, &os, kTimeoutMs,
                               &client) != QMI_NO_ERR) {
    errno = ENODEV;
    return -1;
  }
  int rc = qmi_client_send_msg_sync(client, msg_id, req, req_len, resp, resp_len, kTimeoutMs);
  qmi_client_release(client);
  // Every simulated response starts with the standard result.
  const auto *result = static_cast<const qmi_response_type_v01 *>(resp);
  if (rc != QMI_NO_ERR || result->result != QMI_RESULT_SUCCESS_V01) {
    errno = rc == QMI_NO_ERR && result->error ? static_cast<int>(result->error) : EIO;
    return -1;
  }
  return 0;
}
