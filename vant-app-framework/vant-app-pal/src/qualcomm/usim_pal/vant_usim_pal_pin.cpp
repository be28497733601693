// PIN1 of the active provisioning session: verify, unblock, change and switch its check. The
// codes themselves never reach a log line, only their lengths.
#include <cstring>

#include "vant_log.h"
#include "vant_usim_pal.h"

namespace {

// The provisioning session of the slot: the secondary one for slot index 1.
void set_session(uim_session_information_type_v01 &s, int32_t slot)
{
  // Slot index 1 selects the secondary GW session. Every other value, 0 and negatives included,
  // selects the primary one, so the slot argument alone decides which PIN1 is addressed.
  s.session_type = slot == 1 ? UIM_SESSION_TYPE_SECONDARY_GW_V01 : UIM_SESSION_TYPE_PRIMARY_GW_V01;
  VANT_LOG(VANT_LOG_INFO, "session type = %d.\n", static_cast<int>(s.session_type));
}

// Copies a code into an IDL field; false when it does not fit.
bool put_code(const char *code, uint32_t len, uint32_t &out_len, char (&out)[QMI_UIM_PIN_MAX_V01])
{
  // A length equal to the field size is still accepted. No terminator is written, because the IDL
  // carries the length separately in out_len. Example: len 4 copies four bytes and sets out_len to
  // 4.
  if (len > QMI_UIM_PIN_MAX_V01)
    return false;
  memcpy(out, code, len);
  out_len = len;
  return true;
}

// Sends one PIN request; 0 only when the transport and the card both said yes.
template <typename Req>
int send_pin(uint32_t msg, Req &req, const char *what)
{
  // Zero-initialised, so if the send never writes a reply, the error log reads result and error as
  // 0.
  uim_pin_resp_msg_v01 resp{};
  int rc = vant_usim_pal_send(msg, &req, sizeof req, &resp, sizeof resp, VANT_UIM_TIMEOUT_MS);
  // Both checks are needed. rc covers the transport, while result carries the card's verdict, such
  // as a wrong code, with the cause in error.
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, %s(qmi_error:%d, result:%d, error:0x%x).\n", what, rc,
             static_cast<int>(resp.resp.result), static_cast<unsigned>(resp.resp.error));
    return -1;
  }
  return 0;
}

int32_t active_slot()
{
  // A failed slot lookup is only logged, and the caller then works on slot 0.
  int32_t slot = 0;
  if (vant_usim_active_slot(&slot) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, get active slot.\n");
  return slot;
}

}  // namespace

int vant_qmi_uim_verify_pin(const char *pin, int32_t slot, uint32_t pin_len)
{
  if (!pin) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  // Value-initialised, so unused bytes of the code buffers are 0.
  uim_verify_pin_req_msg_v01 req{};
  set_session(req.session_information, slot);
  req.verify_pin.pin_id = UIM_PIN_ID_PIN_1_V01;
  // A code longer than the IDL field is refused before anything is sent, without a log line of its
  // own.
  if (!put_code(pin, pin_len, req.verify_pin.pin_value_len, req.verify_pin.pin_value))
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "request param: pin_id[%d], pin_vaule_len[%u]\n", 1, pin_len);
  return send_pin(QMI_UIM_VERIFY_PIN_REQ_V01, req, "verify pin");
}

int vant_qmi_uim_unblock_pin(const char *new_pin, uint32_t new_len, const char *puk, uint32_t puk_len, int32_t slot)
{
  if (!new_pin || !puk) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  uim_unblock_pin_req_msg_v01 req{};
  set_session(req.session_information, slot);
  uim_unblock_pin_type_v01 &u = req.unblock_pin;
  u.pin_id = UIM_PIN_ID_PIN_1_V01;
  // The PUK is checked first, and the || stops there if it is too long. Either code being too long
  // aborts the whole request.
  if (!put_code(puk, puk_len, u.puk_value_len, u.puk_value) ||
      !put_code(new_pin, new_len, u.new_pin_value_len, u.new_pin_value))
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "new pin len[%u] puk len[%u]\n", new_len, puk_len);
  return send_pin(QMI_UIM_UNBLOCK_PIN_REQ_V01, req, "unblock pin");
}

int vant_qmi_uim_set_pin_protection(bool enable, const char *pin, uint32_t pin_len, int32_t slot)
{
  if (!pin) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  uim_set_pin_protection_req_msg_v01 req{};
  set_session(req.session_information, slot);
  uim_set_pin_protection_type_v01 &p = req.set_pin_protection;
  p.pin_id = UIM_PIN_ID_PIN_1_V01;
  // true becomes operation 1 and false becomes 0, switching the PIN1 check on or off. The current
  // PIN is sent in both cases.
  p.pin_operation = enable ? 1 : 0;
  if (!put_code(pin, pin_len, p.pin_value_len, p.pin_value))
    return -1;
  return send_pin(QMI_UIM_SET_PIN_PROTECTION_REQ_V01, req, "set pin protection");
}

int vant_qmi_uim_change_pin(const char *new_pin, uint32_t new_len, const char *old_pin, uint32_t old_len,
                            int32_t slot)
{
  if (!new_pin || !old_pin) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  uim_change_pin_req_msg_v01 req{};
  set_session(req.session_information, slot);
  uim_change_pin_type_v01 &c = req.change_pin;
  c.pin_id = UIM_PIN_ID_PIN_1_V01;
  // The old code is checked before the new one. As in unblock, either failing means no request is
  // sent.
  if (!put_code(old_pin, old_len, c.old_pin_value_len, c.old_pin_value) ||
      !put_code(new_pin, new_len, c.new_pin_value_len, c.new_pin_value))
    return -1;
  return send_pin(QMI_UIM_CHANGE_PIN_REQ_V01, req, "change pin");
}

int vant_usim_pal_unlock_pin(const char *pin)
{
  // A null code returns 3 and logs nothing, while a failed verification returns -1.
  if (!pin)
    return 3;
  // The length comes from strlen, so pin must be NUL-terminated. Because the slot comes from
  // active_slot, a failed slot lookup verifies against slot 0.
  if (vant_qmi_uim_verify_pin(pin, active_slot(), static_cast<uint32_t>(strlen(pin))) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, verify pin failed.\n");
    return -1;
  }
  return 0;
}

int vant_usim_pal_unlock_puk(const char *puk, const char *new_pin)
{
  if (!puk || !new_pin) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  int32_t slot = active_slot();
  // The new PIN precedes the PUK here, which matches the parameter order of
  // vant_qmi_uim_unblock_pin rather than the order of this function.
  if (vant_qmi_uim_unblock_pin(new_pin, static_cast<uint32_t>(strlen(new_pin)), puk,
                               static_cast<uint32_t>(strlen(puk)), slot) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, unlock puk failed.\n");
    return -1;
  }
  return 0;
}

int vant_usim_pal_pinlock_change(int mode, const char *pin)
{
  if (!pin) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  int32_t slot = active_slot();
  // Only mode 1 enables the check. Any other mode value disables it.
  if (vant_qmi_uim_set_pin_protection(mode == 1, pin, static_cast<uint32_t>(strlen(pin)), slot) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, set pin protection failed.\n");
    return -1;
  }
  return 0;
}

int vant_usim_pal_modify_pin_code(const char *old_pin, const char *new_pin)
{
  if (!old_pin || !new_pin)
    return 3;
  int32_t slot = active_slot();
  // New code first and old code second, following vant_qmi_uim_change_pin's parameter order.
  if (vant_qmi_uim_change_pin(new_pin, static_cast<uint32_t>(strlen(new_pin)), old_pin,
                              static_cast<uint32_t>(strlen(old_pin)), slot) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, change pin failed.\n");
    return -1;
  }
  return 0;
}
