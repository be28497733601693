// The device module's frame: its tables, its state and the entry points of start-up and shutdown.
#include <atomic>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_device.h"
#include "vant_device_internal.h"
#include "vant_device_lwm2m.h"
#include "vant_device_ntp.h"
#include "vant_device_pal.h"
#include "vant_device_power.h"
#include "vant_device_restart.h"
#include "vant_device_state.h"
#include "vant_device_switch.h"
#include "vant_device_time.h"
#include "vant_device_usb_acts.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_module.h"

// Device record shared across the module. After vant_app_device_init's self-init has run on the
// module thread, the frame test reads valid, sw_version, ser_num.imei and operating_mode from it.
vant_device_data g_device_data;
// Data manager handle filled by vant_device_log_config_init. Every read and write in the module,
// including the NTP settings, passes its address, so that function must run before any of them.
vant_dm_handle g_device_dm;
int32_t g_device_language = 0;
// Written elsewhere and read only through vant_device_get_last_sn_type; the atomic lets other
// threads read it without a lock.
std::atomic<int32_t> g_device_last_sn_type{0};

namespace {

// Stack size in bytes (65536) handed to vant_module_create for the module thread.
constexpr uint32_t kStackSize = 0x10000;
// Sizes the listener slots in g_ind_lists and is the count published through g_ind_source.
constexpr int32_t kIndCount = 5;  // indications (9, 0) to (9, 4)
constexpr uint32_t kInt32 = 2;
constexpr uint32_t kString = 4;

// One handler per act, indexed by the low 16 bits of the act id.
const vant_act_handler k_acts[DEVICE_ACT_COUNT] = {
    vant_device_get_imei,                       // 0x00
    vant_device_get_swverion,                   // 0x01
    vant_device_get_model_name,                 // 0x02
    vant_device_get_hwverion,                   // 0x03
    vant_device_get_sn,                         // 0x04
    vant_device_get_dev_info,                   // 0x05
    vant_device_act_reboot,                     // 0x06
    vant_device_act_restore_factory,            // 0x07
    vant_device_act_set_language,               // 0x08
    vant_device_act_get_language,               // 0x09
    vant_device_act_set_ntp,                    // 0x0a
    vant_device_act_get_ntp,                    // 0x0b
    vant_device_act_get_dev_state,              // 0x0c
    vant_device_act_set_timezone,               // 0x0d
    vant_device_act_get_timezone,               // 0x0e
    vant_device_act_set_dst,                    // 0x0f
    vant_device_act_get_dst,                    // 0x10
    vant_device_act_set_log_lvl,                // 0x11
    vant_device_act_get_log_lvl,                // 0x12
    vant_device_act_set_log_type,               // 0x13
    vant_device_act_get_log_type,               // 0x14
    vant_device_act_manufacturer,               // 0x15
    vant_device_act_ati,                        // 0x16
    vant_device_act_get_message_notify_state,   // 0x17
    vant_device_act_set_message_notify_state,   // 0x18
    vant_device_act_set_dumpen,                 // 0x19
    vant_device_act_get_dumpen,                 // 0x1a
    vant_device_act_power_off,                  // 0x1b
    vant_device_act_set_syscmd,                 // 0x1c
    vant_device_act_get_syscmd,                 // 0x1d
    vant_device_act_get_usb_mode,               // 0x1e
    vant_device_act_set_usb_mode,               // 0x1f
    vant_device_act_test_usb_mode,              // 0x20
    vant_device_act_get_pcieloopback,           // 0x21
    vant_device_act_check_sd,                   // 0x22
    vant_device_act_get_custom_info,            // 0x23
    vant_device_act_get_factorey_reset_state,   // 0x24
    vant_device_act_set_gtdlmode,               // 0x25
    vant_device_act_set_delta,                  // 0x26
    vant_device_act_set_sn_val,                 // 0x27
    vant_device_act_stub,                       // 0x28
    vant_device_act_get_sysen,                  // 0x29
    vant_device_act_get_sap_ver,                // 0x2a
    vant_device_act_gtpkgver_set,               // 0x2b
    vant_device_act_disk_set,                   // 0x2c
    vant_device_act_disk_get,                   // 0x2d
    vant_device_act_diagen_set,                 // 0x2e
    vant_device_act_diagen_get,                 // 0x2f
    vant_device_act_time_restart_set,           // 0x30
    vant_device_act_get_time_restart,           // 0x31
    vant_device_act_get_pcie,                   // 0x32
    vant_device_act_set_pcie,                   // 0x33
    vant_device_act_lwm2m_config,               // 0x34
    vant_device_act_get_msisdn,                 // 0x35
    vant_device_act_set_cfun,                   // 0x36
    vant_device_act_get_custpackver,            // 0x37
    vant_device_act_get_cfgelemver,             // 0x38
    vant_device_act_get_devpackver,             // 0x39
    vant_device_act_set_devpackver_version,     // 0x3a
    vant_device_act_test_devpackver,            // 0x3b
    vant_device_act_get_default_model,          // 0x3c
    vant_device_act_get_default_model_variant,  // 0x3d
};

// Value types: 2 int32, 4 string, by element row.
const vant_data_ele_info k_elements[E_DEVICE_ELE_COUNT] = {
    {E_DEVICE_IMEI, kString, 0},
    {E_DEVICE_SN, kString, 0},
    {E_DEVICE_SW_VERSION, kString, 0},
    {E_DEVICE_MODEL_NAME, kString, 0},
    {E_DEVICE_HW_VERSION, kString, 0},
    {E_DEVICE_WEBUI_VERSION, kString, 0},
    {E_DEVICE_JSON_API_VERSION, kString, 0},
    {E_DEVICE_LANGUAGE, kString, 0},
    {E_DEVICE_NTP_ENABLE, kInt32, 0},
    {E_DEVICE_NTP_SERVER1, kString, 0},
    {E_DEVICE_NTP_SERVER2, kString, 0},
    {E_DEVICE_CPU_USAGE, kString, 0},
    {E_DEVICE_MEM_USAGE, kString, 0},
    {E_DEVICE_STORAGE_USAGE, kString, 0},
    {E_DEVICE_LOCAL_TIME, kString, 0},
    {E_DEVICE_UPTIME, kInt32, 0},
    {E_DEVICE_OEM_CONFIG_VERSION, kString, 0},
    {E_DEVICE_MAC_ADDR, kString, 0},
    {E_DEVICE_TIMEZONE, kString, 0},
    {E_DEVICE_DST, kInt32, 0},
    {E_DEVICE_LOG_LEVEL, kInt32, 0},
    {E_DEVICE_LOG_TYPE, kInt32, 0},
    {E_DEVICE_MANUFACTURER, kString, 0},
    {E_DEVICE_ATI, kString, 0},
    {E_DEVICE_ATREADY_STATE, kInt32, 0},
    {E_DEVICE_SIMREADY_STATE, kInt32, 0},
    {E_DEVICE_DUMP_SWITCH, kInt32, 0},
    {E_DEVICE_POWER_OFF, kInt32, 0},
    {E_DEVICE_SYSCMD, kString, 0},
    {E_DEVICE_USB_MODE, kInt32, 0},
    {E_DEVICE_USB_MODE_LIST, kInt32, 0},
    {E_DEVICE_PCIE_VALUE, kInt32, 0},
    {E_DEVICE_SD_PARAM, kInt32, 0},
    {E_DEVICE_FACTORY_RESET_STATE, kInt32, 0},
    {E_DEVICE_DL_MODE, kString, 0},
    {E_DEVICE_DELTA_PARAM, kInt32, 0},
    {E_DEVICE_SN_VAL, kString, 0},
    {E_DEVICE_SN_TYPE, kInt32, 0},
    {E_DEVICE_SYSEN, kInt32, 0},
    {E_DEVICE_SAP_VERSION, kString, 0},
    {E_DEVICE_PKG_VERSION_EXT, kString, 0},
    {E_DEVICE_PKG_OP_ID, kInt32, 0},
    {E_DEVICE_DIAG_SWITCH, kInt32, 0},
    {E_DEVICE_ADB_SWITCH, kInt32, 0},
    {E_DEVICE_SYSCMD_SWITCH, kInt32, 0},
    {E_DEVICE_DIAG_TYPE, kInt32, 0},
    {E_DEVICE_RESTART_STATUS, kInt32, 0},
    {E_DEVICE_RESTART_INTERVAL, kInt32, 0},
    {E_DEVICE_RESTART_BEGIN, kString, 0},
    {E_DEVICE_RESTART_END, kString, 0},
    {E_DEVICE_EXT, kString, 0},
    {E_DEVICE_LWM2M_METHOD, kInt32, 0},
    {E_DEVICE_LWM2M_VALUE, kString, 0},
    {E_DEVICE_MSISDN, kString, 0},
    {E_DEVICE_CFUN_FUN, kInt32, 0},
    {E_DEVICE_CFUN_RST, kInt32, 0},
    {E_DEVICE_CUSTPACK_VERSION, kString, 0},
    {E_DEVICE_CFGELEM_VERSION, kString, 0},
    {E_DEVICE_DEVPACK_VERSION, kString, 0},
    {E_DEVICE_DEVPACK_VERSION_SET, kString, 0},
    {E_DEVICE_DEVPACK_TEMPLATE, kString, 0},
    {E_DEVICE_DEFAULT_MODEL, kString, 0},
    {E_DEVICE_DEFAULT_MODEL_VARIANT, kString, 0},
};

// Builds one data manager row under section "DEVICE" with the given key. def is the default value:
// LOG_LVL and LOG_TYPE default to 1, which is why a fresh store gives threshold 1 and diag output.
// Rows marked VANT_DM_TYPE_NONE with length -1 include NTP_CFG, which is stored as a whole
// 264-byte vant_ntp_cfg.
#define DEVICE_ITEM(id, key, def, type, len) \
  { static_cast<int32_t>(id), {"DEVICE", key, 0}, def, type, len }

// The data manager keeps pointers into this table and writes its working types.
vant_dm_def_item g_items[] = {
    DEVICE_ITEM(DEVICE_DATA_SW_VERSION_ID, "SW_VERSION", 0, VANT_DM_TYPE_NONE, -1),
    DEVICE_ITEM(DEVICE_DATA_HW_VERSION_ID, "HW_VERSION", 0, VANT_DM_TYPE_NONE, -1),
    DEVICE_ITEM(DEVICE_DATA_FSN_ID, "FSN", 0, VANT_DM_TYPE_NONE, -1),
    DEVICE_ITEM(DEVICE_DATA_DST_ID, "DST", 0, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_TIMEZONE_ID, "TIMEZONE", "UTC+8", VANT_DM_TYPE_STRING, 0),
    DEVICE_ITEM(DEVICE_DATA_NTP_CFG_ID, "NTP_CFG", 0, VANT_DM_TYPE_NONE, -1),
    DEVICE_ITEM(DEVICE_DATA_LOG_LVL_ID, "LOG_LVL", 1, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_ATREADY_STATE_ID, "ATREADY_STATE", 1, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_SIMREADY_STATE_ID, "SIMREADY_STATE", 1, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_DUMPEN_SWITCH_ID, "DUMPEN_SWITCH", 0, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_LOG_TYPE_ID, "LOG_TYPE", 1, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_SAP_VERSION_ID, "SAP_VERSION", 0, VANT_DM_TYPE_NONE, -1),
    DEVICE_ITEM(DEVICE_DATA_DIAG_SWITCH_ID, "DIAG_SWITCH", 1, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_ADB_SWITCH_ID, "ADB_SWITCH", 0, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_SYSCMD_SWITCH_ID, "SYSCMD_SWITCH", 0, VANT_DM_TYPE_INT32, 4),
    DEVICE_ITEM(DEVICE_DATA_SYSCMD_RESTART_ID, "SYSCMD_RESTART", 0, VANT_DM_TYPE_NONE, -1),
    DEVICE_ITEM(DEVICE_DATA_LWM2M_TIMEOUT_ID, "LWM2M_TIMEOUT", VANT_LWM2M_TIMEOUT_DEFAULT,
                VANT_DM_TYPE_INT32, 4),
    VANT_DM_DEF_ITEM_END,
};

// One listener slot per indication of this module. It is handed to the indication system through
// g_ind_source in vant_app_device_early_init.
vant_ind_listener *g_ind_lists[kIndCount];
ind_list_info g_ind_source = {g_ind_lists, VANT_DEVICE_MODULE_ID, kIndCount};

// Every row of k_ind_rows routes here, so the indication id alone picks the reaction in
// vant_device_msg_handle. That function returns -1 for a null indication, for an unknown id such
// as 2, and for id 1 without data.
void on_indication(ind_data *ind)
{
  vant_device_msg_handle(ind);
}

// Module 29 (data-call state) is declared by no module here: its row fails to register.
const vant_ind_cb_row k_ind_rows[] = {
    {VANT_DEVICE_MODULE_ID, 1, on_indication},
    {VANT_DEVICE_MODULE_ID, 0, on_indication},
    {VANT_DEVICE_MODULE_ID, 3, on_indication},
    {29, 5, on_indication},
    {VANT_DEVICE_MODULE_ID, 4, on_indication},
};
// Row count (5), used both as the loop bound in vant_app_device_init and as the count given to
// vant_module_create.
constexpr int32_t kIndRowCount = sizeof k_ind_rows / sizeof k_ind_rows[0];

}  // namespace

// Opens a SQLite data manager and keeps a copy of its handle in g_device_dm. It then registers
// g_items and applies the stored log threshold and output mode to the log facility. The rest of
// the module relies on g_device_dm being set here first.
int vant_device_log_config_init(void)
{
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  // On allocation failure nothing is registered and g_device_dm keeps its previous value.
  if (!h)
    return -1;
  // Only the copied handle is kept; the returned one is freed at once.
  g_device_dm = *h;
  vant_dm_ops_free(h);
  vant_dm_reg_def_items(g_items);

  // level is preset to the current threshold, so a failed read leaves the log threshold as it is.
  // Only a read returning 0 or more applies the stored value.
  int32_t level = vant_log_get_level();
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_LOG_LVL_ID, &level, sizeof level) >= 0)
    vant_log_set_level(static_cast<unsigned>(level));
  int32_t type = vant_log_get_diag_mode();
  // Unlike the level read, a failed mode read is returned to the caller. By then the level has
  // already been applied.
  int rc = vant_dm_read(&g_device_dm, DEVICE_DATA_LOG_TYPE_ID, &type, sizeof type);
  if (rc < 0)
    return rc;
  vant_log_set_diag_mode(type);
  return 0;
}

// Start-up before threads run. It registers the element type table, then the indication source,
// then creates the module thread with k_acts and k_ind_rows. A failed element registration stops
// at once. A failed indication registration is only logged. The result is that of
// vant_module_create.
int vant_app_device_early_init(void)
{
  int rc = vant_module_data_ele_info_register(VANT_DEVICE_MODULE_ID, k_elements, E_DEVICE_ELE_COUNT);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Device parameters info register failed\n");
    return rc;
  }
  rc = vant_oem_register_ind(&g_ind_source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind faild:ret=%d\n", rc);
  // The act table has DEVICE_ACT_COUNT rows. The frame test shows an act index equal to that count
  // is refused with 101.
  rc = vant_module_create(VANT_DEVICE_MODULE_ID, "device", kStackSize, k_acts, DEVICE_ACT_COUNT,
                          k_ind_rows, kIndRowCount);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Device create module failed\n");
  return rc;
}

// Registers each callback row, logging and skipping any row that fails, then raises indication 0.
int vant_app_device_init(void)
{
  VANT_LOG(VANT_LOG_INFO, "start device %d\n", VANT_DEVICE_MODULE_ID);
  for (int32_t i = 0; i < kIndRowCount; i++) {
    int rc = vant_oem_register_ind_cb(&k_ind_rows[i], VANT_DEVICE_MODULE_ID);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, i);
  }
  // Indication 0 with no data is the self-init. It is queued on the module thread ahead of any
  // act, so a later act already sees its result. The return value is that of vant_oem_ind.
  ind_data ind = {VANT_DEVICE_MODULE_ID, 0, nullptr, 0};
  return vant_oem_ind(&ind);
}

// Shutdown only deinitialises the PAL and always returns 0; the message is logged at error level.
int vant_app_device_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app device resource clean.\n");
  vant_device_pal_deinit();
  return 0;
}

// Adapter callback. Only the operating-mode event is accepted and forwarded as indication 1; any
// other event gives -1. For example, event 1 with an int32 of 4 later leaves operating_mode at 4.
// user is ignored.
int vant_device_msg_process(uint32_t event, void *data, int32_t len, int32_t user)
{
  (void)user;
  VANT_LOG(VANT_LOG_INFO, "Info, device module callback event:%d\n", static_cast<int>(event));
  if (event != VANT_DEVICE_PAL_EVENT_OPERATING_MODE) {
    VANT_LOG(VANT_LOG_ERR, "Info, unknown device msg event: %d\n", static_cast<int>(event));
    return -1;
  }
  // The indication system copies the data for each listener before this returns.
  ind_data ind = {VANT_DEVICE_MODULE_ID, 1, data, data ? len : 0};
  // The indication result is not checked; an accepted event always returns 0.
  vant_oem_ind(&ind);
  return 0;
}

int32_t vant_device_get_last_sn_type(void)
{
  // Relaxed load: it yields the value only and orders no other memory.
  return g_device_last_sn_type.load(std::memory_order_relaxed);
}
