// Card and slot status of the UIM service, decoded into the SIM service's records, and the SIM
// state code every part of the SIM service reports.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vant_hex.h"
#include "vant_log.h"
#include "vant_usim_pal.h"

namespace {

// Holds the card type from the last vant_usim_get_card_info that decoded a status. It is -1 before
// that, and after a card with no SIM or USIM application. Being atomic, a reader on another thread
// never sees a torn value.
std::atomic<int32_t> g_cur_card_type{-1};

// The first SIM or USIM application of the card, or none.
const uim_app_info_type_v01 *sim_app(const uim_card_info_type_v01 &card)
{
  // Scans app_info in array order and returns the first match, so a SIM entry placed before a USIM
  // wins.
  for (const uim_app_info_type_v01 &app : card.app_info)
    if (app.app_type == UIM_APP_TYPE_SIM_V01 || app.app_type == UIM_APP_TYPE_USIM_V01)
      return &app;
  return nullptr;
}

}  // namespace

int32_t vant_usim_cur_card_type(void)
{
  return g_cur_card_type.load();
}

int32_t vant_usim_map_card_state(uint32_t card_state, uint32_t app_state, uint32_t perso_state,
                                 int32_t prev, bool *known)
{
  *known = true;
  // Absent and error both map to ABSENT, so callers cannot tell them apart.
  if (card_state == UIM_CARD_STATE_ABSENT_V01 || card_state == UIM_CARD_STATE_ERROR_V01)
    return VANT_USIM_STATE_ABSENT;
  // Any other card state keeps prev and clears known, which makes vant_usim_decode_card_status
  // fail.
  if (card_state != UIM_CARD_STATE_PRESENT_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown message card state(msg_card_state = %d).\n",
             static_cast<int>(card_state));
    *known = false;
    return prev;
  }
  switch (app_state) {
  case UIM_APP_STATE_DETECTED_V01:
    return VANT_USIM_STATE_DETECTED;
  case UIM_APP_STATE_PIN1_OR_UPIN_REQ_V01:
    return VANT_USIM_STATE_PIN;
  case UIM_APP_STATE_PUK1_OR_PUK_REQ_V01:
    return VANT_USIM_STATE_PUK;
  case UIM_APP_STATE_PERSON_CHECK_REQ_V01:
    // perso_state 0 or 1 gives PERSO_CHECK, and any higher value gives PERSO, the only state
    // vant_usim_pal_deactive_simlock accepts.
    return perso_state <= 1 ? VANT_USIM_STATE_PERSO_CHECK : VANT_USIM_STATE_PERSO;
  case UIM_APP_STATE_PIN1_PERM_BLOCKED_V01:
    return VANT_USIM_STATE_PERM_BLOCKED;
  case UIM_APP_STATE_ILLEGAL_V01:
    // An illegal application keeps the previous state but still counts as known.
    VANT_LOG(VANT_LOG_ERR, "Ignore [UIM_APP_STATE_ILLEGAL_V01],not fresh card_state.\n");
    return prev;
  case UIM_APP_STATE_READY_V01:
    return VANT_USIM_STATE_READY;
  default:
    VANT_LOG(VANT_LOG_ERR, "Error, unknown card state(app_state = %d).\n", static_cast<int>(app_state));
    // Unlike an unknown card state, an unknown application state is treated as known and yields
    // UNKNOWN.
    return VANT_USIM_STATE_UNKNOWN;
  }
}

int vant_qmi_uim_get_card_status(uim_card_status_type_v01 *out)
{
  // The reply is large: on the heap, one per request.
  std::unique_ptr<uim_get_card_status_resp_msg_v01> resp(new (std::nothrow) uim_get_card_status_resp_msg_v01());
  if (!resp) {
    VANT_LOG(VANT_LOG_ERR, "Malloc for response failed.\n");
    return -1;
  }
  // The request has no body, hence the null pointer and size 0.
  int rc = vant_usim_pal_send(QMI_UIM_GET_CARD_STATUS_REQ_V01, nullptr, 0, resp.get(), sizeof *resp,
                              VANT_UIM_TIMEOUT_MS);
  if (rc != QMI_NO_ERR || resp->resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, uim get card status failed(qmi_error:%d, result:%d, error:0x%x).\n", rc,
             static_cast<int>(resp->resp.result), static_cast<unsigned>(resp->resp.error));
    return -1;
  }
  // Even a successful reply may lack the card status. out is written only when it is flagged
  // valid.
  if (resp->card_status_valid != 1) {
    VANT_LOG(VANT_LOG_ERR, "Error, get card_status failed.\n");
    return -1;
  }
  *out = resp->card_status;
  return 0;
}

int vant_usim_proc_slot_info(const uim_physical_slot_status_type_v01 *slots, vant_usim_slot_info *out, int count)
{
  if (count <= 0 || !slots || !out) {
    VANT_LOG(VANT_LOG_ERR, "UIM process slot status invalid parameter.\n");
    return 3;
  }
  // Any count above 1 reads VANT_USIM_SLOT_MAX entries, so slots must hold that many. Example:
  // count 1 reads slots[0] only, and count 2 reads every entry up to the maximum.
  out->slot_count = count > 1 ? VANT_USIM_SLOT_MAX : 1;
  for (int i = 0; i < out->slot_count; i++) {
    const uim_physical_slot_status_type_v01 &s = slots[i];
    vant_usim_slot_entry &e = out->slots[i];
    e.slot_state = static_cast<int32_t>(s.physical_slot_state);
    e.card_status = static_cast<int32_t>(s.physical_card_status);
    // Only a slot in the active state writes active_slot. With several active slots the last one
    // wins, and with none the value already in out stays.
    if (e.slot_state == UIM_PHYSICAL_SLOT_STATE_ACTIVE_V01)
      out->active_slot = i;
    // Each byte low nibble first; QMI carries ten bytes at most.
    memset(e.iccid, 0, sizeof e.iccid);
    // n is clipped to the QMI maximum, giving at most 2n characters. Example: byte 0x98 yields '8'
    // then '9'.
    uint32_t n = s.iccid_len < QMI_UIM_ICCID_LEN_MAX_V01 ? s.iccid_len : QMI_UIM_ICCID_LEN_MAX_V01;
    for (uint32_t b = 0; b < n; b++) {
      e.iccid[2 * b] = vant_hex_digit_char(s.iccid[b] & 0xF);
      e.iccid[2 * b + 1] = vant_hex_digit_char(s.iccid[b] >> 4);
    }
    VANT_LOG(VANT_LOG_INFO, "slot idx: %d, physical card status: %d\n", i, e.card_status);
    VANT_LOG(VANT_LOG_INFO, "physical slot state: %d, logical slot: %d, iccid: %s.\n", e.slot_state,
             static_cast<int>(s.logical_slot), e.iccid);
  }
  VANT_LOG(VANT_LOG_INFO, "active_slot_idx: %d\n", out->active_slot);
  return 0;
}

int vant_usim_get_slot_info(vant_usim_slot_info *out)
{
  uim_get_slots_status_resp_msg_v01 resp{};
  // Only the transport code is checked before the valid flag below.
  int rc = vant_usim_pal_send(QMI_UIM_GET_SLOTS_STATUS_REQ_V01, nullptr, 0, &resp, sizeof resp, VANT_UIM_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "UIM get card slot info failed, result: %d, error: %d.\n", rc,
             static_cast<int>(resp.resp.error));
    return -1;
  }
  if (resp.physical_slot_status_valid != 1) {
    VANT_LOG(VANT_LOG_ERR, "UIM convert_qmi2vant_card_slot_info invalid slot status.\n");
    VANT_LOG(VANT_LOG_ERR, "UIM convert card slot info failed, error: %d.\n", -1);
    return -1;
  }
  uint32_t count = resp.physical_slot_status_len;
  // Clipped so vant_usim_proc_slot_info is never told of more entries than the array holds.
  if (count > QMI_UIM_PHYSICAL_SLOTS_MAX_V01)
    count = QMI_UIM_PHYSICAL_SLOTS_MAX_V01;
  rc = vant_usim_proc_slot_info(resp.physical_slot_status, out, static_cast<int>(count));
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "UIM convert card slot info failed, error: %d.\n", rc);
    return -1;
  }
  return 0;
}

int vant_usim_active_slot(int32_t *out)
{
  *out = 0;
  vant_usim_slot_info info{};
  if (vant_usim_get_slot_info(&info) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, get slot info.\n");
    return -1;
  }
  *out = info.active_slot;
  VANT_LOG(VANT_LOG_INFO, "active_slot:%d\n", *out);
  return 0;
}

// The card a status names: the only one, or the one of the index when there are two; none for
// another count or an index beyond the cards reported.
static const uim_card_info_type_v01 *chosen_card(const uim_card_status_type_v01 &cs, int index)
{
  // With a single card the index is ignored.
  if (cs.card_info_len == 1)
    return &cs.card_info[0];
  if (cs.card_info_len == 2 && index >= 0 && index < 2) {
    VANT_LOG(VANT_LOG_INFO, "card index is %d.\n", index);
    return &cs.card_info[index];
  }
  return nullptr;
}

int vant_usim_decode_card_status(const uim_card_status_type_v01 *cs, int card_index, int32_t prev_state,
                                 int32_t *card_state, int32_t *card_type)
{
  const uim_card_info_type_v01 *card = chosen_card(*cs, card_index);
  if (!card) {
    VANT_LOG(VANT_LOG_ERR, "Error, invaild num_slot:%d\n", static_cast<int>(cs->card_info_len));
    VANT_LOG(VANT_LOG_ERR, "Error, decode card info.\n");
    return -1;
  }
  // A present card without a SIM or USIM application has no state to report and no type.
  const uim_app_info_type_v01 *app = sim_app(*card);
  bool known = true;
  int32_t state = VANT_USIM_STATE_UNKNOWN;
  // A present card with no SIM or USIM application skips the mapping and stays UNKNOWN. Absent,
  // error or other card states are still mapped, with 0 passed for the application and perso
  // states.
  if (app || card->card_state != UIM_CARD_STATE_PRESENT_V01)
    state = vant_usim_map_card_state(card->card_state, app ? app->app_state : 0, app ? app->perso_state : 0,
                                     prev_state, &known);
  if (!known) {
    VANT_LOG(VANT_LOG_ERR, "Error, decode card info.\n");
    return -1;
  }
  *card_type = -1;
  if (app) {
    // Application types up to ISIM are reported as they are. A higher type leaves card_type at -1
    // but does not fail the decode.
    if (app->app_type <= UIM_APP_TYPE_ISIM_V01)
      *card_type = static_cast<int32_t>(app->app_type);
    else
      VANT_LOG(VANT_LOG_ERR, "Error, unknown app type(app_type = %d).\n", static_cast<int>(app->app_type));
  }
  *card_state = state;
  return 0;
}

int vant_usim_get_card_info(vant_usim_state *state, int card_index)
{
  auto cs = std::make_unique<uim_card_status_type_v01>();
  if (vant_qmi_uim_get_card_status(cs.get()) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, uim get card status.\n");
    return -1;
  }
  int32_t card_state, card_type;
  // The stored state is passed as prev, so an illegal application or an unknown card state keeps
  // the last reported value.
  if (vant_usim_decode_card_status(cs.get(), card_index, state->card.card_state, &card_state, &card_type) != 0)
    return -1;
  state->card.card_state = card_state;
  state->card.card_type = card_type;
  // Stored before the slot query, so the global holds the new type even when that query fails.
  g_cur_card_type.store(card_type);
  VANT_LOG(VANT_LOG_INFO, "Info, card_state = %d, card_type = %d.\n", card_state, card_type);
  // Straight into the record: a reply without an active slot keeps the previous one.
  if (vant_usim_get_slot_info(&state->card.slot) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, get slot info.\n");
    return -1;
  }
  return 0;
}

int vant_usim_pal_get_pinlock_info(vant_usim_pinlock_info *out)
{
  if (!out) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  int32_t active = 0;
  // On failure active stays 0, and the first card is used.
  if (vant_usim_active_slot(&active) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, get active slot.\n");
  auto cs = std::make_unique<uim_card_status_type_v01>();
  if (vant_qmi_uim_get_card_status(cs.get()) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, uim get card status.\n");
    return -1;
  }
  const uim_card_info_type_v01 *card = chosen_card(*cs, active);
  if (!card) {
    VANT_LOG(VANT_LOG_ERR, "Error, invaild num_slot\n");
    VANT_LOG(VANT_LOG_ERR, "Error, decode simlock info.\n");
    return -1;
  }
  // Falls back to the first application entry when no USIM is listed, so a SIM-only card reports
  // PIN1 from app_info[0].
  const uim_app_info_type_v01 *app = &card->app_info[0];
  for (const uim_app_info_type_v01 &a : card->app_info)
    if (a.app_type == UIM_APP_TYPE_USIM_V01) {
      app = &a;
      break;
    }
  // Pin states above PERMANENTLY_BLOCKED are rejected, and out is left untouched on that path.
  if (app->pin1.pin_state > UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown pin state(pin_state = %d).\n", static_cast<int>(app->pin1.pin_state));
    VANT_LOG(VANT_LOG_ERR, "Error, decode simlock info.\n");
    return -1;
  }
  out->pin_state = static_cast<int32_t>(app->pin1.pin_state);
  out->pin_remaining = app->pin1.pin_retries;
  out->puk_remaining = app->pin1.puk_retries;
  // The PIN2 counters come from the same application as PIN1.
  out->pin2_remaining = app->pin2.pin_retries;
  out->puk2_remaining = app->pin2.puk_retries;
  return 0;
}

int vant_usim_pal_get_usim_state(vant_usim_state *state)
{
  if (!state) {
    VANT_LOG(VANT_LOG_ERR, "Error,invalid pointer.\n");
    return 3;
  }
  int32_t active = 0;
  // Without the active slot, neither the card nor the PIN record is read.
  if (vant_usim_active_slot(&active) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error,Get active slot fail.\n");
    return -1;
  }
  int result = 0;
  // A card info failure is recorded, but the PIN record is still read. A later PIN failure
  // overwrites result with its own code, 3 or -1.
  if (vant_usim_get_card_info(state, active) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error,fail to get card info!\n");
    result = -1;
  }
  int rc = vant_usim_pal_get_pinlock_info(&state->pinlock);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error,fail to get pinlock info!\n");
    result = rc;
  }
  VANT_LOG(VANT_LOG_INFO, "Get simlock[reserved]\n");
  // The sim lock fields are always reported as unavailable: -1 for type and state, and 0 remaining
  // tries.
  state->simlock_type = -1;
  state->simlock_state = -1;
  state->simlock_remaining_times = 0;
  return result;
}
