// Message text in the client's +CSCS character set and user data, both ways.
#include <cstring>

#include "sms_chset.h"
#include "sms_codec_log.h"
#include "sms_gsm7_tables.h"
#include "sms_ud.h"

namespace {

// The character after an escape; what has no Latin-1 form here (the euro sign, the controls,
// 0x1B for a further table) shows a space.
uint8_t ext_display(uint8_t code)
{
  uint8_t c = sms_gsm7_ext_to_ira(code);
  return c ? c : ' ';
}

enum {
  SMS_MAX_7BIT_CHARS = 160,
  SMS_MAX_HEX_TEXT = 280,  // two digits for each of 140 octets
};

}  // namespace

int vant_sms_gsm7_to_ucs2(const uint8_t *gsm, int length, uint8_t *ucs2, int capacity)
{
  int n = 0;
  for (int i = 0; i < length && n + 2 <= capacity;) {
    int consumed = 1;
    uint16_t cp = sms_gsm7_char_to_unicode(gsm + i, length - i, &consumed);
    ucs2[n++] = static_cast<uint8_t>(cp >> 8);
    ucs2[n++] = static_cast<uint8_t>(cp);
    i += consumed;
  }
  return n;
}

namespace {

// Octets as hex text, two digits an octet, as far as SMS_TEXT_OUT_MAX holds them.
char *hex_text(const uint8_t *in, int length, uint8_t *out)
{
  unsigned out_max = 2u * static_cast<unsigned>(length) + 1;
  if (out_max > SMS_TEXT_OUT_MAX)
    out_max = SMS_TEXT_OUT_MAX;
  return reinterpret_cast<char *>(
      dsatutil_convert_chset(in, ALPHA_8BIT, out, ALPHA_HEX, static_cast<uint16_t>(out_max), 1));
}

}  // namespace

char *DecodeData(char *text, int length, int is_7bit, char *out, int cscs)
{
  if (!text || !out || length < 0)
    return nullptr;
  uint8_t *in = reinterpret_cast<uint8_t *>(text);
  uint8_t *dst = reinterpret_cast<uint8_t *>(out);
  if (!is_7bit)
    return hex_text(in, length, dst);
  if (cscs == ALPHA_UCS2) {
    // Straight to UCS2: Latin-1 holds neither the Greek capitals nor the euro sign.
    uint8_t ucs2[2 * (SMS_MAX_7BIT_CHARS + 1)];
    return hex_text(ucs2, vant_sms_gsm7_to_ucs2(in, length, ucs2, sizeof ucs2), dst);
  }

  // GSM values to Latin-1 in place; each escape pair becomes one character.
  sms_chset_counters counters{};
  int pairs = 0;
  int j = 0;
  for (int i = 0; i < length; i++) {
    uint8_t v = in[i] & 0x7F;
    if (v == SMS_GSM7_ESC) {
      if (i + 1 == length) {  // an escape ending the text
        in[j++] = ' ';
        continue;
      }
      uint8_t code = in[++i] & 0x7F;
      pairs++;
      SMS_CODEC_LOG("vant dsatetsismsi_decode_data enter ext gsm7_val = %d", code);
      if (sms_gsm7_ext_defined(code)) {
        in[j++] = ext_display(code);
        continue;
      }
      v = code;  // not in the extension table: the main table's character
    }
    uint8_t c = gsm7_to_ira_table[v];
    if (c == SMS_GSM7_NO_MAP)
      c = ' ';
    if (v == 0x02) {
      counters.charater_flag++;
      SMS_CODEC_LOG("vant $ charater_flag = %d", counters.charater_flag);
    }
    in[j++] = c;
  }
  in[j] = 0;

  unsigned chars = static_cast<uint16_t>(length - pairs);
  unsigned out_max = cscs == ALPHA_GSM    ? chars + 1
                     : cscs == ALPHA_UCS2 ? 4 * chars + 1
                                          : 2 * chars + 1;
  // The callers' buffer; toward septets each escape pair takes one byte beyond out_max, and
  // there are no more pairs than the text came with.
  unsigned room = SMS_TEXT_OUT_MAX;
  if (cscs == ALPHA_GSM_SEPTET)
    room = pairs < SMS_TEXT_OUT_MAX ? SMS_TEXT_OUT_MAX - static_cast<unsigned>(pairs) : 1;
  if (out_max > room)
    out_max = room;
  return reinterpret_cast<char *>(
      vant_sms_convert_chset(in, ALPHA_IRA, dst, static_cast<uint32_t>(cscs),
                             static_cast<uint16_t>(out_max), 1, &counters));
}

int vant_sms_encode_data(sms_ts_user_data *ud, const char *text, int text_len, int first_octet,
                         int dcs_value, uint32_t cscs)
{
  if (!ud || !text || text_len < 0)
    return 0;
  sms_ts_dcs dcs{};
  sms_ts_decode_dcs_byte(&dcs, dcs_value);

  // The text is read only up to text_len, through a terminated copy.
  uint8_t in[4 * (SMS_MAX_7BIT_CHARS + 1)];
  if (dcs.alphabet != SMS_ALPHABET_GSM7 || (first_octet >= 0 && (first_octet & 0x40))) {
    if (text_len % 2 != 0 || text_len > SMS_MAX_HEX_TEXT) {
      SMS_CODEC_LOG("invalid len:%d", text_len);
      return 0;
    }
    ud->data_len = static_cast<uint16_t>(text_len / 2);
    memcpy(in, text, static_cast<size_t>(text_len));
    in[text_len] = 0;
    uint8_t *end = dsatutil_convert_chset(in, ALPHA_HEX, ud->data, ALPHA_8BIT,
                                          static_cast<uint16_t>(text_len / 2 + 1), 0);
    if (!end || end - ud->data != ud->data_len) {  // a NUL inside the text counts as bad too
      SMS_CODEC_LOG("Inconvertible character in SMS text");
      return 0;
    }
    return 1;
  }

  int chars;
  switch (cscs) {
    case ALPHA_IRA:
    case ALPHA_GSM: chars = text_len; break;
    case ALPHA_UCS2: chars = text_len / 4; break;
    case ALPHA_HEX: chars = text_len / 2; break;
    default: SMS_CODEC_LOG("wrong cscs value:%u", cscs); return 0;
  }
  ud->data_len = static_cast<uint16_t>(chars);
  if (chars > SMS_MAX_7BIT_CHARS) {
    SMS_CODEC_LOG("data too long:%d", chars);
    return 0;
  }
  if (static_cast<size_t>(text_len) >= sizeof(in)) {
    SMS_CODEC_LOG("data too long:%d", chars);
    return 0;
  }
  memcpy(in, text, static_cast<size_t>(text_len));
  in[text_len] = 0;
  // Each extension character takes two septets: room for a text made of nothing else.
  uint8_t septets[2 * SMS_MAX_7BIT_CHARS + 1];
  sms_chset_counters counters{};
  uint8_t *end = vant_sms_convert_chset(in, cscs, septets, ALPHA_GSM_SEPTET,
                                        static_cast<uint16_t>(chars + 1), 0, &counters);
  if (!end) {
    SMS_CODEC_LOG("Inconvertible character in SMS text");
    return 0;
  }
  int count = static_cast<int>(end - septets);
  if (count > SMS_MAX_UD_DATA) {
    SMS_CODEC_LOG("data too long:%d", count);
    return 0;
  }
  memcpy(ud->data, septets, static_cast<size_t>(count));
  // The characters plus one more septet for each escape pair of this conversion.
  ud->data_len = static_cast<uint16_t>(count);
  return 1;
}
