// TP-DCS, GSM 7-bit packing and TP-UDL/TP-UD, and message text in the +CSCS character set.
#pragma once

#include <cstdint>

#include "sms_user_data.h"

// TP-DCS of a received message. 1, or 0 for a null pointer.
int DecodeDcs(const uint8_t *dcs_octet, sms_ts_dcs *dcs);
// DCS value of outgoing parameters (low 8 bits count); returns dcs.
sms_ts_dcs *sms_ts_decode_dcs_byte(sms_ts_dcs *dcs, int value);
// Writes the TP-DCS octet of an outgoing TPDU; returns 1.
int sms_ts_encode_dcs_byte(const sms_ts_dcs *dcs, uint8_t *out);
// 0 7-bit, 1 8-bit, 2 UCS2, 3 reserved alphabet, -6 unsupported group.
int DetermineEncoding(uint8_t tp_dcs);

// Packs count septet values behind fill_bits fill bits (the first octet is ORed, the caller
// zeroes out). Returns the octets written, the shared first octet included.
uint16_t sms_ts_pack_gw_7_bit_chars(const uint8_t *in, uint32_t count, uint32_t fill_bits,
                                    uint32_t out_max, uint8_t *out);
// Unpacks count characters; first_bits: 0 no fill, 7 one fill bit, b (1 to 6) 8 - b fill bits.
// Returns the packed octets consumed (modulo 256).
uint8_t unpack_gw_7_bit_chars(const uint8_t *in, int count, int out_max, int first_bits,
                              uint8_t *out);
// Packed septets straight to Latin-1 text (no terminator): characters written, -9 when full.
int vant_sms_gsm7_to_8bit(const uint8_t *packed, int septets, char *out, int out_max);

// Writes TP-UDL and TP-UD (out zeroed beforehand); octets written modulo 256, 0 on failure.
uint8_t EncodeUserData(const sms_ts_dcs *dcs, const sms_ts_user_data *ud, uint8_t *out);
// Decodes TP-UD of TP-UDL udl into ud (zeroed first). Octets consumed; 0 for a null argument,
// an empty or too long TP-UD; 255 when the header does not fit.
int DecodeGwUserData(const sms_ts_dcs *dcs, uint32_t udl, const uint8_t *user_data, int udhi,
                     sms_ts_user_data *ud);

enum {
  SMS_TEXT_OUT_MAX = 641,  // 160 characters as UCS2 hex text and a terminator
};
// Decoded user data to text in the +CSCS set cscs; a 7-bit text is rewritten in place (length + 1
// writable bytes). Returns the output's terminator, or NULL.
char *DecodeData(char *text, int length, int is_7bit, char *out, int cscs);
// GSM values (an escape pair for an extension character) as big-endian UCS2, two bytes a
// character: the Greek capitals and the euro sign keep their identity. As many whole characters
// as capacity bytes hold; the bytes written.
int vant_sms_gsm7_to_ucs2(const uint8_t *gsm, int length, uint8_t *ucs2, int capacity);
// Text in the +CSCS set (or hex octets) to ud->data and ud->data_len. 1 or 0. A negative
// first_octet means none is given.
int vant_sms_encode_data(sms_ts_user_data *ud, const char *text, int text_len, int first_octet,
                         int dcs, uint32_t cscs);
