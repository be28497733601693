// Helpers every QMI platform adapter shares: register a client once its service is up, release
// it, and judge the outcome of one synchronous request with one uniform log line.
//
//   static vant_qmi_info *g_info;  // zero-filled, owned by the adapter
//   g_info->service_object = vant_m2m_get_service_object_v01();
//   g_info->ind_cb = my_ind_cb;
//   if (vant_qmi_register(g_info, 0) == 0) g_info->inited = 1;
//   ...
//   int rc = qmi_client_send_msg_sync(g_info->client, id, &req, sizeof req, &resp, sizeof resp, ms);
//   if (vantQmi_CheckResponse("QMI_..._REQ_V01", rc, resp.resp) != 0) return -1;
#pragma once

#include <cstdint>

#include "qmi_client.h"
#include "qmi_idl.h"

// One registered client of one QMI service. The adapter allocates it zero-filled and fills the
// service object, indication callback and callback data before registering; the helpers never
// allocate or free it.
struct vant_qmi_info {
  qmi_idl_service_object_type service_object;
  qmi_client_ind_cb ind_cb;  // runs on the QMI library's thread
  void *ind_cb_data;
  qmi_client_type client;  // 0 while there is none
  uint32_t inited;         // 1 once the adapter registered the client; set by the adapter
};

// Waits for the service (tries service-list queries about a second apart; 0: without limit) and
// initialises a client on its first instance into info->client. 0; -1 without record or service
// object; -6 when the service stayed absent for tries queries; otherwise the library's code.
// Blocks the calling thread while the service is absent.
int vant_qmi_register(vant_qmi_info *info, uint32_t tries);

// Releases the client when there is one and clears the handle. Always 0.
int vant_qmi_unregister(vant_qmi_info *info);

// 0 when the transport result and the response result are both 0 (the error field is then not
// looked at); otherwise logs the failure under msg_name and returns -6.
int vantQmi_CheckResponse(const char *msg_name, int transport_rc, qmi_response_type_v01 resp);
