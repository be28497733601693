#include "sms_chset.h"

#include <cstring>

#include "sms_codec_log.h"
#include "sms_gsm7_tables.h"

namespace {

// Bytes of one character in each set; identifier 8 (no set) counts as one.
const int kWidth[ALPHA_MAX + 1] = {1, 1, 4, 2, 1, 1, 1, 2, 1};

// The Greek capitals as UCS2 text, in GSM code order 0x10, 0x12 to 0x1A, and the C1 code points
// that share their one-byte codes.
const char kGreekUcs2[][DSAT_LIST_ENTRY] = {"0394", "03A6", "0393", "039B", "03A9", "03A0",
                                            "03A8", "03A3", "0398", "039E", ""};
const char kGreekC1[][DSAT_LIST_ENTRY] = {"0090", "0092", "0093", "0094", "0095", "0096",
                                          "0097", "0098", "0099", "009A", ""};

const unsigned kEuro = 0x20AC;
const uint8_t kEuroExt = 0x65;       // its code in the extension table
const uint8_t kPageBreakExt = 0x0A;  // form feed's code there

// GSM code of list index i of the tables above.
uint8_t greek_code(uint32_t i)
{
  return static_cast<uint8_t>(i == 0 ? 0x10 : 0x11 + i);
}

// Index of a one-byte Greek code (0x80 + GSM code) in kGreekUcs2, -1 for any other byte.
int greek_index(uint8_t one_byte)
{
  if (one_byte < 0x80 || !sms_gsm7_is_greek(static_cast<uint8_t>(one_byte - 0x80)))
    return -1;
  return one_byte == 0x90 ? 0 : one_byte - 0x91;
}

// One converted character: up to four output bytes.
struct one_char {
  uint8_t out[4];
  int n = 0;             // output bytes
  int consumed = 0;      // input bytes
  bool ext_pair = false; // an escape pair was written
  bool dollar = false;   // a '$' took one of the caller's charater_flag
};

class converter {
 public:
  converter(uint32_t out_char, bool drop, const sms_chset_counters &counters)
      : out_char_(out_char), drop_(drop), counters_(counters)
  {
  }

  // Converts the character at in; false ends the call with a failure.
  bool convert(const uint8_t *in, uint32_t in_char, one_char &c)
  {
    c_ = &c;
    c.consumed = kWidth[in_char];
    switch (in_char) {
      case ALPHA_IRA:
        return from_ira(in[0]);
      case ALPHA_GSM:
        return from_gsm(in);
      case ALPHA_UCS2:
        return from_ucs2(in);
      case ALPHA_HEX:
        return from_hex(in);
      case ALPHA_8BIT:
        return from_8bit(in[0]);
      case ALPHA_PBM_8BIT:
        return from_pbm_8bit(in[0]);
      case ALPHA_PBM_UCS2:
        return from_pbm_ucs2(in[0], in[1]);
      default:
        SMS_CODEC_LOG("Invalid input character set specified =d");
        return false;
    }
  }

 private:
  void put(uint8_t b) { c_->out[c_->n++] = b; }
  void put_hex(uint8_t v)
  {
    put(sms_hex_digit(v >> 4));
    put(sms_hex_digit(v));
  }
  // A byte as the UCS2 text of the code point U+00xx.
  void put_ucs2_of_byte(uint8_t b)
  {
    put('0');
    put('0');
    put_hex(b);
  }
  bool inconvertible()
  {
    if (!drop_)
      return false;
    put(' ');
    return true;
  }
  void put_ext(uint8_t code)
  {
    put(SMS_GSM7_ESC);
    put(code);
    c_->ext_pair = true;
  }
  // A character the default alphabet lacks is inconvertible, not a blank in its place.
  bool put_latin1_as_gsm(uint8_t b)
  {
    if (b == '\f') {
      put_ext(kPageBreakExt);
      return true;
    }
    uint8_t *start = c_->out + c_->n;
    uint8_t *cursor = start;
    vant_sms_ira_to_gsm_special(b, &cursor);
    if (*start == ' ' && b != ' ')  // its mark for a character without counterpart
      return inconvertible();
    int n = static_cast<int>(cursor - start) + 1;
    c_->ext_pair = n == 2;
    c_->n += n;
    return true;
  }
  void put_ucs2_of_latin1(uint8_t b)
  {
    int g = greek_index(b);
    if (g >= 0) {
      for (int i = 0; i < 4; i++)
        put(static_cast<uint8_t>(kGreekUcs2[g][i]));
      return;
    }
    put_ucs2_of_byte(b);
  }
  // The rules of HEX and 8-bit input toward IRA, GSM and GSM septets.
  bool plain_byte(uint8_t v)
  {
    if (v == 0 || v >= 0x80)
      return inconvertible();
    if (v == '@' && out_char_ == ALPHA_GSM)
      v = SMS_GSM7_AT_TEXT;
    else if (v == '@' && out_char_ == ALPHA_GSM_SEPTET)
      v = 0x00;
    put(v);
    return true;
  }

  bool from_ira(uint8_t b)
  {
    switch (out_char_) {
      case ALPHA_IRA:
      case ALPHA_8BIT:
      case ALPHA_PBM_8BIT:
        put(b);
        return true;
      case ALPHA_GSM:
        return ira_to_gsm_text(b);
      case ALPHA_UCS2:
        put_ucs2_of_byte(b);
        return true;
      case ALPHA_HEX:
        put_hex(b);
        return true;
      case ALPHA_GSM_SEPTET:
        return ira_to_gsm_septet(b);
      case ALPHA_PBM_UCS2:
        put(b);
        put(0);
        return true;
      default:
        return false;
    }
  }

  // A Latin-1 character of the default alphabet from 0x80 up as its one GSM code.
  bool latin1_high_to_gsm(uint8_t b)
  {
    uint8_t code = sms_ira_high_to_gsm7(b);
    if (code == SMS_GSM7_NO_MAP)
      return inconvertible();
    put(code);
    return true;
  }

  bool ira_to_gsm_text(uint8_t b)
  {
    if (b == '@') {
      put(SMS_GSM7_AT_TEXT);
    } else if (b == '$') {
      // A '$' that DecodeData made from GSM 0x02 goes back to 0x02; any other stays 0x24.
      c_->dollar = counters_.charater_flag > 0;
      put(c_->dollar ? 0x02 : 0x24);
    } else if (b == '\n' || b == '\r' || b == 0x1E || (b >= 0x20 && b <= 0x7E)) {
      put(b);
    } else {
      return latin1_high_to_gsm(b);
    }
    return true;
  }

  // Septets go out: a character without a 7-bit form (the grave accent, a control character) is
  // inconvertible rather than the GSM character that shares its code.
  bool ira_to_gsm_septet(uint8_t b)
  {
    uint8_t ext = sms_ira_to_gsm7_ext(b);
    if (b == '@') {
      put(0x00);
    } else if (ext) {
      put_ext(ext);
    } else if (b == '\f') {
      put_ext(kPageBreakExt);
    } else if (b == '$') {
      put(0x02);
    } else if (b == '_') {
      put(0x11);
    } else if (b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7A && b != '`')) {
      put(b);
    } else {
      return latin1_high_to_gsm(b);
    }
    return true;
  }

  bool from_gsm(const uint8_t *in)
  {
    uint8_t b = in[0];
    if (b >= 0x80 && b != SMS_GSM7_AT_TEXT)
      return false;
    bool at = b == SMS_GSM7_AT_TEXT;
    switch (out_char_) {
      case ALPHA_IRA: {
        if (at) {
          put('@');
          return true;
        }
        uint8_t ira = gsm7_to_ira_table[b];
        if (ira == SMS_GSM7_NO_MAP)
          return inconvertible();
        put(ira);
        return true;
      }
      case ALPHA_GSM:
      case ALPHA_8BIT:
        put(b);
        return true;
      case ALPHA_HEX:
        put_hex(at ? '@' : b);
        return true;
      case ALPHA_GSM_SEPTET:
        put(at ? 0x00 : b);
        return true;
      case ALPHA_UCS2: {
        // Straight to UCS2, the Greek capitals and the extension table included.
        uint16_t cp = '@';
        if (!at)
          cp = sms_gsm7_char_to_unicode(in, in[1] ? 2 : 1, &c_->consumed);
        put_hex(static_cast<uint8_t>(cp >> 8));
        put_hex(static_cast<uint8_t>(cp));
        return true;
      }
      case ALPHA_PBM_8BIT:
      case ALPHA_PBM_UCS2: {
        uint8_t latin1 = '@';
        if (!at) {
          const uint8_t *cursor = in;
          vant_sms_gsm_to_ira_special(&cursor, &latin1);
          c_->consumed = static_cast<int>(cursor - in) + 1;
        }
        put(latin1);
        if (out_char_ == ALPHA_PBM_UCS2)
          put(0);
        return true;
      }
      default:
        return false;
    }
  }

  bool from_ucs2(const uint8_t *in)
  {
    unsigned v = 0;
    for (int i = 0; i < 4; i++) {
      int d = sms_hex_value(in[i]);
      if (d < 0)
        return false;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    bool high_zero = in[0] == '0' && in[1] == '0';
    switch (out_char_) {
      case ALPHA_IRA:
        if (!high_zero || v == 0 || v > 0x7F)
          return inconvertible();
        put(static_cast<uint8_t>(v));
        return true;
      case ALPHA_8BIT:
        if (!high_zero)
          return inconvertible();
        put(static_cast<uint8_t>(v));
        return true;
      case ALPHA_HEX:
        if (!high_zero)
          return inconvertible();
        put(in[2]);
        put(in[3]);
        return true;
      case ALPHA_UCS2:
        for (int i = 0; i < 4; i++)
          put(in[i]);
        return true;
      case ALPHA_PBM_UCS2:
        put(static_cast<uint8_t>(v & 0xFF));
        put(static_cast<uint8_t>(v >> 8));
        return true;
      case ALPHA_GSM:
      case ALPHA_PBM_8BIT:
      case ALPHA_GSM_SEPTET: {
        if (v == kEuro)
          return euro_out();
        char token[5] = {static_cast<char>(in[0]), static_cast<char>(in[1]),
                         static_cast<char>(in[2]), static_cast<char>(in[3]), 0};
        uint32_t index = 0;
        uint8_t latin1;
        if (dsatutil_srch_list(&index, kGreekUcs2, token, 2) == 1)
          latin1 = static_cast<uint8_t>(0x80 + greek_code(index));
        else if (dsatutil_srch_list(&index, kGreekC1, token, 2) == 1)
          return inconvertible();  // a C1 code point, not the Greek capital sharing its byte
        else if (v <= 0xFF)
          latin1 = static_cast<uint8_t>(v);
        else
          return inconvertible();
        return latin1_out(latin1);
      }
      default:
        return false;
    }
  }

  // The euro sign: an escape pair toward GSM and GSM septets; PBM 8-bit has no place for it.
  bool euro_out()
  {
    if (out_char_ == ALPHA_PBM_8BIT)
      return inconvertible();
    put_ext(kEuroExt);
    return true;
  }

  // A Latin-1 byte (Greek capitals at 0x80 + code) toward GSM, PBM 8-bit or GSM septets.
  bool latin1_out(uint8_t b)
  {
    if (out_char_ == ALPHA_PBM_8BIT)
      put(b);
    else if (b == '@')
      put(out_char_ == ALPHA_GSM ? SMS_GSM7_AT_TEXT : 0x00);
    else
      return put_latin1_as_gsm(b);
    return true;
  }

  bool from_hex(const uint8_t *in)
  {
    static const char kDigits[] = "0123456789ABCDEF";
    if (in[0] == 0 || in[1] == 0 || !strchr(kDigits, in[0]) || !strchr(kDigits, in[1]))
      return false;
    if (out_char_ == ALPHA_PBM_8BIT || out_char_ == ALPHA_PBM_UCS2 || out_char_ == ALPHA_MAX)
      return false;
    uint8_t v = static_cast<uint8_t>(sms_hex_value(in[0]) << 4 | sms_hex_value(in[1]));
    switch (out_char_) {
      case ALPHA_8BIT:
        put(v);
        return true;
      case ALPHA_HEX:
        put(in[0]);
        put(in[1]);
        return true;
      case ALPHA_UCS2:
        put('0');
        put('0');
        put(in[0]);
        put(in[1]);
        return true;
      default:  // IRA, GSM, GSM septets
        return plain_byte(v);
    }
  }

  bool from_8bit(uint8_t v)
  {
    switch (out_char_) {
      case ALPHA_IRA:
      case ALPHA_GSM:
      case ALPHA_GSM_SEPTET:
        return plain_byte(v);
      case ALPHA_UCS2:
        put_ucs2_of_byte(v);
        return true;
      case ALPHA_HEX:
        put_hex(v);
        return true;
      default:
        return false;
    }
  }

  bool pbm_target_ok() const
  {
    return out_char_ == ALPHA_IRA || out_char_ == ALPHA_GSM || out_char_ == ALPHA_UCS2 ||
           out_char_ == ALPHA_GSM_SEPTET;
  }

  bool from_pbm_8bit(uint8_t b)
  {
    if (!pbm_target_ok()) {
      SMS_CODEC_LOG("Conversion from PBM alpha limited to IRA, GSM, UCS2");
      return false;
    }
    if (out_char_ == ALPHA_IRA)
      put(b < 0x80 ? b : ' ');
    else if (out_char_ == ALPHA_UCS2)
      put_ucs2_of_latin1(b);
    else
      return latin1_out(b);
    return true;
  }

  bool from_pbm_ucs2(uint8_t low, uint8_t high)
  {
    if (!pbm_target_ok()) {
      SMS_CODEC_LOG("Conversion from ALPHA_PBM_UCS2 is limited to IRA, GSM, UCS2");
      return false;
    }
    if (out_char_ == ALPHA_UCS2) {
      put_hex(high);
      put_hex(low);
    } else if (high != 0) {
      put(' ');
    } else if (out_char_ == ALPHA_IRA) {
      put(low < 0x80 ? low : ' ');
    } else {
      return latin1_out(low);
    }
    return true;
  }

  uint32_t out_char_;
  bool drop_;
  const sms_chset_counters &counters_;
  one_char *c_ = nullptr;
};

size_t input_length(const uint8_t *in, uint32_t in_char, uint32_t out_char, uint16_t out_max)
{
  if (in_char == ALPHA_8BIT)
    return static_cast<size_t>(kWidth[in_char]) * ((out_max - 1u) / kWidth[out_char]);
  if (in_char == ALPHA_PBM_UCS2)
    return 2u * static_cast<size_t>(vant_sms_ucs2_strlen(in));
  return strlen(reinterpret_cast<const char *>(in));
}

}  // namespace

uint8_t *vant_sms_convert_chset(const uint8_t *in_str, uint32_t in_char, uint8_t *out_str,
                                uint32_t out_char, uint16_t out_max, uint8_t drop_inconvertible,
                                sms_chset_counters *counters)
{
  if (!in_str || !out_str || !counters)
    return nullptr;
  SMS_CODEC_LOG("in_char = %u, out_char = %u, out_max = %u", in_char, out_char, out_max);
  if (in_char > ALPHA_MAX || out_char > ALPHA_MAX)
    return nullptr;
  int terminator = out_char == ALPHA_PBM_UCS2 ? 2 : 1;
  if (out_max < terminator)  // not even the terminator fits
    return nullptr;
  int in_width = kWidth[in_char];
  int out_width = kWidth[out_char];
  int bound = out_char == ALPHA_PBM_UCS2 ? out_max - 2 * out_width : out_max - 1 - out_width;
  size_t len = input_length(in_str, in_char, out_char, out_max);
  if (len % static_cast<size_t>(in_width) != 0) {
    SMS_CODEC_LOG("incorrect input string len %zu for char set size %d", len, in_width);
    return nullptr;
  }

  converter conv(out_char, drop_inconvertible != 0, *counters);
  bool septets = out_char == ALPHA_GSM_SEPTET;
  int pos = 0;
  int pairs = 0;  // escape pairs in septet output: each moves the bound one byte further
  size_t i = 0;
  while (i < len && pos <= bound + pairs) {
    one_char c;
    if (!conv.convert(in_str + i, in_char, c))
      return nullptr;
    int extra = septets && c.ext_pair ? 1 : 0;
    // An escape pair that would leave no room for the terminator is not started.
    if (pos + c.n > out_max - terminator + pairs + extra)
      break;
    memcpy(out_str + pos, c.out, static_cast<size_t>(c.n));
    pos += c.n;
    i += static_cast<size_t>(c.consumed);
    pairs += extra;
    if (extra)
      counters->gsm7_ext_count++;
    if (c.dollar)
      counters->charater_flag--;
  }
  out_str[pos] = 0;
  if (terminator == 2) {
    out_str[pos + 1] = 0;
    return out_str + pos + 1;
  }
  return out_str + pos;
}

uint8_t *dsatutil_convert_chset(const uint8_t *in_str, uint32_t in_char, uint8_t *out_str,
                                uint32_t out_char, uint16_t out_max, uint8_t drop_inconvertible)
{
  sms_chset_counters counters{};
  return vant_sms_convert_chset(in_str, in_char, out_str, out_char, out_max, drop_inconvertible,
                                &counters);
}

void vant_sms_gsm_to_ira_special(const uint8_t **cursor, uint8_t *out)
{
  uint8_t b = (*cursor)[0];
  if (b >= 0x80) {
    *out = ' ';
  } else if (b == SMS_GSM7_ESC) {
    uint8_t code = (*cursor)[1];
    if (code == 0) {  // an escape ending the text
      *out = ' ';
      return;
    }
    (*cursor)++;
    uint8_t ira = sms_gsm7_ext_to_ira(code);
    *out = ira ? ira : ' ';
  } else if (sms_gsm7_is_greek(b)) {
    *out = static_cast<uint8_t>(0x80 + b);
  } else {
    *out = gsm7_to_ira_table[b];
  }
}

void vant_sms_ira_to_gsm_special(uint8_t c, uint8_t **cursor)
{
  uint8_t *out = *cursor;
  uint8_t ext = sms_ira_to_gsm7_ext(c);
  if (ext) {
    out[0] = SMS_GSM7_ESC;
    out[1] = ext;
    (*cursor)++;
  } else if (c == '$') {
    out[0] = 0x02;
  } else if (c == '_') {
    out[0] = 0x11;
  } else if (c == '\n' || c == '\r' ||
             (c >= 0x20 && c <= 0x7A && c != 0x24 && c != 0x40 && c != 0x60)) {
    out[0] = c;
  } else if (greek_index(c) >= 0) {
    out[0] = static_cast<uint8_t>(c - 0x80);
  } else {
    uint8_t code = sms_ira_high_to_gsm7(c);
    out[0] = code == SMS_GSM7_NO_MAP ? ' ' : code;
  }
}
