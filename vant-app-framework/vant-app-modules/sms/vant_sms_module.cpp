// The SMS module's frame: its tables, its state, its early initialisation and the events of the
// WMS and m2m adapters turned into its indications.
#include <cstring>

#include "vant_act_registry.h"
#include "vant_app_sms.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_module.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"

// Index 0 is mem1, the storage that reading, listing and deleting use; index 1 is mem2, where
// writes go and where sends from storage read.
int32_t g_sms_pref_storage[3] = {VANT_SMS_STORAGE_SM, VANT_SMS_STORAGE_SM, VANT_SMS_STORAGE_SM};
// Default until early init reads a stored value; any stored value other than 0 or 1 becomes 1.
int32_t g_sms_report_flag = 1;
// Default until early init reads a stored value; stored values outside 0..3 become 1, and init
// pushes the result to the modem when the modem reports a different one.
int32_t g_sms_domain_pref = 1;
// A negative fo member means none is set: sending then skips the message-type check, and a
// text-mode write treats the message as a SUBMIT.
vant_sms_text_mode_param g_sms_text_mode_param = {-1, -1, 0, 0};
vant_sms_cnmi_param g_sms_cnmi = {0, 0, 0, 0, 0};
int32_t g_sms_csms_val = 0;
int32_t g_sms_character_set = 0;
// 0 selects PDU mode and 1 text mode; listing treats any nonzero value as text mode.
int32_t g_sms_msg_format = 0;
// 1 makes read and list text carry the full header fields; any other value gives the short header.
int32_t g_sms_text_show_mode = 0;
int32_t g_sms_smmfull_report = 0;
// Updated only from the service-status indication, with the value the adapter reports when
// queried.
int32_t g_sms_service_ready = 0;
int32_t g_sms_sending = 0;
// Holds a copy of the SQLite handle made in early init; it stays zero-initialised if that handle
// cannot be created.
vant_dm_handle g_sms_dm_ops;

namespace {

constexpr uint32_t kStackSize = 0x20000;
// Must match the six rows of k_ind_rows, since the indication source offers this many listener
// slots.
constexpr int32_t kIndCount = 6;
// Short names for the value types, so each row of k_types fits one line.
constexpr uint32_t I = VANT_DATA_INT32, S = VANT_DATA_STRING, A = VANT_DATA_STR_ARRAY;

// The position is the act number, and slot 0 is null, so act 0 has no handler.
const vant_act_handler k_acts[VANT_SMS_ACT_COUNT] = {
    nullptr,                             // 0
    vant_sms_get_settings,               // 1
    vant_sms_set_settings,               // 2
    vant_sms_save,                       // 3
    vant_sms_send,                       // 4
    vant_sms_get_static_info,            // 5
    vant_sms_del,                        // 6
    vant_sms_act_get_service_param,      // 7
    vant_sms_get_cnt,                    // 8
    vant_sms_get_lst,                    // 9
    vant_sms_import,                     // 10
    vant_sms_forward,                    // 11
    vant_sms_act_get_sca,                // 12
    vant_sms_act_set_sca,                // 13
    vant_sms_act_get_msg_format,         // 14
    vant_sms_act_set_msg_format,         // 15
    vant_sms_act_list_msg,               // 16
    vant_sms_act_set_perf_storage,       // 17
    vant_sms_act_get_perf_storage,       // 18
    vant_sms_act_test_perf_storage,      // 19
    vant_sms_act_del_sms_msg,            // 20
    vant_sms_act_test_del_sms_msg,       // 21
    vant_sms_act_read_sms_msg,           // 22
    vant_sms_act_set_text_show_mode,     // 23
    vant_sms_act_get_text_show_mode,     // 24
    vant_sms_act_write_sms_msg,          // 25
    vant_sms_act_set_character_set,      // 26
    vant_sms_act_set_character_get,      // 27
    vant_sms_act_set_text_mode_param,    // 28
    vant_sms_act_get_text_mode_param,    // 29
    vant_sms_act_send_sms_msg,           // 30
    vant_sms_act_send_sms_storage_msg,   // 31
    vant_sms_act_set_smmfull_report,     // 32
    vant_sms_act_get_smmfull_report,     // 33
    vant_sms_act_set_message_service,    // 34
    vant_sms_act_get_message_service,    // 35
    vant_sms_act_set_cnmi_param,         // 36
    vant_sms_act_get_cnmi_param,         // 37
    vant_sms_act_set_domain_pref,        // 38
    vant_sms_act_get_domain_pref,        // 39
    vant_sms_act_ack_sms_msg,            // 40
    vant_sms_act_test_cnma,              // 41
    vant_sms_act_set_report_flag,        // 42
    vant_sms_act_get_report_flag,        // 43
    vant_sms_act_read_sms,               // 44
    vant_foat_act_set_gtudset,           // 45
    vant_foat_act_set_gtud,              // 46
    vant_foat_act_get_gtud,              // 47
    vant_foat_act_get_gtudcheck,         // 48
};

// Value type of each element 0x60000 + n.
const uint32_t k_types[VANT_SMS_ELE_COUNT] = {
    I, I, I, A, I, I, I, I, I, I, I, I, I, I, I, S,  // 0x00-0x0f
    I, I, I, A, S, S, S, I, I, I, I, I, I, I, I, I,  // 0x10-0x1f
    I, I, I, I, I, S, S, I, I, S, I, I, S, I, I, S,  // 0x20-0x2f
    I, S, I, S, S, I, I, I, I, I, I, I, I, I, I, I,  // 0x30-0x3f
    I, I, I, I, I, I, I, S,                          // 0x40-0x47
};

// Each item is one 4-byte int32 stored under the "SMS" group with its own key.
#define SMS_ITEM(id, key) \
  { id, {"SMS", key, 0}, 1, VANT_DM_TYPE_INT32, 4 }
// The list ends at VANT_DM_DEF_ITEM_END; it is registered before the two reads in early init so
// that their ids are known.
vant_dm_def_item g_items[] = {
    SMS_ITEM(SMS_DATA_DOMAIN_PREF_ID, "DOMAIN_PREF"),
    SMS_ITEM(SMS_DATA_REPORT_FLAG_ID, "REPORT_FLAG"),
    VANT_DM_DEF_ITEM_END,
};

// The listener slots behind the indication source that early init registers.
vant_ind_listener *g_ind_lists[kIndCount];
ind_list_info g_ind_source = {g_ind_lists, VANT_SMS_MODULE_ID, kIndCount};

// Runs for all six indications: the service-status one refreshes the ready flag, and every other
// id goes to the incoming-message handler.
void vant_sms_pal_ind_msg_handle(ind_data *ind)
{
  switch (ind->ind_id) {
  case E_VANT_SMS_IND_SERVICE_STATUS: {
    int32_t ready = 0;
    // If the query fails, the ready flag keeps its previous value and storage is not reapplied.
    if (vant_sms_pat_query_ready_status(&ready) != 0)
      break;
    g_sms_service_ready = ready;
    // Reapplied once the service is ready, because the same call in early init may have run before
    // the service existed.
    if (ready == 1)
      vant_sms_apply_receive_storage();
    break;
  }
  default:
    vant_sms_incoming_ind_handle(ind);
    break;
  }
}

// All six rows point at one handler; the table goes both to vant_oem_register_ind_cb and to
// vant_module_create.
const vant_ind_cb_row k_ind_rows[] = {
    {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_SERVICE_STATUS, vant_sms_pal_ind_msg_handle},
    {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_MEMORY_FULL, vant_sms_pal_ind_msg_handle},
    {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_NEW_MT_MSG, vant_sms_pal_ind_msg_handle},
    {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_ROUTE_MT_MSG, vant_sms_pal_ind_msg_handle},
    {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_WMS_EVENT, vant_sms_pal_ind_msg_handle},
    {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_ACK_TIMEOUT, vant_sms_pal_ind_msg_handle},
};
constexpr int32_t kIndRowCount = sizeof k_ind_rows / sizeof k_ind_rows[0];

// The length is forced to 0 when there is no payload, so an indication never claims bytes it does
// not carry.
void raise(int32_t id, void *data, int32_t len)
{
  ind_data ind = {VANT_SMS_MODULE_ID, id, data, data ? len : 0};
  vant_oem_ind(&ind);
}

// Adapter events (QMI library thread): each becomes the indication of the same number.
int vant_sms_msg_process(uint32_t event, void *data, int32_t len, int32_t)
{
  // Events in the range from service status to route MT message need no table, since their values
  // are used directly as indication ids; anything outside is refused with -1.
  if (event < VANT_SMS_PAL_EVENT_SERVICE_STATUS || event > VANT_SMS_PAL_EVENT_ROUTE_MT_MSG) {
    VANT_LOG(VANT_LOG_ERR, "unknown sms pal event: %u\n", event);
    return -1;
  }
  raise(int32_t(event), data, len);
  return 0;
}

int vant_m2m_pal_msg_process(uint32_t event, void *data, int32_t len, int32_t)
{
  // Other m2m events are dropped, yet still answered with 0.
  if (event == VANT_M2M_EVENT_WMS)
    raise(E_VANT_SMS_IND_WMS_EVENT, data, len);
  return 0;
}

}  // namespace

int vant_app_sms_early_init(void)
{
  // The handle's contents are copied by value, then the allocated handle is freed.
  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    g_sms_dm_ops = *h;
    vant_dm_ops_free(h);
  }
  // A failure is only logged, and the reads below then run against items that may be unknown.
  int rc = vant_dm_reg_def_items(g_items);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_dm_reg_def_items failed=%d\n", rc);
  int32_t v = 1;
  // v is preset to 1, and only a positive read result replaces the default. The unsigned cast also
  // catches negative values: -1 or 5 becomes 1, while 0..3 are kept.
  if (vant_dm_read(&g_sms_dm_ops, SMS_DATA_DOMAIN_PREF_ID, &v, sizeof v) > 0)
    g_sms_domain_pref = uint32_t(v) > 3 ? 1 : v;
  v = 1;
  // Same pattern with the range 0..1: a stored 2 becomes 1.
  if (vant_dm_read(&g_sms_dm_ops, SMS_DATA_REPORT_FLAG_ID, &v, sizeof v) > 0)
    g_sms_report_flag = uint32_t(v) > 1 ? 1 : v;

  if (vant_oem_register_ind(&g_ind_source) != 0)
    VANT_LOG(VANT_LOG_ERR, "sms indication source not declared\n");
  // Each row is registered separately, so one failure is logged with its index and the rest still
  // register.
  for (int32_t i = 0; i < kIndRowCount; i++) {
    rc = vant_oem_register_ind_cb(&k_ind_rows[i], VANT_SMS_MODULE_ID);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, i);
  }

  static vant_data_ele_info elements[VANT_SMS_ELE_COUNT];  // the registry may keep it
  for (uint32_t n = 0; n < VANT_SMS_ELE_COUNT; n++)
    elements[n] = {SMS_ELE(n), k_types[n], 0};
  if (vant_module_data_ele_info_register(VANT_SMS_MODULE_ID, elements, VANT_SMS_ELE_COUNT) != 0)
    VANT_LOG(VANT_LOG_ERR, "sms parameters info register failed\n");
  // The module exists before the adapters can post events, so none is lost while it starts.
  if (vant_module_create(VANT_SMS_MODULE_ID, "sms", kStackSize, k_acts, VANT_SMS_ACT_COUNT,
                         k_ind_rows, kIndRowCount) != 0)
    VANT_LOG(VANT_LOG_ERR, "SMS create module failed\n");

  // The adapter is initialised before its event callbacks are registered.
  vant_sms_pal_init();
  vant_sms_pal_event_register(vant_sms_msg_process, 0);
  vant_m2m_pal_event_register(vant_m2m_pal_msg_process, 0);
  // Applied now without waiting for readiness, and applied again by the service-status handler
  // once ready is 1.
  vant_sms_apply_receive_storage();
  // modem starts at -1 so that a failed query also leads to a set. For example, if the modem
  // reports 2 and the stored preference is 1, the modem is set to 1.
  int32_t modem = -1;
  if (vant_sms_pal_get_domain_pref(&modem) != 0 || modem != g_sms_domain_pref) {
    rc = vant_sms_pal_set_domain_pref(g_sms_domain_pref);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "set domain pref failed: %d\n", rc);
  }
  // Always returns 0; every failure above is only logged.
  return 0;
}
