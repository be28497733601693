// The GSM 7-bit default alphabet of 3GPP TS 23.038 against Latin-1, shared by the converters.
#pragma once

#include <cstdint>

enum {
  SMS_GSM7_ESC = 0x1B,
  SMS_GSM7_NO_MAP = 0xFF,  // no Latin-1 counterpart (the Greek capitals)
  SMS_GSM7_AT_TEXT = 0xE6, // '@' in ALPHA_GSM text, where 0x00 would end the string
};

// GSM code to Latin-1; the Greek capitals give SMS_GSM7_NO_MAP, 0x1B gives 0x1B.
extern const uint8_t gsm7_to_ira_table[128];

// True for the ten Greek capitals (0x10, 0x12 to 0x1A).
inline bool sms_gsm7_is_greek(uint8_t code)
{
  return code == 0x10 || (code >= 0x12 && code <= 0x1A);
}

// The character at gsm (length values left, at least 1) as a Unicode code point, the Greek
// capitals and the extension table (euro sign, form feed) included; *consumed becomes 2 for an
// escape pair. An escape before a code the extension table leaves undefined gives the main
// table's character; one before a reserved code, or ending the text, gives a space.
uint16_t sms_gsm7_char_to_unicode(const uint8_t *gsm, int length, int *consumed);

// Whether the extension table defines the code after an escape, as a character, a control or a
// reserved code (0x1B: a further table). TS 23.038 6.2.1.1: a receiver shows the main table's
// character for any other code.
bool sms_gsm7_ext_defined(uint8_t code);

// Latin-1 character of an extension code (the code after an escape), 0 when it has none here.
uint8_t sms_gsm7_ext_to_ira(uint8_t code);
// Extension code of a Latin-1 character ('[' '\' ']' '^' '{' '|' '}' '~'), 0 when none.
uint8_t sms_ira_to_gsm7_ext(uint8_t c);
// GSM code of a Latin-1 byte from 0x80 up that the default alphabet holds, SMS_GSM7_NO_MAP when
// it holds none.
uint8_t sms_ira_high_to_gsm7(uint8_t c);

// Upper-case hex digit of the low four bits.
inline uint8_t sms_hex_digit(unsigned v)
{
  return static_cast<uint8_t>("0123456789ABCDEF"[v & 0xF]);
}
// Value of a hex digit of either case, -1 for any other character.
int sms_hex_value(uint8_t c);
