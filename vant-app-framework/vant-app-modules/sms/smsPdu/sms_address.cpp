// TP address fields (TS 23.040 9.1.2.5), dial strings and the printed form of an address.
#include "sms_address.h"

#include <cstring>

#include "sms_gsm7_tables.h"
#include "sms_log_as.h"
#include "sms_ud.h"
#include "vant_sms_codec.h"

namespace {

// A dial character as a digit value of the repertoire of mode (1: text entry, else hex), or -1.
int dial_digit(char c, int mode)
{
  // Digits are the same in both modes. For letters, 'b' gives 13 in mode 1 and 11 in hex mode. '*'
  // and '#' exist only in mode 1.
  if (c >= '0' && c <= '9')
    return c - '0';
  char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (mode == 1) {
    if (c == '*')
      return 10;
    if (c == '#')
      return 11;
    if (u >= 'A' && u <= 'C')
      return 12 + (u - 'A');
    return -1;
  }
  if (u >= 'A' && u <= 'E')
    return 10 + (u - 'A');
  return -1;
}

// Type-of-address text: blanks skipped, at least one digit, at most 255.
bool parse_toa(const char *text, unsigned base, unsigned *out)
{
  // Accumulates in 64 bits and rejects anything past 32 bits at each step, so a long string cannot
  // wrap round to a small value. Blanks may sit anywhere: "1 45" in base 10 gives 145. Text that
  // is empty or only blanks is refused.
  unsigned long long v = 0;
  bool digit = false;
  for (const char *p = text; *p; p++) {
    if (*p == ' ')
      continue;
    unsigned d;
    if (*p >= '0' && *p <= '9')
      d = static_cast<unsigned>(*p - '0');
    else if (*p >= 'a' && *p <= 'z')
      d = static_cast<unsigned>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'Z')
      d = static_cast<unsigned>(*p - 'A' + 10);
    else
      return false;
    if (d >= base)
      return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFull)
      return false;
    digit = true;
  }
  if (!digit || v > 255)
    return false;
  *out = static_cast<unsigned>(v);
  return true;
}

// The printable form of a sender name: septets through the default alphabet, an escape pair as
// one character as message text reads it; what has no Latin-1 form and control characters become
// blanks, so that a name cannot break the lines of an AT answer.
void alpha_to_ira(const vant_sms_address &addr, char *text)
{
  int len = 0;
  for (int i = 0; i < addr.number_of_digits; i++) {
    // Masking to seven bits keeps every index within the 128-entry tables.
    uint8_t v = addr.digits[i] & 0x7F;
    uint8_t c;
    // An escape pair uses two septets for one character. An extension code with no defined meaning
    // falls back to the base table's character for that code.
    if (v == SMS_GSM7_ESC && i + 1 < addr.number_of_digits) {
      uint8_t code = addr.digits[++i] & 0x7F;
      c = sms_gsm7_ext_defined(code) ? sms_gsm7_ext_to_ira(code) : gsm7_to_ira_table[code];
    } else {
      c = gsm7_to_ira_table[v];  // an escape ending the name is a control: a blank below
    }
    // text gets exactly one byte per character written plus its terminator, which the caller's
    // buffer is sized to hold.
    if (c < 0x20 || c == 0x7F || c == SMS_GSM7_NO_MAP)
      c = ' ';
    text[len++] = static_cast<char>(c);
  }
  text[len] = '\0';
}

// A sender name straight to UCS2 text, so that the Greek capitals and the euro sign keep their
// identity; control characters become blanks as in the Latin-1 form.
char *alpha_to_ucs2(const vant_sms_address &addr, char *out, uint16_t capacity)
{
  // Two bytes per digit entry: one UCS2 unit for each septet the name can hold.
  uint8_t ucs2[2 * SMS_ADDRESS_MAX_DIGITS];
  int bytes = vant_sms_alpha_to_ucs2(addr, ucs2, sizeof ucs2);
  // Allows two output characters per UCS2 byte plus a terminator, capped at capacity. Three
  // characters make 6 bytes and give 13.
  uint16_t out_max = static_cast<uint16_t>(2 * bytes + 1 < capacity ? 2 * bytes + 1 : capacity);
  return reinterpret_cast<char *>(
      dsatutil_convert_chset(ucs2, ALPHA_8BIT, reinterpret_cast<uint8_t *>(out), ALPHA_HEX, out_max, 1));
}

}  // namespace

int vant_sms_alpha_to_ucs2(const vant_sms_address &addr, uint8_t *ucs2, int capacity)
{
  int bytes = vant_sms_gsm7_to_ucs2(addr.digits, addr.number_of_digits, ucs2, capacity);
  // Pairs are read high byte first, so only Latin-1 controls change: 00 0A becomes 00 20.
  for (int i = 0; i + 1 < bytes; i += 2)
    if (ucs2[i] == 0 && (ucs2[i + 1] < 0x20 || ucs2[i + 1] == 0x7F))
      ucs2[i + 1] = ' ';
  return bytes;
}

int EncodeAddress(const vant_sms_address *addr, uint8_t *out)
{
  if (!addr || !out) {
    SMS_INFO_AS("EncodeAddress", "NULL pointer");
    return 0;
  }
  int n = addr->number_of_digits;
  if (n > SMS_ADDRESS_MAX_TP) {
    SMS_INFO_AS("EncodeAddress", "Addr len too long: %d", n);
    return 0;
  }
  // The top bit of the type-of-address is always set; type 1 with plan 1 gives 0x91.
  out[1] = static_cast<uint8_t>(0x80 | (addr->number_type << 4) | addr->number_plan);
  if (addr->number_type == SMS_NUMBER_ALPHANUMERIC) {
    // TS 23.040 allows ten value octets: eleven characters.
    if (n > SMS_ADDRESS_ALPHA_MAX_CHARS) {
      SMS_INFO_AS("EncodeAddress", "Alphanumeric addr too long: %d", n);
      return 0;
    }
    // The length counts semi-octets of packed septets, ceil(7n/4): five characters are 35 bits,
    // giving (35 + 3) / 4 = 9.
    out[0] = static_cast<uint8_t>((7 * n + 3) / 4);
    uint8_t septets[SMS_ADDRESS_MAX_TP];
    for (int i = 0; i < n; i++)
      septets[i] = addr->digits[i] & 0x7F;
    // The area is cleared first, so unused bits of the last packed octet are zero; out must hold 2
    // + SMS_ADDRESS_MAX_TP bytes.
    memset(&out[2], 0, SMS_ADDRESS_MAX_TP);
    uint16_t packed = sms_ts_pack_gw_7_bit_chars(septets, static_cast<uint32_t>(n), 0,
                                                 SMS_ADDRESS_MAX_TP, &out[2]);
    return static_cast<uint8_t>(2 + packed);
  }
  out[0] = static_cast<uint8_t>(n);
  int octets = 0;
  // Low nibble first, with 0xF as filler for an odd count: digits 1, 2, 3 give 21 F3 and a return
  // of 4.
  for (int i = 0; i < n; i += 2) {
    uint8_t lo = addr->digits[i] & 0x0F;
    uint8_t hi = (i + 1 < n) ? (addr->digits[i + 1] & 0x0F) : 0x0F;
    out[2 + octets++] = static_cast<uint8_t>(lo | (hi << 4));
  }
  return 2 + octets;
}

int DecodeAddress(const uint8_t *in, vant_sms_address *addr)
{
  if (!in || !addr) {
    SMS_INFO_AS("DecodeAddress", "NULL pointer");
    return 0;
  }
  int len = in[0];
  if (len > SMS_ADDRESS_MAX_TP) {
    SMS_INFO_AS("DecodeAddress", "Addr len too long: %d", len);
    return 0;
  }
  addr->number_of_digits = static_cast<uint8_t>(len);
  if (!(in[1] & 0x80)) {
    SMS_INFO_AS("DecodeAddress", "The most significant bit in Type-of-Address field is not 1");
    return 0;
  }
  addr->number_type = (in[1] >> 4) & 7;
  addr->number_plan = in[1] & 0x0F;
  if (addr->number_type == SMS_NUMBER_ALPHANUMERIC) {
    addr->digit_mode = SMS_DIGIT_MODE_GSM7;
    // Turns the semi-octet count back into septets: 9 * 4 / 7 = 5 characters, and 2 + 5 octets
    // consumed.
    int chars = len * 4 / 7;
    addr->number_of_digits = static_cast<uint8_t>(chars);
    if (chars > 0)
      unpack_gw_7_bit_chars(&in[2], chars, SMS_ADDRESS_MAX_TP, 0, addr->digits);
    return 2 + (len + 1) / 2;
  }
  addr->digit_mode = SMS_DIGIT_MODE_4BIT;
  int octets = (len + 1) / 2;
  // Both nibbles are always stored, so for an odd length the 0xF filler lands in the entry just
  // past number_of_digits.
  for (int i = 0; i < octets; i++) {
    addr->digits[2 * i] = in[2 + i] & 0x0F;
    addr->digits[2 * i + 1] = in[2 + i] >> 4;
  }
  return 2 + octets;
}

int vant_sms_str_to_addr(vant_sms_address *addr, const char *dial, const char *toa, int mode)
{
  if (!addr || !dial)
    return 0;
  addr->digit_mode = SMS_DIGIT_MODE_4BIT;
  if (toa && *toa) {
    unsigned value;
    // A type-of-address is decimal in mode 1 and hexadecimal otherwise.
    if (!parse_toa(toa, mode == 1 ? 10 : 16, &value))
      return 0;
    addr->number_type = (value >> 4) & 7;
    addr->number_plan = value & 0x0F;
  } else {
    addr->number_plan = SMS_NUMBER_PLAN_ISDN;
    addr->number_type = SMS_NUMBER_UNKNOWN;
  }
  // A leading '+' makes the type international even when toa gave another type; any later '+'
  // refuses the string.
  if (*dial == '+') {
    dial++;
    addr->number_type = SMS_NUMBER_INTERNATIONAL;
  }
  addr->number_mode = SMS_ADDRESS_NUMBER_MODE;
  int result = 1;
  int n = 0;
  for (const char *p = dial; *p; p++) {
    if (*p == '+' || n == SMS_ADDRESS_MAX_TP)
      return 0;
    int d = dial_digit(*p, mode);
    // An unknown character is stored as its raw byte and the scan goes on, so the whole string is
    // still kept but the result is 0. "12x" gives digits 1, 2 and the byte of 'x'.
    if (d < 0) {
      result = 0;
      d = static_cast<uint8_t>(*p);
    }
    addr->digits[n++] = static_cast<uint8_t>(d);
  }
  addr->number_of_digits = static_cast<uint8_t>(n);
  if (n == 0) {
    SMS_INFO_AS("vant_sms_str_to_addr", "No Number available");
    return 0;
  }
  return result;
}

char *DecodeAddrToStr(vant_sms_address addr, char *out, uint8_t *toa, uint8_t ira_only,
                      uint16_t capacity, uint8_t dial_text, uint32_t chset)
{
  const char *name = "DecodeAddrToStr";
  if (!out || !toa || capacity == 0)
    return nullptr;
  int n = addr.number_of_digits;
  if (n > SMS_ADDRESS_MAX_DIGITS) {
    SMS_INFO_AS(name, "Invalid num of digits =d in address");
    return nullptr;
  }
  // For UCS2 the capacity must exceed four characters per digit.
  if (chset == ALPHA_UCS2 && capacity <= 4 * n) {
    SMS_INFO_AS(name, "Invalid len %d passed in CSCS %d", capacity, chset);
    return nullptr;
  }
  *toa = static_cast<uint8_t>(0x80 | ((addr.number_type & 7) << 4) | (addr.number_plan & 15));
  // With neither ira_only nor dial_text set, each digit value is written in base 16. Every copy
  // includes the byte at end, so out stays terminated after each digit. If the next digit and that
  // byte do not fit, the result is null.
  if (!ira_only && !dial_text) {
    // Digit values in hexadecimal, straight into the output, as far as it holds them.
    char *p = out;
    for (int i = 0; i < n; i++) {
      char digits[12];
      char *end = psutil_itoa(addr.digits[i], digits, 16);
      size_t len = static_cast<size_t>(end - digits);
      if (static_cast<size_t>(p - out) + len + 1 > capacity)
        return nullptr;
      memcpy(p, digits, len + 1);
      p += len;
    }
    return out;
  }
  // A GSM7 name in UCS2 skips the Latin-1 form, unless ira_only is 1.
  if (addr.digit_mode == SMS_DIGIT_MODE_GSM7 && chset == ALPHA_UCS2 && ira_only != 1)
    return alpha_to_ucs2(addr, out, capacity);
  // "+", three characters for each of 48 entries and the terminator.
  char text[1 + 3 * SMS_ADDRESS_MAX_DIGITS + 1];
  if (addr.digit_mode == SMS_DIGIT_MODE_GSM7) {
    alpha_to_ira(addr, text);
  } else {
    char *p = text;
    // '+' is written only when the type-of-address is exactly 0x91.
    if (*toa == 0x91)
      *p++ = '+';
    for (int i = 0; i < n; i++) {
      uint8_t d = addr.digits[i];
      // Values 10 to 14 become "*#ABC", the reverse of dial_digit's mode 1. Any other value is
      // written in decimal, so 15 becomes "15", and the three characters per entry hold it.
      if (d >= 10 && d <= 14)
        *p++ = "*#ABC"[d - 10];
      else
        p = psutil_itoa(d, p, 10);
    }
    *p = '\0';
  }
  const uint8_t *in = reinterpret_cast<const uint8_t *>(text);
  uint8_t *dst = reinterpret_cast<uint8_t *>(out);
  if (ira_only == 1)
    return reinterpret_cast<char *>(dsatutil_convert_chset(in, ALPHA_IRA, dst, ALPHA_IRA, capacity, 1));
  if (chset == 9)
    return out;
  return reinterpret_cast<char *>(dsatutil_convert_chset(in, ALPHA_IRA, dst, chset, capacity, 1));
}

uint8_t vant_sms_int_to_bcd(unsigned value)
{
  // The tens go in the high nibble: 45 gives 0x45.
  return static_cast<uint8_t>((value % 10) | ((value / 10) << 4));
}

int vant_sms_bcd_to_int(uint8_t bcd, uint8_t *value)
{
  // A nibble above 9 rejects the byte and stores 0; 0x45 gives 45.
  if ((bcd & 0x0F) > 9 || (bcd >> 4) > 9) {
    if (value)
      *value = 0;
    return 0;
  }
  if (value)
    *value = static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
  return 1;
}

uint32_t vant_sms_copy_bounded(void *dst, uint32_t dst_len, const void *src, uint32_t src_len)
{
  if (!dst || !src || dst_len == 0 || src_len == 0)
    return 0;
  // Copies the shorter of the two lengths and returns that count; it returns 0 when either pointer
  // is null or either length is 0.
  uint32_t n = dst_len < src_len ? dst_len : src_len;
  memcpy(dst, src, n);
  return n;
}

int vant_sms_dial_char_code(const char *c)
{
  // Lowercase letters are folded first, so 'b' and 'B' fall in the same class.
  char u = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
  // This check must come before strchr, which would also find the terminator and return 11.
  if (u == '\0')
    return 0;
  if (u >= '0' && u <= '9')
    return 1;
  if (u >= 'A' && u <= 'C')
    return 3;
  switch (u) {
  case 'D': return 4;
  case 'E': return 5;
  case ';': return 7;
  case '*': return 8;
  case '#': return 9;
  case '+': return 10;
  default: break;
  }
  return strchr("W,$TP!@", u) ? 11 : 12;
}
