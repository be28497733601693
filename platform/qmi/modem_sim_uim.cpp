// The simulated user identity module service: card and slot status with their indications,
// transparent file reads and the PIN engine of the card.
#include <algorithm>
#include <cstring>

#include "modem_sim_core.h"
#include "modem_sim_uim.h"
#include "qmi_uim_v01.h"

namespace {

using clock_type = std::chrono::steady_clock;

// File identifiers used by path_fits: the master file, the USIM application directory and the GSM
// directory.
constexpr uint16_t kMf = 0x3F00;
constexpr uint16_t kAdfUsim = 0x7FFF;
constexpr uint16_t kDfGsm = 0x7F20;

qmi_idl_service_object_type uim_object()
{
  return uim_get_service_object_v01();
}

bool card_usable(const vant_sim_card &c)
{
  // The card sits in the active slot; the card status describes two slots at most.
  return c.card == UIM_CARD_STATE_PRESENT_V01 && c.active_slot < QMI_UIM_CARDS_MAX_V01;
}

// The PIN and PUK counters are one byte on the wire, so larger values are capped; for example 300
// retries is reported as 255.
void fill_pin(uim_pin_info_type_v01 &out, const vant_sim_pin &p)
{
  out.pin_state = p.state;
  out.pin_retries = uint8_t(std::min<uint32_t>(p.retries, 255));
  out.puk_retries = uint8_t(std::min<uint32_t>(p.puk_retries, 255));
}

// The slot count is capped at the message's card limit, and every slot except the active one
// reports as absent. Only a usable card gets an application, whose state is worked out at `now`,
// so a card inserted just now can still read as detected.
void fill_card_status(const vant_sim_card &c, clock_type::time_point now, uim_card_status_type_v01 &cs)
{
  memset(&cs, 0, sizeof cs);
  // 0xFFFF in all four index fields means no primary or secondary application; only a usable card
  // replaces the GW primary index.
  cs.index_gw_pri = cs.index_1x_pri = cs.index_gw_sec = cs.index_1x_sec = 0xFFFF;
  cs.card_info_len = std::min<uint32_t>(c.slots, QMI_UIM_CARDS_MAX_V01);
  for (uint32_t i = 0; i < cs.card_info_len; i++)
    cs.card_info[i].card_state = i == c.active_slot ? c.card : uint32_t(UIM_CARD_STATE_ABSENT_V01);
  if (!card_usable(c))
    return;  // an absent or failed card has no application
  uim_card_info_type_v01 &card = cs.card_info[c.active_slot];
  card.app_info_len = 1;
  uim_app_info_type_v01 &app = card.app_info[0];
  app.app_type = c.app_type;
  app.app_state = vant_sim_card_app_state(c, now);
  app.perso_state = c.perso_state;
  fill_pin(app.pin1, c.pin[0]);
  fill_pin(app.pin2, c.pin[1]);
  // The slot goes in the high byte and the application index (0) in the low byte; for example
  // active slot 1 gives 0x0100.
  cs.index_gw_pri = uint16_t(c.active_slot << 8);
}

// `at` is the moment whose application state is reported, and delay_ms is when the indication is
// delivered. uim_on_state_set passes a future `at` to announce the settled state ahead of time.
void queue_card_status(vant_sim_core &core, const vant_sim_card &c, clock_type::time_point at,
                       unsigned delay_ms)
{
  uim_status_change_ind_msg_v01 ind{};
  ind.card_status_valid = 1;
  fill_card_status(c, at, ind.card_status);
  core.queue_indication(uim_object(), QMI_UIM_STATUS_CHANGE_IND_V01, &ind, sizeof ind, delay_ms);
}

// Shared by the slot-status indication and the get-slots response, which use the same field names.
template <typename Rec>
void fill_slots(const vant_sim_card &c, Rec &r)
{
  r.physical_slot_status_valid = 1;
  r.physical_slot_status_len = c.slots;
  for (uint32_t i = 0; i < c.slots; i++) {
    uim_physical_slot_status_type_v01 &s = r.physical_slot_status[i];
    bool here = i == c.active_slot;
    s.physical_slot_state = here ? UIM_PHYSICAL_SLOT_STATE_ACTIVE_V01 : UIM_PHYSICAL_SLOT_STATE_INACTIVE_V01;
    s.logical_slot = here ? 1 : 0;
    // A failed card still counts as physically present; only a present card reports its ICCID, cut
    // to the field size.
    s.physical_card_status = here && c.card != UIM_CARD_STATE_ABSENT_V01
                                 ? UIM_PHYSICAL_CARD_STATE_PRESENT_V01
                                 : UIM_PHYSICAL_CARD_STATE_ABSENT_V01;
    if (here && c.card == UIM_CARD_STATE_PRESENT_V01) {
      auto it = c.ef.find(VANT_SIM_EF_ICCID);
      if (it != c.ef.end()) {
        s.iccid_len = uint32_t(std::min<size_t>(it->second.size(), QMI_UIM_ICCID_LEN_MAX_V01));
        memcpy(s.iccid, it->second.data(), s.iccid_len);
      }
    }
  }
}

void queue_slot_status(vant_sim_core &core, const vant_sim_card &c)
{
  uim_slot_status_change_ind_msg_v01 ind{};
  fill_slots(c, ind);
  core.queue_indication(uim_object(), QMI_UIM_SLOT_STATUS_CHANGE_IND_V01, &ind, sizeof ind, 0);
}

// Only the card-status and physical-slot bits are kept. Any other requested bit is dropped from
// both the stored client mask and the echoed mask. uim_report_mask maps each indication to one of
// these two bits.
void event_reg(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  uint32_t mask = static_cast<const uim_event_reg_req_msg_v01 *>(req)->event_mask &
                  (UIM_EVENT_CARD_STATUS_BIT_V01 | UIM_EVENT_PHYSICAL_SLOT_STATUS_BIT_V01);
  ctx.client.reports = mask;
  auto *r = static_cast<uim_event_reg_resp_msg_v01 *>(resp);
  r->event_mask_valid = 1;
  r->event_mask = mask;
}

void get_card_status(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<uim_get_card_status_resp_msg_v01 *>(resp);
  r->card_status_valid = 1;
  fill_card_status(ctx.st.sim, clock_type::now(), r->card_status);
}

void get_slots_status(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  fill_slots(ctx.st.sim, *static_cast<uim_get_slots_status_resp_msg_v01 *>(resp));
}

uint16_t path_element(const uim_file_id_type_v01 &f, unsigned i)
{
  // Path elements are byte pairs, low byte first; for example bytes 0x00, 0x3F give 0x3F00.
  return uint16_t(f.path[2 * i] | f.path[2 * i + 1] << 8);
}

// EF ICCID lies under the master file; the others under the application's directory.
bool path_fits(const vant_sim_card &c, const uim_file_id_type_v01 &f)
{
  // path_len counts bytes: 2 is the master file alone, and 4 is the master file plus one
  // directory.
  if (f.path_len < 2 || path_element(f, 0) != kMf)
    return false;
  if (f.file_id == VANT_SIM_EF_ICCID)
    return f.path_len == 2;
  // Any application type other than USIM or SIM gives df 0, so under that card only EF ICCID can
  // be found.
  uint16_t df = c.app_type == UIM_APP_TYPE_USIM_V01 ? kAdfUsim
                : c.app_type == UIM_APP_TYPE_SIM_V01 ? kDfGsm
                                                     : 0;
  return f.path_len == 4 && df && path_element(f, 1) == df;
}

// Checks run in a fixed order: a usable card, then a ready application (EF ICCID is exempt), then
// the file and its path, then the offset. Each check answers with its own error.
void read_transparent(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const uim_read_transparent_req_msg_v01 *>(req);
  auto *r = static_cast<uim_read_transparent_resp_msg_v01 *>(resp);
  const vant_sim_card &c = ctx.st.sim;
  if (!card_usable(c)) {
    vant_sim_fail(resp, QMI_ERR_SIM_NOT_PRESENT_V01);
    return;
  }
  // Files of the application need it ready; EF ICCID can always be read.
  if (q->file_id.file_id != VANT_SIM_EF_ICCID &&
      vant_sim_card_app_state(c, clock_type::now()) != UIM_APP_STATE_READY_V01) {
    vant_sim_fail(resp, QMI_ERR_SIM_NOT_PRESENT_V01);
    return;
  }
  auto it = c.ef.find(q->file_id.file_id);
  if (!path_fits(c, q->file_id) || it == c.ef.end()) {
    vant_sim_fail(resp, QMI_ERR_SIM_FILE_NOT_FOUND_V01);
    return;
  }
  const std::vector<uint8_t> &data = it->second;
  size_t offset = q->read_transparent.offset;
  // An offset equal to the file size is allowed and returns empty content.
  if (offset > data.size()) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  size_t n = data.size() - offset;
  // A length of 0 reads to the end. For example, a 10-byte file read at offset 4 gives 6 bytes, or
  // 3 bytes when the length is 3.
  if (q->read_transparent.length)
    n = std::min<size_t>(n, q->read_transparent.length);
  r->card_result_valid = 1;
  // Status words 90 00 report success from the card.
  r->card_result = {0x90, 0x00};
  r->read_result_valid = 1;
  r->read_result.content_len = uint32_t(n);
  memcpy(r->read_result.content, data.data() + offset, n);
}

// PIN engine. Each request names a PIN; a wrong code takes an attempt, the last one blocks.
bool code_of(uint32_t len, const char (&field)[QMI_UIM_PIN_MAX_V01], std::string &out)
{
  // A code must be 4 to QMI_UIM_PIN_MAX_V01 decimal digits. Anything else counts as a wrong code
  // in pin_matches and is rejected as a new code.
  if (len < 4 || len > QMI_UIM_PIN_MAX_V01)
    return false;
  out.assign(field, len);
  return out.find_first_not_of("0123456789") == std::string::npos;
}

// On a missing or failed card, a still-detected application or an unknown PIN id, this fails resp
// and returns null. Otherwise PIN ids 1 and 2 select pin[0] and pin[1].
vant_sim_pin *pin_of(vant_sim_ctx &ctx, uint32_t pin_id, void *resp)
{
  vant_sim_card &c = ctx.st.sim;
  if (!card_usable(c) || vant_sim_card_app_state(c, clock_type::now()) == UIM_APP_STATE_DETECTED_V01) {
    vant_sim_fail(resp, QMI_ERR_SIM_NOT_PRESENT_V01);
    return nullptr;
  }
  if (pin_id != UIM_PIN_ID_PIN_1_V01 && pin_id != UIM_PIN_ID_PIN_2_V01) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return nullptr;
  }
  return &c.pin[pin_id - 1];
}

void answer_retries(void *resp, const vant_sim_pin &p)
{
  auto *r = static_cast<uim_pin_resp_msg_v01 *>(resp);
  r->retries_left_valid = 1;
  r->retries_left.verify_left = uint8_t(std::min<uint32_t>(p.retries, 255));
  r->retries_left.unblock_left = uint8_t(std::min<uint32_t>(p.puk_retries, 255));
}

bool is_pin1(const vant_sim_ctx &ctx, const vant_sim_pin *p)
{
  return p == &ctx.st.sim.pin[0];
}

// Refuses a request on a blocked PIN; true when the PIN may be checked.
bool checkable(vant_sim_pin *p, void *resp)
{
  // A blocked PIN still reports its counters, so the client can see how many PUK attempts are
  // left.
  if (p->state == UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01 || p->state == UIM_PIN_STATE_BLOCKED_V01) {
    vant_sim_fail(resp, p->state == UIM_PIN_STATE_BLOCKED_V01 ? QMI_ERR_PIN_BLOCKED_V01
                                                              : QMI_ERR_PIN_PERM_BLOCKED_V01);
    answer_retries(resp, *p);
    return false;
  }
  return true;
}

// Compares a code with the PIN: a right one refills the attempts, a wrong one takes one, fails
// resp and reports the card.
bool pin_matches(vant_sim_ctx &ctx, vant_sim_pin *p, uint32_t len,
                 const char (&field)[QMI_UIM_PIN_MAX_V01], void *resp)
{
  std::string code;
  // A malformed code counts as a wrong one and also uses up an attempt.
  bool right = code_of(len, field, code) && code == p->value;
  if (right) {
    p->retries = VANT_SIM_FULL_PIN_RETRIES;
  } else {
    // Retries stop at 0. For example, 3 retries go 3, 2, 1, 0, and reaching 0 blocks the PIN. For
    // PIN1 the application then asks for the PUK.
    if (p->retries)
      p->retries--;
    if (p->retries == 0) {
      p->state = UIM_PIN_STATE_BLOCKED_V01;
      if (is_pin1(ctx, p))
        ctx.st.sim.app_state = UIM_APP_STATE_PUK1_OR_PUK_REQ_V01;
    }
    vant_sim_fail(resp, QMI_ERR_INCORRECT_PIN_V01);
    queue_card_status(ctx.core, ctx.st.sim, clock_type::now(), 0);
  }
  // The remaining attempts are reported for both a right and a wrong code.
  answer_retries(resp, *p);
  return right;
}

void pin_verified(vant_sim_ctx &ctx, vant_sim_pin *p)
{
  // A disabled PIN stays disabled after a right code; verifying PIN1 always makes the application
  // ready.
  if (p->state == UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01)
    p->state = UIM_PIN_STATE_ENABLED_VERIFIED_V01;
  if (is_pin1(ctx, p))
    ctx.st.sim.app_state = UIM_APP_STATE_READY_V01;
}

void verify_pin(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto &v = static_cast<const uim_verify_pin_req_msg_v01 *>(req)->verify_pin;
  vant_sim_pin *p = pin_of(ctx, v.pin_id, resp);
  // The && chain stops at the first failure, which has already filled resp, so the card status is
  // queued only after a successful verify.
  if (p && checkable(p, resp) && pin_matches(ctx, p, v.pin_value_len, v.pin_value, resp)) {
    pin_verified(ctx, p);
    queue_card_status(ctx.core, ctx.st.sim, clock_type::now(), 0);
  }
}

void change_pin(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto &v = static_cast<const uim_change_pin_req_msg_v01 *>(req)->change_pin;
  vant_sim_pin *p = pin_of(ctx, v.pin_id, resp);
  std::string fresh;
  if (!p || !checkable(p, resp))
    return;
  // The new code is checked before the old one, so a malformed new code is refused without using
  // up an attempt.
  if (!code_of(v.new_pin_value_len, v.new_pin_value, fresh)) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    answer_retries(resp, *p);
    return;
  }
  if (pin_matches(ctx, p, v.old_pin_value_len, v.old_pin_value, resp)) {
    p->value = fresh;
    queue_card_status(ctx.core, ctx.st.sim, clock_type::now(), 0);
  }
}

void set_pin_protection(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto &v = static_cast<const uim_set_pin_protection_req_msg_v01 *>(req)->set_pin_protection;
  vant_sim_pin *p = pin_of(ctx, v.pin_id, resp);
  if (!p || !checkable(p, resp))
    return;
  // Operation 0 disables the PIN and 1 enables it, leaving it verified. Any other value is refused
  // before the code is compared, so it costs no attempt.
  if (v.pin_operation > 1) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  if (pin_matches(ctx, p, v.pin_value_len, v.pin_value, resp)) {
    p->state = v.pin_operation ? UIM_PIN_STATE_ENABLED_VERIFIED_V01 : UIM_PIN_STATE_DISABLED_V01;
    if (is_pin1(ctx, p))
      ctx.st.sim.app_state = UIM_APP_STATE_READY_V01;
    queue_card_status(ctx.core, ctx.st.sim, clock_type::now(), 0);
  }
}

void unblock_pin(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto &v = static_cast<const uim_unblock_pin_req_msg_v01 *>(req)->unblock_pin;
  vant_sim_pin *p = pin_of(ctx, v.pin_id, resp);
  std::string puk, fresh;
  if (!p)
    return;
  // Only a permanently blocked PIN is refused here. Unlike the other handlers, a blocked PIN is
  // accepted, since unblocking it is the point of the request.
  if (p->state == UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01) {
    vant_sim_fail(resp, QMI_ERR_PIN_PERM_BLOCKED_V01);
    answer_retries(resp, *p);
    return;
  }
  if (!code_of(v.new_pin_value_len, v.new_pin_value, fresh)) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    answer_retries(resp, *p);
    return;
  }
  // A right PUK sets the new PIN, refills both counters and leaves the PIN enabled and verified,
  // even if it was disabled before.
  if (code_of(v.puk_value_len, v.puk_value, puk) && puk == p->puk) {
    p->value = fresh;
    p->retries = VANT_SIM_FULL_PIN_RETRIES;
    p->puk_retries = VANT_SIM_FULL_PUK_RETRIES;
    p->state = UIM_PIN_STATE_ENABLED_VERIFIED_V01;
    if (is_pin1(ctx, p))
      ctx.st.sim.app_state = UIM_APP_STATE_READY_V01;
  } else {
    // A wrong or malformed PUK uses up one PUK attempt, and the last one blocks the PIN
    // permanently. The card status is queued below on both outcomes.
    if (p->puk_retries)
      p->puk_retries--;
    if (p->puk_retries == 0) {
      p->state = UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01;
      if (is_pin1(ctx, p))
        ctx.st.sim.app_state = UIM_APP_STATE_PIN1_PERM_BLOCKED_V01;
    }
    vant_sim_fail(resp, QMI_ERR_INCORRECT_PIN_V01);
  }
  answer_retries(resp, *p);
  queue_card_status(ctx.core, ctx.st.sim, clock_type::now(), 0);
}

// Maps each request id to its handler; personalization and depersonalization share one handler.
const vant_sim_handler_row uim_handlers[] = {
    {QMI_UIM_READ_TRANSPARENT_REQ_V01, read_transparent},
    {QMI_UIM_SET_PIN_PROTECTION_REQ_V01, set_pin_protection},
    {QMI_UIM_VERIFY_PIN_REQ_V01, verify_pin},
    {QMI_UIM_UNBLOCK_PIN_REQ_V01, unblock_pin},
    {QMI_UIM_CHANGE_PIN_REQ_V01, change_pin},
    {QMI_UIM_EVENT_REG_REQ_V01, event_reg},
    {QMI_UIM_OPEN_LOGICAL_CHANNEL_REQ_V01, vant_sim_uim_open_channel},
    {QMI_UIM_LOGICAL_CHANNEL_REQ_V01, vant_sim_uim_close_channel},
    {QMI_UIM_SEND_APDU_REQ_V01, vant_sim_uim_send_apdu},
    {QMI_UIM_PERSONALIZATION_REQ_V01, vant_sim_uim_accept},
    {QMI_UIM_DEPERSONALIZATION_REQ_V01, vant_sim_uim_accept},
    {QMI_UIM_GET_CARD_STATUS_REQ_V01, get_card_status},
    {QMI_UIM_GET_SLOTS_STATUS_REQ_V01, get_slots_status},
};

// Maps an indication to the event bit a client must have registered for; any other message gets 0.
uint32_t uim_report_mask(unsigned msg_id)
{
  if (msg_id == QMI_UIM_STATUS_CHANGE_IND_V01)
    return UIM_EVENT_CARD_STATUS_BIT_V01;
  if (msg_id == QMI_UIM_SLOT_STATUS_CHANGE_IND_V01)
    return UIM_EVENT_PHYSICAL_SLOT_STATUS_BIT_V01;
  return 0;
}

template <typename Rec>
void record_bytes(const Rec &ind, std::vector<uint8_t> &record)
{
  // The record is the raw bytes of the indication struct.
  const uint8_t *p = reinterpret_cast<const uint8_t *>(&ind);
  record.assign(p, p + sizeof ind);
}

// {"msg":"card_status"} or {"msg":"slot_status"}: the card as it is now.
bool uim_build_indication(json_object *req, const vant_modem_state &st, uint16_t &msg_id,
                          std::vector<uint8_t> &record, std::string &err)
{
  json_object *msg = nullptr;
  json_object_object_get_ex(req, "msg", &msg);
  // A missing "msg" is treated as an empty name and gets the error that lists the accepted names.
  const char *name = msg ? json_object_get_string(msg) : "";
  if (strcmp(name, "card_status") == 0) {
    uim_status_change_ind_msg_v01 ind{};
    ind.card_status_valid = 1;
    fill_card_status(st.sim, clock_type::now(), ind.card_status);
    msg_id = QMI_UIM_STATUS_CHANGE_IND_V01;
    record_bytes(ind, record);
    return true;
  }
  if (strcmp(name, "slot_status") == 0) {
    uim_slot_status_change_ind_msg_v01 ind{};
    fill_slots(st.sim, ind);
    msg_id = QMI_UIM_SLOT_STATUS_CHANGE_IND_V01;
    record_bytes(ind, record);
    return true;
  }
  err = "uim indications: card_status, slot_status";
  return false;
}

// Every set of a card key reports the card, even unchanged; slot keys also report the slots. A
// fresh insertion reports the application detected now and its power-up state once it settled.
void uim_on_state_set(vant_sim_core &core, const std::string &key, const vant_modem_state &,
                      const vant_modem_state &now)
{
  // Only keys with the "sim_" prefix concern this service.
  if (key.compare(0, 4, "sim_") != 0)
    return;
  auto t = clock_type::now();
  queue_card_status(core, now.sim, t, 0);
  // After an insertion the card reports detected now. A second report, worked out at
  // detected_until and delivered detect_ms later, then carries the settled power-up state.
  if (key == "sim_card" && now.sim.detected_until > t)
    queue_card_status(core, now.sim, now.sim.detected_until, now.sim.detect_ms);
  if (key == "sim_slots" || key == "sim_active_slot")
    queue_slot_status(core, now.sim);
}

}  // namespace

// Ties the service object, the handler table and its row count, the indication mask, the
// control-socket indication builder and the state-set hook into one service entry.
extern const vant_sim_service vant_sim_uim_service = {
    uim_object,      uim_handlers,         sizeof uim_handlers / sizeof uim_handlers[0],
    uim_report_mask, uim_build_indication, uim_on_state_set,
};
