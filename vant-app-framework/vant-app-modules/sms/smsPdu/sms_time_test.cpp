/*
 * Unit tests for the TPDU time codecs. They cover the semi-octet time stamp with its swapped
 * nibbles and signed zone, how the decoder replaces bad fields, the round trip and rounding of the
 * relative validity octet, and the enhanced validity formats. They also cover the validity length
 * that TP-VPF selects, the +CSMP values and both text forms. Records are built with ts and
 * compared whole with memcmp, and vant_test_log captures the log lines that some tests check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vant_sms_codec.h"
#include "vant_test_log.h"

namespace {

// Arguments follow the field order; the date and time values are packed BCD written in hex, while
// the zone is a plain count of quarter hours.
sms_ts_timestamp ts(uint8_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, int8_t tz)
{
  return sms_ts_timestamp{y, mo, d, h, mi, s, tz};
}

std::vector<uint8_t> octets(const uint8_t *p, size_t n)
{
  return std::vector<uint8_t>(p, p + n);
}

TEST(SmsTimestamp, EncodesAndDecodesSemiOctets)
{
  uint8_t out[7] = {};
  // Each BCD octet goes out with its nibbles swapped (year 0x24 becomes 0x42), and zone 32 becomes
  // BCD 0x32 swapped to 0x23.
  EXPECT_EQ(7, EncodeTimestamp(&(const sms_ts_timestamp &)ts(0x24, 0x03, 0x15, 0x13, 0x45, 0x30, 32), out));
  EXPECT_EQ((std::vector<uint8_t>{0x42, 0x30, 0x51, 0x31, 0x54, 0x03, 0x23}), octets(out, 7));
  sms_ts_timestamp neg = ts(0x24, 0x03, 0x15, 0x13, 0x45, 0x30, -20);
  EXPECT_EQ(7, EncodeTimestamp(&neg, out));
  // Zone -20 is BCD 0x20 swapped to 0x02, with the sign bit 0x08 added, giving 0x0A.
  EXPECT_EQ(0x0A, out[6]);

  sms_ts_timestamp back{};
  EXPECT_EQ(7, DecodeTimestamp(out, &back));
  // Decoding those octets gives the same record back, so the sign of the zone survives the round
  // trip.
  EXPECT_EQ(0, memcmp(&neg, &back, sizeof(back)));

  // The limits -48 and 56 encode; one quarter hour beyond either returns 0.
  for (int tz : {-48, 56, -49, 57}) {
    sms_ts_timestamp t = ts(0x24, 0x03, 0x15, 0x13, 0x45, 0x30, static_cast<int8_t>(tz));
    EXPECT_EQ(tz >= -48 && tz <= 56 ? 7 : 0, EncodeTimestamp(&t, out)) << tz;
  }
}

TEST(SmsTimestamp, EncoderStopsAtTheFirstBadField)
{
  vant_test_log log;
  // The 0xEE fill shows which octets the encoder actually wrote.
  uint8_t out[7] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  sms_ts_timestamp t = ts(0x24, 0x13, 0x15, 0x13, 0x45, 0x30, 0);
  EXPECT_EQ(0, EncodeTimestamp(&t, out));
  // The year was written but the month was not: fields go out in order and encoding stops at the
  // first bad one.
  EXPECT_EQ(0x42, out[0]);
  EXPECT_EQ(0xEE, out[1]);
  EXPECT_TRUE(log.has("Month is invalid: 13")) << log.all();
  log.clear();
  // 0x1A is not a BCD value; it fails too, but not through the month range message.
  t.month = 0x1A;
  EXPECT_EQ(0, EncodeTimestamp(&t, out));
  EXPECT_FALSE(log.has("Month")) << log.all();
}

// Month 0 or 31 becomes 1, hour 24 and minute 69 become 0, and a non-BCD year or second becomes 0.
// Zone 70 (wire 0x07) becomes 0.
TEST(SmsTimestamp, DecoderReplacesBadFields)
{
  struct {
    uint8_t wire[7];
    sms_ts_timestamp want;
  } cases[] = {
      {{0x42, 0x00, 0x51, 0x31, 0x54, 0x03, 0x23}, ts(0x24, 0x01, 0x15, 0x13, 0x45, 0x30, 32)},
      {{0x42, 0x13, 0x51, 0x42, 0x54, 0x03, 0x07}, ts(0x24, 0x01, 0x15, 0x00, 0x45, 0x30, 0)},
      {{0x4F, 0x30, 0x51, 0x31, 0x96, 0x0A, 0x0A}, ts(0x00, 0x03, 0x15, 0x13, 0x00, 0x00, -20)},
  };
  for (auto &c : cases) {
    sms_ts_timestamp got{};
    // Even with fields replaced, the decoder reports all seven octets consumed.
    EXPECT_EQ(7, DecodeTimestamp(c.wire, &got));
    EXPECT_EQ(0, memcmp(&c.want, &got, sizeof(got))) << int(c.wire[1]);
  }
}

TEST(SmsRelativeTime, EveryOctetRoundTrips)
{
  // All 256 octets must survive decode then encode unchanged.
  for (int vp = 0; vp <= 255; vp++) {
    sms_ts_timestamp d{};
    DecodeRelativeTime(static_cast<uint8_t>(vp), &d);
    EXPECT_EQ(vp, EncodeRelativeTime(&d)) << vp;
  }
  // The duration record counts a year as 365 days and a month as 30. For example, 255 is 63 weeks,
  // or 441 days, which is 1 year, 2 months and 16 days; 197 is 5 weeks, or 1 month and 5 days.
  struct {
    uint8_t vp;
    sms_ts_timestamp want;
  } cases[] = {
      {0, ts(0, 0, 0, 0x00, 0x05, 0, 0)},   {143, ts(0, 0, 0, 0x12, 0x00, 0, 0)},
      {144, ts(0, 0, 0, 0x12, 0x30, 0, 0)}, {167, ts(0, 0, 0x01, 0, 0, 0, 0)},
      {196, ts(0, 0x01, 0, 0, 0, 0, 0)},    {197, ts(0, 0x01, 0x05, 0, 0, 0, 0)},
      {255, ts(1, 0x02, 0x16, 0, 0, 0, 0)},
  };
  for (auto &c : cases) {
    sms_ts_timestamp d{};
    DecodeRelativeTime(c.vp, &d);
    EXPECT_EQ(0, memcmp(&c.want, &d, sizeof(d))) << int(c.vp);
  }
}

// Durations between steps round up to the next longer period.
TEST(SmsRelativeTime, EncoderRoundsUpAndStaysInRange)
{
  struct {
    sms_ts_timestamp d;
    int want;
  } cases[] = {
      {ts(0, 0, 0, 0x00, 0x07, 0, 0), 1},    // 7 minutes: 10
      {ts(0, 0, 0, 0x12, 0x01, 0, 0), 144},  // 12:01: 12:30
      {ts(0, 0, 0x02, 0, 0, 0, 0), 168},     // 2 days
      {ts(0, 0, 0x31, 0, 0, 0, 0), 197},     // 31 days: 5 weeks
      {ts(0, 0, 0, 0, 0, 0, 0), 0},          // nothing: the shortest period, not the longest
      {ts(2, 0, 0, 0, 0, 0, 0), 255},        // beyond 63 weeks: the longest, not a wrap
      {ts(0, 0x99, 0, 0, 0, 0, 0), 255},
      {ts(0, 0, 0, 0x30, 0x00, 0, 0), 168},  // 30 hours: two days
  };
  for (auto &c : cases)
    EXPECT_EQ(c.want, EncodeRelativeTime(&c.d)) << int(c.d.year) << " " << int(c.d.month) << " "
                                                 << int(c.d.day) << " " << int(c.d.hour);
}

TEST(SmsEnhancedVp, EncodesAndDecodesEachFormat)
{
  uint8_t out[7];
  // A seconds-format duration of 1:30 is 90 s, written as 0x5A. The first octet 0x42 is the
  // single-shot bit 0x40 with format 2. All seven octets are always written.
  sms_ts_enhanced_vp e{};
  e.single_shot = 1;
  e.evp_format = SMS_EVP_SECONDS;
  e.time.minute = 0x01;
  e.time.second = 0x30;
  EXPECT_EQ(7, EncodeEnhancedVp(&e, out));
  EXPECT_EQ((std::vector<uint8_t>{0x42, 0x5A, 0, 0, 0, 0, 0}), octets(out, 7));

  e = sms_ts_enhanced_vp{};
  e.evp_format = SMS_EVP_HHMMSS;
  e.time.hour = 0x01;
  e.time.minute = 0x02;
  e.time.second = 0x03;
  EXPECT_EQ(7, EncodeEnhancedVp(&e, out));
  EXPECT_EQ((std::vector<uint8_t>{0x03, 0x10, 0x20, 0x30, 0, 0, 0}), octets(out, 7));

  // 0xC3 sets the extension bit, single shot and format 3, and the extension octet 0x55 moves the
  // time one octet on; re-encoding reproduces all seven octets.
  const uint8_t ext[7] = {0xC3, 0x55, 0x10, 0x20, 0x30, 0, 0};
  sms_ts_enhanced_vp d{};
  EXPECT_EQ(7, DecodeEnhancedVp(ext, &d));
  EXPECT_EQ(1, d.extension);
  EXPECT_EQ(1, d.single_shot);
  EXPECT_EQ(0x55, d.extension_octet);
  EXPECT_EQ(3, d.evp_format);
  EXPECT_EQ(0x01, d.time.hour);
  EXPECT_EQ(0x02, d.time.minute);
  EXPECT_EQ(0x03, d.time.second);
  EXPECT_EQ(7, EncodeEnhancedVp(&d, out));
  EXPECT_EQ(octets(ext, 7), octets(out, 7));

  const uint8_t secs[7] = {0x02, 0xFF, 0, 0, 0, 0, 0};
  d = sms_ts_enhanced_vp{};
  EXPECT_EQ(7, DecodeEnhancedVp(secs, &d));
  // 0xFF seconds is 255 s, stored as minute 4 and BCD second 0x15.
  EXPECT_EQ(4, d.time.minute);
  EXPECT_EQ(0x15, d.time.second);
}

TEST(SmsValidity, FormatChoosesTheLength)
{
  vant_test_log log;
  uint8_t out[7] = {0xEE};
  sms_ts_validity v{};
  // With no validity format nothing is written and the length is 0.
  EXPECT_EQ(0, EncodeGwValidity(&v, out));
  EXPECT_EQ(0xEE, out[0]);
  v.format = SMS_VPF_RELATIVE;
  DecodeRelativeTime(0xA7, &v.time);
  EXPECT_EQ(1, EncodeGwValidity(&v, out));
  EXPECT_EQ(0xA7, out[0]);
  v.format = SMS_VPF_ABSOLUTE;
  v.time = ts(0x24, 0x13, 0x01, 0, 0, 0, 0);
  // The invalid month 0x13 makes the absolute format fail with length 0.
  EXPECT_EQ(0, EncodeGwValidity(&v, out));

  const uint8_t in[7] = {0x42, 0x30, 0x51, 0x31, 0x54, 0x03, 0x23};
  // Octets consumed for TP-VPF 0 to 3: none, enhanced, relative, absolute.
  int want[4] = {0, 7, 1, 7};
  for (int f = 0; f < 4; f++) {
    sms_ts_validity d;
    // The 0x5A fill exposes bytes the decoder leaves untouched; with format 0 the whole record,
    // union included, comes back zeroed.
    memset(&d, 0x5A, sizeof(d));
    d.format = f;
    EXPECT_EQ(want[f], DecodeGwValidity(in, &d)) << f;
  }
  sms_ts_validity z;
  memset(&z, 0x5A, sizeof(z));
  z.format = 0;
  DecodeGwValidity(in, &z);
  sms_ts_validity zero{};
  EXPECT_EQ(0, memcmp(&zero, &z, sizeof(z)));
  z.format = 5;
  EXPECT_EQ(0, DecodeGwValidity(in, &z));
  EXPECT_TRUE(log.has("Invalid TP-VPF"));
}

TEST(SmsValidity, CsmpValues)
{
  struct {
    int fo, vp, ok, format;
    uint8_t hour, minute, day;
  } cases[] = {
      {17, 167, 1, 2, 0, 0, 0x01}, {17, -1, 1, 2, 0, 0, 0x01}, {17, 300, 1, 2, 0x03, 0x45, 0},
      {1, -1, 1, 0, 0, 0, 0},      {1, 0, 0, -1, 0, 0, 0},     {9, -1, 0, -1, 0, 0, 0},
      {25, 167, 0, -1, 0, 0, 0},
  };
  for (auto &c : cases) {
    sms_ts_validity v{};
    // -1 marks the format untouched, so a rejected case shows the record was left as it was.
    v.format = -1;
    EXPECT_EQ(c.ok, vant_sms_vp_to_str(c.fo, c.vp, &v)) << c.fo << " " << c.vp;
    EXPECT_EQ(c.format, v.format);
    EXPECT_EQ(c.hour, v.time.hour);
    EXPECT_EQ(c.minute, v.time.minute);
    EXPECT_EQ(c.day, v.time.day);
  }
}

TEST(SmsTimeText, BothForms)
{
  char out[SMS_TIME_TEXT_SIZE];
  char *end = vant_sms_bcd_datetime_to_str(ts(0x24, 0x03, 0x15, 0x13, 0x45, 0x30, 32), out, 0);
  EXPECT_STREQ("24/03/15,13:45:30+32", out);
  // Form 0 is 20 characters and returns the terminator's address.
  EXPECT_EQ(out + 20, end);
  end = vant_sms_bcd_datetime_to_str(ts(0x24, 0x03, 0x15, 0x13, 0x45, 0x30, 32), out, 1);
  // Form 1 prefixes the century 20 and leaves out the zone, giving 19 characters.
  EXPECT_STREQ("2024,03,15,13,45,30", out);
  EXPECT_EQ(out + 19, end);
  vant_sms_bcd_date_to_str(ts(0x99, 0x12, 0x31, 0x23, 0x59, 0x59, -4), out);
  EXPECT_STREQ("99/12/31,23:59:59-04", out);
}

}  // namespace
