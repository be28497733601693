// The message layer's 3GPP encoder: service-centre field and a DELIVER or SUBMIT TPDU built from a
// text, a destination and a few choices, everything else fixed.
#include <cstring>

#include "sms_address.h"
#include "sms_clock.h"
#include "sms_gsm7_table.h"
#include "sms_log_as.h"
#include "sms_msg_layer.h"
#include "sms_time.h"
#include "sms_ud.h"

namespace {

const uint8_t TOA_INTERNATIONAL = 0x91;
// The destination gets 0x91 only when it starts with '+', otherwise 0x81.
const uint8_t TOA_UNKNOWN = 0x81;
const uint8_t ESCAPE_SEPTET = 0x1B;
// 160 septets fill exactly the 140 octets of TP-UD.
const uint32_t SEPTETS_MAX = SMS_LAYER_TEXT_MAX;  // 140 octets
// Indexed by alphabet 0, 1, 2: DCS group 00xx with bits 2 and 3 holding the alphabet, the inverse
// of alphabet_of in the decoder.
const uint8_t DCS_BY_ALPHABET[] = {0x00, 0x04, 0x08};

#define ENCODE_LOG(level, ...) SMS_LOG_AS(level, "EncodeGsmPdu", __VA_ARGS__)

// An empty string counts as all decimal, so an empty destination or service centre passes.
bool all_decimal(const char *digits)
{
  for (; *digits != '\0'; digits++)
    if (*digits < '0' || *digits > '9')
      return false;
  return true;
}

// Decimal digits two per octet, the first in the low nibble, 0xF filling an odd count.
uint32_t put_semi_octets(const char *digits, size_t count, uint8_t *out)
{
  // Returns the octets written, (count + 1) / 2: "12345" becomes 0x21 0x43 0xF5.
  uint32_t n = 0;
  for (size_t i = 0; i < count; i += 2) {
    uint8_t high = i + 1 < count ? uint8_t(digits[i + 1] - '0') : 0x0F;
    out[n++] = uint8_t(high << 4 | (digits[i] - '0'));
  }
  return n;
}

// The absolute validity period: local time one year ahead, with the zone's real offset.
sms_ts_timestamp validity_one_year_ahead(void)
{
  struct tm now = vant_sms_local_now();
  int day = now.tm_mday;
  if (now.tm_mon == 1 && day == 29)  // no 29 February next year
    day = 28;
  sms_ts_timestamp ts = {};
  // tm_year counts from 1900, so adding 1 and keeping two digits gives next year; tm_mon counts
  // from 0, hence the +1.
  ts.year = vant_sms_int_to_bcd(unsigned(now.tm_year + 1) % 100);
  ts.month = vant_sms_int_to_bcd(unsigned(now.tm_mon + 1));
  ts.day = vant_sms_int_to_bcd(unsigned(day));
  ts.hour = vant_sms_int_to_bcd(unsigned(now.tm_hour));
  ts.minute = vant_sms_int_to_bcd(unsigned(now.tm_min));
  ts.second = vant_sms_int_to_bcd(unsigned(now.tm_sec));
  // tm_gmtoff is in seconds east of UTC; dividing by 900 gives quarter hours, so 3600 becomes 4
  // and a zone west of UTC goes negative.
  ts.timezone = int8_t(now.tm_gmtoff / (15 * 60));
  ENCODE_LOG(VANT_LOG_INFO, "===== %d/%d/%d  %d:%d:%d +%d =====\n", (now.tm_year + 1) % 100,
             now.tm_mon + 1, day, now.tm_hour, now.tm_min, now.tm_sec, ts.timezone);
  return ts;
}

// Maps the text through the table into septets; -9 past 160 septets.
int text_to_septets(const uint8_t *text, uint32_t len, uint8_t *septets, uint32_t *count)
{
  uint32_t n = 0;
  // The bound is checked before each byte and once after the last, so n is at most 160 when a byte
  // starts; an escape pair then ends at index 161, inside the 162-entry buffer, and the next check
  // rejects the text.
  for (uint32_t i = 0; i <= len; i++) {
    if (n > SEPTETS_MAX) {
      ENCODE_LOG(VANT_LOG_INFO, "Overflow occurs when converting 8bits to 7bits");
      return SMS_ERR_NO_ROOM;
    }
    if (i == len)
      break;
    uint8_t s = ira_to_gsm7_pack_table[text[i]];
    // Bit 7 of a table entry marks an extension character: the escape septet goes first, then the
    // low seven bits.
    if (s & 0x80) {
      septets[n++] = ESCAPE_SEPTET;
      s &= 0x7F;
    }
    septets[n++] = s;
  }
  *count = n;
  return 0;
}

int encode(const uint8_t *text, uint32_t text_len, const char *dest, int alphabet, int kind,
           const char *sc, sms_ts_raw_msg *raw, sms_ts_concat_info concat)
{
  // The 160-byte limit holds for every alphabet; the user-data octet limit is checked later.
  if (text_len > SMS_LAYER_TEXT_MAX) {
    ENCODE_LOG(VANT_LOG_INFO, "Message cannot be encoded, message with length > %d are not supported yet",
               SMS_LAYER_TEXT_MAX);
    return SMS_ERR_ENCODE;
  }
  uint8_t udhi = 0;
  if (concat.is_concat) {
    ENCODE_LOG(VANT_LOG_ERR, "==EncodeGsmPdu sms is long ==\n");
    udhi = 1;
  }
  uint8_t first_octet;
  if (kind == SMS_LAYER_DELIVER) {
    first_octet = uint8_t(udhi * 0x40);
  } else if (kind == SMS_LAYER_SUBMIT) {
    // 0x19 is TP-MTI 1 with TP-VPF 3 (0x18); TP-RD, TP-SRR and TP-RP stay clear. Bit 6 (0x40) is
    // TP-UDHI in both kinds.
    first_octet = uint8_t(0x19 | udhi * 0x40);  // TP-VPF absolute
  } else {
    ENCODE_LOG(VANT_LOG_WARN, "Message Type not supported");
    return SMS_ERR_UNSUPPORTED;
  }

  size_t dest_len = strlen(dest);
  if (dest_len > SMS_LAYER_DEST_MAX) {
    ENCODE_LOG(VANT_LOG_INFO, "Address is too long %d. should be at max %d", int(dest_len),
               SMS_LAYER_DEST_MAX - 1);
    return SMS_ERR_ENCODE;
  }
  uint8_t dest_toa = TOA_UNKNOWN;
  // A leading '+' picks the international type and is not written, so "+4912" yields four digits.
  if (*dest == '+') {
    dest_toa = TOA_INTERNATIONAL;
    dest++;
    dest_len--;
  }
  if (!all_decimal(dest)) {
    ENCODE_LOG(VANT_LOG_INFO, "Address %s is not a number", dest);
    return SMS_ERR_ENCODE;
  }
  if (alphabet < 0 || alphabet > 2) {
    ENCODE_LOG(VANT_LOG_ERR, "Invalid encoding %d.", alphabet);
    return SMS_ERR_ENCODE;
  }
  // The number is taken with or without '+' and written as international either way.
  if (*sc == '+')
    sc++;
  size_t sc_len = strlen(sc);
  if (sc_len > SMS_LAYER_SC_DIGITS_MAX || !all_decimal(sc)) {
    ENCODE_LOG(VANT_LOG_INFO, "Invalid service centre address %s", sc);
    return SMS_ERR_ENCODE;
  }

  // User data first, so that nothing is written for a text that cannot go. The header counts:
  // header and text together fit the 140 octets of TP-UD.
  uint8_t septets[SEPTETS_MAX + 2];
  uint32_t septet_count = 0;
  uint32_t ud_octets;
  if (alphabet == SMS_ALPHABET_GSM7) {
    int res = text_to_septets(text, text_len, septets, &septet_count);
    if (res != 0)
      return res;
    // 152 septets give 133 + 7 = 140 octets with a header and fit; 153 give 134 + 7 = 141 and are
    // refused with -9.
    ud_octets = (septet_count * 7 + 7) / 8 + (udhi ? 7 : 0);
    if (ud_octets > SMS_LAYER_UD_MAX) {
      ENCODE_LOG(VANT_LOG_INFO, "Overflow occurs when converting 8bits to 7bits");
      return SMS_ERR_NO_ROOM;
    }
  } else {
    ud_octets = text_len + (udhi ? 6 : 0);
    if (ud_octets > SMS_LAYER_UD_MAX) {
      if (alphabet == SMS_ALPHABET_8BIT)
        ENCODE_LOG(VANT_LOG_INFO, "Overflow occurs when copying 8bits PDU");
      else
        ENCODE_LOG(VANT_LOG_INFO, "Overflow occurs when copying UCS2 PDU");
      return SMS_ERR_NO_ROOM;
    }
  }
  // Length octet, type octet and digit pairs: "+123" has three digits, so the field is 4 octets
  // and its length octet reads 3.
  uint32_t sc_field = 2 + uint32_t(sc_len + 1) / 2;
  // First octet, TP-MR for a SUBMIT, address length and type, digit pairs, TP-PID and TP-DCS, the
  // time-stamp slot, TP-UDL and user data; the whole must fit raw->data before anything is
  // written.
  uint32_t tpdu = 1 + (kind == SMS_LAYER_SUBMIT ? 1 : 0) + 2 + uint32_t(dest_len + 1) / 2 + 2 +
                  SMS_TIMESTAMP_OCTETS + 1 + ud_octets;
  if (sc_field + tpdu > sizeof raw->data) {
    ENCODE_LOG(VANT_LOG_INFO, "PDU of %u octets does not fit %zu", sc_field + tpdu, sizeof raw->data);
    return SMS_ERR_NO_ROOM;
  }

  uint8_t *p = raw->data;
  // Zeroing leaves a DELIVER's time stamp and the unused tail at zero.
  memset(p, 0, sizeof raw->data);
  uint32_t pos = 0;
  p[pos++] = uint8_t(sc_field - 1);
  p[pos++] = TOA_INTERNATIONAL;  // whatever the text says
  pos += put_semi_octets(sc, sc_len, p + pos);

  p[pos++] = first_octet;
  if (kind == SMS_LAYER_SUBMIT)
    p[pos++] = 0;  // TP-MR
  // TP-DA length counts digits, not octets, with the '+' already removed.
  p[pos++] = uint8_t(dest_len);
  p[pos++] = dest_toa;
  pos += put_semi_octets(dest, dest_len, p + pos);
  p[pos++] = 0;  // TP-PID
  p[pos++] = DCS_BY_ALPHABET[alphabet];
  if (kind == SMS_LAYER_SUBMIT) {
    sms_ts_timestamp vp = validity_one_year_ahead();
    // On this failure raw->data is partly written and raw->len keeps its old value.
    if (EncodeTimestamp(&vp, p + pos) != SMS_TIMESTAMP_OCTETS)
      return SMS_ERR_ENCODE;
  }
  pos += SMS_TIMESTAMP_OCTETS;  // a DELIVER's time stamp stays zero

  if (alphabet == SMS_ALPHABET_GSM7) {
    // TP-UDL counts septets here, so the seven header octets add eight.
    p[pos++] = uint8_t(septet_count + (udhi ? 8 : 0));
    if (udhi) {
      // Seven header octets are exactly eight septets: the text needs no fill bits.
      const uint8_t header[] = {6, 8, 4, uint8_t(concat.ref >> 2), uint8_t(concat.ref << 2),
                                concat.total, concat.seq};
      // UDHL 6, then element 8 of length 4 carrying the two reference octets, the total and the
      // part number.
      memcpy(p + pos, header, sizeof header);
      pos += sizeof header;
    }
    // Packs the septets right after the header within the room left in raw->data; its result
    // advances pos.
    pos += sms_ts_pack_gw_7_bit_chars(septets, septet_count, 0, sizeof raw->data - pos, p + pos);
  } else {
    // TP-UDL counts octets here; the header is UDHL 5, then element 0 of length 3 with a one-octet
    // reference, total and part number.
    p[pos++] = uint8_t(text_len + (udhi ? 6 : 0));
    if (udhi) {
      const uint8_t header[] = {5, 0, 3, concat.ref, concat.total, concat.seq};
      memcpy(p + pos, header, sizeof header);
      pos += sizeof header;
    }
    // Skipping the copy for an empty text keeps a null text, allowed with length 0, away from
    // memcpy.
    if (text_len > 0)
      memcpy(p + pos, text, text_len);
    pos += text_len;
  }
  raw->len = pos;
  return 0;
}

}  // namespace

int EncodeMessageGsm(const uint8_t *text, uint32_t text_len, const char *dest, int alphabet,
                     int kind, const char *sc, sms_ts_raw_msg *raw, sms_ts_concat_info concat)
{
  int res = SMS_ERR_ENCODE;
  // A null text is accepted only with text_len 0; any other null pointer gives -6 and leaves raw
  // untouched.
  if (raw != nullptr && dest != nullptr && sc != nullptr && (text != nullptr || text_len == 0))
    res = encode(text, text_len, dest, alphabet, kind, sc, raw, concat);
  if (res != 0)
    SMS_LOG_AS(VANT_LOG_ERR, "EncodeMessageGsm", "Could not encode GSM PDU message");
  return res;
}
