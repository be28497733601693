// The codec's entry points: service-centre address in front of a TPDU, protocol and direction.
#include "sms_codec.h"

#include <cstring>

#include "sms_gsm7_tables.h"
#include "sms_log_as.h"
#include "vant_sms_codec.h"

namespace {

enum {
  SC_MAX_LEN = 11,    // octets behind the RP length octet: type of address and 20 digits
  PDU_MAX_POS = 255,  // positions in a stored PDU are 8 bits wide
};

// The TPDU t of n octets by its message type and the direction.
int decode_tpdu(int32_t direction, const uint8_t *t, uint32_t n, vant_sms_decoded_msg *out)
{
  // The two low bits of the first octet pick the type. 2 means a status report toward the mobile
  // and a command otherwise; 3 is parsed as a deliver but tagged SMS_MSG_DELIVER_MTI3 so callers
  // can tell it apart.
  switch (t[0] & 3) {
  case 0:
    out->msg_type = SMS_MSG_DELIVER;
    return DecodeDeliver(t, n, &out->deliver);
  case 1:
    out->msg_type = SMS_MSG_SUBMIT;
    return DecodeSummit(t, n, &out->submit);
  case 2:
    if (direction == SMS_DIRECTION_MT) {
      out->msg_type = SMS_MSG_STATUS_REPORT;
      return DecodeStatusReport(t, n, &out->status_report);
    }
    out->msg_type = SMS_MSG_COMMAND;
    return DecodeCommand(t, n, &out->command);
  default:
    out->msg_type = SMS_MSG_DELIVER_MTI3;
    return DecodeDeliver(t, n, &out->deliver);
  }
}

// Reads udhi from the member that decode_tpdu filled; SMS_MSG_DELIVER and SMS_MSG_DELIVER_MTI3
// both use deliver.
bool udhi_of(const vant_sms_decoded_msg &m)
{
  switch (m.msg_type) {
  case SMS_MSG_SUBMIT:
    return m.submit.udhi;
  case SMS_MSG_STATUS_REPORT:
    return m.status_report.udhi;
  case SMS_MSG_COMMAND:
    return m.command.udhi;
  default:
    return m.deliver.udhi;
  }
}

int decode_gsm(int32_t direction, const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out)
{
  const char *name = "DecodeGsmPduNew";
  // Zeroing first leaves at zero every field a decoder does not reach, on failure too.
  memset(out, 0, sizeof(*out));
  // pdu[0] counts the octets behind it: the type of address and the digit octets. vant_sms_decode
  // has already refused len 0, so this byte exists.
  uint32_t l = pdu[0];
  if (l > SC_MAX_LEN) {
    SMS_INFO_AS(name, "smsc len:%d", static_cast<int>(l));
    return SMS_ERR_SC_ADDRESS;
  }
  if (len < l + 1) {
    SMS_INFO_AS(name, "smsc len:%d", static_cast<int>(l + 1));
    return SMS_ERR_SC_ADDRESS;
  }
  if (l == 0) {
    SMS_INFO_AS(name, "Zero Length SC address");
  } else {
    // The RP field counts octets; the TP field that DecodeAddress reads counts digits.
    uint8_t field[SC_MAX_LEN + 1];
    memcpy(field, pdu, l + 1);
    // Example: l = 4 is a type octet and three digit octets, 6 digits; when the last octet's high
    // nibble is 0xF, the count falls to 5.
    int digits = 2 * (static_cast<int>(l) - 1);
    if (l >= 2 && (pdu[l] >> 4) == 0x0F)
      digits--;
    field[0] = static_cast<uint8_t>(digits);
    // DecodeAddress returns the octets it consumed, which must equal the RP field's l + 1; any
    // other count is reported as a bad length.
    if (DecodeAddress(field, &out->sc_address) != static_cast<int>(l + 1)) {
      SMS_INFO_AS(name, "Invalid BCD address Length");
      return SMS_ERR_SC_ADDRESS;
    }
  }
  // Everything after the service-centre field is the TPDU.
  out->tpdu_len = static_cast<uint8_t>(len - l - 1);
  // An empty TPDU is reported with the service-centre code.
  if (out->tpdu_len == 0) {
    SMS_INFO_AS(name, "zero raw ts data");
    return SMS_ERR_SC_ADDRESS;
  }
  const uint8_t *t = pdu + l + 1;
  uint32_t n = out->tpdu_len;
  out->first_octet = t[0];
  SMS_INFO_AS(name, "firstByte 0x%02X", t[0]);
  int r = decode_tpdu(direction, t, n, out);
  // A header without one valid element was ignored: the first octet says no header too.
  if (r == SMS_OK && !udhi_of(*out))
    out->first_octet &= static_cast<uint8_t>(~0x40);
  return r;
}

// The RP form of sc at the start of out; its length A, or a negative code.
int encode_sc(uint8_t *out, uint32_t size, const vant_sms_address *sc)
{
  const char *name = "EncodeGsmPduNew";
  uint8_t field[SMS_ADDRESS_ALPHA_MAX_OCTETS] = {};
  // EncodeAddress writes the TP form, whose first octet counts digits, and returns its length a,
  // or 0 on failure. That octet is replaced below by the octet count a - 1: 11 digits take six
  // digit octets, a = 8, out[0] = 7.
  int a = EncodeAddress(sc, field);
  if (a == 0)
    return SMS_ERR_SC_ADDRESS;
  // a must stay below size so that at least one byte remains behind the field.
  if (static_cast<uint32_t>(a) >= size) {
    SMS_INFO_AS(name, "Exceed Max Data Length, Pack SIM SMS Failed");
    return SMS_ERR_NO_ROOM;
  }
  // The RP length must cover the type octet and at least one digit octet and stay within
  // SC_MAX_LEN.
  if (a - 1 < 2 || a - 1 > SC_MAX_LEN) {
    SMS_INFO_AS(name, "Invalid SC address Length:%d", a - 1);
    return SMS_ERR_SC_ADDRESS;
  }
  memcpy(out, field, static_cast<size_t>(a));
  out[0] = static_cast<uint8_t>(a - 1);
  return a;
}

}  // namespace

int vant_sms_decode(int32_t direction, int32_t protocol, const uint8_t *pdu, uint32_t len,
                    vant_sms_decoded_msg *out)
{
  // Every path writes through out, so a null out is refused before anything else.
  if (!out)
    return SMS_ERR_EMPTY;
  if (protocol == SMS_PROTOCOL_3GPP) {
    // Only the 3GPP path checks for empty input here; the other protocols receive pdu and len
    // unchanged.
    if (len == 0 || !pdu) {
      SMS_INFO_AS("DecodeGsmPduNew", "wrong data size:%d", static_cast<int>(len));
      return SMS_ERR_EMPTY;
    }
    int r = decode_gsm(direction, pdu, len, out);
    if (r != SMS_OK)
      SMS_LOG_AS(VANT_LOG_ERR, "vant_sms_decode", "Could not decode GSM PDU message");
    return r;
  }
  int r = SMS_ERR_UNSUPPORTED;
  if (protocol == SMS_PROTOCOL_CB)
    r = DecodeMessageGWCB(pdu, len, out);
  else if (protocol == SMS_PROTOCOL_3GPP2)
    r = DecodeMessageCdma(pdu, len, out);
  else
    SMS_LOG_AS(VANT_LOG_WARN, "vant_sms_decode", "Protocol %d not supported", protocol);
  // Only non-3GPP failures mark msg_type invalid; a failed 3GPP decode keeps what decode_gsm set.
  if (r != SMS_OK)
    out->msg_type = SMS_MSG_INVALID;
  return r;
}

int vant_sms_encode(int32_t protocol, uint8_t *out, uint32_t size, const vant_sms_decoded_msg *msg,
                    uint32_t *out_len)
{
  const char *name = "EncodeGsmPduNew";
  if (protocol != SMS_PROTOCOL_3GPP) {
    SMS_LOG_AS(VANT_LOG_WARN, name, "Protocol %d not supported", protocol);
    return SMS_ERR_UNSUPPORTED;
  }
  if (!out || !msg || !out_len)
    return SMS_ERR_NO_ROOM;
  // Bytes behind the encoded message stay 0xFF across the whole size.
  memset(out, 0xFF, size);
  int r = encode_sc(out, size, &msg->sc_address);
  // A negative code from encode_sc skips the TPDU and is returned after the error log.
  if (r > 0) {
    uint32_t a = static_cast<uint32_t>(r);
    uint32_t t = 0;
    if (msg->msg_type == SMS_MSG_DELIVER)
      r = EncodeDeliver(out + a, size - a, &msg->deliver, &t);
    else if (msg->msg_type == SMS_MSG_SUBMIT)
      r = EncodeSubmit(out + a, size - a, &msg->submit, &t);
    else
      r = SMS_ERR_UNSUPPORTED;
    // SMS_ERR_NO_ROOM and SMS_ERR_UNSUPPORTED pass through unchanged, and other negative codes
    // become SMS_ERR_ENCODE; *out_len is written only on success.
    if (r == SMS_ERR_NO_ROOM) {
      SMS_INFO_AS(name, "overflow:%d,%d", static_cast<int>(a + t), static_cast<int>(size));
    } else if (r < 0 && r != SMS_ERR_UNSUPPORTED) {
      SMS_INFO_AS(name, "ENcode error:res=%d", r);
      r = SMS_ERR_ENCODE;
    } else if (r == SMS_OK) {
      *out_len = a + t;
      return SMS_OK;
    }
  }
  SMS_LOG_AS(VANT_LOG_ERR, name, "Could not ENCode GSM PDU message");
  return r;
}

int vant_sms_encode_pdu(uint8_t *out, uint32_t size, const vant_sms_address *sc,
                        const char *tpdu_hex, int32_t tpdu_octets, int32_t *out_len)
{
  const char *name = "vant_sms_encode_pdu";
  if (!out || !sc || !out_len)
    return SMS_ERR_NO_ROOM;
  memset(out, 0xFF, size);
  int r = encode_sc(out, size, sc);
  if (r < 0) {
    SMS_LOG_AS(VANT_LOG_ERR, name, "Could not ENCode GSM PDU message");
    return r;
  }
  uint32_t pos = static_cast<uint32_t>(r);
  // due counts hex characters, two per octet. A count of 0 or less encodes the service-centre
  // field alone.
  long due = tpdu_octets > 0 ? 2L * tpdu_octets : 0;
  const char *p = tpdu_hex;
  while (due > 0) {
    if (!p || !*p)
      return SMS_ERR_HEX_TEXT;
    // Two characters make one octet unless only one remains. A space inside the pair is skipped
    // but still counts toward due, so "4 " gives 0x04 and two spaces fail for lack of a digit.
    int take = p[1] ? 2 : 1;
    int value = 0;
    bool digit = false;
    for (int i = 0; i < take; i++) {
      if (p[i] == ' ')
        continue;
      int d = sms_hex_value(static_cast<uint8_t>(p[i]));
      if (d < 0)
        return SMS_ERR_HEX_TEXT;
      value = value * 16 + d;
      digit = true;
    }
    if (!digit)
      return SMS_ERR_HEX_TEXT;
    // Positions stop at size and at 255, the width of a stored PDU position.
    if (pos >= size || pos >= PDU_MAX_POS) {
      SMS_INFO_AS(name, "Exceed Max Data Length, Pack SIM SMS Failed");
      return SMS_ERR_NO_ROOM;
    }
    out[pos++] = static_cast<uint8_t>(value);
    p += take;
    due -= take;
  }
  *out_len = static_cast<int32_t>(pos);
  return SMS_OK;
}

int vant_sms_fill_pdu_fields(vant_sms_decoded_msg *msg, int32_t fo, int32_t pid, int32_t dcs,
                             int32_t vp)
{
  if (!msg)
    return SMS_ERR_UNSUPPORTED;
  if (msg->msg_type == SMS_MSG_SUBMIT) {
    vant_sms_submit *s = &msg->submit;
    int vp_fo = 0x11;  // relative validity period unless the client set a first octet
    // A negative fo means no first octet was given, so the flags are cleared and the default
    // format goes to vant_sms_vp_to_str.
    if (fo < 0) {
      s->reject_duplicates = s->status_report_req = s->udhi = s->reply_path = 0;
    } else {
      // Bits 2, 5, 6 and 7 of fo give reject-duplicates, status-report request, udhi and reply
      // path; the whole octet then goes to vant_sms_vp_to_str with vp.
      s->reject_duplicates = (fo >> 2) & 1;
      s->status_report_req = (fo >> 5) & 1;
      s->udhi = (fo >> 6) & 1;
      s->reply_path = (fo >> 7) & 1;
      vp_fo = fo & 0xFF;
    }
    s->pid = static_cast<uint32_t>(pid);
    // Every submit filled here gets message reference 100.
    s->msg_ref = 100;
    sms_ts_decode_dcs_byte(&s->dcs, dcs);
    vant_sms_vp_to_str(vp_fo, vp, &s->validity);
    return SMS_OK;
  }
  if (msg->msg_type == SMS_MSG_DELIVER) {
    vant_sms_deliver *d = &msg->deliver;
    int f = fo < 0 ? 0 : fo;
    // Bit 2 set means no more messages, so more_msgs is its inverse; a missing fo counts as 0 and
    // gives more_msgs 1.
    d->more_msgs = !(f & 0x04);
    d->reply_path = (f >> 7) & 1;
    d->udhi = (f >> 6) & 1;
    d->status_report_ind = (f >> 5) & 1;
    d->pid = static_cast<uint32_t>(pid);
    sms_ts_decode_dcs_byte(&d->dcs, dcs);
    return SMS_OK;
  }
  // Any other message type is left untouched.
  return SMS_ERR_UNSUPPORTED;
}
