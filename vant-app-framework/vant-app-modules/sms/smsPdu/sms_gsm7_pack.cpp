// GSM 7-bit packing of 3GPP TS 23.038: septet i at bits 7i to 7i + 6, least significant first,
// behind the fill bits that align text after a user-data header.
#include "sms_codec_log.h"
#include "sms_gsm7_tables.h"
#include "sms_ud.h"

uint16_t sms_ts_pack_gw_7_bit_chars(const uint8_t *in, uint32_t count, uint32_t fill_bits,
                                    uint32_t out_max, uint8_t *out)
{
  if (!in || !out) {
    SMS_CODEC_LOG("null pointer in sms_ts_pack_gw_7_bit_chars");
    return 0;
  }
  uint32_t fill = fill_bits % 7;
  uint32_t octets = (fill + 7 * count + 7) / 8;
  if (octets > out_max)
    octets = out_max;
  uint32_t acc = 0;  // bits not yet written, lowest first
  uint32_t bits = fill;
  uint32_t next = 0;
  for (uint32_t i = 0; i < octets; i++) {
    while (bits < 8 && next < count) {
      acc |= static_cast<uint32_t>(in[next++] & 0x7F) << bits;
      bits += 7;
    }
    uint8_t octet = static_cast<uint8_t>(acc);
    acc >>= 8;
    bits = bits >= 8 ? bits - 8 : 0;
    if (i == 0 && fill)  // the header's fill bits stay as the caller wrote them
      out[0] |= octet;
    else
      out[i] = octet;
  }
  return static_cast<uint16_t>(octets);
}

uint8_t unpack_gw_7_bit_chars(const uint8_t *in, int count, int out_max, int first_bits,
                              uint8_t *out)
{
  if (!in || !out) {
    SMS_CODEC_LOG("null pointer in unpack_gw_7_bit_chars");
    return 0;
  }
  if (count <= 0 || out_max <= 0)
    return 0;
  int j = 0;  // characters written
  int k = 0;  // current octet
  int s = 0;  // bits of the current octet's character that lie in the octet before
  if (first_bits == 7) {
    out[j++] = in[0] >> 1;
    k = 1;
  } else if (first_bits > 0 && first_bits < 7) {
    k = 1;
    s = first_bits;
  }
  while (j < count && j < out_max) {
    uint8_t c = static_cast<uint8_t>((in[k] << s) & 0x7F);
    if (k > 0 && s > 0)
      c |= static_cast<uint8_t>(in[k - 1] >> (8 - s));
    out[j++] = c;
    if (++s == 7) {
      // The octet's top seven bits are a whole character of their own.
      if (j < out_max) {
        out[j++] = in[k] >> 1;
      } else {
        SMS_CODEC_LOG("Not enough output buffer for unpacking");
        k++;
        break;
      }
      s = 0;
    }
    k++;
  }
  return static_cast<uint8_t>(k);
}

namespace {

uint8_t septet_at(const uint8_t *packed, int i)
{
  int bit = 7 * i;
  int shift = bit % 8;
  unsigned v = packed[bit / 8] >> shift;
  if (shift > 1)  // only then does the septet reach into the next octet
    v |= static_cast<unsigned>(packed[bit / 8 + 1]) << (8 - shift);
  return static_cast<uint8_t>(v & 0x7F);
}

char display_char(uint8_t code)
{
  uint8_t c = gsm7_to_ira_table[code];
  return static_cast<char>(c == SMS_GSM7_NO_MAP ? '?' : c);
}

char display_ext_char(uint8_t code)
{
  if (code == 0x0A)
    return '\f';
  if (!sms_gsm7_ext_defined(code))
    return display_char(code);  // TS 23.038 6.2.1.1: the main table's character
  uint8_t c = sms_gsm7_ext_to_ira(code);
  return static_cast<char>(c ? c : '?');
}

}  // namespace

int vant_sms_gsm7_to_8bit(const uint8_t *packed, int septets, char *out, int out_max)
{
  if (!packed || !out || septets <= 0)
    return 0;
  int n = 0;
  for (int i = 0; i < septets; i++) {
    uint8_t code = septet_at(packed, i);
    char c;
    if (code != SMS_GSM7_ESC)
      c = display_char(code);
    else if (i + 1 < septets)
      c = display_ext_char(septet_at(packed, ++i));
    else
      c = ' ';  // an escape with nothing after it
    if (n >= out_max)
      return -9;
    out[n++] = c;
  }
  return n;
}
