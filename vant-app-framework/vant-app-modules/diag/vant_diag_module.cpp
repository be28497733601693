// The diag module's frame: tables, start-up and shutdown, the log-capture settings and the WLAN
// state acts. Log-capture changes run on the module's own thread, from its own indication.
#include <cstdlib>
#include <cstring>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_diag.h"
#include "vant_app_dm.h"
#include "vant_dm_setting.h"
#include "vant_diag_ids.h"
#include "vant_diag_internal.h"
#include "vant_diag_pal.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_module.h"

namespace {

// Stack size of the module's own thread, passed to vant_module_create.
constexpr uint32_t kStackSize = 0x10000;
// Longest keyword that setlogconfig accepts. The keyword field must have room for this many bytes.
constexpr size_t kKeywordMax = 64;
// Element type codes used when the diag elements are registered.
constexpr uint32_t kInt32 = 2, kString = 4, kStringArray = 5;

// The accepted log settings that getlogconfig answers from. log_path is a heap string owned
// through set_path.
struct vant_log_control_config {
  int32_t aplog_switch;
  int32_t spare1_switch;
  int32_t spare2_switch;
  int32_t kmsg_switch;
  int32_t aplog_source;
  int32_t log_level;
  int32_t spare_value;
  char keyword[VANT_DIAG_KEYWORD_SIZE];
  char *log_path;
};

// g_config holds the last accepted request. g_ctx is the capture layer's view, updated only by
// ctx_refresh on the module thread. wlan_status is written only by setwlan_status.
vant_log_control_config g_config;
vant_log_control_ctx g_ctx;
vant_dm_handle g_diag_dm;
int32_t wlan_status = 0;

// One entry per diag element, indexed by id minus E_DIAG_LOG_PATH.
vant_data_ele_info g_elements[E_DIAG_ELE_COUNT];

// Builds a settings default under the "DIAG" section.
#define DIAG_ITEM(id, key, def, type, len) \
  { static_cast<int32_t>(id), {"DIAG", key, 0}, def, type, len }
vant_dm_def_item g_items[] = {
    DIAG_ITEM(DIAG_DATA_LOGPATH_ID, "LOGPATH", "/data/vant_debug", VANT_DM_TYPE_STRING, 0),
    DIAG_ITEM(DIAG_DATA_LOGLEVEL_ID, "LOGLEVEL", 0, VANT_DM_TYPE_INT32, 4),
    VANT_DM_DEF_ITEM_END,
};

// One listener slot for the module's single indication source.
vant_ind_listener *g_ind_lists[1];
ind_list_info g_ind_source = {g_ind_lists, VANT_DIAG_MODULE_ID, 1};

// Frees the old string before duplicating the new one, so the slot always owns what it points to.
// A null path leaves the slot null.
void set_path(char **slot, const char *path)
{
  free(*slot);
  *slot = path ? strdup(path) : nullptr;
}

// Change flags are raised only on a real change, and this function never lowers them. A new path
// or keyword flags both the aplog and kmsg captures, while a new source or level flags only aplog.
// For example, a level change from 3 to 5 sets aplog_changed alone. The switches are copied
// without raising any flag.
void ctx_refresh(const vant_log_control_config *cfg)
{
  // A null on either side counts as a change, so null to null re-flags both captures on every
  // refresh.
  bool path_changed = !g_ctx.log_path || !cfg->log_path || strcmp(g_ctx.log_path, cfg->log_path) != 0;
  if (path_changed) {
    set_path(&g_ctx.log_path, cfg->log_path);
    g_ctx.aplog_changed = g_ctx.kmsg_changed = 1;
  }
  if (strncmp(g_ctx.keyword, cfg->keyword, sizeof g_ctx.keyword) != 0) {
    memcpy(g_ctx.keyword, cfg->keyword, sizeof g_ctx.keyword);
    g_ctx.aplog_changed = g_ctx.kmsg_changed = 1;
  }
  if (g_ctx.aplog_source != cfg->aplog_source || g_ctx.log_level != cfg->log_level) {
    g_ctx.aplog_source = cfg->aplog_source;
    g_ctx.log_level = cfg->log_level;
    g_ctx.aplog_changed = 1;
  }
  g_ctx.aplog_switch = cfg->aplog_switch;
  g_ctx.spare1_switch = cfg->spare1_switch;
  g_ctx.spare2_switch = cfg->spare2_switch;
  g_ctx.kmsg_switch = cfg->kmsg_switch;
}

void vant_diag_msg_handle(ind_data *ind)
{
  if (!ind || !ind->data) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return;
  }
  if (ind->m_id != VANT_DIAG_MODULE_ID) {
    VANT_LOG(VANT_LOG_ERR, "Info, not diag self indication message\n");
    return;
  }
  if (ind->ind_id != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown diag indication self id:%d\n", ind->ind_id);
    return;
  }
  vant_log_control_config *cfg = nullptr;
  // The payload holds the bytes of a pointer to the config, not the config itself. The copy reads
  // them back into cfg.
  memcpy(&cfg, ind->data, sizeof cfg);
  if (cfg)
    ctx_refresh(cfg);
  else
    VANT_LOG(VANT_LOG_ERR, "Error, ptr is NULL\n");
  // All four platform calls run on every indication, even when cfg was null and nothing was
  // refreshed.
  vant_diag_pal_aplog_config_change(&g_ctx);
  vant_diag_pal_kmsg_config_change(&g_ctx);
  vant_diag_pal_stub_ok2(&g_ctx);
  vant_diag_pal_stub_ok(&g_ctx);
}

const vant_ind_cb_row k_ind_rows[] = {{VANT_DIAG_MODULE_ID, 0, vant_diag_msg_handle}};

// Validation order: path, keyword, then the seven integers. Any failure returns 3 before g_config
// or the store is touched.
int vant_diag_act_setlogconfig(vant_act_ctx *ctx)
{
  if (!ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "DIAG in_param_table is NULL!\n");
    return -1;
  }
  const char *path = vant_get_act_data_ele_str(ctx->req, E_DIAG_LOG_PATH);
  // The path names folders the daemon creates: absolute, no "..", at most 127 characters.
  if (vant_diag_pal_check_path(path) != 0)
    return 3;
  const char *keyword = vant_get_act_data_ele_str(ctx->req, E_DIAG_LOG_KEYWORD);
  if (!keyword || strlen(keyword) > kKeywordMax)
    return 3;
  // Read whole into a copy: a request refused part-way changes nothing.
  vant_log_control_config cfg = g_config;
  // Zero-filling first means a shorter keyword leaves no tail of the previous one.
  memset(cfg.keyword, 0, sizeof cfg.keyword);
  memcpy(cfg.keyword, keyword, strlen(keyword));
  struct {
    uint32_t id;
    int32_t *field;
  } ints[] = {{E_DIAG_LOG_SOURCE, &cfg.aplog_source},     {E_DIAG_LOG_LEVEL, &cfg.log_level},
              {E_DIAG_LOG_SPARE, &cfg.spare_value},       {E_DIAG_APLOG_SWITCH_IN, &cfg.aplog_switch},
              {E_DIAG_SPARE1_SWITCH_IN, &cfg.spare1_switch}, {E_DIAG_SPARE2_SWITCH_IN, &cfg.spare2_switch},
              {E_DIAG_KMSG_SWITCH_IN, &cfg.kmsg_switch}};
  for (auto &i : ints)
    if (vant_get_act_data_ele_int32(ctx->req, i.id, i.field) != 0)
      return 3;
  // Only the path is stored; the capture follows the whole request once it is.
  const vant_dm_write_item items[] = {{DIAG_DATA_LOGPATH_ID, path, static_cast<int32_t>(strlen(path))}};
  return vant_dm_write_setting(&g_diag_dm, items, 1, [&] {
    g_config = cfg;  // its path is still the one set_path replaces
    set_path(&g_config.log_path, path);
    vant_log_control_config *addr = &g_config;
    // The payload is the sizeof addr bytes of addr, the pointer to g_config, which
    // vant_diag_msg_handle copies back out.
    ind_data ind = {VANT_DIAG_MODULE_ID, 0, &addr, sizeof addr};
    vant_oem_ind(&ind);
    return 0;
  });
}

// Nine elements: path, keyword and seven integers. Adding stops at the first failure, whose code
// is returned. A null path is answered as "".
int vant_diag_act_getlogconfig(vant_act_ctx *ctx)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 9);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "Can not build rsp msg\n");
    return 1;
  }
  int rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_DIAG_LOG_PATH, g_config.log_path ? g_config.log_path : "");
  if (rc == 0)
    rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_DIAG_LOG_KEYWORD, g_config.keyword);
  struct {
    uint32_t id;
    int32_t value;
  } ints[] = {{E_DIAG_LOG_SOURCE, g_config.aplog_source},        {E_DIAG_LOG_LEVEL, g_config.log_level},
              {E_DIAG_LOG_SPARE, g_config.spare_value},          {E_DIAG_APLOG_SWITCH_OUT, g_config.aplog_switch},
              {E_DIAG_SPARE1_SWITCH_OUT, g_config.spare1_switch}, {E_DIAG_SPARE2_SWITCH_OUT, g_config.spare2_switch},
              {E_DIAG_KMSG_SWITCH_OUT, g_config.kmsg_switch}};
  for (auto &i : ints)
    if (rc == 0)
      rc = vant_add_act_data_ele_int32(ctx->rsp, 0, i.id, i.value);
  return rc;
}

int vant_diag_act_getwlan_status(vant_act_ctx *ctx)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  // The answer is the constant 0, with no read of wlan_status.
  return ctx->rsp ? vant_add_act_data_ele_int32(ctx->rsp, 0, E_DIAG_WLAN_STATUS, 0) : 1;
}

int vant_diag_act_setwlan_status(vant_act_ctx *ctx)
{
  if (!ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "parametet table is NULL!\n");
    return 3;
  }
  // Exactly one element is required, otherwise 3 is returned.
  if (vant_get_act_data_ele_num(ctx->req) != 1)
    return 3;
  int rc = vant_get_act_data_ele_int32(ctx->req, E_DIAG_WLAN_STATUS, &wlan_status);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "get wlan status failed:%d\n", rc);
    // The read's own failure code is returned.
    return rc;
  }
  VANT_LOG(VANT_LOG_INFO, "wlan status:%d\n", wlan_status);
  return 0;
}

int vant_diag_act_get_logpath(vant_act_ctx *ctx)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  if (!ctx->rsp)
    return 1;
  return vant_add_act_data_ele_str(ctx->rsp, 0, E_DIAG_LOG_PATH, g_config.log_path ? g_config.log_path : "");
}

// The position in this table is the action index, so the order must follow the module's action
// ids.
const vant_act_handler k_acts[DIAG_ACT_COUNT] = {
    vant_diag_act_setlogconfig,  vant_diag_act_getlogconfig,   vant_diag_act_getwlan_status,
    vant_diag_act_setwlan_status, vant_diag_act_diagnosis_set, vant_diag_act_diagnosis_boot,
    vant_diag_act_diagnosis_get, vant_diag_act_get_logpath,
};

}  // namespace

int vant_app_diag_early_init(void)
{
  // Every element starts as an int32 whose id is E_DIAG_LOG_PATH + i. The four lines below then
  // retype the string and string-array ones.
  for (uint32_t i = 0; i < E_DIAG_ELE_COUNT; i++)
    g_elements[i] = {E_DIAG_LOG_PATH + i, kInt32, 0};
  g_elements[E_DIAG_LOG_PATH - E_DIAG_LOG_PATH].type = kString;
  g_elements[E_DIAG_LOG_KEYWORD - E_DIAG_LOG_PATH].type = kString;
  g_elements[E_DIAG_TARGET - E_DIAG_LOG_PATH].type = kString;
  g_elements[E_DIAG_OUTPUT - E_DIAG_LOG_PATH].type = kStringArray;
  if (vant_module_data_ele_info_register(VANT_DIAG_MODULE_ID, g_elements, E_DIAG_ELE_COUNT) != 0) {
    VANT_LOG(VANT_LOG_ERR, "DIAG parameters info register failed\n");
    // A registration failure returns 0 without registering the indication source.
    return 0;
  }
  return vant_oem_register_ind(&g_ind_source);
}

int vant_app_diag_init(void)
{
  // A failure here is only logged, and start-up continues.
  int rc = vant_oem_register_ind_cb(&k_ind_rows[0], VANT_DIAG_MODULE_ID);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, 0);
  // The handle is copied by value and the allocation freed. On null, g_diag_dm stays zero.
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    g_diag_dm = *h;
    vant_dm_ops_free(h);
  }
  vant_dm_reg_def_items(g_items);
  vant_diag_pal_ctx_init(&g_ctx);
  // Zeroing leaves log_path null, so a failed read below makes the getters answer "".
  memset(&g_config, 0, sizeof g_config);
  char path[128] = {0};
  // At most 127 bytes go into a zeroed 128-byte buffer, so the path is always terminated.
  if (vant_dm_read(&g_diag_dm, DIAG_DATA_LOGPATH_ID, path, sizeof path - 1) <= 0)
    VANT_LOG(VANT_LOG_CRIT, "FATAL,read default log path failed.\r\n");
  else
    set_path(&g_config.log_path, path);
  rc = vant_module_create(VANT_DIAG_MODULE_ID, "diag", kStackSize, k_acts, DIAG_ACT_COUNT, k_ind_rows, 1);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "DIAG create module failed\n");
  // Returns 0 even when module creation failed.
  return 0;
}

int vant_app_diag_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app diag resource clean.\n");
  // Captures are children of the daemon: they end with it.
  vant_diag_pal_stop_all(&g_ctx);
  return 0;
}
