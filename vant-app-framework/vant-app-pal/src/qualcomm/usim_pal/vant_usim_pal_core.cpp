// The adapter's UIM client, its event registration and the indications it turns into events.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_log.h"
#include "vant_shell.h"
#include "vant_usim_pal.h"

namespace {

constexpr int kInitAttempts = 10;
// The mask has exactly the two events that vant_uim_qmi_ind_cb dispatches: card status and
// physical slot status.
constexpr uint32_t kEventMask = UIM_EVENT_CARD_STATUS_BIT_V01 | UIM_EVENT_PHYSICAL_SLOT_STATUS_BIT_V01;

// Made once on the usim thread; the start-up check reads it from the main thread.
std::atomic<qmi_client_type> g_client{nullptr};
// Registration, unregistration and posting all go through this list.
safe_list g_event_list;  // vant_pal_event_node records

// Writes a marker line into the kernel log through a shell echo. snprintf cuts a long text to fit
// the 128-byte command.
void kmsg_mark(const char *text)
{
  char cmd[128];
  snprintf(cmd, sizeof cmd, "echo vant:%s > /dev/kmsg", text);
  vant_shell_run(cmd);
}

int client_init_once(void)
{
  // A null service object fails the attempt before any client is made, and the caller retries.
  qmi_idl_service_object_type svc = uim_get_service_object_internal_v01(1, 0x61, 6);
  if (!svc) {
    VANT_LOG(VANT_LOG_ERR, "UIM service object(uim) not available.\n");
    return -1;
  }
  qmi_client_os_params os{};
  qmi_client_type handle = nullptr;
  // The indication callback is bound here without cb_data, so every indication of this client
  // arrives in vant_uim_qmi_ind_cb.
  int rc = qmi_client_init_instance(svc, QMI_CLIENT_INSTANCE_ANY, vant_uim_qmi_ind_cb, nullptr, &os,
                                    VANT_UIM_TIMEOUT_MS, &handle);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Failed to init UIM qmi client, error code: %d.\n", rc);
    // A handle left by a failed init is released, so the next attempt starts fresh.
    if (handle)
      qmi_client_release(handle);
    return -1;
  }
  // The handle is stored only after a successful init. vant_usim_pal_send therefore sees either
  // null, and returns QMI_INTERNAL_ERR, or an initialized client.
  g_client.store(handle);
  return 0;
}

// Calls every registered callback with the payload, then frees it.
void post(int32_t event, void *payload, int32_t len)
{
  // With no listener nobody would receive the payload, so it is freed here and nothing is posted.
  if (safe_list_count(&g_event_list) == 0) {
    VANT_LOG(VANT_LOG_ERR, "get list_node_link from vant_usim_event_list failed.\n");
    free(payload);
    return;
  }
  vant_pal_post_event(&g_event_list, event, payload, len);
}

// Decodes an indication whose part is valid (the flag the record names); logs and gives false
// otherwise.
template <typename Msg>
bool decode(qmi_client_type handle, unsigned msg_id, void *ind, unsigned ind_len, Msg &msg,
            uint8_t Msg::*valid, const char *invalid, const char *what)
{
  int rc = qmi_client_message_decode(handle, QMI_IDL_INDICATION, msg_id, ind, ind_len, &msg, sizeof msg);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "UIM status change ind decode failed err :%d\n", rc);
    return false;
  }
  // A pointer to member selects the validity flag, so one decoder serves both indication types.
  if (msg.*valid != 1) {
    VANT_LOG(VANT_LOG_ERR, "%s", invalid);
    VANT_LOG(VANT_LOG_ERR, "%s", what);
    return false;
  }
  return true;
}

void on_card_status(qmi_client_type handle, unsigned msg_id, void *ind, unsigned ind_len)
{
  // The payload is allocated before the decode and freed on each failure path below, so a rejected
  // indication does not leak it.
  auto *payload = static_cast<int32_t *>(malloc(sizeof(int32_t)));
  if (!payload) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC usim card info data.\n");
    return;
  }
  uim_status_change_ind_msg_v01 msg{};
  if (!decode(handle, msg_id, ind, ind_len, msg, &uim_status_change_ind_msg_v01::card_status_valid,
              "Card status invalid.\n", "Error, decode card status change ind message.\n")) {
    free(payload);
    return;
  }
  // Only the first application of the first card contributes to the event; other cards and
  // applications are ignored.
  const uim_app_info_type_v01 &app = msg.card_status.card_info[0].app_info[0];
  *payload = static_cast<int32_t>(app.app_state);
  VANT_LOG(VANT_LOG_INFO, "app state: %d, app type: %d.\n", static_cast<int>(app.app_state),
           static_cast<int>(app.app_type));
  post(E_VANT_USIM_EVENT_CARD_STATUS_IND, payload, sizeof *payload);
}

void on_slot_status(qmi_client_type handle, unsigned msg_id, void *ind, unsigned ind_len)
{
  auto *payload = static_cast<vant_usim_slot_info *>(calloc(1, sizeof(vant_usim_slot_info)));
  if (!payload) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC usim card info data.\n");
    return;
  }
  uim_slot_status_change_ind_msg_v01 msg{};
  if (!decode(handle, msg_id, ind, ind_len, msg, &uim_slot_status_change_ind_msg_v01::physical_slot_status_valid,
              "Slot status invalid.\n", "Error, decode slot status change ind message.\n")) {
    free(payload);
    return;
  }
  vant_usim_slot_info info{};
  // The count is clamped to the IDL array size before processing. A count of 0 makes
  // vant_usim_proc_slot_info return 3, so no event is posted.
  uint32_t count = msg.physical_slot_status_len;
  if (count > QMI_UIM_PHYSICAL_SLOTS_MAX_V01)
    count = QMI_UIM_PHYSICAL_SLOTS_MAX_V01;
  int rc = vant_usim_proc_slot_info(msg.physical_slot_status, &info, static_cast<int>(count));
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "UIM proc slot status failed, error: %d.\n", rc);
    VANT_LOG(VANT_LOG_ERR, "Error, decode slot status change ind message.\n");
    free(payload);
    return;
  }
  *payload = info;
  VANT_LOG(VANT_LOG_INFO, "active slot index is %d.\n", payload->active_slot);
  post(E_VANT_USIM_EVENT_SLOT_STATUS_IND, payload, sizeof *payload);
}

}  // namespace

qmi_client_type vant_usim_pal_client(void)
{
  return g_client.load();
}

int vant_usim_pal_send(unsigned msg_id, const void *req, unsigned req_len, void *resp, unsigned resp_len,
                       unsigned timeout_ms)
{
  qmi_client_type client = vant_usim_pal_client();
  // Without a client, the call returns QMI_INTERNAL_ERR instead of handing a null handle to the
  // transport.
  return client ? qmi_client_send_msg_sync(client, msg_id, req, req_len, resp, resp_len, timeout_ms) : QMI_INTERNAL_ERR;
}

int vant_usim_pal_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "UIM pal init start...\n");
  // When a client already exists, the loop is skipped and only the registration is sent again.
  // Each failed attempt sleeps one second, except the tenth, which returns -1 at once. A complete
  // failure therefore sleeps 9 times.
  for (int left = kInitAttempts; g_client.load() == nullptr;) {
    if (client_init_once() == 0)
      break;
    VANT_LOG(VANT_LOG_ERR, "UIM qmi client init failed, error code: %d.\n", -1);
    if (--left == 0) {
      VANT_LOG(VANT_LOG_ERR, "Error, vant_qmi_uim_client_init\n");
      kmsg_mark("usim qmi inited ERROR");
      return -1;
    }
    sleep(1);
  }
  VANT_LOG(VANT_LOG_INFO, "UIM client inited success, handle %p\n", static_cast<void *>(g_client.load()));
  kmsg_mark("usim qmi inited OK");

  uim_event_reg_req_msg_v01 req{};
  req.event_mask = kEventMask;
  uim_event_reg_resp_msg_v01 resp{};
  // Only the transport code decides the result; the response's own result field is not examined.
  int rc = qmi_client_send_msg_sync(g_client.load(), QMI_UIM_EVENT_REG_REQ_V01, &req, sizeof req, &resp,
                                    sizeof resp, VANT_UIM_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "UIM qmi event register failed, error code: %d.\n", rc);
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "UIM event register success, event mask: %d\n", static_cast<int>(resp.event_mask));
  VANT_LOG(VANT_LOG_INFO, "UIM pal init success...\n");
  return 0;
}

// The client and the event list are kept for the life of the process.
int vant_usim_pal_deinit(void)
{
  return 0;
}

int vant_usim_pal_event_register(vant_pal_event_cb cb, int32_t user)
{
  if (!cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL.\n");
    return 3;
  }
  int rc = vant_pal_event_register(&g_event_list, cb, user);
  if (rc == 0)
    VANT_LOG(VANT_LOG_INFO, "push new_event_node to vant_usim_event_list sucessfully.\n");
  // Any non-zero code from the shared registration becomes 1.
  return rc == 0 ? 0 : 1;
}

int vant_usim_pal_event_unregister(vant_pal_event_cb cb)
{
  if (!cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL\n");
    return -1;
  }
  // The outcome of the removal is not examined, so the result is 0 even when cb was never
  // registered.
  vant_pal_event_unregister(&g_event_list, cb);
  return 0;
}

void vant_uim_qmi_ind_cb(qmi_client_type handle, unsigned msg_id, void *ind, unsigned ind_len, void *)
{
  VANT_LOG(VANT_LOG_INFO, "UIM indcation coming, ind msg id :0x%x\n", msg_id);
  // Indications are dispatched by message id; other ids are only logged.
  if (msg_id == QMI_UIM_STATUS_CHANGE_IND_V01)
    on_card_status(handle, msg_id, ind, ind_len);
  else if (msg_id == QMI_UIM_SLOT_STATUS_CHANGE_IND_V01)
    on_slot_status(handle, msg_id, ind, ind_len);
  else
    VANT_LOG(VANT_LOG_ERR, "Info, unknown the indication msg_id: %d.\n", static_cast<int>(msg_id));
}
