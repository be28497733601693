// Time stamps (TS 23.040 9.2.3.11) and the four validity-period formats (9.2.3.3, 9.2.3.12).
#include "sms_time.h"

#include <cstring>

#include "sms_address.h"
#include "sms_log_as.h"

namespace {

// On the wire the units digit sits in the high nibble; swapping puts the tens first, e.g. wire
// 0x21 becomes 0x12, read as 12.
uint8_t swap_nibbles(uint8_t b)
{
  return static_cast<uint8_t>((b << 4) | (b >> 4));
}

bool bcd_valid(uint8_t b)
{
  return (b & 0x0F) <= 9 && (b >> 4) <= 9;
}

// Expects a byte that passed bcd_valid; 0x59 gives 59.
int bcd_value(uint8_t b)
{
  return (b >> 4) * 10 + (b & 0x0F);
}

// A BCD count of a duration; an invalid byte is logged under msg and counts as 0.
int duration_field(const char *name, uint8_t b, const char *msg)
{
  if (!bcd_valid(b)) {
    SMS_INFO_AS(name, msg, b);
    return 0;
  }
  return bcd_value(b);
}

// One field of a received time stamp: invalid BCD or a value out of range is replaced.
uint8_t decode_field(uint8_t wire, const char *what, int lo, int hi, const char *range_msg,
                     uint8_t fallback)
{
  // Returns the swapped BCD byte rather than its binary value, so decoded fields stay in BCD. The
  // fallbacks 0 and 1 are the same in both forms.
  uint8_t b = swap_nibbles(wire);
  if (!bcd_valid(b)) {
    SMS_INFO_AS("DecodeTimestamp", "Invalid BCD Digits in Encoded Timestamp %s : %d", what, wire);
    return fallback;
  }
  int v = bcd_value(b);
  if (v < lo || v > hi) {
    SMS_INFO_AS("DecodeTimestamp", range_msg, v);
    return fallback;
  }
  return b;
}

// One field of a time stamp to send; false stops the encoder.
bool encode_field(const char *name, uint8_t b, int lo, int hi, const char *range_msg, uint8_t *out)
{
  // Invalid BCD stops encoding without a log line; only out-of-range values are logged.
  if (!bcd_valid(b))
    return false;
  int v = bcd_value(b);
  if (v < lo || v > hi) {
    SMS_INFO_AS(name, range_msg, v);
    return false;
  }
  *out = swap_nibbles(b);
  return true;
}

int ceil_div(int a, int b)
{
  return (a + b - 1) / b;
}

}  // namespace

// Writes year, month, day, hour, minute and second as swapped BCD, then the zone. Returns
// SMS_TIMESTAMP_OCTETS, or 0 on the first bad field, possibly after writing earlier octets. The
// year is checked only as BCD, and the zone in quarter hours must lie in -48..56.
int EncodeTimestamp(const sms_ts_timestamp *ts, uint8_t *out)
{
  const char *name = "EncodeTimestamp";
  if (!ts || !out) {
    SMS_INFO_AS(name, "null pointer in sms_ts_encode_timestamp");
    return 0;
  }
  if (!bcd_valid(ts->year))
    return 0;
  out[0] = swap_nibbles(ts->year);
  if (!encode_field(name, ts->month, 1, 12, "Month is invalid: %d", &out[1]) ||
      !encode_field(name, ts->day, 1, 31, "Day is invalid: %d", &out[2]) ||
      !encode_field(name, ts->hour, 0, 23, "Hour is invalid: %d", &out[3]) ||
      !encode_field(name, ts->minute, 0, 59, "Minute is invalid: %d", &out[4]) ||
      !encode_field(name, ts->second, 0, 59, "Second is invalid: %d", &out[5]))
    return 0;
  int tz = ts->timezone;
  if (tz < -48 || tz > 56) {
    SMS_INFO_AS(name, "Timezone is out of bound: %d", tz);
    return 0;
  }
  int a = tz < 0 ? -tz : tz;
  // The zone magnitude becomes two swapped BCD digits, with the sign in bit 3: -20 gives 0x02 |
  // 0x08 = 0x0A, and 32 gives 0x03 | 0x20 = 0x23.
  out[6] = static_cast<uint8_t>((a / 10) | ((a % 10) << 4) | (tz < 0 ? 0x08 : 0));
  return SMS_TIMESTAMP_OCTETS;
}

// Bad content does not fail: invalid fields become year 0, month and day 1, times 0 and zone 0,
// each logged. Returns 0 only for null pointers.
int DecodeTimestamp(const uint8_t *in, sms_ts_timestamp *ts)
{
  if (!in || !ts) {
    SMS_INFO_AS("DecodeTimestamp", "null pointer in sms_ts_decode_timestamp");
    return 0;
  }
  uint8_t year = swap_nibbles(in[0]);
  if (!bcd_valid(year)) {
    SMS_INFO_AS("DecodeTimestamp", "Invalid BCD Digits in Encoded Timestamp Year : %d", in[0]);
    year = 0;
  }
  ts->year = year;
  ts->month = decode_field(in[1], "Month", 1, 12, "Month is invalid: %d", 1);
  ts->day = decode_field(in[2], "Day", 1, 31, "Day is invalid: %d", 1);
  ts->hour = decode_field(in[3], "Hour", 0, 23, "Hour is too large: %d", 0);
  ts->minute = decode_field(in[4], "Minute", 0, 59, "Minute is too large: %d", 0);
  ts->second = decode_field(in[5], "Second", 0, 59, "Second is too large: %d", 0);
  uint8_t z = in[6];
  // The reverse of the encoder's packing: 0x0A has the sign bit set, so 2 * 10 + 0 gives -20.
  int tz = (z & 0x08) ? -((z & 0x07) * 10 + (z >> 4)) : (z & 0x0F) * 10 + (z >> 4);
  if (tz < -48 || tz > 56) {
    SMS_INFO_AS("DecodeTimestamp", "Timezone is out of bound: %d", tz);
    tz = 0;
  }
  ts->timezone = static_cast<int8_t>(tz);
  return SMS_TIMESTAMP_OCTETS;
}

void DecodeRelativeTime(uint8_t vp, sms_ts_timestamp *d)
{
  if (!d) {
    SMS_INFO_AS("DecodeRelativeTime", "null pointer in sms_ts_decode_relative_time");
    return;
  }
  memset(d, 0, sizeof(*d));
  if (vp <= 143) {
    int minutes = (vp + 1) * 5;
    d->hour = vant_sms_int_to_bcd(minutes / 60);
    d->minute = vant_sms_int_to_bcd(minutes % 60);
  } else if (vp <= 166) {
    int t = (vp - 143) * 30;
    d->hour = vant_sms_int_to_bcd(12 + t / 60);
    d->minute = vant_sms_int_to_bcd(t % 60);
  } else if (vp <= 196) {
    d->month = vant_sms_int_to_bcd((vp - 166) / 30);
    d->day = vant_sms_int_to_bcd((vp - 166) % 30);
  } else {
    // E.g. vp 197 gives 35 days, month 1 and day 5. vp 255 gives 441 days: year 1 (stored in
    // binary), month 2, day 16.
    int days = (vp - 192) * 7;
    d->year = static_cast<uint8_t>(days / 365);
    d->month = vant_sms_int_to_bcd((days % 365) / 30);
    d->day = vant_sms_int_to_bcd((days % 365) % 30);
  }
}

// Inverse of DecodeRelativeTime, rounding up to the next period the octet can express. Any day
// part takes precedence, and hours and minutes are then ignored.
uint8_t EncodeRelativeTime(const sms_ts_timestamp *d)
{
  const char *name = "EncodeRelativeTime";
  if (!d) {
    SMS_INFO_AS(name, "null pointer in sms_ts_encode_relative_time");
    return 0;
  }
  int days = 365 * duration_field(name, d->year, "Year is invalid: %d") +
             30 * duration_field(name, d->month, "Month is invalid: %d") +
             duration_field(name, d->day, "Day is invalid: %d");
  // Round up to the next period the octet can express; 441 days (63 weeks) is the longest.
  if (days > 30) {
    // E.g. 35 days gives 192 + 5 = 197; more than 63 weeks is held at 255.
    int vp = 192 + ceil_div(days, 7);
    return static_cast<uint8_t>(vp > 255 ? 255 : vp);
  }
  // One to thirty days map to 167..196, e.g. 2 days gives 168.
  if (days > 0)
    return static_cast<uint8_t>(166 + days);
  int minutes = 60 * duration_field(name, d->hour, "Hour is invalid: %d") +
                duration_field(name, d->minute, "Minute is invalid: %d");
  // E.g. 25 hours are 1500 minutes, which give 166 + 2 = 168, two days.
  if (minutes > 24 * 60)  // more hours than half-hour steps reach: whole days
    return static_cast<uint8_t>(166 + ceil_div(minutes, 24 * 60));
  // E.g. 13 hours are 780 minutes, which give 143 + 2 = 145; that decodes back to 13 hours.
  if (minutes > 720)
    return static_cast<uint8_t>(143 + ceil_div(minutes - 720, 30));
  if (minutes == 0)  // the shortest period, five minutes
    return 0;
  // E.g. 7 minutes give ceil(7/5) - 1 = 1, which decodes as 10 minutes.
  return static_cast<uint8_t>(ceil_div(minutes, 5) - 1);
}

// Writes hour, minute and second as three swapped BCD octets. Returns 3, or 0 when a field fails,
// possibly after earlier octets were written.
int EncodeEvpRelTime(const sms_ts_timestamp *d, uint8_t *out)
{
  const char *name = "EncodeEvpRelTime";
  if (!d || !out) {
    SMS_INFO_AS(name, "null pointer in sms_ts_encode_evp_rel_time");
    return 0;
  }
  if (!encode_field(name, d->hour, 0, 23, "Hour is invalid: %d", &out[0]) ||
      !encode_field(name, d->minute, 0, 59, "Minute is invalid: %d", &out[1]) ||
      !encode_field(name, d->second, 0, 59, "Second is invalid: %d", &out[2]))
    return 0;
  return 3;
}

// Bad or too-large fields become 0 and are logged, so non-null input always returns 3.
int DecodeEvpRelTime(const uint8_t *in, sms_ts_timestamp *d)
{
  const char *name = "DecodeEvpRelTime";
  if (!in || !d) {
    SMS_INFO_AS(name, "null pointer in sms_ts_decode_evp_rel_time");
    return 0;
  }
  static const char *const what[3] = {"Hour", "Minute", "Second"};
  static const char *const too_large[3] = {"Hour is too large: %d", "Minute is too large: %d",
                                           "Second is too large: %d"};
  uint8_t *field[3] = {&d->hour, &d->minute, &d->second};
  for (int i = 0; i < 3; i++) {
    uint8_t b = swap_nibbles(in[i]);
    if (!bcd_valid(b)) {
      SMS_INFO_AS(name, "Invalid BCD Digits in Encoded Timestamp %s : %d", what[i], in[i]);
      b = 0;
    } else if (bcd_value(b) > (i == 0 ? 23 : 59)) {
      SMS_INFO_AS(name, too_large[i], bcd_value(b));
      b = 0;
    }
    *field[i] = b;
  }
  return 3;
}

// The 7-octet field is zeroed first, so unused octets stay 0. The first octet holds extension (bit
// 7), single-shot (bit 6) and the format (bits 0–2); an optional extension octet follows, then the
// period. Always returns SMS_TIMESTAMP_OCTETS, even when the hh:mm:ss encoding fails.
int EncodeEnhancedVp(const sms_ts_enhanced_vp *evp, uint8_t *out)
{
  const char *name = "EncodeEnhancedVp";
  if (!evp || !out) {
    SMS_INFO_AS(name, "sms_ts_encode_enhanced_vp NULL pointer");
    return 0;
  }
  memset(out, 0, SMS_TIMESTAMP_OCTETS);
  out[0] = static_cast<uint8_t>((evp->extension ? 0x80 : 0) | (evp->single_shot ? 0x40 : 0) |
                                (evp->evp_format & 7));
  int pos = 1;
  if (evp->extension == 1)
    out[pos++] = evp->extension_octet;
  switch (evp->evp_format) {
  case SMS_EVP_RELATIVE:
    out[pos] = EncodeRelativeTime(&evp->time);
    break;
  case SMS_EVP_SECONDS:
    // The seconds format is one binary octet, e.g. 2 minutes 30 seconds give 150.
    out[pos] = static_cast<uint8_t>(60 * duration_field(name, evp->time.minute, "Minute is invalid") +
                                    duration_field(name, evp->time.second, "Second is invalid"));
    break;
  case SMS_EVP_HHMMSS:
    if (EncodeEvpRelTime(&evp->time, &out[pos]) == 0)
      SMS_INFO_AS(name, "Error while encoding Enhanced VP relative time");
    break;
  default:
    break;
  }
  return SMS_TIMESTAMP_OCTETS;
}

int DecodeEnhancedVp(const uint8_t *in, sms_ts_enhanced_vp *evp)
{
  const char *name = "DecodeEnhancedVp";
  if (!in || !evp) {
    SMS_INFO_AS(name, "null pointer in sms_ts_decode_enhanced_vp");
    return 0;
  }
  evp->extension = (in[0] >> 7) & 1;
  evp->single_shot = (in[0] >> 6) & 1;
  evp->evp_format = in[0] & 7;
  int pos = 1;
  if (evp->extension)
    evp->extension_octet = in[pos++];
  switch (evp->evp_format) {
  case SMS_EVP_RELATIVE:
    DecodeRelativeTime(in[pos], &evp->time);
    break;
  case SMS_EVP_SECONDS:
    memset(&evp->time, 0, sizeof(evp->time));
    // The minute is stored in binary and the second in BCD: 150 gives minute 2 and second 0x30. A
    // byte yields at most 4 minutes, where both forms agree.
    evp->time.minute = static_cast<uint8_t>(in[pos] / 60);
    evp->time.second = vant_sms_int_to_bcd(in[pos] % 60);
    break;
  case SMS_EVP_HHMMSS:
    if (DecodeEvpRelTime(&in[pos], &evp->time) == 0)
      SMS_INFO_AS(name, "Error while Decoding Enhanced VP relative time");
    break;
  default:
    break;
  }
  return SMS_TIMESTAMP_OCTETS;
}

// Writes the TP-VP for v->format and returns its length: 1 for relative, SMS_TIMESTAMP_OCTETS for
// absolute or enhanced, and 0 for none, an unknown format or failure.
int EncodeGwValidity(const sms_ts_validity *v, uint8_t *out)
{
  const char *name = "EncodeGwValidity";
  if (!v || !out) {
    SMS_INFO_AS(name, "sms_gs_encode_gw_validity NULL pointer");
    return 0;
  }
  switch (v->format) {
  case SMS_VPF_RELATIVE:
    out[0] = EncodeRelativeTime(&v->time);
    return 1;
  case SMS_VPF_ABSOLUTE:
    if (EncodeTimestamp(&v->time, out) == 0) {
      SMS_INFO_AS(name, "Error while Encoding Absolute Validity Timestamp");
      return 0;
    }
    return SMS_TIMESTAMP_OCTETS;
  case SMS_VPF_ENHANCED:
    if (EncodeEnhancedVp(&v->enhanced, out) == 0) {
      SMS_INFO_AS(name, "Error while Encoding Enhanced Validity Period");
      return 0;
    }
    return SMS_TIMESTAMP_OCTETS;
  default:
    return 0;
  }
}

// The caller must set v->format from TP-VPF first, since it decides how many octets are read. None
// clears the whole struct, format included, and returns 0.
int DecodeGwValidity(const uint8_t *in, sms_ts_validity *v)
{
  const char *name = "DecodeGwValidity";
  if (!in || !v) {
    SMS_INFO_AS(name, "null pointer in sms_ts_decode_gw_validity");
    return 0;
  }
  switch (v->format) {
  case SMS_VPF_NONE:
    memset(v, 0, sizeof(*v));
    return 0;
  case SMS_VPF_ENHANCED:
    if (DecodeEnhancedVp(in, &v->enhanced) == 0) {
      SMS_INFO_AS(name, "Error while Decoding Enhanced Validity Period");
      return 0;
    }
    return SMS_TIMESTAMP_OCTETS;
  case SMS_VPF_RELATIVE:
    DecodeRelativeTime(in[0], &v->time);
    return 1;
  case SMS_VPF_ABSOLUTE:
    if (DecodeTimestamp(in, &v->time) == 0) {
      SMS_INFO_AS(name, "Error while Decoding Absolute Validity Timestamp");
      return 0;
    }
    return SMS_TIMESTAMP_OCTETS;
  default:
    SMS_INFO_AS(name, "Invalid TP-VPF");
    return 0;
  }
}

// Builds a validity from the first octet's TP-VPF bits (3–4) and a number. With no period it
// succeeds only when vp is negative. A relative period uses vp mod 256, or 167 (one day) when vp
// is negative.
int vant_sms_vp_to_str(int fo, int vp, sms_ts_validity *v)
{
  if (!v)
    return 0;
  switch ((fo >> 3) & 3) {
  case SMS_VPF_NONE:
    if (vp >= 0)
      return 0;
    v->format = SMS_VPF_NONE;
    return 1;
  case SMS_VPF_RELATIVE:
    v->format = SMS_VPF_RELATIVE;
    DecodeRelativeTime(static_cast<uint8_t>(vp >= 0 ? vp % 256 : 167), &v->time);
    return 1;
  default:  // enhanced and absolute periods cannot be given as one number
    return 0;
  }
}

// Prints the BCD fields as decimal. Form 0 gives "yy/MM/dd,hh:mm:ss±zz", with the zone in quarter
// hours; any other form gives "20yy,MM,dd,hh,mm,ss" without a zone. out needs 21 bytes for form 0
// and 20 for the others. Returns the terminator's address.
char *vant_sms_bcd_datetime_to_str(sms_ts_timestamp ts, char *out, int form)
{
  const uint8_t fields[6] = {ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second};
  static const char plain_sep[6] = {'/', '/', ',', ':', ':', 0};
  char *p = out;
  if (form) {
    *p++ = '2';
    *p++ = '0';
  }
  for (int i = 0; i < 6; i++) {
    // Keeps one digit per position even for nibbles above 9: 0xA5 reads as 105 and prints "05".
    int v = bcd_value(fields[i]);
    *p++ = static_cast<char>('0' + (v / 10) % 10);
    *p++ = static_cast<char>('0' + v % 10);
    if (i < 5)
      *p++ = form ? ',' : plain_sep[i];
  }
  if (!form) {
    int tz = ts.timezone;
    *p++ = tz < 0 ? '-' : '+';
    int a = tz < 0 ? -tz : tz;
    *p++ = static_cast<char>('0' + (a / 10) % 10);
    *p++ = static_cast<char>('0' + a % 10);
  }
  *p = '\0';
  return p;
}

// Form 0: the slash-and-colon layout with the zone.
char *vant_sms_bcd_date_to_str(sms_ts_timestamp ts, char *out)
{
  return vant_sms_bcd_datetime_to_str(ts, out, 0);
}
