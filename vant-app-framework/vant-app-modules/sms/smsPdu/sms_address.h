// SMS addresses: the address record, the TP address field of a TPDU, dial strings typed by a
// client and the text that message listings show.
#pragma once

#include <cstdint>

enum {
  SMS_ADDRESS_MAX_DIGITS = 48,  // entries of vant_sms_address::digits
  SMS_ADDRESS_MAX_TP = 20,      // digits (or septets) a TP or RP address field carries
  SMS_ADDRESS_TP_MAX_OCTETS = 12,  // a numeric TP address field
  SMS_ADDRESS_ALPHA_MAX_OCTETS = 22,  // room an alphanumeric field may need
  SMS_ADDRESS_ALPHA_MAX_CHARS = 11,   // characters of an alphanumeric address (20 semi-octets)
  SMS_ADDRESS_NUMBER_MODE = 0x10000000,  // what vant_sms_str_to_addr stores in number_mode
};

// vant_sms_address::digit_mode
enum {
  SMS_DIGIT_MODE_4BIT = 0,  // semi-octet digit values 0 to 15
  SMS_DIGIT_MODE_GSM7 = 1,  // GSM default-alphabet septets (alphanumeric address)
};

// vant_sms_address::number_type (TS 23.040)
enum {
  SMS_NUMBER_UNKNOWN = 0,
  SMS_NUMBER_INTERNATIONAL = 1,
  SMS_NUMBER_NATIONAL = 2,
  SMS_NUMBER_NETWORK = 3,
  SMS_NUMBER_SUBSCRIBER = 4,
  SMS_NUMBER_ALPHANUMERIC = 5,
  SMS_NUMBER_ABBREVIATED = 6,
};

enum {
  SMS_NUMBER_PLAN_ISDN = 1,
};

struct vant_sms_address {
  int32_t digit_mode;   // SMS_DIGIT_MODE_4BIT or SMS_DIGIT_MODE_GSM7
  int32_t number_mode;  // not interpreted by the codec
  int32_t number_type;  // 0 to 7
  int32_t number_plan;  // 0 to 15
  uint8_t number_of_digits;
  uint8_t digits[SMS_ADDRESS_MAX_DIGITS];  // first digit first; not terminated
};

// Writes the TP address field; returns its octet count (2 or more) or 0. out holds
// SMS_ADDRESS_TP_MAX_OCTETS octets, SMS_ADDRESS_ALPHA_MAX_OCTETS for an alphanumeric address.
int EncodeAddress(const vant_sms_address *addr, uint8_t *out);
// Reads a TP address field; returns the octets it occupies or 0. The caller makes sure the
// field lies inside its buffer.
int DecodeAddress(const uint8_t *in, vant_sms_address *addr);

// Dial string to address. mode 1: text entry ("*", "#", "A" to "C"); any other mode:
// hexadecimal semi-octets. toa: decimal (mode 1) or hexadecimal type-of-address text, or none.
// 1 when every character was a digit of the repertoire, else 0.
int vant_sms_str_to_addr(vant_sms_address *addr, const char *dial, const char *toa, int mode);

// Address to text in the character set chset (9: no text); stores the type-of-address octet.
// dial_text 0 and ira_only 0 give the digit values in hexadecimal. Returns the end of the text,
// the output itself, or a null pointer on failure; never writes more than capacity bytes.
char *DecodeAddrToStr(vant_sms_address addr, char *out, uint8_t *toa, uint8_t ira_only,
                      uint16_t capacity, uint8_t dial_text, uint32_t chset);

// The characters of a sender name (a GSM 7-bit address) as big-endian UCS2 units, control
// characters as blanks so that a name cannot break the lines of an answer. Bytes written.
int vant_sms_alpha_to_ucs2(const vant_sms_address &addr, uint8_t *ucs2, int capacity);

// Small helpers.
uint8_t vant_sms_int_to_bcd(unsigned value);
int vant_sms_bcd_to_int(uint8_t bcd, uint8_t *value);
uint32_t vant_sms_copy_bounded(void *dst, uint32_t dst_len, const void *src, uint32_t src_len);
int vant_sms_dial_char_code(const char *c);
