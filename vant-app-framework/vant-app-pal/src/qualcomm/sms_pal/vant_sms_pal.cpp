// The WMS client, its event list and the indications it turns into events.
#include "vant_sms_pal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qmi_wms_v01.h"
#include "vant_abort.h"
#include "vant_log.h"
#include "vant_pal_event.h"
#include "vant_qmi_common.h"
#include "vant_shell.h"
#include "vant_sms_pal_internal.h"

namespace {

// Up to ten attempts to create the client, with one-second sleeps between them, so about nine
// seconds of waiting at most.
constexpr int kInitTries = 10;
// The most SMSC address bytes copied into a routed PDU.
constexpr size_t kSmscMax = 11;

// Unlike the pm kernel-log mark, this goes through a shell command; snprintf keeps at most 127
// characters of the command.
void kmsg_mark(const char *text)
{
  char cmd[128];
  int n = snprintf(cmd, sizeof cmd, "echo vant:%s > /dev/kmsg", text);
  vant_system_call(cmd, n);
}

// Every event goes to the shared state's list; the buffers posted here are not freed after the
// post.
void post(int32_t event, void *data, int32_t len)
{
  vant_pal_post_event(&vant_sms_pal_get_state().event_list, event, data, len);
}

template <typename T>
bool decode(qmi_client_type handle, unsigned msg_id, void *buf, unsigned len, T &out)
{
  // The whole of out is the decode capacity; a failure is logged and returns false, so the caller
  // drops the indication.
  int rc = qmi_client_message_decode(handle, QMI_IDL_INDICATION, msg_id, buf, len, &out, sizeof out);
  if (rc != QMI_NO_ERR)
    VANT_LOG(VANT_LOG_ERR, "decode WMS indication 0x%04x failed: %d\n", msg_id, rc);
  return rc == QMI_NO_ERR;
}

void on_event_report(const wms_event_report_ind_msg_v01 &ind)
{
  VANT_LOG(VANT_LOG_INFO, "WMS event report: mt=%d route=%d sms_on_ims=%d/%d\n",
           ind.mt_message_valid, ind.transfer_route_mt_message_valid, ind.sms_on_ims_valid,
           ind.sms_on_ims);
  if (ind.mt_message_valid) {
    auto *m = static_cast<vant_sms_pal_new_msg *>(calloc(1, sizeof(vant_sms_pal_new_msg)));
    VANT_CHECK_ALLOC(m);
    uint32_t s = ind.mt_message.storage_type;
    // Storage types above WMS_STORAGE_TYPE_NV_V01 are passed on as -1 rather than dropped.
    m->storage = s <= WMS_STORAGE_TYPE_NV_V01 ? int32_t(s) : -1;
    m->index = ind.mt_message.storage_index;
    post(VANT_SMS_PAL_EVENT_NEW_MT_MSG, m, sizeof *m);
  }
  const auto &t = ind.transfer_route_mt_message;
  // A routed message needs both the valid flag and nonzero data; the data length is clamped to the
  // array so the copy stays in bounds.
  if (ind.transfer_route_mt_message_valid && t.data_len != 0) {
    size_t data_len = std::min<size_t>(t.data_len, sizeof t.data);
    // The SMSC length is the smallest of the reported length, kSmscMax and the array size, or 0
    // when the address is absent.
    size_t n = ind.mt_message_smsc_address_valid
                   ? std::min<size_t>({ind.mt_message_smsc_address_len, kSmscMax,
                                       sizeof ind.mt_message_smsc_address})
                   : 0;
    // PDU layout is one length byte, n SMSC bytes, then the data: n = 7 and data_len = 30 give
    // pdu_len 38 and an event length of the header size plus 38.
    size_t pdu_len = 1 + n + data_len;
    auto *p = static_cast<uint8_t *>(calloc(1, sizeof(vant_sms_pal_route_msg) + pdu_len));
    VANT_CHECK_ALLOC(p);
    vant_sms_pal_route_msg head{};
    uint32_t f = t.format;
    // CDMA maps to 0, GW point-to-point to 1, GW broadcast to 2, MWI to 3; any other format also
    // falls back to 0.
    head.format = f == WMS_MESSAGE_FORMAT_CDMA_V01 ? 0 : f == WMS_MESSAGE_FORMAT_GW_PP_V01 ? 1
                  : f == WMS_MESSAGE_FORMAT_GW_BC_V01 ? 2 : f == WMS_MESSAGE_FORMAT_MWI_V01 ? 3 : 0;
    head.ack_indicator = t.ack_indicator;
    head.transaction_id = t.transaction_id;
    head.pdu_len = uint32_t(pdu_len);
    memcpy(p, &head, sizeof head);
    // The PDU begins right after the header in the same calloc block.
    uint8_t *pdu = p + sizeof head;
    pdu[0] = uint8_t(n);
    memcpy(pdu + 1, ind.mt_message_smsc_address, n);
    memcpy(pdu + 1 + n, t.data, data_len);
    post(VANT_SMS_PAL_EVENT_ROUTE_MT_MSG, p, int32_t(sizeof head + pdu_len));
  }
}

}  // namespace

vant_sms_pal_state &vant_sms_pal_get_state(void)
{
  // Created once on the first call, with the event list set up before anyone can post to it, and
  // never deleted.
  static vant_sms_pal_state *st = [] {
    auto *s = new vant_sms_pal_state;
    safe_list_init(&s->event_list);
    return s;
  }();
  return *st;
}

int vant_sms_pal_request(const char *name, unsigned msg_id, const void *req, unsigned req_len,
                         void *resp, unsigned resp_len)
{
  // Without a client, from a failed init or after deinit, nothing is sent and -1 is returned.
  qmi_client_type client = vant_sms_pal_get_state().client;
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "%s: no WMS client\n", name);
    return -1;
  }
  int rc = qmi_client_send_msg_sync(client, msg_id, req, req_len, resp, resp_len,
                                    VANT_SMS_PAL_TIMEOUT_MS);
  // resp must begin with a qmi_response_type_v01, since its start is read as one; every failure
  // becomes -1.
  return vantQmi_CheckResponse(name, rc, *static_cast<qmi_response_type_v01 *>(resp)) == 0 ? 0 : -1;
}

int32_t vant_sms_pal_status_to_tag(int32_t status)
{
  static const int32_t tags[] = {WMS_TAG_TYPE_MT_NOT_READ_V01, WMS_TAG_TYPE_MT_READ_V01,
                                 WMS_TAG_TYPE_MO_NOT_SENT_V01, WMS_TAG_TYPE_MO_SENT_V01};
  // Statuses 0 to 3 index the tag table; any other value gives -1.
  return status >= 0 && status <= 3 ? tags[status] : -1;
}

int32_t vant_sms_pal_tag_to_status(uint32_t tag)
{
  static const int32_t status[] = {1, 0, 3, 2};
  // The tag indexes the table, so tag 0 gives status 1; tags above 3 give -1.
  return tag <= 3 ? status[tag] : -1;
}

int vant_sms_pal_init(void)
{
  vant_sms_pal_state &st = vant_sms_pal_get_state();
  int rc = -1;
  for (int attempt = 0; attempt < kInitTries; attempt++) {
    if (attempt)
      sleep(1);
    // With a client already set, each attempt only logs, so all ten pass, rc stays -1, and -1 is
    // returned after the sleeps.
    if (st.client) {
      VANT_LOG(VANT_LOG_ERR, "WMS client already initialized. Handle %p.\n",
               static_cast<void *>(st.client));
      continue;
    }
    qmi_idl_service_object_type svc = wms_get_service_object_internal_v01(1, 35, 6);
    // A missing service object retries without changing rc.
    if (!svc)
      continue;
    qmi_client_os_params os{};
    qmi_client_type client = nullptr;
    rc = qmi_client_init_instance(svc, QMI_CLIENT_INSTANCE_ANY, vant_sms_qmi_ind_cb, nullptr, &os,
                                  VANT_SMS_PAL_TIMEOUT_MS, &client);
    if (rc != QMI_NO_ERR) {
      kmsg_mark("sms qmi error");
      VANT_LOG(VANT_LOG_ERR, "Failed to init WMS qmi client, error code: %d.\n", rc);
      // A partially created client is released before the next attempt.
      if (client)
        qmi_client_release(client);
      continue;
    }
    // Stored before the registration requests, because vant_sms_pal_request reads the client from
    // the state.
    st.client = client;
    kmsg_mark("SMS qmi inited OK");
    // Events queued before this init are dropped.
    vant_pal_event_list_clear(&st.event_list);

    wms_set_event_report_req_msg_v01 ev{};
    ev.report_mt_message_valid = 1;
    ev.report_mt_message = 1;
    ev.report_mwi_message_valid = 1;
    ev.report_mwi_message = 1;
    wms_basic_resp_msg_v01 resp{};
    int a = vant_sms_pal_request("QMI_WMS_SET_EVENT_REPORT_REQ_V01", QMI_WMS_SET_EVENT_REPORT_REQ_V01,
                                 &ev, sizeof ev, &resp, sizeof resp);
    wms_indication_register_req_msg_v01 reg{};
    reg.reg_transport_layer_info_events_valid = reg.reg_transport_layer_info_events = 1;
    reg.reg_transport_nw_reg_info_events_valid = reg.reg_transport_nw_reg_info_events = 1;
    reg.reg_call_status_info_events_valid = reg.reg_call_status_info_events = 1;
    reg.reg_service_ready_events_valid = reg.reg_service_ready_events = 1;
    // Reset so the second response is not read with values left from the first.
    resp = {};
    int b = vant_sms_pal_request("QMI_WMS_INDICATION_REGISTER_REQ_V01",
                                 QMI_WMS_INDICATION_REGISTER_REQ_V01, &reg, sizeof reg, &resp,
                                 sizeof resp);
    // A registration failure returns -1 at once without retrying and leaves the client in place.
    if (a == 0 && b == 0) {
      VANT_LOG(VANT_LOG_INFO, "SMS pal init success...\n");
      return 0;
    }
    VANT_LOG(VANT_LOG_ERR, "SMS qmi event register failed, error code: %d.\n", a ? a : b);
    return -1;
  }
  VANT_LOG(VANT_LOG_ERR, "WMS qmi client init failed, error code: %d.\n", rc);
  kmsg_mark("SMS qmi inited ERROR");
  return -1;
}

int vant_sms_pal_deinit(int32_t, int32_t)
{
  vant_sms_pal_state &st = vant_sms_pal_get_state();
  // A second call finds no client and just returns 0; both arguments are ignored.
  if (st.client) {
    qmi_client_release(st.client);
    st.client = nullptr;
  }
  return 0;
}

int vant_sms_pal_event_register(vant_sms_pal_event_cb cb, int32_t user)
{
  return vant_pal_event_register(&vant_sms_pal_get_state().event_list, cb, user);
}

int vant_sms_pal_event_unregister(vant_sms_pal_event_cb cb)
{
  return vant_pal_event_unregister(&vant_sms_pal_get_state().event_list, cb);
}

void vant_sms_qmi_ind_cb(qmi_client_type handle, unsigned int msg_id, void *ind_buf,
                         unsigned int ind_len, void *)
{
  switch (msg_id) {
  case QMI_WMS_EVENT_REPORT_IND_V01: {
    // Decoded into a heap object that is deleted once the event report has been handled.
    auto *ind = new wms_event_report_ind_msg_v01{};
    if (decode(handle, msg_id, ind_buf, ind_len, *ind))
      on_event_report(*ind);
    delete ind;
    break;
  }
  case QMI_WMS_MEMORY_FULL_IND_V01: {
    wms_memory_full_ind_msg_v01 ind{};
    if (!decode(handle, msg_id, ind_buf, ind_len, ind))
      break;
    VANT_LOG(VANT_LOG_INFO, "WMS memory full: storage %u mode %u\n", ind.storage_type,
             ind.message_mode);
    // Memory-full reports for storage above WMS_STORAGE_TYPE_NV_V01 are logged but not posted.
    if (ind.storage_type > WMS_STORAGE_TYPE_NV_V01)
      break;
    auto *s = static_cast<int32_t *>(malloc(sizeof(int32_t)));
    VANT_CHECK_ALLOC(s);
    *s = int32_t(ind.storage_type);
    post(VANT_SMS_PAL_EVENT_MEMORY_FULL, s, sizeof *s);
    break;
  }
  case QMI_WMS_TRANSPORT_LAYER_INFO_IND_V01: {
    wms_transport_layer_info_ind_msg_v01 ind{};
    if (!decode(handle, msg_id, ind_buf, ind_len, ind))
      break;
    VANT_LOG(VANT_LOG_INFO, "WMS transport layer: registered %d\n", ind.registered_ind);
    // Posted without data; a receiver learns the state through vant_sms_pat_query_ready_status.
    post(VANT_SMS_PAL_EVENT_SERVICE_STATUS, nullptr, 0);
    break;
  }
  case QMI_WMS_TRANSPORT_NW_REG_INFO_IND_V01: {
    wms_transport_nw_reg_info_ind_msg_v01 ind{};
    if (!decode(handle, msg_id, ind_buf, ind_len, ind))
      break;
    VANT_LOG(VANT_LOG_INFO, "WMS network registration: %u\n", ind.transport_nw_reg_status);
    post(VANT_SMS_PAL_EVENT_SERVICE_STATUS, nullptr, 0);
    break;
  }
  case QMI_WMS_SERVICE_READY_IND_V01: {
    wms_service_ready_ind_msg_v01 ind{};
    if (!decode(handle, msg_id, ind_buf, ind_len, ind))
      break;
    VANT_LOG(VANT_LOG_INFO, "WMS service ready: %u\n", ind.ready_status);
    // Cached so that a later query answers without a QMI request.
    vant_sms_pal_get_state().ready_status = int32_t(ind.ready_status);
    post(VANT_SMS_PAL_EVENT_SERVICE_STATUS, nullptr, 0);
    break;
  }
  default:
    VANT_LOG(VANT_LOG_INFO, "Info, unknown the indication msg_id: %d.\n", msg_id);
    break;
  }
}

int vant_sms_pat_query_ready_status(int32_t *ready)
{
  vant_sms_pal_state &st = vant_sms_pal_get_state();
  // A null pointer returns 0 without querying.
  if (!ready)
    return 0;
  // A cached nonzero status answers at once.
  if (st.ready_status != 0) {
    *ready = 1;
    return 0;
  }
  // The transport-layer and network-registration answers are only logged; only the service-ready
  // answer changes the state.
  wms_get_transport_layer_resp_msg_v01 tl{};
  if (vant_sms_pal_request("QMI_WMS_GET_TRANSPORT_LAYER_INFO_REQ_V01",
                           QMI_WMS_GET_TRANSPORT_LAYER_INFO_REQ_V01, nullptr, 0, &tl, sizeof tl) == 0)
    VANT_LOG(VANT_LOG_INFO, "transport layer registered: %d/%d\n", tl.registered_ind_valid,
             tl.registered_ind);
  wms_get_transport_nw_reg_resp_msg_v01 nw{};
  if (vant_sms_pal_request("QMI_WMS_GET_TRANSPORT_NW_REG_INFO_REQ_V01",
                           QMI_WMS_GET_TRANSPORT_NW_REG_INFO_REQ_V01, nullptr, 0, &nw, sizeof nw) == 0)
    VANT_LOG(VANT_LOG_INFO, "transport network registration: %d/%u\n",
             nw.transport_nw_reg_status_valid, nw.transport_nw_reg_status);
  wms_get_service_ready_status_resp_msg_v01 sr{};
  if (vant_sms_pal_request("QMI_WMS_GET_SERVICE_READY_STATUS_REQ_V01",
                           QMI_WMS_GET_SERVICE_READY_STATUS_REQ_V01, nullptr, 0, &sr,
                           sizeof sr) == 0 &&
      sr.ready_status_valid) {
    st.ready_status = int32_t(sr.ready_status);
    st.ready_status_valid = 1;
  }
  *ready = st.ready_status == 0 && st.ready_status_valid ? 0 : 1;
  return 0;
}
