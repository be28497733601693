// TP-DCS (3GPP TS 23.038 section 4) in its three uses: received, client-given and outgoing.
#include "sms_codec_log.h"
#include "sms_ud.h"

namespace {

// Groups 00xx and 01xx (automatic deletion) carry compression, class and alphabet alike.
bool general_group(uint8_t d)
{
  return d < 0x80;
}

// Bit 5 is compression, and bit 4 says whether bits 1–0 hold a class. Bits 3–2 are the alphabet,
// with the reserved value 3 read as GSM7. For example, 0x16 gives class 2 and alphabet field 1.
void general_fields(uint8_t d, sms_ts_dcs *dcs)
{
  dcs->is_compressed = (d >> 5) & 1;
  if (d & 0x10)
    dcs->msg_class = d & 0x03;
  int alphabet = (d >> 2) & 0x03;
  dcs->alphabet = alphabet == 3 ? SMS_ALPHABET_GSM7 : alphabet;
}

}  // namespace

// Sets the defaults first and then overwrites them per group. 0x80–0xBF is only logged and still
// returns 1 with the defaults; 0 is returned only for a null pointer. In C0–EF, C0–CF is discard,
// D0–DF is store and E0–EF is store with UCS2; for example, 0xD9 gives store, active 1 and kind 1.
// F0–FF takes its alphabet from bit 2 and its class from bits 1–0.
int DecodeDcs(const uint8_t *dcs_octet, sms_ts_dcs *dcs)
{
  if (!dcs_octet || !dcs) {
    SMS_CODEC_LOG("null pointer in sms_ts_decode_dcs");
    return 0;
  }
  uint8_t d = *dcs_octet;
  dcs->msg_class = SMS_MSG_CLASS_NONE;
  dcs->is_compressed = 0;
  dcs->alphabet = SMS_ALPHABET_GSM7;
  dcs->msg_waiting = SMS_MSG_WAITING_NONE;
  dcs->msg_waiting_kind = SMS_MSG_WAITING_VOICEMAIL;
  if (general_group(d)) {
    general_fields(d, dcs);
  } else if (d < 0xC0) {
    SMS_CODEC_LOG("Invalid DCS: %x", d);
  } else if (d < 0xF0) {
    dcs->msg_waiting = d < 0xD0 ? SMS_MSG_WAITING_DISCARD : SMS_MSG_WAITING_STORE;
    if (d >= 0xE0)
      dcs->alphabet = SMS_ALPHABET_UCS2;
    dcs->msg_waiting_active = (d >> 3) & 1;
    dcs->msg_waiting_kind = d & 0x03;
  } else {
    dcs->alphabet = (d >> 2) & 1;
    dcs->msg_waiting = SMS_MSG_WAITING_CLASS;
    dcs->msg_class = d & 0x03;
  }
  dcs->raw_dcs = d;
  return 1;
}

// For a value a client gives. The reserved 0x80–0xBF silently stays at the defaults, and UCS2
// comes from bit 5, which is set only in E0–EF. F0–FF leaves msg_waiting at NONE, so 0xF6 becomes
// class 2, 8-bit, and encodes back in the general group.
sms_ts_dcs *sms_ts_decode_dcs_byte(sms_ts_dcs *dcs, int value)
{
  if (!dcs)
    return nullptr;
  uint8_t d = static_cast<uint8_t>(value);
  dcs->msg_class = SMS_MSG_CLASS_NONE;
  dcs->is_compressed = 0;
  dcs->alphabet = SMS_ALPHABET_GSM7;
  dcs->msg_waiting = SMS_MSG_WAITING_NONE;
  dcs->msg_waiting_active = 0;
  dcs->msg_waiting_kind = 0;
  if (general_group(d)) {
    general_fields(d, dcs);
  } else if (d >= 0xC0 && d < 0xF0) {
    dcs->msg_waiting_kind = d & 0x03;
    if (d & 0x20)
      dcs->alphabet = SMS_ALPHABET_UCS2;
    dcs->msg_waiting = d < 0xD0 ? SMS_MSG_WAITING_DISCARD : SMS_MSG_WAITING_STORE;
    dcs->msg_waiting_active = (d >> 3) & 1;
  } else if (d >= 0xF0) {
    // The class group goes out in the general group: same class and alphabet.
    dcs->msg_class = d & 0x03;
    if (d & 0x04)
      dcs->alphabet = SMS_ALPHABET_8BIT;
  }
  return dcs;
}

// NONE builds a general-group octet, setting bit 4 only when there is a class and putting the
// alphabet's value in bits 3–2. CLASS builds F0 with bit 2 for 8-bit. Any other state picks C0, D0
// (store with GSM7) or E0, then adds the active bit 3 and the kind in bits 1–0.
int sms_ts_encode_dcs_byte(const sms_ts_dcs *dcs, uint8_t *out)
{
  if (!dcs || !out)
    return 0;
  unsigned d;
  switch (dcs->msg_waiting) {
    case SMS_MSG_WAITING_NONE:
      d = (dcs->is_compressed ? 0x20u : 0u) | (dcs->msg_class != SMS_MSG_CLASS_NONE ? 0x10u : 0u) |
          static_cast<unsigned>(dcs->alphabet) << 2 | (static_cast<unsigned>(dcs->msg_class) & 3);
      break;
    case SMS_MSG_WAITING_CLASS:
      d = 0xF0 | (dcs->alphabet == SMS_ALPHABET_8BIT ? 0x04u : 0u) |
          (static_cast<unsigned>(dcs->msg_class) & 3);
      break;
    default:
      if (dcs->msg_waiting == SMS_MSG_WAITING_DISCARD)
        d = 0xC0;
      else if (dcs->msg_waiting == SMS_MSG_WAITING_STORE && dcs->alphabet == SMS_ALPHABET_GSM7)
        d = 0xD0;
      else
        d = 0xE0;
      if (dcs->msg_waiting_active == 1)
        d |= 0x08;
      d |= static_cast<unsigned>(dcs->msg_waiting_kind) & 3;
      break;
  }
  *out = static_cast<uint8_t>(d);
  return 1;
}

// Returns bits 3–2 for the general group and bit 2 for F0–FF. For example, 0x08 gives 2. Every
// other octet, including the message-waiting groups, gives −6.
int DetermineEncoding(uint8_t tp_dcs)
{
  if (general_group(tp_dcs))
    return (tp_dcs >> 2) & 0x03;
  if ((tp_dcs & 0xF0) == 0xF0)
    return (tp_dcs >> 2) & 1;
  SMS_CODEC_LOG("this encoding is not supported (tpDcs %u)", tp_dcs);
  return -6;
}
