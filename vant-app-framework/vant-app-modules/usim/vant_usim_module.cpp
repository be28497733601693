// The usim module's frame: its tables, start-up on its own thread, the relay of adapter events
// and the handling of card-status indications.
#include <cstdlib>

#include "vant_act_registry.h"
#include "vant_app_dm.h"
#include "vant_app_usim.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_usim_internal.h"

// The module's one record, shared by the handlers and acts. Early init allocates it zero-filled.
// It stays null when that allocation fails, and it is freed and reset to null when the module
// cannot be created, so the handlers test it before use.
vant_usim_data *usim_data;

namespace {

// Stack size handed to vant_module_create for the usim thread: 0x10000 bytes, or 64 KiB.
constexpr uint32_t kStackSize = 0x10000;
// Type codes written into each element row: kInt32 for integer parameters, kString for text ones.
constexpr uint32_t kInt32 = 2;
constexpr uint32_t kString = 4;

// Slots 1, 2 and 9 to 11 hold no handler: the module thread answers them with 102.
const vant_act_handler k_acts[USIM_ACT_COUNT] = {
    vant_usim_act_get_usim_status,        // 0
    nullptr,                              // 1
    nullptr,                              // 2
    vant_usim_act_unlock_pin,             // 3
    vant_usim_act_unlock_puk,             // 4
    vant_usim_act_modify_pin,             // 5
    vant_usim_act_test,                   // 6
    vant_usim_act_get_pinlock_info,       // 7
    vant_usim_act_change_pin_status,      // 8
    nullptr,                              // 9
    nullptr,                              // 10
    nullptr,                              // 11
    vant_usim_act_get_iccid,              // 12
    vant_usim_act_get_imsi,               // 13
    vant_usim_act_get_msisdn,             // 14
    vant_usim_act_get_card_status,        // 15
    vant_usim_act_get_ccid,               // 16
    vant_usim_act_get_pinlock_status,     // 17
    vant_usim_act_nvrw_set,               // 18
    vant_usim_act_efsrw_set,              // 19
    vant_usim_act_gtsn_set,               // 20
    vant_usim_act_get_sim_type,           // 21
    vant_usim_act_gtsn_get,               // 22
    vant_usim_act_common_error,           // 23
    vant_usim_act_open_logical_channel,   // 24
    vant_usim_act_close_logical_channel,  // 25
    vant_usim_act_apdu_data_send,         // 26
    vant_usim_act_gtftidauth_set,         // 27
};

// Builds one element row as {id, type, 0}. It is undefined right after the table so the name stays
// local to it.
#define ELE(id, type) {id, type, 0}
// One row per request parameter, registered under the module id in early init. The array is sized
// E_USIM_PARAM_COUNT, so any row not written here is zero-filled.
const vant_data_ele_info k_elements[E_USIM_PARAM_COUNT] = {
    ELE(E_USIM_PARAM_CARD_STATE, kInt32),
    ELE(E_USIM_PARAM_PIN, kString),
    ELE(E_USIM_PARAM_PUK, kString),
    ELE(E_USIM_PARAM_NEW_PIN, kString),
    ELE(E_USIM_PARAM_PINLOCK_STATE, kString),
    ELE(E_USIM_PARAM_RESERVED_5, kString),
    ELE(E_USIM_PARAM_ICCID, kString),
    ELE(E_USIM_PARAM_IMSI, kString),
    ELE(E_USIM_PARAM_SPN, kString),
    ELE(E_USIM_PARAM_PLMN, kString),
    ELE(E_USIM_PARAM_RESERVED_10, kString),
    ELE(E_USIM_PARAM_RESERVED_11, kString),
    ELE(E_USIM_PARAM_TEST_INT, kInt32),
    ELE(E_USIM_PARAM_RESERVED_13, kInt32),
    ELE(E_USIM_PARAM_RESERVED_14, kString),
    ELE(E_USIM_PARAM_PIN_REMAINING_TIMES, kInt32),
    ELE(E_USIM_PARAM_PUK_REMAINING_TIMES, kInt32),
    ELE(E_USIM_PARAM_SIMLOCK_STATE, kInt32),
    ELE(E_USIM_PARAM_RESERVED_18, kString),
    ELE(E_USIM_PARAM_SIMLOCK_REMAINING_TIMES, kInt32),
    ELE(E_USIM_PARAM_PIN_STATE, kInt32),
    ELE(E_USIM_PARAM_MSISDN, kString),
    ELE(E_USIM_PARAM_LCK_FAC, kString),
    ELE(E_USIM_PARAM_LCK_MODE, kInt32),
    ELE(E_USIM_PARAM_RESERVED_24, kString),
    ELE(E_USIM_PARAM_RESERVED_25, kInt32),
    ELE(E_USIM_PARAM_PIN2_REMAINING_TIMES, kInt32),
    ELE(E_USIM_PARAM_PUK2_REMAINING_TIMES, kInt32),
    ELE(E_USIM_PARAM_CPINR_INPUT_PARAM, kString),
    ELE(E_USIM_PARAM_NVRW_OP, kInt32),
    ELE(E_USIM_PARAM_NVRW_ID, kInt32),
    ELE(E_USIM_PARAM_NVRW_VAL, kString),
    ELE(E_USIM_PARAM_EFSRW_OP, kInt32),
    ELE(E_USIM_PARAM_EFSRW_MODE, kInt32),
    ELE(E_USIM_PARAM_EFSRW_PATH, kString),
    ELE(E_USIM_PARAM_EFSRW_VAL, kString),
    ELE(E_USIM_PARAM_GTSN_MODE, kInt32),
    ELE(E_USIM_PARAM_GTSN_TYPE, kInt32),
    ELE(E_USIM_PARAM_GTSN_VAL, kString),
    ELE(E_USIM_PARAM_GTSN_VAL_SECOND, kString),
    ELE(E_USIM_PARAM_SIM_TYPE, kInt32),
    ELE(E_USIM_PARAM_TPIN_MODE, kInt32),
    ELE(E_USIM_PARAM_CCHO_AID, kString),
    ELE(E_USIM_PARAM_CHANNEL_ID, kInt32),
    ELE(E_USIM_PARAM_CGLA_LEN, kInt32),
    ELE(E_USIM_PARAM_CGLA_CMD, kString),
    ELE(E_USIM_PARAM_CGLA_OUTLEN, kInt32),
    ELE(E_USIM_PARAM_CGLA_EID, kString),
    ELE(E_USIM_PARAM_GTFTIDAUTH_MODE, kInt32),
    ELE(E_USIM_PARAM_GTFTIDAUTH_ANSWER, kString),
    ELE(E_USIM_PARAM_GTFTIDAUTH_VAL, kString),
};
#undef ELE

// Listener slots, one per usim indication id. They are handed to the indication layer through
// g_ind_source when early init registers it.
vant_ind_listener *g_ind_lists[E_VANT_USIM_IND_COUNT];
ind_list_info g_ind_source = {g_ind_lists, VANT_USIM_MODULE_ID, E_VANT_USIM_IND_COUNT};

// Adapts the int-returning handler to the row callback, which returns nothing; the handler's
// result is dropped. The two wrappers below do the same.
void on_card_status(ind_data *ind)
{
  vant_usim_msg_handle(ind);
}
void on_slot_status(ind_data *ind)
{
  vant_usim_slot_change_handle(ind);
}
void on_self_init(ind_data *ind)
{
  vant_usim_init_handle(ind);
}

// The three card, slot and self-init rows. Each is registered with vant_oem_register_ind_cb and
// passed to vant_module_create, so all three run on the usim thread.
const vant_ind_cb_row k_ind_rows[] = {
    {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_CARD_STATUS, on_card_status},
    {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SLOT_STATUS, on_slot_status},
    {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SELF_INIT, on_self_init},
};
// Derived from the array, so adding a row changes both the registration loop and the module
// creation.
constexpr int32_t kIndRowCount = sizeof k_ind_rows / sizeof k_ind_rows[0];

// The indication checks the handlers share: 0 when it is (5, id) with data as needed, else 3.
int check_own(const ind_data *ind, int32_t id, bool need_data)
{
  // The checks run in this order: pointer and data, then module id, then indication id. Each
  // failure is logged and gives 3.
  if (!ind || (need_data && !ind->data)) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  if (ind->m_id != VANT_USIM_MODULE_ID) {
    VANT_LOG(VANT_LOG_ERR, "Error, dot not indication right.\n");
    return 3;
  }
  if (ind->ind_id != id) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown uism indication self id:%d.\n", ind->ind_id);
    return 3;
  }
  return 0;
}

}  // namespace

// Registers the indication source and rows before allocating the record. Element registration runs
// even when allocation failed. Every path returns 0, so start-up goes on. When allocation or
// module creation fails, no usim thread runs and usim_data is null.
int vant_app_usim_early_init(void)
{
  vant_oem_register_ind(&g_ind_source);
  for (int32_t i = 0; i < kIndRowCount; i++) {
    int rc = vant_oem_register_ind_cb(&k_ind_rows[i], VANT_USIM_MODULE_ID);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "failed to register ind, rc=%d, index=%d\n", rc, i);
  }
  usim_data = static_cast<vant_usim_data *>(calloc(1, sizeof(vant_usim_data)));
  if (usim_data) {
    // Start values until the first query: no known card type, and the card counted as waiting for
    // its PIN.
    usim_data->state.card.card_type = -1;
    usim_data->state.card.card_state = VANT_USIM_STATE_PIN;
  }
  if (vant_module_data_ele_info_register(VANT_USIM_MODULE_ID, k_elements, E_USIM_PARAM_COUNT) != 0)
    VANT_LOG(VANT_LOG_ERR, "USIM parameters info register failed\n");
  if (!usim_data) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC usim_data failed.\n");
    return 0;
  }
  if (vant_module_create(VANT_USIM_MODULE_ID, "usim", kStackSize, k_acts, USIM_ACT_COUNT, k_ind_rows,
                         kIndRowCount) != 0) {
    free(usim_data);
    usim_data = nullptr;
    VANT_LOG(VANT_LOG_ERR, "USIM create module failed\n");
  }
  return 0;
}

// Raises the self-init indication with no data. vant_usim_init_handle then does the adapter set-up
// on the usim thread rather than on the caller's. The result is vant_oem_ind's.
int vant_app_usim_init(void)
{
  ind_data ind = {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SELF_INIT, nullptr, 0};
  return vant_oem_ind(&ind);
}

int vant_app_usim_exit(void)
{
  VANT_LOG(VANT_LOG_ERR, "app usim resource clean.\n");
  return vant_usim_pal_deinit();
}

// Unlike check_own, an indication from another module is ignored with 0 rather than refused with
// 3.
int vant_usim_init_handle(ind_data *ind)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  if (ind->m_id != VANT_USIM_MODULE_ID)
    return 0;
  if (ind->ind_id != E_VANT_USIM_IND_SELF_INIT) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown indication id:%d.\n", ind->ind_id);
    return 3;
  }
  vant_usim_pal_init();  // without a client every request fails; the module goes on
  // Without the callback no card or slot event would ever arrive, so start-up stops here with -1,
  // before any query.
  if (vant_usim_pal_event_register(vant_usim_msg_process, 0) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, register msg event callback.\n");
    return -1;
  }
  // Fills the record's card state from the card before the state is read below.
  vant_usim_simcard_data_query();
  if (!usim_data)
    return -1;
  int32_t s = usim_data->state.card.card_state;
  // An absent or merely detected card at start-up is no news: no Removed or Inserted URC.
  if (static_cast<uint32_t>(s) <= VANT_USIM_STATE_DETECTED)
    old_usim_app_state = s;
  vant_usim_app_state_change_urc(s);
  // Set from the record after the URC, so the next card-status indication is compared with the
  // start-up state.
  old_usim_app_state = usim_data->state.card.card_state;
  VANT_LOG(VANT_LOG_INFO, "Init old_usim_app_state:%d.\n", old_usim_app_state);
  return 0;
}

// Runs on the adapter's thread and passes the event number on unchanged as the indication id, so
// the accepted events must share their numbers with the indication ids. The user argument is
// unused.
int vant_usim_msg_process(uint32_t event, void *data, int32_t len, int32_t)
{
  switch (event) {
  // An added eSIM profile is logged, then raised like a card-status event under its own id.
  case E_VANT_USIM_EVENT_ESIM_ADD_PROFILE_IND:
    VANT_LOG(VANT_LOG_INFO, "Info, E_VANT_USIM_EVENT_ESIM_ADD_PROFILE_IND.\n");
    [[fallthrough]];
  case E_VANT_USIM_EVENT_CARD_STATUS_IND:
  case E_VANT_USIM_EVENT_SLOT_STATUS_IND: {
    // Each listener gets its own copy before this returns.
    ind_data ind = {VANT_USIM_MODULE_ID, static_cast<int32_t>(event), data, data ? len : 0};
    // The result of raising the indication is not checked; the adapter always gets 0 for an
    // accepted event.
    vant_oem_ind(&ind);
    return 0;
  }
  default:
    VANT_LOG(VANT_LOG_INFO, "Info, unknown usim msg event: %d.\n", static_cast<int>(event));
    return 3;
  }
}

// The payload must be present, but its state code is read only when it holds at least 4 bytes, and
// it is used only in the log. The URC is decided from the freshly queried card state.
int vant_usim_msg_handle(ind_data *ind)
{
  int rc = check_own(ind, E_VANT_USIM_IND_CARD_STATUS, true);
  if (rc != 0)
    return rc;
  vant_usim_simcard_data_query();
  if (!usim_data)
    return 3;
  int32_t app_state = 0;
  if (ind->size >= static_cast<int32_t>(sizeof app_state))
    app_state = *static_cast<const int32_t *>(ind->data);
  VANT_LOG(VANT_LOG_INFO, "usim_ind_data->card_state[%d] card_info.card_state[%d]\r\n", app_state,
           usim_data->state.card.card_state);
  vant_usim_app_state_change_urc(usim_data->state.card.card_state);
  return 0;
}

int vant_usim_slot_change_handle(ind_data *ind)
{
  int rc = check_own(ind, E_VANT_USIM_IND_SLOT_STATUS, true);
  if (rc != 0)
    return rc;
  // The whole vant_usim_slot_info is copied, so a shorter payload is refused with 3.
  if (!usim_data || ind->size < static_cast<int32_t>(sizeof(vant_usim_slot_info)))
    return 3;
  usim_data->state.card.slot = *static_cast<const vant_usim_slot_info *>(ind->data);
  int32_t slot = usim_data->state.card.slot.active_slot;
  // The active slot is cached for other readers of the DM cache. The write length is only logged,
  // and the handler returns 0 either way.
  int len = vant_dm_cache_write(USIM_CACHE_ACTIVE_SLOT, &slot, sizeof slot);
  VANT_LOG(VANT_LOG_INFO, "updata active usim card slot[%d], write_len[%d].\n", slot, len);
  return 0;
}

// Fills act slot 23, so that act is answered with 3 and no response.
int vant_usim_act_common_error(vant_act_ctx *)
{
  VANT_LOG(VANT_LOG_INFO, "Enter common error\n");
  return 3;
}

