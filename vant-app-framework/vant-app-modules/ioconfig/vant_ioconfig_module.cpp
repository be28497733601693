// The I/O configuration module's frame: tables, start-up (all of it in early init) and the pin
// table loaded from PIN_CFG.
#include <cstring>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_ioconfig.h"
#include "vant_ind.h"
#include "vant_ioconfig_internal.h"
#include "vant_log.h"
#include "vant_module.h"

// The live pin table. Early init fills it from the built-in table, and any PIN_CFG read that
// returns more than zero bytes then replaces it with the read buffer.
vant_ioconfig_pin_cfg g_ioconfig_pin_cfg[IOCONFIG_PIN_COUNT];
// Cleared to 0 at each early init; nothing in this file sets its bits.
uint32_t g_ioconfig_group_mask;
// A copy of the handle that vant_dm_ops_new gives in early init, left zero-filled when that call
// gives none; PIN_CFG is read through it.
vant_dm_handle g_ioconfig_dm;

namespace {

constexpr uint32_t kStackSize = 0x20000;
constexpr uint32_t kInt32 = 2;
constexpr uint32_t kString = 4;

// Handed to vant_module_create with IOCONFIG_ACT_COUNT, so the array size and that count must
// agree.
const vant_act_handler k_acts[IOCONFIG_ACT_COUNT] = {
    vant_ioconfig_act_set_ioconfig,  vant_ioconfig_act_get_ioconfig,
    vant_ioconfig_act_clear_ioconfig, vant_ioconfig_act_get_pin_info,
    vant_ioconfig_act_get_func_info, vant_ioconfig_act_get_all_pincfg,
    vant_ioconfig_act_set_all_info,
};

// Element types for the module's request and answer parameters, registered in early init under
// this module's id.
vant_data_ele_info g_elements[E_IOCONFIG_ELE_COUNT] = {
    {E_IOCONFIG_PARAM_PIN, kInt32, 0},       {E_IOCONFIG_PARAM_FUNC, kString, 0},
    {E_IOCONFIG_PARAM_STATE, kInt32, 0},     {E_IOCONFIG_PARAM_ALL_PINCFG, kString, 0},
    {E_IOCONFIG_PARAM_PIN_INFO, kString, 0}, {E_IOCONFIG_PARAM_FUNC_INFO, kString, 0},
    {E_IOCONFIG_PARAM_FILE_PATH, kString, 0},
};

// PIN_CFG has no default and no fixed length, and it is registered here before vant_dm_read looks
// it up.
vant_dm_def_item g_items[] = {
    {IOCONFIG_DATA_PIN_CFG_ID, {"IOCONFIG", "PIN_CFG", 0}, 0, VANT_DM_TYPE_NONE, -1},
    VANT_DM_DEF_ITEM_END,
};

// One listener slot for this module's indication source, given to vant_oem_register_ind in early
// init.
vant_ind_listener *g_ind_lists[1];
ind_list_info g_ind_source = {g_ind_lists, VANT_IOCONFIG_MODULE_ID, 1};

// Returns 3 on a null indication or an unknown id of this module. Indications of other modules are
// ignored with 0, and id 0 (the self-init raised by vant_app_ioconfig_init) is only logged.
int vant_ioconfig_init_handle(ind_data *ind)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  if (ind->m_id != VANT_IOCONFIG_MODULE_ID)
    return 0;
  if (ind->ind_id != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown indication id:%d.\n", static_cast<int>(ind->ind_id));
    return 3;
  }
  VANT_LOG(VANT_LOG_INFO, "ioconfig self init indication\n");
  return 0;
}

void on_indication(ind_data *ind)
{
  vant_ioconfig_init_handle(ind);
}

const vant_ind_cb_row k_ind_rows[] = {{VANT_IOCONFIG_MODULE_ID, 0, on_indication}};

void vant_ioconfig_cfg_data_init()
{
  vant_dm_reg_def_items(g_items);
  uint8_t buf[sizeof g_ioconfig_pin_cfg] = {};
  if (vant_dm_read(&g_ioconfig_dm, IOCONFIG_DATA_PIN_CFG_ID, buf, sizeof buf) > 0)
    memcpy(g_ioconfig_pin_cfg, buf, sizeof buf);
}

}  // namespace

// Each step's failure is only logged, so this always returns 0. The built-in table is copied first
// so the pin table is valid when nothing is stored, and the DM handle is set before
// vant_ioconfig_cfg_data_init, which reads through it.
int vant_app_ioconfig_early_init(void)
{
  memcpy(g_ioconfig_pin_cfg, vant_ioconfig_builtin_pin_cfg, sizeof g_ioconfig_pin_cfg);
  g_ioconfig_group_mask = 0;
  if (vant_module_data_ele_info_register(VANT_IOCONFIG_MODULE_ID, g_elements, E_IOCONFIG_ELE_COUNT) != 0)
    VANT_LOG(VANT_LOG_ERR, "ioconfig parameters info register failed\n");
  if (vant_oem_register_ind(&g_ind_source) != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind failed\n");
  if (vant_module_create(VANT_IOCONFIG_MODULE_ID, "IOCONFIG", kStackSize, k_acts, IOCONFIG_ACT_COUNT,
                         k_ind_rows, 1) != 0)
    VANT_LOG(VANT_LOG_ERR, "ioconfig module create failed\n");
  int rc = vant_oem_register_ind_cb(&k_ind_rows[0], VANT_IOCONFIG_MODULE_ID);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, 0);
  // The returned handle is copied by value into g_ioconfig_dm and then freed.
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    g_ioconfig_dm = *h;
    vant_dm_ops_free(h);
  }
  vant_ioconfig_cfg_data_init();
  return 0;
}

int vant_app_ioconfig_init(void)
{
  // Raises indication 0 of this module, which the callback row registered in early init routes
  // back to vant_ioconfig_init_handle; the result of vant_oem_ind is returned.
  ind_data ind = {VANT_IOCONFIG_MODULE_ID, 0, nullptr, 0};
  int rc = vant_oem_ind(&ind);
  VANT_LOG(VANT_LOG_INFO, "E_VANT_IOCONFIG_IND_SELF_INIT\n");
  return rc;
}

int vant_app_ioconfig_exit(void)
{
  VANT_LOG(VANT_LOG_INFO, "app ioconfig resource clean.\n");
  return 0;
}
