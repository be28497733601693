// Text conversion between the +CSCS character sets, raw 8-bit data, GSM septets and the
// phonebook alphabets, and the small text helpers around it.
#pragma once

#include <cstdint>

// Character-set identifiers; 0 to 3 are the index of the +CSCS choice ("IRA", "GSM", "UCS2",
// "HEX"), so the SMS service passes its setting straight through.
enum sms_alpha {
  ALPHA_IRA = 0,         // Latin-1 bytes, NUL-terminated
  ALPHA_GSM = 1,         // GSM default alphabet, '@' as 0xE6, extension as 0x1B pair
  ALPHA_UCS2 = 2,        // four hex digits a character
  ALPHA_HEX = 3,         // two hex digits a byte
  ALPHA_8BIT = 4,        // raw bytes, counted through out_max
  ALPHA_PBM_8BIT = 5,    // Latin-1 plus the Greek capitals at 0x80 + GSM code
  ALPHA_GSM_SEPTET = 6,  // septet values, '@' as 0x00 (output only)
  ALPHA_PBM_UCS2 = 7,    // raw UCS2, low byte first, ended by a zero unit
  ALPHA_MAX = 8,         // passes the range check; no conversion accepts it
};

// What one conversion counted, for its caller. Nothing carries over between calls.
struct sms_chset_counters {
  // '$' characters (GSM 0x02 shown as IRA) that the IRA to GSM rule turns back into 0x02
  // before it writes plain 0x24.
  uint16_t charater_flag;
  // Escape pairs written into ALPHA_GSM_SEPTET output.
  uint16_t gsm7_ext_count;
};

// Converts in_str (set in_char) into out_str (set out_char), at most out_max bytes including the
// terminator; toward ALPHA_GSM_SEPTET the caller provides one more byte per escape pair.
// drop_inconvertible non-zero writes a space for a character without counterpart, zero fails.
// Returns the position of the written terminator (its second byte for ALPHA_PBM_UCS2), or NULL.
// A full output ends the conversion successfully.
uint8_t *dsatutil_convert_chset(const uint8_t *in_str, uint32_t in_char, uint8_t *out_str,
                                uint32_t out_char, uint16_t out_max, uint8_t drop_inconvertible);
// The same with the caller's counters: charater_flag is read and lowered, gsm7_ext_count raised.
uint8_t *vant_sms_convert_chset(const uint8_t *in_str, uint32_t in_char, uint8_t *out_str,
                                uint32_t out_char, uint16_t out_max, uint8_t drop_inconvertible,
                                sms_chset_counters *counters);

// One GSM character to Latin-1 with the Greek capitals at 0x80 + code. On an escape pair *cursor
// moves to the pair's second byte.
void vant_sms_gsm_to_ira_special(const uint8_t **cursor, uint8_t *out);
// One Latin-1 byte to GSM; an extension character becomes 0x1B and its code, *cursor then
// pointing at the second byte.
void vant_sms_ira_to_gsm_special(uint8_t c, uint8_t **cursor);

// Copies the text between the opening and the closing double quote of in_str; 1 or 0.
int dsatutil_strip_quotes_out(const char *in_str, char *out_str, uint16_t out_size);

enum {
  DSAT_LIST_ENTRY = 8,  // bytes of one list entry
};
// Looks token up in list (entries of DSAT_LIST_ENTRY bytes, ended by an empty one). Mode 0:
// unquote when quoted; 1: must be quoted; 2: as given. 1 with *index set, 0 no match, 2 empty.
int dsatutil_srch_list(uint32_t *index, const char (*list)[DSAT_LIST_ENTRY], const char *token,
                       int mode);

// Writes value in radix (2 to 36; upper-case digits) with a terminator; returns the terminator.
char *psutil_itoa(uint32_t value, char *out, uint16_t radix);
// Parses text in radix into *result: 0 parsed, 1 no digit, 2 invalid or overflow.
int vant_sms_hex_to_bin(uint32_t *result, const char *text, uint16_t radix);

int vant_sms_strcasecmp(const char *a, const char *b);
// 16-bit units before the first zero unit.
int vant_sms_ucs2_strlen(const uint8_t *ucs2);
