// The pm module's frame: its tables, start-up, the set-up on its own thread and the indications.
#include <cstring>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_pm.h"
#include "vant_pm_internal.h"
#include "vant_pm_pal.h"

// Holds the power-management module's shared state and wires it into the framework. The shared
// state is the lock, the settings store, the timing and wrim tables, the wake-host settings and
// the timers. vant_pm_early_init declares the module's indication source and its parameter
// elements. vant_pm_init registers the indication rows, creates the module with the locked action
// table, then raises PAL_INIT, and handling that runs vant_pm_setup. A PAL_START indication
// readies the platform layer and registers vant_pm_msg_process, which turns platform event 1 into
// PAL_MSG, relayed as an 8-byte STATE indication. Every act and indication callback runs under
// g_pm_lock.
std::mutex g_pm_lock;
vant_dm_handle g_pm_dm;
// Same values as the DELAY_OUT_TIME, DELAY_IN_TIME and SLEEP_TIME defaults below, so timings hold
// before vant_pm_setup reads the store.
vant_pm_time_cfg g_pm_time_cfg = {200, 200, 2000};
// Row picked by wake-up type in vant_app_pm_start_wake_host: type 3 gives row 1 (a 150 ms pulse),
// type 4 gives row 2 (0, no pulse), anything else gives row 0 (1000 ms).
vant_pm_wrim_row vant_pm_wrim_table[3] = {{0, 1000}, {1, 150}, {2, 0}};
int32_t g_pm_wake_host_mode;
int32_t g_pm_wake_host_level;
int32_t g_pm_s24_value;
// enable, level and interval are replaced from the store in vant_pm_setup; the name is what
// vant_app_pm_ap_ready_name_match compares against.
vant_pm_ap_ready_cfg g_pm_ap_ready_cfg = {"APREADY", 0, 0, 1000};
vant_pm_timer g_pm_delay_out_timer, g_pm_sleep_timer, g_pm_s24_timer, g_pm_ap_ready_timer, g_pm_wrim_timer;

namespace {

constexpr uint32_t kStackSize = 0x10000;
// Element type codes used when g_elements is filled: every pm element is an int32 except
// E_PM_PARAM_S24_TEXT.
constexpr uint32_t kInt32 = 2;
constexpr uint32_t kString = 4;

// Every act runs under the module lock, as the timer handlers do.
template <vant_act_handler F>
int locked(vant_act_ctx *ctx)
{
  std::lock_guard<std::mutex> hold(g_pm_lock);
  return F(ctx);
}

const vant_act_handler k_acts[PM_ACT_COUNT] = {
    locked<vant_app_pm_get_batstate>,         locked<vant_app_pm_get_pwrstate>,
    locked<vant_app_pm_set_pwrstate>,         locked<vant_app_pm_ft_sleep_enter>,
    locked<vant_app_pm_set_sleep_config>,     locked<vant_app_pm_get_sleep_config>,
    locked<vant_app_pm_set_wake_host_config>, locked<vant_app_pm_get_wake_host_config>,
    locked<vant_app_pm_set_gtpmtime_config>,  locked<vant_app_pm_get_gtpmtime_config>,
    locked<vant_app_pm_set_wrim_config>,      locked<vant_app_pm_get_wrim_config>,
    locked<vant_app_pm_set_s24_config>,       locked<vant_app_pm_get_s24_config>,
    locked<vant_app_pm_set_slpmode_config>,   locked<vant_app_pm_get_slpmode_config>,
};

vant_data_ele_info g_elements[E_PM_ELE_COUNT];

#define PM_ITEM(id, key, def) \
  { id, {"PM", key, 0}, def, VANT_DM_TYPE_INT32, 4 }
vant_dm_def_item g_items[] = {
    PM_ITEM(PM_DATA_SLEEP_MODE_ID, "SLEEP_MODE", 0),
    PM_ITEM(PM_DATA_SLEEP_LEVEL_ID, "SLEEP_LEVEL", 0),
    PM_ITEM(PM_DATA_DELAY_OUT_TIME_ID, "DELAY_OUT_TIME", 200),
    PM_ITEM(PM_DATA_DELAY_IN_TIME_ID, "DELAY_IN_TIME", 200),
    PM_ITEM(PM_DATA_SLEEP_TIME_ID, "SLEEP_TIME", 2000),
    PM_ITEM(PM_DATA_APREADY_EN_ID, "APREADY_EN", 0),
    PM_ITEM(PM_DATA_APREADY_LEVEL_ID, "APREADY_LEVEL", 0),
    PM_ITEM(PM_DATA_APREADY_INTERVAL_ID, "APREADY_INTERVAL", 1000),
    VANT_DM_DEF_ITEM_END,
};
#undef PM_ITEM

vant_ind_listener *g_ind_lists[E_VANT_PM_IND_COUNT];
ind_list_info g_ind_source = {g_ind_lists, VANT_PM_MODULE_ID, E_VANT_PM_IND_COUNT};

int vant_pm_msg_process(uint32_t event, void *data, int32_t len)
{
  if (event != 1) {
    VANT_LOG(VANT_LOG_INFO, "Info, unknown pm msg event: %d.\n", static_cast<int>(event));
    return 3;
  }
  // The length is passed on unchecked; vant_pm_msg_handle rejects non-null payloads shorter than 8
  // bytes.
  ind_data ind = {VANT_PM_MODULE_ID, E_VANT_PM_IND_PAL_MSG, data, data ? len : 0};
  vant_oem_ind(&ind);
  return 0;
}

void vant_pm_setup()
{
  // The store handle is copied out and its wrapper freed; if creation fails g_pm_dm keeps its
  // prior contents.
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    g_pm_dm = *h;
    vant_dm_ops_free(h);
  }
  // Defaults are registered before any read below.
  vant_dm_reg_def_items(g_items);
  // A stored mode outside 0..1 is refused with 3 and only logged.
  int rc = vant_app_pm_exec_sleep_config(vant_pm_read_item(PM_DATA_SLEEP_MODE_ID, 0),
                                         vant_pm_read_item(PM_DATA_SLEEP_LEVEL_ID, 0));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "apply stored sleep config failed:%d\n", rc);
  if (vant_pm_pal_autosleep_set(1) != 0)
    VANT_LOG(VANT_LOG_ERR, "autosleep on failed\n");
  g_pm_ap_ready_cfg.enable = vant_pm_read_item(PM_DATA_APREADY_EN_ID, 0);
  g_pm_ap_ready_cfg.level = vant_pm_read_item(PM_DATA_APREADY_LEVEL_ID, 0);
  g_pm_ap_ready_cfg.interval = vant_pm_read_item(PM_DATA_APREADY_INTERVAL_ID, 1000);
  vant_pm_ap_ready_arg ap = {g_pm_ap_ready_cfg.enable, g_pm_ap_ready_cfg.level, g_pm_ap_ready_cfg.interval};
  if (vant_pm_pal_set_ap_ready_config(VANT_PM_IOC_SET_AP_READY, &ap) != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_pm_pal_set_ap_ready_config failed\n");
  g_pm_time_cfg.delay_out_time = vant_pm_read_item(PM_DATA_DELAY_OUT_TIME_ID, 200);
  g_pm_time_cfg.delay_in_time = vant_pm_read_item(PM_DATA_DELAY_IN_TIME_ID, 200);
  g_pm_time_cfg.sleep_time = vant_pm_read_item(PM_DATA_SLEEP_TIME_ID, 2000);
  // Drives the wake-host output to its resting level; with mode 0 (the zero-initialised start)
  // that is (0, 1).
  vant_app_pm_drive_wake_host(g_pm_wake_host_mode, g_pm_wake_host_mode == 0 ? 1 : g_pm_wake_host_level);
}

int vant_pm_msg_handle(ind_data *ind)
{
  if (!ind)
    return 3;
  if (ind->m_id != VANT_PM_MODULE_ID) {
    VANT_LOG(VANT_LOG_INFO, "Info, not pm self indication message.\n");
    return 3;
  }
  if (ind->ind_id == E_VANT_PM_IND_PAL_MSG) {
    // A null payload is relayed with size 0; otherwise exactly the first 8 bytes go on.
    ind_data state = {VANT_PM_MODULE_ID, E_VANT_PM_IND_STATE, ind->data, ind->data ? 8 : 0};
    if (ind->data && ind->size < 8)
      return 3;
    vant_oem_ind(&state);
    return 0;
  }
  if (ind->ind_id == E_VANT_PM_IND_PAL_INIT) {
    vant_pm_setup();
    return 0;
  }
  VANT_LOG(VANT_LOG_ERR, "Error, unknown pm indication self id:%d.\n", static_cast<int>(ind->ind_id));
  return 3;
}

int vant_pm_init_handle(ind_data *ind)
{
  if (!ind)
    return 3;
  // Indications of other modules are ignored with success, not refused.
  if (ind->m_id != VANT_PM_MODULE_ID)
    return 0;
  if (ind->ind_id != E_VANT_PM_IND_PAL_START) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown indication id:%d.\n", static_cast<int>(ind->ind_id));
    return 3;
  }
  if (vant_pm_pal_set_ready() != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, init pm al.\n");
    return -1;
  }
  if (vant_pm_pal_init(vant_pm_msg_process) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, register msg event callback.\n");
    return -1;
  }
  return 0;
}

int vant_pm_wake_host_cb(ind_data *ind)
{
  // Only ind_id is examined, not the source module: ids 3 and 4 become the wake-up type that
  // selects the wrim row.
  switch (ind->ind_id) {
    case 0:
      vant_app_pm_wake_lock("RING");
      vant_app_pm_start_wake_host(0);
      return 0;
    case 1:
      vant_app_pm_wake_unlock("RING");
      return 0;
    case 3:
    case 4:
      vant_app_pm_start_wake_host(static_cast<int32_t>(ind->ind_id));
      return 0;
    default:
      VANT_LOG(VANT_LOG_ERR, "Error, unknown indication id:%d.\n", static_cast<int>(ind->ind_id));
      return 3;
  }
}

template <int (*F)(ind_data *)>
void on_ind(ind_data *ind)
{
  std::lock_guard<std::mutex> hold(g_pm_lock);
  // The callback's result is dropped.
  F(ind);
}

// These rows are both registered one by one in vant_pm_init and handed to vant_module_create.
const vant_ind_cb_row k_ind_rows[] = {
    {VANT_PM_MODULE_ID, E_VANT_PM_IND_PAL_MSG, on_ind<vant_pm_msg_handle>},
    {VANT_PM_MODULE_ID, E_VANT_PM_IND_PAL_INIT, on_ind<vant_pm_msg_handle>},
    {VANT_PM_MODULE_ID, E_VANT_PM_IND_PAL_START, on_ind<vant_pm_init_handle>},
    {13, 0, on_ind<vant_pm_wake_host_cb>},
    {13, 1, on_ind<vant_pm_wake_host_cb>},
    {6, 3, on_ind<vant_pm_wake_host_cb>},
    {VANT_PM_MODULE_ID, E_VANT_PM_IND_TCPIP_DATA, on_ind<vant_pm_wake_host_cb>},
};
constexpr int32_t kRowCount = sizeof k_ind_rows / sizeof k_ind_rows[0];

}  // namespace

int32_t vant_pm_read_item(int32_t id, int32_t fallback)
{
  int32_t value = 0;
  // A read counts only when it returns more than 0 bytes; e.g. a never-written SLEEP_TIME yields
  // the fallback 2000.
  return vant_dm_read(&g_pm_dm, id, &value, sizeof value) > 0 ? value : fallback;
}

int vant_pm_early_init(void)
{
  // Its result is ignored here; vant_pm_init_handle calls it again and checks it.
  vant_pm_pal_set_ready();
  int rc = vant_oem_register_ind(&g_ind_source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind failed:%d\n", rc);
  // Element ids run consecutively from E_PM_PARAM_BAT_STATE: i = 0 gives BAT_STATE as int32.
  for (uint32_t i = 0; i < E_PM_ELE_COUNT; i++)
    g_elements[i] = {E_PM_PARAM_BAT_STATE + i, E_PM_PARAM_BAT_STATE + i == E_PM_PARAM_S24_TEXT ? kString : kInt32, 0};
  rc = vant_module_data_ele_info_register(VANT_PM_MODULE_ID, g_elements, E_PM_ELE_COUNT);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "pm parameters info register failed\n");
  return rc;
}

int vant_pm_init(void)
{
  for (int32_t i = 0; i < kRowCount; i++) {
    int rc = vant_oem_register_ind_cb(&k_ind_rows[i], VANT_PM_MODULE_ID);
    // A failed row is logged and the loop goes on with the rest.
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, i);
  }
  if (vant_module_create(VANT_PM_MODULE_ID, "pm", kStackSize, k_acts, PM_ACT_COUNT, k_ind_rows, kRowCount) != 0)
    VANT_LOG(VANT_LOG_ERR, "pm create module failed.\n");
  // The result returned is that of raising PAL_INIT, even when module creation failed above.
  ind_data ind = {VANT_PM_MODULE_ID, E_VANT_PM_IND_PAL_INIT, nullptr, 0};
  return vant_oem_ind(&ind);
}

int vant_pm_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "pm resource clean.\n");
  return 0;
}
