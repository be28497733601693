// The m2m client: creation, release, the event list, the report switch and W_DISABLE.
#include "vant_m2m_pal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "safe_list.h"
#include "vant_log.h"
#include "vant_m2m_pal_internal.h"
#include "vant_pal_event.h"

namespace {

// Keeps the daemon's single client of the m2m QMI service and the list of event listeners.
// early_init builds the record under g_create_mu, registers it and publishes the handle through
// g_ready with release order. It then switches reports on and, after unlocking, sends W_DISABLE
// with the software radio state. Request functions read g_ready with acquire order and return -1
// while it is null. A failed allocation, service lookup or registration ends the process, and
// deinit empties g_ready before it unregisters and frees the record.
std::mutex g_create_mu;                       // held while the client is made or released
vant_qmi_info *g_info = nullptr;              // under g_create_mu
std::atomic<qmi_client_type> g_ready{nullptr};  // the handle once the client is ready

std::mutex g_init_mu;
bool g_inited = false;  // under g_init_mu

// The list is built and initialised inside a function-local static, so this happens once and
// thread-safely before any register, unregister or post uses it.
safe_list *event_list()
{
  static safe_list *list = [] {
    static safe_list l;
    safe_list_init(&l);
    return &l;
  }();
  return list;
}

// A client that cannot be made leaves the daemon without its modem services: stop here.
[[noreturn]] void crash(int line)
{
  VANT_LOG(VANT_LOG_ERR, "need crash here\n");
  printf("%s, line: %d\n", "vant-app-pal/src/qualcomm/vant_m2m_pal/vant_m2m_pal", line);
  fflush(stdout);
  abort();
}

// Drops a record that failed to become a client (creation mutex held by the caller's lock).
[[noreturn]] void creation_failed(std::unique_lock<std::mutex> &lock, int line)
{
  // g_info is cleared and the lock released before the free, so no other caller can reach the
  // record being freed.
  vant_qmi_info *info = g_info;
  g_info = nullptr;
  lock.unlock();
  free(info);
  crash(line);
}

}  // namespace

qmi_client_type vant_m2m_client_ready(void)
{
  return g_ready.load(std::memory_order_acquire);
}

qmi_client_type vant_m2m_client_lazy(void)
{
  // Creates the client only when none is ready; early_init itself returns at once if another
  // caller has already finished.
  if (!vant_m2m_client_ready())
    vant_m2m_pal_early_init();
  return vant_m2m_client_ready();
}

int vant_m2m_send(qmi_client_type client, unsigned msg_id, const void *req, unsigned req_len,
                  void *resp, unsigned resp_len, unsigned timeout_ms)
{
  return qmi_client_send_msg_sync(client, msg_id, req, req_len, resp, resp_len, timeout_ms);
}

int vant_m2m_pal_early_init(void)
{
  std::unique_lock<std::mutex> lock(g_create_mu);
  // A second call returns 0 without making another client.
  if (g_info && g_info->inited) {
    VANT_LOG(VANT_LOG_ERR, "vant m2m qmi already init.\n");
    return 0;
  }
  auto *info = static_cast<vant_qmi_info *>(calloc(1, sizeof(vant_qmi_info)));
  if (!info) {
    VANT_LOG(VANT_LOG_CRIT, "Error, VANT_MALLOC vant qmi info failed.\n");
    lock.unlock();
    crash(__LINE__);
  }
  g_info = info;
  info->ind_cb = vant_qmi_m2m_ind_handler;
  info->ind_cb_data = nullptr;
  info->service_object = vant_m2m_get_service_object_internal_v01(1, 1, 6);
  if (!info->service_object) {
    VANT_LOG(VANT_LOG_CRIT, "Error, get vant serivce object failed2.\n");
    creation_failed(lock, __LINE__);
  }
  VANT_LOG(VANT_LOG_DEBUG, "!!!vant_m2m_get_service_object_v01 OK.!!!\n");
  info->client = nullptr;
  if (vant_qmi_register(info, 0) != 0) {
    VANT_LOG(VANT_LOG_CRIT, "Error, register vant qmi client failed.\n");
    creation_failed(lock, __LINE__);
  }
  info->inited = 1;
  // Published only after registration, so readers never get a half-made client.
  g_ready.store(info->client, std::memory_order_release);
  // Called while the lock is held, and it reads the g_ready value just stored.
  vant_m2m_event_report_register();
  // The lock is released before the radio query and the W_DISABLE request.
  lock.unlock();

  int state = get_radio_state_info();
  uint8_t sw;
  // With no radio state, sw is 1; otherwise the low byte of the state is sent.
  if (state == -1) {
    VANT_LOG(VANT_LOG_CRIT, "Error, get_radio_state_info so set sw is 1.\n");
    sw = 1;
  } else {
    sw = static_cast<uint8_t>(state & 0xff);
  }
  // A failed W_DISABLE is only logged, and the result is still 0.
  if (vant_m2m_pal_set_w_disable(1, sw) != 0)
    VANT_LOG(VANT_LOG_CRIT, "Error, Send radio_state info .\n");
  return 0;
}

int vant_m2m_pal_init(void)
{
  std::lock_guard<std::mutex> lock(g_init_mu);
  if (g_inited)
    return 0;
  int rc = vant_m2m_pal_early_init();
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_m2m_pal_early_init falid:ret=%d\n", rc);
  // Set whatever rc is, so later calls never retry.
  g_inited = true;
  return 0;
}

int vant_m2m_pal_deinit(void)
{
  {
    std::lock_guard<std::mutex> lock(g_create_mu);
    if (!g_info)
      return -1;
    // Cleared first, so vant_m2m_client_ready returns null before the client is unregistered.
    g_ready.store(nullptr, std::memory_order_release);
    vant_qmi_unregister(g_info);
    free(g_info);
    g_info = nullptr;
  }
  // Listeners are cleared outside the creation lock.
  vant_pal_event_list_clear(event_list());
  return 0;
}

int vant_m2m_pal_event_register(vant_m2m_event_cb cb, int32_t user)
{
  return vant_pal_event_register(event_list(), cb, user);
}

int vant_m2m_pal_event_unregister(vant_m2m_event_cb cb)
{
  return vant_pal_event_unregister(event_list(), cb);
}

void vant_m2m_post_event(int32_t event, void *data, int32_t len)
{
  vant_pal_post_event(event_list(), event, data, len);
}

int vant_m2m_event_report_register(void)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  vant_m2m_set_event_report_req_msg_v01 req;
  // Sets every byte of the request to 1, valid flags and values alike.
  memset(&req, 1, sizeof req);  // every report of the service on
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_SHORT_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "qmi_m2m_event_report_register fail\r\n");
    return -1;
  }
  return 0;
}

int vant_m2m_pal_set_w_disable(uint8_t w_disable, uint8_t sw)
{
  VANT_LOG(VANT_LOG_DEBUG, "vant_w_disable_pal_send_msg\n");
  VANT_LOG(VANT_LOG_DEBUG, "req.w_disable is %d\n", w_disable);
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  // Both values go to the modem unchanged.
  vant_m2m_w_disable_req_msg_v01 req{w_disable, sw};
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_W_DISABLE_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_W_DISABLE_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "result:%d, error:0x%x\n", int(resp.resp.result), resp.resp.error);
    return -1;
  }
  return 0;
}
