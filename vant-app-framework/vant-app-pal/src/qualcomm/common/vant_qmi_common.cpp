#include "vant_qmi_common.h"

#include "vant_log.h"

namespace {

// Only the first instance is used; a few entries leave room for a modem that lists more.
constexpr unsigned kServiceListSize = 5;
constexpr unsigned kTryWaitMs = 1000;

const char *transport_name(int rc)
{
  switch (rc) {
  case QMI_NO_ERR:
    return "";
  case QMI_INTERNAL_ERR:
    return "Internal";
  case QMI_SERVICE_ERR:
    return "Service";
  case QMI_TIMEOUT_ERR:
    return "Timeout";
  default:
    return "x";
  }
}

// Asks for the number of instances until the service is there. 0 once it is; -6 when tries
// queries found none.
int wait_for_service(qmi_idl_service_object_type svc, qmi_client_os_params *os, uint32_t tries)
{
  uint32_t count = 0;
  for (;;) {
    // Cleared before each query: a change after it raises the signal again, so no wake-up is
    // lost and an old one does not make the wait spin.
    qmi_cci_os_signal_clear(os);
    unsigned services = 0;
    if (qmi_client_get_service_list(svc, nullptr, nullptr, &services) == QMI_NO_ERR)
      return 0;
    if (tries == 0) {
      qmi_cci_os_signal_wait(os, 0);
      continue;
    }
    count++;
    qmi_cci_os_signal_wait(os, kTryWaitMs);
    if (count >= tries) {
      VANT_LOG(VANT_LOG_ERR, "qmi_client_get_service_list time limit exceeded\n");
      return -6;
    }
  }
}

}  // namespace

int vant_qmi_register(vant_qmi_info *info, uint32_t tries)
{
  if (!info || !info->service_object) {
    VANT_LOG(VANT_LOG_DEBUG, "Error, param pointer is NULL.!\r\n");
    return -1;
  }
  qmi_idl_service_object_type svc = info->service_object;
  qmi_client_os_params os{};
  qmi_client_type notifier = nullptr;
  int rc = qmi_client_notifier_init(svc, &os, &notifier);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_DEBUG, "Error, client notifier qmi.!\r\n");
    return rc;
  }

  rc = wait_for_service(svc, &os, tries);
  if (rc != 0) {
    qmi_client_release(notifier);
    return rc;
  }

  qmi_service_info list[kServiceListSize] = {};
  unsigned entries = kServiceListSize;
  unsigned services = 0;
  rc = qmi_client_get_service_list(svc, list, &entries, &services);
  if (rc == QMI_NO_ERR && entries == 0)
    rc = QMI_SERVICE_ERR;  // gone again between the two queries: nothing to initialise on
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_DEBUG, "Error, client get service list.!\r\n");
    qmi_client_release(notifier);
    return rc;
  }

  rc = qmi_client_init(&list[0], svc, info->ind_cb, info->ind_cb_data, &os, &info->client);
  qmi_client_release(notifier);
  return rc;
}

int vant_qmi_unregister(vant_qmi_info *info)
{
  if (info && info->client) {
    qmi_client_release(info->client);
    info->client = nullptr;
  }
  return 0;
}

int vantQmi_CheckResponse(const char *msg_name, int transport_rc, qmi_response_type_v01 resp)
{
  if (!msg_name)
    msg_name = "";
  if (transport_rc == QMI_NO_ERR && resp.result == QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_DEBUG, "%s sent to Modem\n", msg_name);
    return 0;
  }
  VANT_LOG(VANT_LOG_CRIT,
           "Sending %s failed: rc=%i (%s), resp.result=%i.[0x%02x], resp.error=%i.[0x%02x]\n",
           msg_name, transport_rc, transport_name(transport_rc), int(resp.result), resp.result,
           int(resp.error), resp.error);
  if (transport_rc == QMI_IDL_LIB_MESSAGE_ID_NOT_FOUND ||
      transport_rc == QMI_IDL_LIB_UNRECOGNIZED_SERVICE_VERSION ||
      transport_rc == QMI_IDL_LIB_INCOMPATIBLE_SERVICE_VERSION)
    VANT_LOG(VANT_LOG_CRIT, "Modem is running an incompatible version of client library!\n");
  return -6;
}
