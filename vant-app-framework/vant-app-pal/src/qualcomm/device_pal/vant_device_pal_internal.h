// Shared inside the device adapter: the DMS request path and the files it writes for others.
#pragma once

#include <cstddef>

#include "qmi_client.h"

enum {
  VANT_DMS_TIMEOUT_MS = 5000,
  VANT_DMS_AP_VERSION_TIMEOUT_MS = 10000,
};

// Creates the DMS client when it is absent or not initialised, then sends one synchronous
// request. The transport result; QMI_INTERNAL_ERR when there is still no client.
int vant_dms_send(unsigned msg_id, const void *req, unsigned req_len, void *resp,
                  unsigned resp_len, unsigned timeout_ms);

// The QMI library's indication callback of the DMS client.
void vant_qmi_dms_ind_handler(qmi_client_type handle, unsigned int msg_id, void *ind_buf,
                              unsigned int ind_len, void *cb_data);

