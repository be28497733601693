// The message layer's 3GPP decoder: a DELIVER or SUBMIT without header elements into the text
// view of vant_sms_decoded_msg. Every field is checked against the length given.
#include <cstdio>
#include <cstring>

#include "sms_log_as.h"
#include "sms_msg_layer.h"
#include "sms_time.h"
#include "sms_ud.h"

namespace {

#define DECODE_LOG(level, ...) SMS_LOG_AS(level, "DecodeGsmPdu", __VA_ARGS__)

// Type of address 0x91 (international numbering) makes read_address put a '+' before the digits.
const uint8_t TOA_INTERNATIONAL = 0x91;
// Size of the text buffers handed to the converter; 8-bit and UCS2 user data may fill at most one
// less, 160 octets.
const uint32_t TEXT_CAPACITY = 161;
const uint32_t ALPHA_ADDRESS_MAX = 18;

// Read position over the PDU. pos may pass len once the service-centre length octet is skipped, so
// every read goes through has() first, whose pos <= len test keeps len - pos from wrapping.
struct cursor {
  const uint8_t *pdu;
  uint32_t len;
  uint32_t pos;

  // The next n octets lie inside the PDU.
  bool has(uint32_t n) const { return pos <= len && n <= len - pos; }
};

// Logs which field was cut off and gives SMS_ERR_TPDU, so each bounds check can return it
// directly.
int too_short(const char *field)
{
  DECODE_LOG(VANT_LOG_INFO, "PDU ends before the %s", field);
  return SMS_ERR_TPDU;
}

// TP-OA or TP-DA as text (at least 24 bytes); moves past the field.
int read_address(cursor *c, char *text)
{
  if (!c->has(2))
    return too_short("address");
  // For a numeric address this counts digits, for an alphanumeric one the semi-octets the packed
  // septets fill; either way the field spans (n + 1) / 2 octets, so 11 digits take 6.
  uint32_t semi_octets = c->pdu[c->pos];
  uint8_t toa = c->pdu[c->pos + 1];
  uint32_t octets = (semi_octets + 1) / 2;
  if (!c->has(2 + octets))
    return too_short("address");
  const uint8_t *digits = c->pdu + c->pos + 2;
  // Type of number 101 with bit 7 set marks an alphanumeric address packed in GSM 7-bit.
  if ((toa & 0xF0) == 0xD0) {
    if (semi_octets < 2) {
      DECODE_LOG(VANT_LOG_INFO, "Address length %d is <= 0 ", int(semi_octets));
      return SMS_ERR_UNSUPPORTED;
    }
    // Four bits per semi-octet over seven bits per septet, rounded down: 14 semi-octets are 56
    // bits, so 8 septets.
    uint32_t septets = semi_octets * 4 / 7;
    if (septets > ALPHA_ADDRESS_MAX)
      septets = ALPHA_ADDRESS_MAX;
    int n = vant_sms_gsm7_to_8bit(digits, int(septets), text, int(ALPHA_ADDRESS_MAX));
    if (n < 0)
      return SMS_ERR_ENCODE;
    text[n] = '\0';
  } else {
    // With at most 20 digits, a '+' and the terminator, the text takes 22 of its 24 bytes.
    if (semi_octets > SMS_LAYER_ADDR_DIGITS_MAX) {
      DECODE_LOG(VANT_LOG_INFO, "Address length %d is too long", int(semi_octets));
      return SMS_ERR_ENCODE;
    }
    static const char hex[] = "0123456789ABCDEF";
    char *t = text;
    if (toa == TOA_INTERNATIONAL)
      *t++ = '+';
    for (uint32_t i = 0; i < semi_octets; i++) {
      // The first digit of each pair sits in the low nibble, so octet 0x21 reads as "12"; nibbles
      // 0xA to 0xE come out as letters.
      uint8_t digit = i % 2 == 0 ? digits[i / 2] & 0x0F : digits[i / 2] >> 4;
      if (digit == 0x0F)  // filler
        break;
      *t++ = hex[digit];
    }
    *t = '\0';
  }
  c->pos += 2 + octets;
  DECODE_LOG(VANT_LOG_INFO, "Address: %s", text);
  return 0;
}

// In group 00xx bits 2 and 3 give the alphabet, so 0x08 yields 2; in group 1111 bit 2 picks 0 or
// 1, so 0xF4 yields 1. Any other group goes to DetermineEncoding, and decode turns away a result
// outside 0 to 2.
int alphabet_of(uint8_t dcs)
{
  if ((dcs & 0xC0) == 0x00)
    return (dcs >> 2) & 3;
  if ((dcs & 0xF0) == 0xF0)
    return (dcs >> 2) & 1;
  return DetermineEncoding(dcs);
}

// Octets of TP-VP by TP-VPF: none, enhanced (7), relative (1), absolute (7).
uint32_t validity_octets(uint8_t first_octet)
{
  // Indexed by bits 3 and 4 of the first octet: 0x11 has TP-VPF 2, a one-octet relative period.
  static const uint8_t octets[] = {0, 7, 1, 7};
  return octets[(first_octet >> 3) & 3];
}

template <typename Variant>
int read_text(cursor *c, int alphabet, uint32_t udl, Variant *v)
{
  // 8-bit and UCS2 user data is copied as it stands, udl counting octets.
  if (alphabet != SMS_ALPHABET_GSM7) {
    v->format = alphabet == SMS_ALPHABET_8BIT ? SMS_FORMAT_8BIT : SMS_FORMAT_UCS2;
    if (udl > TEXT_CAPACITY - 1) {
      if (alphabet == SMS_ALPHABET_8BIT)
        DECODE_LOG(VANT_LOG_INFO, "Overflow occurs when converting 8bits to 8bits %d>%zd", int(udl),
                   size_t(TEXT_CAPACITY));
      else
        DECODE_LOG(VANT_LOG_INFO, "Overflow occurs when copying UCS2 to UCS2 %d > %zd", int(udl),
                   size_t(TEXT_CAPACITY));
      return SMS_ERR_NO_ROOM;
    }
    if (!c->has(udl))
      return too_short("user data");
    memcpy(v->text, c->pdu + c->pos, udl);
    v->datalen = udl;
    return 0;
  }
  // Only the 7-bit path turns away an empty text; 8-bit or UCS2 with udl 0 succeeds with datalen
  // 0.
  if (udl == 0) {
    DECODE_LOG(VANT_LOG_INFO, "the message length %d is <0 ", int(udl));
    return SMS_ERR_ENCODE;
  }
  v->format = SMS_FORMAT_7BIT;
  // Here udl counts septets packed seven bits each: 160 septets take (1120 + 7) / 8 = 140 octets.
  if (!c->has((udl * 7 + 7) / 8))
    return too_short("user data");
  int n = vant_sms_gsm7_to_8bit(c->pdu + c->pos, int(udl), reinterpret_cast<char *>(v->text),
                                int(TEXT_CAPACITY));
  if (n < 0) {
    DECODE_LOG(VANT_LOG_INFO, "Overflow occurs when converting 7bits to 8bits ");
    return SMS_ERR_NO_ROOM;
  }
  // datalen is the converter's byte count n, not udl, since an escape pair comes out as one byte.
  v->datalen = uint32_t(n);
  DECODE_LOG(VANT_LOG_INFO, " messageLen %d, pos %d, size %d ", n, int(c->pos), int(c->len));
  return 0;
}

int decode(const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out)
{
  // Zeroing first leaves every field a failing path never reached at zero.
  memset(out, 0, sizeof *out);
  cursor c = {pdu, len, 0};
  if (!c.has(1))
    return too_short("service centre address");
  // pdu[0] counts the service-centre octets after itself, so the TPDU starts at pdu[0] + 1; has()
  // then catches a length pointing past the end.
  c.pos = pdu[0] + 1u;
  if (!c.has(1))
    return too_short("first octet");
  uint8_t first = pdu[c.pos++];
  DECODE_LOG(VANT_LOG_INFO, "firstByte 0x%02X", first);
  // TP-MTI 0 is a DELIVER, 1 a SUBMIT, which alone carries a message reference, skipped unread; 2
  // and 3 are turned away.
  int mti = first & 3;
  if (mti == 0) {
    out->msg_type = SMS_MSG_DELIVER;
  } else if (mti == 1) {
    out->msg_type = SMS_MSG_SUBMIT;
    if (!c.has(1))
      return too_short("message reference");
    c.pos++;
  } else {
    DECODE_LOG(VANT_LOG_INFO, "Decoding this message is not supported TP-MTI %d.", mti);
    return SMS_ERR_UNSUPPORTED;
  }
  char address[SMS_LAYER_ADDR_DIGITS_MAX + 4];
  int res = read_address(&c, address);
  if (res != 0)
    return res;

  if (!c.has(2))
    return too_short("protocol identifier");
  uint8_t pid = pdu[c.pos];
  uint8_t dcs = pdu[c.pos + 1];
  c.pos += 2;
  int alphabet = alphabet_of(dcs);
  char stamp[SMS_TIME_TEXT_SIZE] = "";
  if (mti == 0) {
    if (!c.has(SMS_TIMESTAMP_OCTETS))
      return too_short("time stamp");
    const uint8_t *t = pdu + c.pos;
    unsigned tz = t[6];
    char full[48];  // nibbles above 9 print as two digits; the text keeps its first 20
    // Each octet holds two swapped decimal digits, so 0x21 prints "12"; in the zone octet bit 3 is
    // the sign, bits 0 to 2 the tens and the high nibble the units, so 0x23 gives "+32".
    snprintf(full, sizeof full, "%u%u/%u%u/%u%u,%u%u:%u%u:%u%u%c%u%u", t[0] & 15u, t[0] >> 4,
             t[1] & 15u, t[1] >> 4, t[2] & 15u, t[2] >> 4, t[3] & 15u, t[3] >> 4, t[4] & 15u,
             t[4] >> 4, t[5] & 15u, t[5] >> 4, (tz & 8) ? '-' : '+', tz & 7u, tz >> 4);
    // The last byte stays the terminator from the "" initialiser.
    memcpy(stamp, full, sizeof stamp - 1);
    c.pos += SMS_TIMESTAMP_OCTETS;
  } else {
    uint32_t vp = validity_octets(first);
    if (!c.has(vp))
      return too_short("validity period");
    c.pos += vp;
  }
  DECODE_LOG(VANT_LOG_INFO, "tpPid 0x%02X, tpDcs 0x%02X, encoding %d, timeStamp %s", pid, dcs,
             alphabet, stamp);
  // Checked only after the time field, so a PDU cut short inside it reports -23 rather than -18.
  if (alphabet < 0 || alphabet > 2) {
    DECODE_LOG(VANT_LOG_INFO, "Message format not supported.");
    return SMS_ERR_UNSUPPORTED;
  }

  if (!c.has(1))
    return too_short("user data length");
  uint32_t udl = pdu[c.pos++];
  // TP-UDHI is bit 6 of the first octet; when set, the first user-data octet is the header length.
  int udhi = (first >> 6) & 1;
  uint32_t udhl = 0;
  if (udhi) {
    if (!c.has(1))
      return too_short("user data header");
    udhl = pdu[c.pos++];
  }
  DECODE_LOG(VANT_LOG_INFO, "tpUdhi %d, tpUdhl %d, tpUdl %d, UserData pos %d", udhi, int(udhl),
             int(udl), int(c.pos));
  // Any header element is turned away, so only single-part messages get through.
  if (udhl != 0) {
    DECODE_LOG(VANT_LOG_WARN, "Multi part SMS are not available yet");
    return SMS_ERR_UNSUPPORTED;
  }

  if (mti == 0) {
    vant_sms_deliver *d = &out->deliver;
    snprintf(d->address_text, sizeof d->address_text, "%s", address);
    memcpy(d->timestamp_text, stamp, sizeof d->timestamp_text);
    d->option = SMS_OPTION_ADDRESS_TEXT | SMS_OPTION_TIMESTAMP_TEXT;
    return read_text(&c, alphabet, udl, d);
  }
  vant_sms_submit *s = &out->submit;
  snprintf(s->address_text, sizeof s->address_text, "%s", address);
  s->option = SMS_OPTION_DEST_ADDRESS_TEXT;
  return read_text(&c, alphabet, udl, s);
}

}  // namespace

int DecodeMessageGsm(const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out)
{
  // A null pdu passes only with len 0, where decode stops at its first bounds check without
  // reading it; a null out, or a null pdu with data, gives -6.
  int res = (pdu != nullptr || len == 0) && out != nullptr ? decode(pdu, len, out) : SMS_ERR_ENCODE;
  if (res != 0)
    SMS_LOG_AS(VANT_LOG_ERR, "DecodeMessageGsm", "Could not decode GSM PDU message");
  return res;
}
