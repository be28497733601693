// Acts that answer the card's state and identities.
#include <cstring>

#include "vant_log.h"
#include "vant_module_data_mode.h"
#include "vant_usim_internal.h"

namespace {

// Error numbers put in ctx->detail alongside a successful answer, for absent, PIN-locked and
// PUK-locked cards.
enum {
  CME_SIM_NOT_INSERTED = 10,
  CME_SIM_PIN_REQUIRED = 11,
  CME_SIM_PUK_REQUIRED = 12,
};

// The response goes into ctx->rsp; null when it cannot be built, which the callers answer with 1.
vant_act_rsp_msg *new_rsp(vant_act_ctx *ctx, int32_t capacity)
{
  // The module thread frees what the context holds once the act has returned.
  ctx->rsp = vant_build_act_rsp_msg(1, capacity);
  return ctx->rsp;
}

int answer_str(vant_act_ctx *ctx, uint32_t id, const char *text)
{
  vant_act_rsp_msg *rsp = new_rsp(ctx, 1);
  // 1 when no response could be built, else the result of adding the single element.
  return rsp ? vant_add_act_data_ele_str(rsp, 0, id, text) : 1;
}

int answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value)
{
  vant_act_rsp_msg *rsp = new_rsp(ctx, 1);
  return rsp ? vant_add_act_data_ele_int32(rsp, 0, id, value) : 1;
}

const vant_usim_card_info &card()
{
  // A reference into the shared usim data; of the acts here only vant_usim_act_get_usim_status
  // refreshes it from the card, the others read what it last stored.
  return usim_data->state.card;
}

// The active slot's ICCID as the slot status gave it, or "".
const char *slot_iccid()
{
  int32_t slot = card().slot.active_slot;
  // Checked before indexing slots, since an unset or negative active slot would read outside the
  // array.
  if (slot < 0 || slot >= VANT_USIM_SLOT_MAX)
    return "";
  return card().slot.slots[slot].iccid;
}

// Logs the card the identity acts answer for; false when there is none.
bool card_there()
{
  VANT_LOG(VANT_LOG_INFO, "USIM app_state [%d] actvice_slot[%d] ccid[%s]\n", card().card_state,
           card().slot.active_slot, slot_iccid());
  // Logs even when the card is absent, so the log shows the state behind a -1 answer.
  return card().card_state != VANT_USIM_STATE_ABSENT;
}

}  // namespace

int vant_usim_act_get_card_status(vant_act_ctx *ctx)
{
  int32_t state = card().card_state;
  VANT_LOG(VANT_LOG_INFO, "usim card state:%d\n", state);
  vant_act_rsp_msg *rsp = new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  // The state is added first; ctx->detail is set only after that succeeded, and for other states
  // stays as it was.
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_USIM_PARAM_CARD_STATE, state);
  if (rc != 0)
    return rc;
  if (state == VANT_USIM_STATE_ABSENT)
    ctx->detail = CME_SIM_NOT_INSERTED;
  else if (state == VANT_USIM_STATE_PIN)
    ctx->detail = CME_SIM_PIN_REQUIRED;
  else if (state == VANT_USIM_STATE_PUK)
    ctx->detail = CME_SIM_PUK_REQUIRED;
  return 0;
}

int vant_usim_act_get_imsi(vant_act_ctx *ctx)
{
  char *imsi = usim_data->sim_info.imsi;
  // The first try fills the shared sim_info; on failure the buffer is cleared so the empty test
  // below takes the direct IMSI query.
  int rc = vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_IMSI, &usim_data->sim_info);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, Get imsi faild [%d]\n", rc);
    memset(imsi, 0, sizeof usim_data->sim_info.imsi);
  }
  // An empty IMSI after a successful first try also falls back to the direct query, which writes
  // straight into the shared buffer.
  if (imsi[0] == '\0') {
    rc = vant_usim_pal_get_imsi(imsi, sizeof usim_data->sim_info.imsi);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "Error, Get imsi faild [%d]\n", rc);
      memset(imsi, 0, sizeof usim_data->sim_info.imsi);
    }
  }
  // Both queries failing still answers, with an empty IMSI.
  return answer_str(ctx, E_USIM_PARAM_IMSI, imsi);
}

int vant_usim_act_get_ccid(vant_act_ctx *ctx)
{
  if (!card_there())
    return -1;
  // One byte more than the text size, so a copy of up to VANT_USIM_ICCID_TEXT_SIZE characters
  // stays terminated.
  char iccid[VANT_USIM_ICCID_TEXT_SIZE + 1] = {0};
  // The ICCID from the slot status is preferred; the card is queried only when that is empty, and
  // a failed query answers an empty ICCID.
  if (slot_iccid()[0] != '\0') {
    strncpy(iccid, slot_iccid(), VANT_USIM_ICCID_TEXT_SIZE);
  } else {
    vant_usim_sim_info info{};
    int rc = vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_ICCID, &info);
    if (rc == 0) {
      memcpy(iccid, info.iccid, sizeof info.iccid);
      VANT_LOG(VANT_LOG_INFO, "Retry get ccid[%s]\n", iccid);
    } else {
      VANT_LOG(VANT_LOG_ERR, "Error,get iccid failed: %d\n", rc);
    }
  }
  return answer_str(ctx, E_USIM_PARAM_ICCID, iccid);
}

int vant_usim_act_get_sim_type(vant_act_ctx *ctx)
{
  if (!card_there())
    return -1;
  // 1 for a USIM application, 0 for every other type.
  int rc = answer_int32(ctx, E_USIM_PARAM_SIM_TYPE, card().card_type == UIM_APP_TYPE_USIM_V01 ? 1 : 0);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "USIM get sim type failed: %d\n", rc);
  return rc;
}

int vant_usim_act_get_usim_status(vant_act_ctx *ctx)
{
  vant_usim_data &d = *usim_data;
  // On a failed state read the whole shared record is cleared, so the answer carries zeros and the
  // later reads start from empty texts.
  if (vant_usim_pal_get_usim_state(&d.state) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, Get usim state.\n");
    memset(&d, 0, sizeof d);
  }
  if (vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_PLMN, &d.sim_info) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, Get PLMN info failed.\n");
    memset(d.sim_info.plmn, 0, sizeof d.sim_info.plmn);
  }
  // The SPN is also cleared when the PLMN came back empty, so an SPN is answered only alongside a
  // PLMN.
  if (vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_SPN, &d.sim_info) != 0 || d.sim_info.plmn[0] == '\0') {
    VANT_LOG(VANT_LOG_ERR, "Error, Get SPN info failed.\n");
    memset(d.sim_info.spn, 0, sizeof d.sim_info.spn);
  }
  vant_act_rsp_msg *rsp = new_rsp(ctx, 8);
  if (!rsp)
    return 1;
  // One byte larger than the field, so an SPN that fills it still reaches the response terminated.
  char spn[sizeof d.sim_info.spn + 1] = {0};
  memcpy(spn, d.sim_info.spn, sizeof d.sim_info.spn);
  const struct {
    uint32_t id;
    int32_t value;
    const char *text;
  } items[] = {
      {E_USIM_PARAM_CARD_STATE, d.state.card.card_state, nullptr},
      {E_USIM_PARAM_PINLOCK_STATE, d.state.pinlock.pin_state, nullptr},
      {E_USIM_PARAM_PIN_REMAINING_TIMES, d.state.pinlock.pin_remaining, nullptr},
      {E_USIM_PARAM_PUK_REMAINING_TIMES, d.state.pinlock.puk_remaining, nullptr},
      {E_USIM_PARAM_SIMLOCK_STATE, d.state.simlock_state, nullptr},
      {E_USIM_PARAM_SIMLOCK_REMAINING_TIMES, d.state.simlock_remaining_times, nullptr},
      {E_USIM_PARAM_PLMN, 0, d.sim_info.plmn},
      {E_USIM_PARAM_SPN, 0, spn},
  };
  // Elements go in table order; the first that cannot be added ends the act with its code, leaving
  // the rest out.
  for (const auto &it : items) {
    int rc = it.text ? vant_add_act_data_ele_str(rsp, 0, it.id, it.text)
                     : vant_add_act_data_ele_int32(rsp, 0, it.id, it.value);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "USIM get card status add element 0x%x failed: %d\n", it.id, rc);
      return rc;
    }
  }
  return 0;
}

int vant_usim_act_get_iccid(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_INFO, "Active slot [%d].\n", card().slot.active_slot);
  vant_usim_sim_info info{};
  // Unlike vant_usim_act_get_ccid, this always queries the card, and answers even when the query
  // fails, then with the zeroed empty text.
  if (vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_ICCID, &info) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, get sim info[E_VANT_USIM_SIMINFO_TYPE_ICCID] fail.\n");
  VANT_LOG(VANT_LOG_INFO, "ICCID:[%s].\n", info.iccid);
  return answer_str(ctx, E_USIM_PARAM_ICCID, info.iccid);
}

int vant_usim_act_get_msisdn(vant_act_ctx *ctx)
{
  vant_usim_sim_info info{};
  // A failed query still answers, with an empty MSISDN.
  if (vant_usim_pal_get_usim_info(E_VANT_USIM_SIMINFO_TYPE_MSISDN, &info) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, get sim info[E_VANT_USIM_SIMINFO_TYPE_MSISDN] fail.\n");
  VANT_LOG(VANT_LOG_INFO, "MSISDN:[%s].\n", info.msisdn);
  return answer_str(ctx, E_USIM_PARAM_MSISDN, info.msisdn);
}

int vant_usim_act_test(vant_act_ctx *ctx)
{
  if (!ctx->req)
    return 3;
  int32_t len = 0;
  // len stays 0 when the request has no test integer.
  vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_TEST_INT, &len);
  VANT_LOG(VANT_LOG_ERR, "test int value:%d\n", len);
  // Enters data mode with len from the request and vant_usim_at_data_recv_cb as the receiver,
  // which only logs the code and length and answers 0.
  return vant_module_enter_at_data_mode(ctx, len, -1, vant_usim_at_data_recv_cb, nullptr);
}

int32_t vant_usim_at_data_recv_cb(void *, int32_t code, uint8_t *, int32_t len)
{
  VANT_LOG(VANT_LOG_DEBUG, "usim recv at data:%d, %d\n", code, len);
  return 0;
}
