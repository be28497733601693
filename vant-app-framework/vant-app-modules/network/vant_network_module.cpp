// The network module's frame: its tables, its state, start-up and shutdown, and the adapter
// events that become its indications.
#include <cstring>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_network.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_module.h"
#include "vant_network_internal.h"

// This state is shared by every network act and the adapter callbacks: semaphores, data-manager
// handle, last PS state, detach flag, scan flag and URC modes.
vant_network_module_state g_network;

namespace {

constexpr uint32_t kStackSize = 0x10000;

// The act number is the position in this table, as the trailing comments show. Inserting an entry
// shifts every act after it.
const vant_act_handler k_acts[NETWORK_ACT_COUNT] = {
    vant_network_register,                        // 0
    vant_network_get_sig,                         // 1
    vant_network_set_nrcfg_info,                  // 2
    vant_network_get_nrcfg_info,                  // 3
    vant_network_get_network_info,                // 4
    vant_network_get_network_regitst_state,       // 5
    vant_network_scan_network,                    // 6
    vant_network_get_scan_network_result,         // 7
    vant_network_get_scan_network_result_count,   // 8
    vant_network_get_network_settings,            // 9
    vant_network_set_network_settings,            // 10
    vant_network_set_network_state_report_mode,   // 11
    vant_network_get_unsolicited_mode,            // 12
    vant_network_async_scan_network,              // 13
    vant_network_get_network_info_list,           // 14
    vant_network_get_basic_msg,                   // 15
    vant_network_ping,                            // 16
    vant_network_test,                            // 17
    vant_network_set_ue_mode,                     // 18
    vant_network_get_ue_mode,                     // 19
    vant_network_set_attach_state,                // 20
    vant_network_get_attach_state,                // 21
    vant_network_get_cell_info,                   // 22
    vant_network_set_format_mode,                 // 23
    vant_network_set_mode_state,                  // 24
    vant_network_get_emm_cause,                   // 25
};

// Elements 0x40000 to 0x40080: strings and one integer list, integers otherwise.
vant_data_ele_info g_elements[NETWORK_ELE_COUNT];

// Every element starts as int32, identified by `vant_network_id` of its index. Then the 13 listed
// indices become strings and 0x6E becomes an int32 array. This must run before the table is
// registered in early init.
void fill_elements()
{
  static const uint32_t strings[] = {0x00, 0x02, 0x03, 0x23, 0x24, 0x5E, 0x61,
                                     0x63, 0x6D, 0x71, 0x78, 0x7B, 0x7C};
  for (uint32_t n = 0; n < NETWORK_ELE_COUNT; n++)
    g_elements[n] = {vant_network_id(n), VANT_DATA_INT32, 0};
  for (uint32_t n : strings)
    g_elements[n].type = VANT_DATA_STRING;
  g_elements[0x6E].type = VANT_DATA_INT32_ARRAY;
}

// Each entry built by this macro is a 4-byte int32 setting under section "NETWORK" with default 0.
// Only the ping target below is a string.
#define NETWORK_ITEM(id, key) {static_cast<int32_t>(id), {"NETWORK", key, 0}, 0, VANT_DM_TYPE_INT32, 4}

// The data manager keeps pointers into this table and writes its working types.
vant_dm_def_item g_items[] = {
    NETWORK_ITEM(NETWORK_DATA_BAND_PREF_ID, "BAND_PREF"),
    NETWORK_ITEM(NETWORK_DATA_RAT_PREF_ID, "RAT_PREF"),
    NETWORK_ITEM(NETWORK_DATA_MODE_PREF_ID, "MODE_PREF"),
    {static_cast<int32_t>(NETWORK_DATA_PING_TARGET_ID), {"NETWORK", "PING_DEFAULT_TARGET", 0},
     VANT_NETWORK_PING_DEFAULT_TARGET, VANT_DM_TYPE_STRING, 0},
    VANT_DM_DEF_ITEM_END,
};

// These are the listener slots that `vant_oem_register_ind` receives through `g_ind_source`, one
// per network indication.
vant_ind_listener *g_ind_lists[NETWORK_IND_COUNT];
ind_list_info g_ind_source = {g_ind_lists, VANT_NETWORK_MODULE_ID, NETWORK_IND_COUNT};

void on_init(ind_data *ind)
{
  vant_network_init_handle(ind);
}

void on_msg(ind_data *ind)
{
  vant_app_network_msg_handle(ind);
}

// Routes each indication id to a handler. `SELF_INIT` starts the adapters; the three event
// indications go to `vant_app_network_msg_handle`.
const vant_ind_cb_row k_ind_rows[] = {
    {VANT_NETWORK_MODULE_ID, NETWORK_IND_SELF_INIT, on_init},
    {VANT_NETWORK_MODULE_ID, NETWORK_IND_REGISTRATION, on_msg},
    {VANT_NETWORK_MODULE_ID, NETWORK_IND_NSA_STATUS, on_msg},
    {VANT_NETWORK_MODULE_ID, NETWORK_IND_SCAN_RESULT, on_msg},
};
constexpr int32_t kIndRowCount = sizeof k_ind_rows / sizeof k_ind_rows[0];

// A null payload is always raised with length 0, whatever `len` says.
void raise(int32_t id, void *data, int32_t len)
{
  ind_data ind = {VANT_NETWORK_MODULE_ID, id, data, data ? len : 0};
  vant_oem_ind(&ind);
}

}  // namespace

// Callers treat a null return as failure and return 1.
vant_act_rsp_msg *vant_network_new_rsp(vant_act_ctx *ctx, int32_t count, int32_t capacity)
{
  // The module thread frees what the context holds once the act has returned.
  ctx->rsp = vant_build_act_rsp_msg(count, capacity);
  return ctx->rsp;
}

// The record is zeroed and the registration parts are always requested. Serving-cell and signal
// data are requested only when asked for. The query goes to the active subscription.
void vant_network_query(vant_network_info &info, bool serving, bool signal)
{
  memset(&info, 0, sizeof info);
  info.serving.req_flag = serving ? 1 : 0;
  info.reg_req_flag = 1;
  info.reg.ps.req_flag = 1;
  info.reg.cs.req_flag = 1;
  info.signal.req_flag = signal ? 1 : 0;
  vant_network_pal_get_network_info(vant_network_pal_get_active_sub(), &info);
}

// The timeout is `NETWORK_WAIT_SECONDS`. Callers compare the result with `VANT_CMN_SEM_OK` and
// `VANT_CMN_SEM_TIMEOUT`.
int vant_network_wait(vant_cmn_sem *sem)
{
  timeval limit = {NETWORK_WAIT_SECONDS, 0};
  return vant_cmn_sem_timedwait(sem, &limit);
}

// Registers the element table, the indication source and its callbacks, then the semaphores, the
// module thread and the data-manager items. Each failure is only logged, and the function always
// returns 0.
int vant_app_network_early_init(void)
{
  fill_elements();
  int rc = vant_module_data_ele_info_register(VANT_NETWORK_MODULE_ID, g_elements, NETWORK_ELE_COUNT);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "NETWORK parameters info register failed:ret=%d\n", rc);
  rc = vant_oem_register_ind(&g_ind_source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind faild:ret=%d\n", rc);
  VANT_LOG(VANT_LOG_INFO, "vant_network_ind_cb_init start...,count is %d\n", kIndRowCount);
  for (int32_t i = 0; i < kIndRowCount; i++) {
    rc = vant_oem_register_ind_cb(&k_ind_rows[i], VANT_NETWORK_MODULE_ID);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, i);
  }
  // Both semaphores are initialized before the module thread is created and before the adapters
  // are started. Acts wait on them, and adapter events post them.
  vant_cmn_sem_init(&g_network.reg_sem);
  vant_cmn_sem_init(&g_network.scan_sem);
  rc = vant_module_create(VANT_NETWORK_MODULE_ID, "network", kStackSize, k_acts, NETWORK_ACT_COUNT,
                          k_ind_rows, kIndRowCount);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "NETWORK module create failed,ret=%d\n", rc);
  vant_dm_reg_def_items(g_items);
  // The handle is copied by value into `g_network.dm` and then freed. If creation fails, `dm`
  // keeps its zero-initialized state.
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    g_network.dm = *h;
    vant_dm_ops_free(h);
  }
  return 0;
}

// Only raises `SELF_INIT`. The adapters are started when `k_ind_rows` routes that indication to
// `vant_network_init_handle`.
int vant_app_network_init(void)
{
  raise(NETWORK_IND_SELF_INIT, nullptr, 0);
  return 0;
}

int vant_app_network_exit(void)
{
  VANT_LOG(VANT_LOG_INFO, "app network resource clean.\n");
  return vant_network_pal_deinit();
}

// Indications of other modules return 0 silently. A null pointer or a different network id returns
// 3. Adapter start-up failures are logged but still return 0.
int vant_network_init_handle(ind_data *ind)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  if (ind->m_id != VANT_NETWORK_MODULE_ID)
    return 0;
  if (ind->ind_id != NETWORK_IND_SELF_INIT) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown indication id:%d.\n", ind->ind_id);
    return 3;
  }
  int rc = vant_network_pal_init();
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_network_pal_init faild:ret=%d\n", rc);
  // From here on, registration and scan events from the adapter arrive in
  // `vant_network_msg_process`.
  rc = vant_network_pal_event_register(vant_network_msg_process, 0);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_data_pal_event_register faild:ret=%d\n", rc);
  rc = vant_m2m_pal_init();
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_m2m_pal_init falid:ret=%d\n", rc);
  VANT_LOG(VANT_LOG_INFO, "network register m2m event callback.\n");
  if (vant_m2m_pal_event_register(vant_network_m2m_msg_process, 0) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, register m2m event callback.\n");
  return 0;
}

// Turns adapter events into network indications. It also wakes acts that wait: `reg_sem` for
// manual registration and `scan_sem` for a synchronous scan.
int vant_network_msg_process(uint32_t event, void *data, int32_t len, int32_t)
{
  VANT_LOG(VANT_LOG_DEBUG, "NETWORK module callback event:%d.\n", int(event));
  switch (event) {
  case VANT_NETWORK_EVENT_REGISTRATION: {
    // A payload shorter than a registration record is rejected before its PS state is read.
    if (!data || len < int32_t(sizeof(vant_network_reg_record)))
      return -1;
    int32_t ps = static_cast<const vant_network_reg_record *>(data)->ps.state;
    g_network.last_ps_value = ps;
    // Only PS state 1 posts the semaphore, but every state is recorded for the mode-4 fallback in
    // `select_operator`.
    if (ps == 1)
      vant_cmn_sem_post(&g_network.reg_sem);
    raise(NETWORK_IND_REGISTRATION, data, len);
    return 0;
  }
  case VANT_NETWORK_EVENT_SCAN:
    // The scan indication is raised before the waiter in `vant_network_scan_network` is woken.
    raise(NETWORK_IND_SCAN_RESULT, data, len);
    vant_cmn_sem_post(&g_network.scan_sem);
    return 0;
  default:
    VANT_LOG(VANT_LOG_DEBUG, "Info, unknown network msg event: %d.\n", int(event));
    return -1;
  }
}

// Only the NSA-status event is forwarded. Every other m2m event returns -1.
int vant_network_m2m_msg_process(uint32_t event, void *data, int32_t len, int32_t)
{
  VANT_LOG(VANT_LOG_DEBUG, "NETWORK module callback event:%d.\n", int(event));
  if (event != VANT_M2M_EVENT_NSA_STATUS) {
    VANT_LOG(VANT_LOG_DEBUG, "Info, unknown network msg event: %d.\n", int(event));
    return -1;
  }
  raise(NETWORK_IND_NSA_STATUS, data, len);
  return 0;
}

// Runs for the three event indications. A null pointer or a foreign module id returns 3; any
// network indication returns 0.
int vant_app_network_msg_handle(ind_data *ind)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  if (ind->m_id != VANT_NETWORK_MODULE_ID) {
    VANT_LOG(VANT_LOG_ERR, "Error, dot not indication right.\n");
    return 3;
  }
  VANT_LOG(VANT_LOG_DEBUG, "msg id = %d.\n", ind->ind_id);
  switch (ind->ind_id) {
  case NETWORK_IND_NSA_STATUS:
    // Only the first payload byte is used as the NSA status. An empty payload is ignored.
    if (ind->data && ind->size >= 1) {
      uint8_t status = *static_cast<const uint8_t *>(ind->data);
      vant_network_pal_set_nsa_status(status);
      VANT_LOG(VANT_LOG_INFO, "nsa_status = %d", status);
    }
    return 0;
  case NETWORK_IND_SCAN_RESULT:
    vant_network_scan_urc(ind);
    return 0;
  case NETWORK_IND_REGISTRATION:
    vant_network_registration_urcs();
    return 0;
  default:
    return 0;
  }
}

int vant_network_test(vant_act_ctx *)
{
  VANT_LOG(VANT_LOG_INFO, " vant_network_test!\n");
  return 0;
}
