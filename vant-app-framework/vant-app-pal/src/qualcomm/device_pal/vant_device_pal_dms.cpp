// The adapter's DMS client: created on first use (waiting for the service without limit),
// subscribed to operating-mode reports, released at module exit; and the list of callbacks that
// decoded DMS indications go to.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "qmi_dms_v01.h"
#include "safe_list.h"
#include "vant_abort.h"
#include "vant_device_pal.h"
#include "vant_device_pal_internal.h"
#include "vant_log.h"
#include "vant_qmi_common.h"

namespace {

// Creation, release and the reading of the handle happen under this mutex, so that two threads
// never create two clients and no request picks up a handle while it is being released.
std::mutex g_dms_mu;
vant_qmi_info *g_dms;  // file-static client record, absent until the first creation

struct dms_msg_node {
  dms_msg_node *next;
  vant_qmi_dms_msg_cb cb;
};
safe_list g_dms_msg_list;

// Operating-mode reports only. A refusal is logged; the client stays usable.
void set_event_report(qmi_client_type client)
{
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "dms handle is null\r\n");
    return;
  }
  dms_set_event_report_req_msg_v01 req{};
  req.report_operating_mode_valid = 1;
  req.report_operating_mode = 1;
  dms_basic_resp_msg_v01 resp{};
  int rc = qmi_client_send_msg_sync(client, QMI_DMS_SET_EVENT_REPORT_REQ_V01, &req, sizeof req,
                                    &resp, sizeof resp, VANT_DMS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR)
    VANT_LOG(VANT_LOG_ERR, "send qmi message False\n");
  else if (resp.resp.result != QMI_RESULT_SUCCESS_V01)
    VANT_LOG(VANT_LOG_ERR, "DMS set event report fail, erorr:%d\n", resp.resp.error);
  else
    VANT_LOG(VANT_LOG_INFO, "DMS set event report successful\r\n");
}

bool ready_locked()
{
  return g_dms && g_dms->inited == 1;
}

int init_locked()
{
  if (ready_locked())
    return 0;
  if (!g_dms) {
    g_dms = static_cast<vant_qmi_info *>(calloc(1, sizeof(vant_qmi_info)));
    if (!g_dms) {
      VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC dms qmi info failed\n");
      VANT_LOG(VANT_LOG_ERR, "need crash here\n");
    }
    VANT_CHECK_ALLOC(g_dms);
  } else if (g_dms->client) {
    // What an earlier failed registration left behind.
    qmi_client_release(g_dms->client);
    g_dms->client = nullptr;
  }
  g_dms->ind_cb = vant_qmi_dms_ind_handler;
  g_dms->ind_cb_data = nullptr;
  g_dms->service_object = dms_get_service_object_internal_v01(1, 77, 6);
  if (!g_dms->service_object) {
    VANT_LOG(VANT_LOG_ERR, "Error, get dms serivce object failed\n");
    return -1;
  }
  // Waits for DMS without limit.
  if (vant_qmi_register(g_dms, 0) != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error, register dms qmi client failed\n");
    return -1;
  }
  g_dms->inited = 1;
  set_event_report(g_dms->client);
  return 0;
}

}  // namespace

int vant_qmi_dms_init(void)
{
  std::lock_guard<std::mutex> lock(g_dms_mu);
  return init_locked();
}

int vant_qmi_dms_exit(void)
{
  std::lock_guard<std::mutex> lock(g_dms_mu);
  if (!g_dms) {
    VANT_LOG(VANT_LOG_ERR, "Info, not need exit\n");
    return -1;
  }
  if (g_dms->client)
    qmi_client_release(g_dms->client);
  free(g_dms);
  g_dms = nullptr;
  return 0;
}

int vant_dms_send(unsigned msg_id, const void *req, unsigned req_len, void *resp,
                  unsigned resp_len, unsigned timeout_ms)
{
  qmi_client_type client;
  {
    std::lock_guard<std::mutex> lock(g_dms_mu);
    if (!ready_locked())
      init_locked();  // its failure shows as the missing client below
    client = g_dms ? g_dms->client : nullptr;
  }
  if (!client)
    return QMI_INTERNAL_ERR;
  return qmi_client_send_msg_sync(client, msg_id, req, req_len, resp, resp_len, timeout_ms);
}

int vant_qmi_dms_msg_register(vant_qmi_dms_msg_cb cb)
{
  if (!cb)
    return -1;
  for (auto *n = static_cast<dms_msg_node *>(safe_list_first(&g_dms_msg_list)); n;
       n = static_cast<dms_msg_node *>(safe_list_next(&g_dms_msg_list, n)))
    if (n->cb == cb)
      return 0;  // an init after a deinit must not deliver every indication twice
  auto *node = static_cast<dms_msg_node *>(calloc(1, sizeof(dms_msg_node)));
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC new msg node\n");
    return -1;
  }
  node->cb = cb;
  safe_list_push_tail(&g_dms_msg_list, node);
  return 0;
}

void vant_qmi_dms_ind_handler(qmi_client_type handle, unsigned int msg_id, void *ind_buf,
                              unsigned int ind_len, void *)
{
  VANT_LOG(VANT_LOG_INFO, "Enter %s, qmi_dms receive indication: 0x%x\r\n", __func__, msg_id);
  if (msg_id != QMI_DMS_EVENT_REPORT_IND_V01) {
    VANT_LOG(VANT_LOG_ERR, "qmi_dms receive can not recognize indication\r\n");
    return;
  }
  dms_event_report_ind_msg_v01 ind;
  int rc = qmi_client_message_decode(handle, QMI_IDL_INDICATION, msg_id, ind_buf, ind_len, &ind,
                                     sizeof ind);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error in decoding dms_event_report_ind_msg_v01, error = %i\n", rc);
    return;
  }
  auto *copy = static_cast<dms_event_report_ind_msg_v01 *>(malloc(sizeof ind));
  if (!copy) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC fail\r\n");
    return;
  }
  memcpy(copy, &ind, sizeof ind);
  for (auto *n = static_cast<dms_msg_node *>(safe_list_first(&g_dms_msg_list)); n;
       n = static_cast<dms_msg_node *>(safe_list_next(&g_dms_msg_list, n)))
    n->cb(msg_id, copy, sizeof *copy);
  free(copy);
}
