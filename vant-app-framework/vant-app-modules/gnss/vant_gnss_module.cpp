// The positioning module's frame: its tables, state, start-up and indications.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_gnss.h"
#include "vant_gnss_internal.h"
#include "vant_gnss_nmea.h"
#include "vant_gnss_pal.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_module.h"

// Store handle copied from the one vant_dm_ops_new returns in vant_gnss_self_init, then used for
// every read and write in this module.
vant_dm_handle g_gnss_dm;
vant_gnss_config g_gnss_default_config = {0, 1000, 0x7B, VANT_GNSS_DEFAULT_SUPL_PORT,
                                          VANT_GNSS_DEFAULT_SUPL_HOST, 0, 1};
// Copied from the defaults at static initialisation, so a host that load_settings finds reaches it
// only through that function's own copy.
vant_gnss_config g_gnss_config = g_gnss_default_config;
std::atomic<uint8_t> gnss_onoff_status{0};
// Gates NMEA output in vant_gnss_process_write_to_nmea_port; it is set from NV at start-up and by
// indication 1.
std::atomic<uint8_t> nmea_output_enable{0};
std::atomic<uint32_t> g_satellite_mask{0x7B};
int32_t vant_gnss_cfg_val[4] = {0, 0, 0, 0};
int32_t gnss_last_delete_type = 2;

namespace {

constexpr uint32_t kStackSize = 0x10000;
constexpr int32_t kIndCount = 2;
constexpr uint32_t kInt32 = 2;
constexpr uint32_t kString = 4;

// Action handlers indexed by action id, so the position in this table is the id shown beside each
// entry.
const vant_act_handler k_acts[GNSS_ACT_COUNT] = {
    vant_gnss_act_control_location,      // 0x00
    vant_gnss_act_get_control_location,  // 0x01
    vant_gnss_act_get_location,          // 0x02
    vant_gnss_act_set_operation_mode,    // 0x03
    vant_gnss_act_get_operation_mode,    // 0x04
    vant_gnss_act_set_agps_serv,         // 0x05
    vant_gnss_app_GetAgpsServerAndPort,  // 0x06
    vant_gnss_act_config_gnss,           // 0x07
    vant_gnss_act_get_gnss_config,       // 0x08
    vant_gnss_act_delete_aid,            // 0x09
    vant_gnss_act_set_suplcert,          // 0x0a
    vant_gnss_act_get_suplcert,          // 0x0b
    vant_gnss_act_get_loc_info,          // 0x0c
    vant_gnss_act_get_delete_aid,        // 0x0d
    vant_gnss_act_cln,                   // 0x0e
};

// Data element descriptors registered in early init: ids 0x180000 upward, each tagged kInt32 or
// kString.
const vant_data_ele_info k_elements[E_GNSS_ELE_COUNT] = {
    {0x180000, kInt32, 0},  {0x180001, kString, 0}, {0x180002, kString, 0}, {0x180003, kInt32, 0},
    {0x180004, kString, 0}, {0x180005, kInt32, 0},  {0x180006, kInt32, 0},  {0x180007, kInt32, 0},
    {0x180008, kInt32, 0},  {0x180009, kInt32, 0},  {0x18000a, kInt32, 0},  {0x18000b, kInt32, 0},
    {0x18000c, kInt32, 0},  {0x18000d, kInt32, 0},  {0x18000e, kInt32, 0},  {0x18000f, kInt32, 0},
    {0x180010, kString, 0}, {0x180011, kString, 0}, {0x180012, kString, 0}, {0x180013, kString, 0},
    {0x180014, kString, 0}, {0x180015, kString, 0}, {0x180016, kInt32, 0},
};

// Builds one store-definition row in the "GNSS" section from an id, key, default, type and length.
#define GNSS_ITEM(id, key, def, type, len) \
  { static_cast<int32_t>(id), {"GNSS", key, 0}, def, type, len }

// The default server text, "<default host>:7276".
char g_default_server[VANT_GNSS_SERVER_TEXT_MAX + 1] = VANT_GNSS_DEFAULT_SUPL_HOST ":7276";

// Default rows registered by vant_gnss_self_init before load_settings runs. The AGPS server row
// points at g_default_server, which load_settings may rewrite afterwards.
vant_dm_def_item g_items[] = {
    GNSS_ITEM(GNSS_DATA_AGPS_ADDR_AND_PORT_ID, "AGPS_ADDR_AND_PORT", g_default_server,
              VANT_DM_TYPE_STRING, 0),
    GNSS_ITEM(GNSS_DATA_CERT_MASK_ID, "CERT_MASK", 0, VANT_DM_TYPE_NONE, -1),
    GNSS_ITEM(GNSS_DATA_NMEA_OUTPUT_TYPE_ID, "NMEA_OUTPUT_TYPE", 14, VANT_DM_TYPE_INT32, 4),
    GNSS_ITEM(GNSS_DATA_INIT_FLAG_ID, "DATA_INIT_FLAG", 0, VANT_DM_TYPE_INT32, 4),
    GNSS_ITEM(GNSS_DATA_SUPL_VER_ID, "DATA_SUPL_VER_ID", 0, VANT_DM_TYPE_INT32, 4),
    GNSS_ITEM(GNSS_DATA_DEFAULT_SUPL_HOST_ID, "DEFAULT_SUPL_HOST", VANT_GNSS_DEFAULT_SUPL_HOST,
              VANT_DM_TYPE_STRING, 0),
    GNSS_ITEM(GNSS_DATA_MASTER_CLIENT_KEY_ID, "MASTER_CLIENT_KEY", VANT_GNSS_MASTER_CLIENT_KEY_DEFAULT,
              VANT_DM_TYPE_UINT32, 4),
    VANT_DM_DEF_ITEM_END,
};

// Callbacks the PAL uses to save a sentence, write one to the NMEA port and clear the GSV buffers.
const vant_gnss_pal_nmea_ops k_nmea_ops = {vant_gnss_process_nmea_data_save,
                                           vant_gnss_process_write_to_nmea_port,
                                           vant_gnss_clean_nmea_sentence_buf};

vant_ind_listener *g_ind_lists[kIndCount];
ind_list_info g_ind_source = {g_ind_lists, VANT_GNSS_MODULE_ID, kIndCount};

void on_indication(ind_data *ind)
{
  vant_gnss_msg_handle(ind);
}

// Indication 0 (start-up) and indication 1 (NMEA enable) both end in vant_gnss_msg_handle.
const vant_ind_cb_row k_ind_rows[] = {
    {VANT_GNSS_MODULE_ID, 0, on_indication},
    {VANT_GNSS_MODULE_ID, 1, on_indication},
};
constexpr int32_t kIndRowCount = sizeof k_ind_rows / sizeof k_ind_rows[0];

// Accepts only the NMEA-enable event and reposts it as indication 1, so the flag changes on the
// indication path. Null data is posted with size 0, which the handler refuses with 3.
int m2m_msg_process(uint32_t event, void *data, int32_t len, int32_t)
{
  if (event != VANT_M2M_EVENT_NMEA_ENABLE) {
    VANT_LOG(VANT_LOG_DEBUG, "Info, unknown wds msg event: %d.\n", int(event));
    return -1;
  }
  ind_data ind = {VANT_GNSS_MODULE_ID, 1, data, data ? len : 0};
  vant_oem_ind(&ind);
  return 0;
}

// The settings that stand in for built-in values: default SUPL host and master-client key.
void load_settings()
{
  char host[VANT_GNSS_HOST_MAX + 1] = {};
  // Reads at most one byte less than the buffer, so host stays NUL-terminated.
  int n = vant_dm_read(&g_gnss_dm, GNSS_DATA_DEFAULT_SUPL_HOST_ID, host, sizeof host - 1);
  if (n > 0 && host[0]) {
    memcpy(g_gnss_default_config.agps_host, host, sizeof host);
    snprintf(g_default_server, sizeof g_default_server, "%s:%d", host, VANT_GNSS_DEFAULT_SUPL_PORT);
    // The running host is replaced only when it is empty or still the built-in default, so a host
    // set otherwise is kept.
    if (!g_gnss_config.agps_host[0] || strcmp(g_gnss_config.agps_host, VANT_GNSS_DEFAULT_SUPL_HOST) == 0)
      memcpy(g_gnss_config.agps_host, host, sizeof host);
  }
  uint32_t key = VANT_GNSS_MASTER_CLIENT_KEY_DEFAULT;
  // The PAL gets a key only when the read succeeds; otherwise the PAL keeps whatever key it
  // already has.
  if (vant_dm_read(&g_gnss_dm, GNSS_DATA_MASTER_CLIENT_KEY_ID, &key, sizeof key) > 0)
    vant_gnss_pal_set_master_client_key(key);
}

// The first run's items are stored together with the flag that says it is done, then its modem
// items are written, each whatever became of the others. Until all of them are taken the flag
// stays clear, and the next start runs it again.
void first_run()
{
  char server[VANT_GNSS_SERVER_TEXT_MAX + 1];
  // With host "h" and port 7276 this gives "h:7276".
  snprintf(server, sizeof server, "%s:%d", g_gnss_config.agps_host, int(g_gnss_config.agps_port));
  const int32_t version = g_gnss_config.supl_ver_id;
  const int32_t done = 1;
  const vant_dm_write_item items[] = {
      {GNSS_DATA_AGPS_ADDR_AND_PORT_ID, server, int32_t(strlen(server))},
      {GNSS_DATA_SUPL_VER_ID, &version, sizeof version},
      {GNSS_DATA_INIT_FLAG_ID, &done, sizeof done},
  };
  int rc = vant_gnss_store_setting(items, 3, [&] {
    bool failed = vant_gnss_write_agps_server_nv(server) != 0;
    // Each call comes before "|| failed", so no write is skipped by short-circuiting.
    failed = vant_gnss_write_supl_cert_ctrl(g_gnss_config.supl_cert_ctrl) != 0 || failed;
    failed = vant_gnss_write_supl_version_nv(version) != 0 || failed;
    return failed ? -1 : 0;
  });
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "GNSS first run not done: again at the next start\n");
}

}  // namespace

// Runs on indication 0. It sets up the store handle, registers defaults, loads overrides, starts
// the PAL and reads the NMEA-output NV item, where "01" in any case turns output on. It runs
// first_run only when the store's init flag reads as 0. A failed flag read skips first_run.
void vant_gnss_self_init(void)
{
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  // If no handle comes back, g_gnss_dm keeps its previous contents.
  if (h) {
    g_gnss_dm = *h;
    vant_dm_ops_free(h);
  }
  vant_dm_reg_def_items(g_items);
  load_settings();
  vant_gnss_pal_init();

  char text[25] = {};
  // Asking for at most 24 bytes leaves the 25th byte of text as the terminator.
  uint32_t len = 24;
  if (vant_m2m_pal_read_nv_by_path(VANT_GNSS_NV_NMEA_OUTPUT_ENABLE, text, &len, 1) == 0 &&
      strcasecmp(text, "01") == 0)
    nmea_output_enable.store(1);

  int32_t flag = 0;
  if (vant_dm_read(&g_gnss_dm, GNSS_DATA_INIT_FLAG_ID, &flag, sizeof flag) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "GNSS get init flags failed\n");
    return;
  }
  if (flag != 0)
    return;
  // The minimum interval is reset before first_run stores the settings.
  g_gnss_config.min_interval_ms = 1000;
  first_run();
}

// Returns -1 for a null indication, another module or an unknown id, 3 for indication 1 without
// data, and 0 otherwise. Only the first data byte is read, and any non-zero value enables output.
int vant_gnss_msg_handle(ind_data *ind)
{
  if (!ind || ind->m_id != VANT_GNSS_MODULE_ID)
    return -1;
  if (ind->ind_id == 0) {
    vant_gnss_self_init();
    return 0;
  }
  if (ind->ind_id == 1) {
    if (!ind->data || ind->size <= 0)
      return 3;
    nmea_output_enable.store(static_cast<const uint8_t *>(ind->data)[0] ? 1 : 0);
    return 0;
  }
  VANT_LOG(VANT_LOG_ERR, "unknown gnss indication: %d\n", ind->ind_id);
  return -1;
}

// A failure to register the elements or the m2m callback stops early and skips the rest; later
// failures are only logged. It returns 0 in every case.
int vant_app_gnss_early_init(void)
{
  if (vant_module_data_ele_info_register(VANT_GNSS_MODULE_ID, k_elements, E_GNSS_ELE_COUNT) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Device parameters info register failed\n");
    return 0;
  }
  if (vant_m2m_pal_event_register(m2m_msg_process, 0) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, register m2m event callback.\n");
    return 0;
  }
  vant_gnss_pal_set_nmea_ops(&k_nmea_ops);
  int rc = vant_oem_register_ind(&g_ind_source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind faild:ret=%d\n", rc);
  if (vant_module_create(VANT_GNSS_MODULE_ID, "gnss", kStackSize, k_acts, GNSS_ACT_COUNT, k_ind_rows,
                         kIndRowCount) != 0)
    VANT_LOG(VANT_LOG_ERR, "gnss create module failed\n");
  return 0;
}

int vant_app_gnss_init(void)
{
  // The callbacks are registered before indication 0 is posted, so the start-up indication has a
  // handler.
  for (int32_t i = 0; i < kIndRowCount; i++) {
    int rc = vant_oem_register_ind_cb(&k_ind_rows[i], VANT_GNSS_MODULE_ID);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, i);
  }
  ind_data ind = {VANT_GNSS_MODULE_ID, 0, nullptr, 0};
  vant_oem_ind(&ind);
  return vant_linux_pcie_gnss_dev_init();
}

int vant_app_gnss_exit(void)
{
  // Only logs; no resources are released.
  VANT_LOG(VANT_LOG_ERR, "app gnss resource clean.\n");
  return 0;
}
