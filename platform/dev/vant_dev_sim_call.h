// One request of a simulated driver to its service of the simulated modem, on a short-lived
// client.
#pragma once

#include "qmi_client.h"

// 0 with the response filled, or -1 with errno set: ENODEV without a client, the service's error
// code (or EIO) when the request fails.
int vant_dev_sim_call(qmi_idl_service_object_type service, unsigned msg_id, void *req, unsigned req_len,
                      void *resp, unsigned resp_len);
