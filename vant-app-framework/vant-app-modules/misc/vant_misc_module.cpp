// The misc module's frame: its tables, start-up and shutdown, and the NV change backup.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_misc.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_misc_internal.h"
#include "vant_misc_pal.h"
#include "vant_module.h"
#include "vant_shell.h"

// Copied from the handle that vant_dm_ops_new gives in early init; SIMLOCK_INFO and the other
// items are read and written through it.
vant_dm_handle g_misc_dm;
// Filled by vant_misc_recovery_load at the end of init.
vant_recovery_info g_recovery_info;

namespace {

constexpr uint32_t kStackSize = 0x10000;
constexpr uint32_t kInt32 = 2;
constexpr uint32_t kString = 4;
// If this file exists at init, the customer NV is restored once and the file is removed
// afterwards.
constexpr char kRestoreFlag[] = "/vantnv/cus_nv_restore_flag";
// An NV change report is accepted, stored and read back only at exactly this size.
constexpr size_t kReportSize = sizeof(vant_m2m_nv_cfg_report);
// Limits an entry must keep to be written back: a path of 1 to 127 characters and data of at most
// 500 bytes.
constexpr uint32_t kNvPathMax = 127;
constexpr uint32_t kNvDataMax = 500;

// Passed to vant_module_create with MISC_ACT_COUNT, so the array size and that count must agree.
const vant_act_handler k_acts[MISC_ACT_COUNT] = {
    vant_app_misc_get_adc_val,       vant_app_misc_get_cbc,
    vant_app_misc_get_thermal_temp,  vant_app_misc_get_mtsm,
    vant_app_misc_set_gpio,          vant_app_misc_test_gpio,
    vant_app_misc_set_fmode,         vant_app_misc_get_fmode,
    vant_app_misc_set_gtcbwrite,     vant_app_misc_get_gtcb,
    vant_app_misc_excute_gtladc,     vant_app_misc_get_gtefuse,
    vant_app_misc_fw_id_get,         vant_app_misc_fw_id_set,
    vant_app_misc_set_gtset,         vant_app_misc_get_gtset,
    vant_app_misc_set_start_opt,     vant_app_misc_get_start_opt,
    vant_app_misc_set_recovery_info, vant_app_misc_get_recovery_info,
    vant_app_misc_set_debugconsole,  vant_app_misc_get_debugconsole,
    vant_app_misc_get_chipsn,
};

// Every element is int32 except these, which early init marks as strings.
const uint32_t k_string_elements[] = {
    E_MISC_PARAM_GPIO_TEST, E_MISC_PARAM_CB_CHANNEL,   E_MISC_PARAM_CB_LIST,
    E_MISC_PARAM_GTLADC,    E_MISC_PARAM_EFUSE,        E_MISC_PARAM_FWID,
    E_MISC_PARAM_GTSET_NAME, E_MISC_PARAM_GTSET_TEXT,  E_MISC_PARAM_RECOVERY_PRI_IP,
    E_MISC_PARAM_RECOVERY_SEC_IP, E_MISC_PARAM_CHIPSN,
};

// Filled in early init and indexed by element id minus E_MISC_PARAM_ADC_CHANNEL, so the ids must
// be contiguous from there.
vant_data_ele_info g_elements[E_MISC_ELE_COUNT];

#define MISC_ITEM(id, key, def, type, len) \
  { static_cast<int32_t>(id), {"MISC", key, 0}, def, type, len }

// SIMLOCK_INFO and REVOERY_INFO are raw records with no default or length, FMODE is a 4-byte
// int32, and the two recovery addresses are strings with defaults.
vant_dm_def_item g_items[] = {
    MISC_ITEM(MISC_DATA_FMODE_ID, "FMODE", 0, VANT_DM_TYPE_INT32, 4),
    MISC_ITEM(MISC_DATA_SIMLOCK_INFO_ID, "SIMLOCK_INFO", 0, VANT_DM_TYPE_NONE, -1),
    MISC_ITEM(MISC_DATA_RECOVERY_INFO_ID, "REVOERY_INFO", 0, VANT_DM_TYPE_NONE, -1),
    MISC_ITEM(MISC_DATA_RECOVERY_PRI_IP_ID, "RECOVERY_PRI_IP", "8.8.8.8", VANT_DM_TYPE_STRING, 0),
    MISC_ITEM(MISC_DATA_RECOVERY_SEC_IP_ID, "RECOVERY_SEC_IP", "1.1.1.1", VANT_DM_TYPE_STRING, 0),
    VANT_DM_DEF_ITEM_END,
};

vant_ind_listener *g_ind_lists[1];
ind_list_info g_ind_source = {g_ind_lists, VANT_MISC_MODULE_ID, 1};

// Returns 3 for a null indication or null data, or for another module's indication; other
// indication ids are ignored. Indication 0 is stored only when it is exactly one report long and
// its change type is 0; anything else is logged and dropped with 0.
int vant_app_misc_msg_handle(ind_data *ind)
{
  if (!ind || !ind->data) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  if (ind->m_id != VANT_MISC_MODULE_ID) {
    VANT_LOG(VANT_LOG_ERR, "Error, dot not indication right.\n");
    return 3;
  }
  if (ind->ind_id != 0)
    return 0;
  // Only a whole report is a backup worth keeping.
  if (ind->size != static_cast<int32_t>(kReportSize)) {
    VANT_LOG(VANT_LOG_ERR, "nv change report of %d bytes dropped\n", ind->size);
    return 0;
  }
  const auto *rep = static_cast<const vant_m2m_nv_cfg_report *>(ind->data);
  if (rep->change_type != 0) {
    VANT_LOG(VANT_LOG_ERR, "UNKHOW nv change type is %d.\n", rep->change_type);
    return 0;
  }
  vant_misc_nv_backup_store(ind->data, kReportSize);
  return 0;
}

void on_indication(ind_data *ind)
{
  vant_app_misc_msg_handle(ind);
}

const vant_ind_cb_row k_ind_rows[] = {{VANT_MISC_MODULE_ID, 0, on_indication}};

void run_shell(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));
}

}  // namespace

// A read failure leaves the NV as it is, and an empty read leaves the zeroed report, whose entry
// count of 0 restores nothing. The count is clamped to VANT_M2M_NV_CFG_ENTRIES_MAX_V01. An entry
// with an empty or too long path, or with too much data, is skipped and does not stop the others.
void vant_app_misc_restore_customer_nv(void)
{
  auto buf = std::make_unique<vant_m2m_nv_cfg_report>();
  memset(buf.get(), 0, kReportSize);
  if (vant_dm_read(&g_misc_dm, MISC_DATA_SIMLOCK_INFO_ID, buf.get(), kReportSize) < 0) {
    VANT_LOG(VANT_LOG_ERR, "read simlock info faild.\n");
    return;
  }
  int count = buf->num_entries < VANT_M2M_NV_CFG_ENTRIES_MAX_V01 ? buf->num_entries
                                                                 : VANT_M2M_NV_CFG_ENTRIES_MAX_V01;
  for (int i = 0; i < count; i++) {
    vant_m2m_nv_cfg_entry &e = buf->entries[i];
    size_t path_len = strnlen(e.path, sizeof e.path);
    if (path_len < 1 || path_len > kNvPathMax || e.data_len > kNvDataMax) {
      VANT_LOG(VANT_LOG_ERR, "restore entry %d skipped: path of %zu, data of %u bytes\n", i,
               path_len, e.data_len);
      continue;
    }
    // Terminates the path so the write sees exactly path_len characters.
    e.path[path_len] = 0;
    if (vant_m2m_pal_write_nv_by_path(e.path, e.data, e.data_len) != 0)
      VANT_LOG(VANT_LOG_ERR, "restore nv %s failed\n", e.path);
  }
}

// Only forwards the report as indication (25, 0), which the module's callback row handles. When
// data is null the size becomes 0, and vant_app_misc_msg_handle rejects such an indication.
int vant_m2m_msg_process(uint32_t event, void *data, int32_t len, int32_t user)
{
  (void)user;
  if (event != VANT_M2M_EVENT_NV_CFG_REPORT) {
    VANT_LOG(VANT_LOG_INFO, "Info, unknown network msg event: %d.\n", static_cast<int>(event));
    return -1;
  }
  ind_data ind = {VANT_MISC_MODULE_ID, 0, data, data ? len : 0};
  vant_oem_ind(&ind);
  return 0;
}

// Registers the element types first, then the DM handle and item definitions, and last starts the
// netlink thread, whose result is the return value.
int vant_app_misc_early_init(void)
{
  // Every element starts as int32 with id E_MISC_PARAM_ADC_CHANNEL + i; the string ones are
  // patched next.
  for (uint32_t i = 0; i < E_MISC_ELE_COUNT; i++)
    g_elements[i] = {E_MISC_PARAM_ADC_CHANNEL + i, kInt32, 0};
  for (uint32_t id : k_string_elements)
    g_elements[id - E_MISC_PARAM_ADC_CHANNEL].type = kString;
  if (vant_module_data_ele_info_register(VANT_MISC_MODULE_ID, g_elements, E_MISC_ELE_COUNT) != 0)
    VANT_LOG(VANT_LOG_ERR, "MISC parameters info register failed\n");
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    g_misc_dm = *h;
    vant_dm_ops_free(h);
  }
  vant_dm_reg_def_items(g_items);
  return vant_app_netlink_thread_create();
}

// Failures of the registrations and of module creation are only logged, and init goes on and
// returns 0. The indication source and callback row are registered before the m2m listener that
// raises indications into them.
int vant_app_misc_init(void)
{
  int rc = vant_oem_register_ind(&g_ind_source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind faild:ret=%d\n", rc);
  rc = vant_oem_register_ind_cb(&k_ind_rows[0], VANT_MISC_MODULE_ID);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, 0);
  vant_m2m_pal_event_register(vant_m2m_msg_process, 0);
  rc = vant_module_create(VANT_MISC_MODULE_ID, "misc", kStackSize, k_acts, MISC_ACT_COUNT, k_ind_rows, 1);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "misc create module failed.\n");
  vant_misc_pal_thermal_conf_restore();
  int32_t fmode = 0;
  if (vant_fmode_pal_get(&fmode) != 0)
    fmode = 0;
  // w_disable follows the stored flight mode; an unreadable mode counts as 0.
  vant_w_disable_pal_set(fmode);
  run_shell("odm_upgrader get_efs_restore_counts");
  if (access(kRestoreFlag, F_OK) == 0) {
    // Quoted: the parentheses would otherwise end the shell's parsing before anything is written.
    run_shell("echo \"vant_app_platform cus_nv_restore_flag is exist,do  restore from odm-nv to efs(e.g. "
              "simlock list)\" > /dev/kmsg");
    // The restore runs once, because removing the flag keeps the next start from restoring again;
    // if removal fails, the next start restores again.
    vant_app_misc_restore_customer_nv();
    if (unlink(kRestoreFlag) != 0)
      VANT_LOG(VANT_LOG_ERR, "remove %s failed\n", kRestoreFlag);
  } else {
    run_shell("echo \"vant_app_platform cus_nv_restore_flag is not exist,do not restore from odm-nv to "
              "efs(e.g. simlock list).\" > /dev/kmsg");
  }
  vant_misc_recovery_load();
  return 0;
}

int vant_app_misc_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "misc resource clean.\n");
  // The report thread is stopped and joined before the netlink thread is stopped.
  vant_misc_mtsm_stop();
  vant_app_netlink_thread_stop();
  return 0;
}

vant_act_rsp_msg *vant_misc_new_rsp(vant_act_ctx *ctx, int32_t capacity)
{
  // One row of capacity elements; the helpers below and the acts add at row 0.
  ctx->rsp = vant_build_act_rsp_msg(1, capacity);
  return ctx->rsp;
}

int vant_misc_answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value)
{
  vant_act_rsp_msg *rsp = vant_misc_new_rsp(ctx, 1);
  return rsp ? vant_add_act_data_ele_int32(rsp, 0, id, value) : 1;
}

int vant_misc_answer_str(vant_act_ctx *ctx, uint32_t id, const char *text)
{
  vant_act_rsp_msg *rsp = vant_misc_new_rsp(ctx, 1);
  return rsp ? vant_add_act_data_ele_str(rsp, 0, id, text) : 1;
}
