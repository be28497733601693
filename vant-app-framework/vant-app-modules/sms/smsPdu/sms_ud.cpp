// TP-UDL and TP-UD with an optional user-data header.
#include <cstring>

#include "sms_codec_log.h"
#include "sms_ud.h"
#include "sms_udh.h"

// TP-UDL starts as the character count. A header moves the text behind it: under 7-bit the header
// is padded to a septet boundary and TP-UDL is recounted in septets, otherwise the header's octets
// are added to the count.
uint8_t EncodeUserData(const sms_ts_dcs *dcs, const sms_ts_user_data *ud, uint8_t *out)
{
  if (!dcs || !ud || !out)
    return 0;
  if (ud->data_len > SMS_MAX_UD_DATA) {
    SMS_CODEC_LOG("Invalid user data");
    return 0;
  }
  out[0] = static_cast<uint8_t>(ud->data_len);
  int count = ud->num_headers > SMS_MAX_UD_HEADERS ? int{SMS_MAX_UD_HEADERS} : ud->num_headers;
  if (count > 0) {
    unsigned size = 1;
    for (int i = 0; i < count; i++)
      size += sms_ts_udh_ie_length(&ud->headers[i]);
    // A header longer than TP-UD is dropped and the text is encoded alone.
    if (size > SMS_MAX_TP_UD) {
      SMS_CODEC_LOG("Encode User Data Header Exceeds Capacity - Skipping UDH");
      count = 0;
    }
  }
  bool septets = dcs->alphabet == SMS_ALPHABET_GSM7;
  if (count == 0) {
    if (septets)
      return static_cast<uint8_t>(
          1 + sms_ts_pack_gw_7_bit_chars(ud->data, ud->data_len, 0, 254, out + 1));
    memcpy(out + 1, ud->data, ud->data_len);
    return static_cast<uint8_t>(1 + ud->data_len);
  }

  unsigned udhl = sms_ts_encode_user_data_header(count, ud->headers, out + 1);
  uint8_t *text = out + udhl + 2;
  if (septets) {
    // The text starts on a septet boundary: fill bits pad the header.
    unsigned header_bits = (udhl + 1) * 8;
    // For example, udhl 5 gives 48 header bits, 48 % 7 = 6, so 1 fill bit, and TP-UDL becomes (7n
    // + 49) / 7 = n + 7.
    unsigned fill = (7 - header_bits % 7) % 7;
    out[0] = static_cast<uint8_t>((ud->data_len * 7u + header_bits + fill) / 7);
    return static_cast<uint8_t>(
        udhl + 2 + sms_ts_pack_gw_7_bit_chars(ud->data, ud->data_len, fill, 253 - udhl, text));
  }
  out[0] = static_cast<uint8_t>(udhl + 1 + ud->data_len);
  memcpy(text, ud->data, ud->data_len);
  return static_cast<uint8_t>(udhl + 2 + ud->data_len);
}

namespace {

// 255 can never be a valid count of TP-UD octets, so callers can tell this failure apart.
int header_too_long()
{
  SMS_CODEC_LOG("user data header length >= total length");
  return 255;
}

}  // namespace

int DecodeGwUserData(const sms_ts_dcs *dcs, uint32_t udl, const uint8_t *user_data, int udhi,
                     sms_ts_user_data *ud)
{
  if (!dcs || !user_data || !ud) {
    SMS_CODEC_LOG("null pointer in sms_ts_decode_gw_user_data");
    return 0;
  }
  // The record is cleared before any length check, so each failure after this point leaves it
  // empty.
  memset(ud, 0, sizeof(*ud));
  if (udl == 0)
    return 0;

  if (dcs->alphabet != SMS_ALPHABET_GSM7) {
    if (udl > SMS_MAX_TP_UD) {
      SMS_CODEC_LOG("user data length > max value for 8-bit chararacters");
      return 0;
    }
    unsigned skip = 0;
    if (udhi) {
      unsigned udhl = user_data[0];
      // The header takes udhl + 1 octets and so must be shorter than TP-UDL.
      if (udhl >= udl || DecodeUserDataHeader(udhl + 1, user_data, ud, ud->headers) == 255)
        return header_too_long();
      skip = udhl + 1;  // the header's octets are never text, even when no element was valid
    }
    ud->data_len = static_cast<uint16_t>((udl - skip) & 0xFF);
    memcpy(ud->data, user_data + skip, ud->data_len);
    return static_cast<int>(udl);
  }

  if (udl > 160) {
    SMS_CODEC_LOG("user data length > max value for gw 7-bit alphabet");
    return 0;
  }
  int n = static_cast<int>(udl);
  if (udhi) {
    unsigned udhl = user_data[0];
    // The header must lie within the whole octets that n septets fill.
    if ((udhl + 1) * 8 > udl * 7 ||
        DecodeUserDataHeader(udhl + 1, user_data, ud, ud->headers) == 255)
      return header_too_long();
    // The text follows the header and its fill bits, even when no element was valid.
    unsigned bits = udl * 7 - (udhl + 1) * 8;
    int chars = static_cast<int>((bits / 7) & 0xFF);
    unsigned fill = bits % 7;
    // With udl 160 and udhl 5, 1120 - 48 leaves 1072 bits: 153 characters, fill 1, first_bits 7.
    int first_bits = fill ? static_cast<int>(8 - fill) : 0;
    uint8_t used =
        unpack_gw_7_bit_chars(user_data + udhl + 1, chars, SMS_MAX_UD_DATA, first_bits, ud->data);
    ud->data_len = static_cast<uint16_t>(chars);
    // Header octets plus packed text octets, counted modulo 256.
    return (udhl + 1 + used) & 0xFF;
  }
  uint8_t used = unpack_gw_7_bit_chars(user_data, n, SMS_MAX_UD_DATA, 0, ud->data);
  ud->data_len = static_cast<uint16_t>(n);
  return used;
}
