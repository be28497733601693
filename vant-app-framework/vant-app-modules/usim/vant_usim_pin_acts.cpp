// PIN1 acts: verify, unblock, change, switch the check, and the PIN state and counters. Codes
// are never logged. A code that cannot be PIN1's (4 to 8 digits) or its PUK (8 digits) is refused
// before any request, so a malformed entry never costs an attempt at the card.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "vant_log.h"
#include "vant_module_data_mode.h"
#include "vant_usim_internal.h"

namespace {

// CME_SIM_NOT_INSERTED goes into ctx->detail when the card is absent. RESULT_FORWARD is what an
// act returns for a facility other than SC. URC_TEXT_SIZE is the size of the buffer for the
// attempts-remaining text.
enum { CME_SIM_NOT_INSERTED = 10, RESULT_FORWARD = 302, URC_TEXT_SIZE = 128 };

// The cached PIN record inside usim_data. The acts that query the card write into it directly.
vant_usim_pinlock_info &pinlock()
{
  return usim_data->state.pinlock;
}

bool card_absent()
{
  // Reads the last queried card state; nothing is asked of the card here.
  return usim_data->state.card.card_state == VANT_USIM_STATE_ABSENT;
}

enum { PIN_MIN = 4, PIN_MAX = 8, PUK_LEN = 8 };

bool too_long(const char *code)
{
  // The cap is the adapter's longest PIN, checked before any form check.
  return code && strlen(code) > QMI_UIM_PIN_MAX_V01;
}

// A code of min to max decimal digits.
bool digits(const char *code, size_t min, size_t max)
{
  size_t n = code ? strlen(code) : 0;
  // The strspn count equals the length only when every character is a decimal digit. For example,
  // "12a4" gives 2, not 4, so it fails, while "1234" passes within 4 to 8. A null code always
  // fails.
  return code && n >= min && n <= max && strspn(code, "0123456789") == n;
}

bool pin_form(const char *code)
{
  return digits(code, PIN_MIN, PIN_MAX);
}

bool puk_form(const char *code)
{
  return digits(code, PUK_LEN, PUK_LEN);
}

// The facility rule: "SC" in any case goes on, another facility is the modem's own (302), an
// absent one goes on as "SC". Sets *present.
int facility(vant_act_ctx *ctx, const char *absent_text, bool *present = nullptr)
{
  // The comparison ignores case, so "sc" goes on. Another facility, such as "PN", gives 302 before
  // any PIN is read.
  const char *fac = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_LCK_FAC);
  if (present)
    *present = fac != nullptr;
  if (!fac) {
    VANT_LOG(VANT_LOG_INFO, "%s\n", absent_text);
    return 0;
  }
  if (strcasecmp(fac, "SC") != 0) {
    VANT_LOG(VANT_LOG_INFO, "Forword to modem process\n");
    return RESULT_FORWARD;
  }
  return 0;
}

// After a refused verification: the count the card now reports, or the cached count less the
// attempt when the card cannot be asked; never below zero.
int remaining_after_failure()
{
  // A successful query replaces the whole cached record, not just the counter.
  vant_usim_pinlock_info fresh{};
  if (vant_usim_pal_get_pinlock_info(&fresh) == 0) {
    pinlock() = fresh;
    return fresh.pin_remaining;
  }
  // For example, a cached count of 3 gives 2 when the query fails, and a cached 0 gives -1, which
  // is raised to 0.
  int left = pinlock().pin_remaining - 1;
  return left < 0 ? 0 : left;
}

}  // namespace

// The checks run in this order: exactly one element, then PIN form, then card presence (detail
// 10), then a PIN that is on but not yet verified. Only then is the card asked. Every refusal
// after the form check returns -1.
int vant_usim_act_unlock_pin(vant_act_ctx *ctx)
{
  if (!ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "parametet table is NULL!\n");
    return 3;
  }
  int count = vant_get_act_data_ele_num(ctx->req);
  if (count != 1) {
    VANT_LOG(VANT_LOG_ERR, "Unlock pin params, param count param ID:%d\n", count);
    return 3;
  }
  const char *pin = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_PIN);
  if (!pin_form(pin)) {
    VANT_LOG(VANT_LOG_ERR, "Unlock pin params, PIN1_CODE error\n");
    return 3;
  }
  // Only the code's length is logged, never its digits.
  VANT_LOG(VANT_LOG_DEBUG, "Unlock pin params, len: %zu\n", strlen(pin));
  if (card_absent()) {
    ctx->detail = CME_SIM_NOT_INSERTED;
    return -1;
  }
  if (pinlock().pin_state != UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01) {
    VANT_LOG(VANT_LOG_ERR, "pinlock state[%d] is not E_VANT_USIM_PINLOCK_STATE_ENABLED_NOT_VERIFIED\n",
             pinlock().pin_state);
    return -1;
  }
  int rc = vant_usim_pal_unlock_pin(pin);
  if (rc == 0) {
    vant_module_send_at_urc("Code Accepted", 0);
    return 0;
  }
  VANT_LOG(VANT_LOG_ERR, "USIM unlock pin  failed: %d\n", rc);
  int left = remaining_after_failure();
  // A count of 0 gives the blocked text. For example, 2 gives "Incorrect code: 2 attempts
  // remaining".
  if (left == 0) {
    vant_module_send_at_urc("Incorrect code: PIN1 blocked", 0);
  } else {
    char text[URC_TEXT_SIZE];
    snprintf(text, sizeof text, "Incorrect code: %d attempts remaining", left);
    vant_module_send_at_urc(text, 0);
  }
  return -1;
}

// Needs exactly two elements: an 8-digit PUK and a new PIN of 4 to 8 digits. Card presence and PIN
// state are not checked here. A failure gives -1 and no URC.
int vant_usim_act_unlock_puk(vant_act_ctx *ctx)
{
  if (!ctx->req)
    return 3;
  if (vant_get_act_data_ele_num(ctx->req) != 2) {
    VANT_LOG(VANT_LOG_ERR, "Unlock pin params, param count param ID\n");
    return 3;
  }
  const char *puk = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_PUK);
  if (!puk_form(puk)) {
    VANT_LOG(VANT_LOG_ERR, "Unlock pin params, PUK1_CODE error\n");
    return 3;
  }
  const char *pin = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_PIN);
  if (!pin_form(pin)) {
    VANT_LOG(VANT_LOG_ERR, "Unlock pin params, PIN1_CODE error\n");
    return 3;
  }
  int rc = vant_usim_pal_unlock_puk(puk, pin);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "USIM unlock puk failed: %d\n", rc);
    return -1;
  }
  vant_module_send_at_urc("PIN Unblock", 0);
  return 0;
}

// The element count is not checked. The order is: both codes present and within the adapter cap,
// then the new code all digits, then the facility, then both codes 4 to 8 digits.
int vant_usim_act_modify_pin(vant_act_ctx *ctx)
{
  if (!ctx->req)
    return 3;
  const char *old_pin = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_PIN);
  const char *new_pin = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_NEW_PIN);
  if (!old_pin || !new_pin || too_long(old_pin) || too_long(new_pin))
    return 3;
  for (const char *p = new_pin; *p; p++)
    if (!isdigit(static_cast<unsigned char>(*p))) {
      VANT_LOG(VANT_LOG_WARN, "new pin holds a character that is not a number\n");
      return 3;
    }
  const char *fac = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_LCK_FAC);
  // An invalid facility is logged here, then answered with 302 by facility below.
  if (fac && strcasecmp(fac, "SC") != 0)
    VANT_LOG(VANT_LOG_ERR, "Invalid fac=%s\n", fac);
  bool present = false;
  int rc = facility(ctx, "fac string is null", &present);
  if (rc != 0)
    return rc;
  if (!pin_form(old_pin) || !pin_form(new_pin)) {
    VANT_LOG(VANT_LOG_ERR, "pin codes are not 4 to 8 digits\n");
    return 3;
  }
  // Only a request naming SC asks the card first. The answer is not stored in the cache. A query
  // error is returned as it is, and a PIN still awaiting verification gives -1.
  if (present) {
    vant_usim_pinlock_info fresh{};
    rc = vant_usim_pal_get_pinlock_info(&fresh);
    if (rc != 0)
      return rc;
    if (fresh.pin_state == UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01) {
      VANT_LOG(VANT_LOG_ERR, "Error,Current pinlock state is enable but not verified.\n");
      return -1;
    }
  }
  rc = vant_usim_pal_modify_pin_code(old_pin, new_pin);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "USIM change pin failed: %d\n", rc);
    return -1;
  }
  vant_module_send_at_urc("PIN Changed", 0);
  return 0;
}

int vant_usim_act_change_pin_status(vant_act_ctx *ctx)
{
  if (!ctx->req)
    return 3;
  int rc = facility(ctx, "The request not contains E_USIM_PARAM_LCK_FAC");
  if (rc != 0)
    return rc;
  const char *pin = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_PIN);
  if (!pin_form(pin)) {
    VANT_LOG(VANT_LOG_ERR, "pin code is not 4 to 8 digits\n");
    return 3;
  }
  int32_t mode = 0;
  rc = vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_PIN_STATE, &mode);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "USIM get pin state para failed: %d\n", rc);
    // A missing mode counts as 0, so the request disables the check.
    mode = 0;
  }
  if (mode < 0 || mode > 1)
    return 3;
  rc = vant_usim_pal_pinlock_change(mode, pin);
  // Announced only once the card took the change.
  if (rc == 0)
    vant_module_send_at_urc(mode == 1 ? "PIN Enable" : "PIN DISable", 0);
  // The adapter's result is returned unchanged.
  return rc;
}

int vant_usim_act_get_pinlock_status(vant_act_ctx *ctx)
{
  if (card_absent())
    return -1;
  int rc = facility(ctx, "The request not contain E_USIM_PARAM_LCK_FAC");
  if (rc != 0)
    return rc;
  int32_t mode = 0;
  // The lock mode may be absent; when present, only 2 passes.
  if (vant_get_act_data_ele_int32(ctx->req, E_USIM_PARAM_LCK_MODE, &mode) != 0)
    VANT_LOG(VANT_LOG_INFO, "The request not contain E_USIM_PARAM_LCK_MODE\n");
  else if (mode != 2)
    return 3;
  VANT_LOG(VANT_LOG_INFO, "Current active slot[%d]\n", usim_data->state.card.slot.active_slot);
  // Refreshes the cache in place, so later acts see the card's latest PIN state.
  rc = vant_usim_pal_get_pinlock_info(&pinlock());
  if (rc != 0)
    return rc;
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  if (!ctx->rsp)
    return 1;
  return vant_add_act_data_ele_int32(ctx->rsp, 0, E_USIM_PARAM_PINLOCK_STATE, pinlock().pin_state);
}

// The card is asked before the reply is built. The selector is echoed back, or sent empty when
// absent.
int vant_usim_act_get_pinlock_info(vant_act_ctx *ctx)
{
  if (card_absent())
    return -1;
  int rc = vant_usim_pal_get_pinlock_info(&pinlock());
  if (rc != 0)
    return rc;
  const char *sel = vant_get_act_data_ele_str(ctx->req, E_USIM_PARAM_CPINR_INPUT_PARAM);
  if (!sel) {
    VANT_LOG(VANT_LOG_INFO, "The request not contain E_USIM_PARAM_CPINR_INPUT_PARAM\n");
    sel = "";
  }
  // Five elements: the selector and the four counters.
  ctx->rsp = vant_build_act_rsp_msg(1, 5);
  if (!ctx->rsp)
    return 1;
  rc = vant_add_act_data_ele_str(ctx->rsp, 0, E_USIM_PARAM_CPINR_INPUT_PARAM, sel);
  // A failed selector is only logged, while a failed counter ends the act with its code.
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Add E_USIM_PARAM_CPINR_INPUT_PARAM failed: %d\n", rc);
  const vant_usim_pinlock_info &p = pinlock();
  // The counters are added in this order: PIN, PIN2, PUK, PUK2.
  const std::pair<uint32_t, int32_t> counters[] = {
      {E_USIM_PARAM_PIN_REMAINING_TIMES, p.pin_remaining},
      {E_USIM_PARAM_PIN2_REMAINING_TIMES, p.pin2_remaining},
      {E_USIM_PARAM_PUK_REMAINING_TIMES, p.puk_remaining},
      {E_USIM_PARAM_PUK2_REMAINING_TIMES, p.puk2_remaining},
  };
  for (const auto &c : counters) {
    rc = vant_add_act_data_ele_int32(ctx->rsp, 0, c.first, c.second);
    if (rc != 0)
      return rc;
  }
  return 0;
}
