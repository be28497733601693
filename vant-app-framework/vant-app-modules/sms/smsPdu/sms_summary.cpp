// Debug helpers of the message layer: a one-message summary, the encode-and-decode self-test and
// the user-data length calculators.
#include <cstring>

#include "sms_address.h"
#include "sms_chset.h"
#include "sms_codec.h"
#include "sms_log_as.h"
#include "sms_msg_layer.h"
#include "sms_udh.h"

namespace {

// At most the field's width less one, always terminated.
void copy_text(char (&dst)[SMS_SUMMARY_TEXT_SIZE], const char *src)
{
  // strnlen stops at SMS_SUMMARY_TEXT_SIZE - 1, so dst[n] is always inside the array; longer text
  // is cut short.
  size_t n = strnlen(src, SMS_SUMMARY_TEXT_SIZE - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

void copy_user_data(sms_ts_summary *s, const sms_ts_user_data &ud)
{
  // Copies at most SMS_SUMMARY_UD_SIZE bytes and adds no terminator. ud_len holds the count
  // copied, not the original length.
  uint32_t n = ud.data_len < uint32_t(SMS_SUMMARY_UD_SIZE) ? ud.data_len : uint32_t(SMS_SUMMARY_UD_SIZE);
  memcpy(s->user_data, ud.data, n);
  s->ud_len = n;
}

}  // namespace

// Decodes s->pdu as a mobile-originated 3GPP PDU and fills the summary. Returns 1 only when
// decoding fails. A record that is neither deliver nor submit returns 0 and leaves the summary
// fields untouched.
int SMS_Decode(sms_ts_summary *s)
{
  vant_sms_decoded_msg msg;
  // Zeroed first so fields the decoder does not set read as zero.
  memset(&msg, 0, sizeof msg);
  if (vant_sms_decode(SMS_DIRECTION_MO, SMS_PROTOCOL_3GPP, s->pdu, s->pdu_len, &msg) != 0) {
    SMS_LOG_AS(VANT_LOG_INFO, __func__, "=====sms decode fail ========\n");
    return 1;
  }
  if (msg.msg_type == SMS_MSG_DELIVER) {
    vant_sms_deliver &d = msg.deliver;
    // For a deliver, address_text is rebuilt from orig_address before it is copied; the submit
    // branch copies address_text as decoded.
    DecodeAddrToStr(d.orig_address, d.address_text, &d.address_toa, 1, sizeof d.address_text, 1,
                    ALPHA_IRA);
    s->deliver = 1;
    s->non_7bit = d.dcs.alphabet != SMS_ALPHABET_GSM7;
    copy_text(s->address, d.address_text);
    copy_text(s->timestamp, d.timestamp_text);
    copy_user_data(s, d.user_data);
  } else if (msg.msg_type == SMS_MSG_SUBMIT) {
    vant_sms_submit &m = msg.submit;
    SMS_LOG_AS(VANT_LOG_INFO, __func__, "sms encode type:%d\n", int(m.format));
    s->deliver = 0;
    s->non_7bit = m.dcs.alphabet != SMS_ALPHABET_GSM7;
    copy_text(s->address, m.address_text);
    copy_user_data(s, m.user_data);
  }
  return 0;
}

// Encodes the fixed 7-bit text as a single-part deliver with an empty service centre, then hands
// the PDU to the decode self-test. Nothing is checked or returned.
void vant_sms_encode_selftest(void)
{
  static const char text[] = "hello world";
  sms_ts_raw_msg raw;
  sms_ts_concat_info single = {};
  if (EncodeMessageGsm(reinterpret_cast<const uint8_t *>(text), sizeof text - 1, "13800138000",
                       SMS_ALPHABET_GSM7, SMS_LAYER_DELIVER, "", &raw, single) == 0)
    vant_sms_decode_selftest(raw.data, raw.len);
}

void vant_sms_decode_selftest(const uint8_t *pdu, uint32_t len)
{
  vant_sms_decoded_msg msg;
  DecodeMessageGsm(pdu, len, &msg);
}

// One octet for the UDHL plus each element's length, counting at most SMS_MAX_UD_HEADERS elements.
// No headers gives 0, not 1.
int sms_ts_udh_length(int count, const sms_ts_udh_ie *headers)
{
  if (count <= 0 || headers == nullptr)
    return 0;
  int n = count < SMS_MAX_UD_HEADERS ? count : SMS_MAX_UD_HEADERS;
  int total = 1;  // UDHL
  for (int i = 0; i < n; i++)
    total += sms_ts_udh_ie_length(&headers[i]);
  return total;
}

int sms_ts_user_data_length(const sms_ts_dcs *dcs, const sms_ts_user_data *ud)
{
  if (dcs == nullptr || ud == nullptr)
    return 0;
  int header = sms_ts_udh_length(ud->num_headers, ud->headers);
  // Septets are packed into octets, rounded up: 160 septets give (1120 + 7) / 8 = 140 octets.
  if (dcs->alphabet == SMS_ALPHABET_GSM7)
    return header + (7 * ud->data_len + 7) / 8;
  return header + ud->data_len;
}
