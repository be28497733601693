// Time stamps and validity periods of TPDUs, and their text form.
#pragma once

#include <cstdint>

// Packed BCD fields, tens digit in the high nibble; the zone in quarter hours (-48 to 56). The
// same record serves as a duration: year 0 or 1, the rest packed BCD counts, zone 0.
struct sms_ts_timestamp {
  uint8_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  int8_t timezone;
};

// sms_ts_enhanced_vp::evp_format
enum {
  SMS_EVP_NONE = 0,
  SMS_EVP_RELATIVE = 1,   // one relative TP-VP octet
  SMS_EVP_SECONDS = 2,    // 0 to 255 seconds
  SMS_EVP_HHMMSS = 3,     // semi-octets hh mm ss
};

struct sms_ts_enhanced_vp {
  uint8_t extension;
  uint8_t single_shot;
  uint8_t extension_octet;
  int32_t evp_format;
  sms_ts_timestamp time;
};

// sms_ts_validity::format, the TP-VPF value
enum {
  SMS_VPF_NONE = 0,
  SMS_VPF_ENHANCED = 1,
  SMS_VPF_RELATIVE = 2,
  SMS_VPF_ABSOLUTE = 3,
};

enum {
  SMS_TIMESTAMP_OCTETS = 7,
  SMS_TIME_TEXT_SIZE = 21,
};

struct sms_ts_validity {
  int32_t format;
  union {
    sms_ts_timestamp time;        // relative duration or absolute time
    sms_ts_enhanced_vp enhanced;  // SMS_VPF_ENHANCED
  };
};

int EncodeTimestamp(const sms_ts_timestamp *ts, uint8_t *out);
int DecodeTimestamp(const uint8_t *in, sms_ts_timestamp *ts);
uint8_t EncodeRelativeTime(const sms_ts_timestamp *duration);
void DecodeRelativeTime(uint8_t vp, sms_ts_timestamp *duration);
int EncodeEvpRelTime(const sms_ts_timestamp *duration, uint8_t *out);
int DecodeEvpRelTime(const uint8_t *in, sms_ts_timestamp *duration);
int EncodeEnhancedVp(const sms_ts_enhanced_vp *evp, uint8_t *out);
int DecodeEnhancedVp(const uint8_t *in, sms_ts_enhanced_vp *evp);
int EncodeGwValidity(const sms_ts_validity *validity, uint8_t *out);
int DecodeGwValidity(const uint8_t *in, sms_ts_validity *validity);

// +CSMP first octet and validity value (negative: none) into a validity record; 1 accepted.
int vant_sms_vp_to_str(int fo, int vp, sms_ts_validity *validity);
// "yy/MM/dd,hh:mm:ss+zz" (form 0) or "20yy,MM,dd,hh,mm,ss"; out holds SMS_TIME_TEXT_SIZE.
// Returns the terminator's position.
char *vant_sms_bcd_datetime_to_str(sms_ts_timestamp ts, char *out, int form);
char *vant_sms_bcd_date_to_str(sms_ts_timestamp ts, char *out);
