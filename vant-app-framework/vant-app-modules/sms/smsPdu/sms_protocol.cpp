// Protocol switches over the 3GPP, 3GPP2 and cell-broadcast message layers, and the API text
// sender's wrapper.
#include <cstring>

#include "sms_cdma_message.h"
#include "sms_log_as.h"
#include "sms_msg_layer.h"
#include "sms_tpdu.h"

// Picks the decoder by protocol. Any nonzero result, including an unsupported protocol, marks out
// as SMS_MSG_INVALID, so a partly filled record is never left looking valid.
int smsPdu_Decode(int32_t protocol, const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out)
{
  // A null out is refused before any decoder runs, so the invalid marking below can always be
  // written.
  if (out == nullptr)
    return SMS_ERR_ENCODE;
  int res;
  switch (protocol) {
  case SMS_PROTOCOL_3GPP:
    res = DecodeMessageGsm(pdu, len, out);
    break;
  case SMS_PROTOCOL_3GPP2:
    res = DecodeMessageCdma(pdu, len, out);
    break;
  case SMS_PROTOCOL_CB:
    res = DecodeMessageGWCB(pdu, len, out);
    break;
  default:
    SMS_LOG_AS(VANT_LOG_WARN, __func__, "Protocol %d not supported", protocol);
    res = SMS_ERR_UNSUPPORTED;
    break;
  }
  if (res != 0)
    out->msg_type = SMS_MSG_INVALID;
  return res;
}

// Only 3GPP and 3GPP2 can be encoded; cell broadcast falls to the unsupported branch. The CDMA
// encoder takes neither the kind, the service centre nor the concatenation info.
int smsPdu_Encode(int32_t protocol, const uint8_t *text, uint32_t text_len, const char *dest,
                  int alphabet, int kind, const char *sc, sms_ts_raw_msg *raw,
                  sms_ts_concat_info concat)
{
  switch (protocol) {
  case SMS_PROTOCOL_3GPP:
    return EncodeMessageGsm(text, text_len, dest, alphabet, kind, sc, raw, concat);
  case SMS_PROTOCOL_3GPP2:
    return EncodeMessageCdma(text, text_len, dest, alphabet, raw);
  default:
    SMS_LOG_AS(VANT_LOG_WARN, __func__, "Protocol %d not supported", protocol);
    return SMS_ERR_UNSUPPORTED;
  }
}

// Builds a GSM SMS-SUBMIT in GSM 7-bit or UCS2. On entry *out_len is the buffer's size; on success
// it becomes the PDU's length. Returns 1 for null buffers, an encoder failure or a PDU longer than
// the buffer.
int vant_sms_encode_text_pdu(const char *dest, const uint8_t *text, uint32_t text_len, int is_7bit,
                             const char *sc, uint8_t *out, uint32_t *out_len,
                             sms_ts_concat_info concat)
{
  if (out == nullptr || out_len == nullptr)
    return 1;
  sms_ts_raw_msg raw;
  int alphabet = is_7bit ? SMS_ALPHABET_GSM7 : SMS_ALPHABET_UCS2;
  if (EncodeMessageGsm(text, text_len, dest, alphabet, SMS_LAYER_SUBMIT, sc, &raw, concat) != 0)
    return 1;
  // Checked before the copy: on a too-small buffer, out and *out_len are left as they were.
  if (raw.len > *out_len)
    return 1;
  memcpy(out, raw.data, raw.len);
  *out_len = raw.len;
  return 0;
}
