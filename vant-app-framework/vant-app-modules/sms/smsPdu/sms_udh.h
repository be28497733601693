// User-data header (TP-UDH): UDHL followed by information elements.
#pragma once

#include <cstdint>

#include "sms_user_data.h"

// header[0] is UDHL; length is UDHL + 1 as the TP-UD decoder passes it. Fills headers (7
// entries) and ud->num_headers with the valid elements: a bad element is left out, and a header
// whose elements do not add up to UDHL gives none. Returns UDHL, 255 when UDHL does not fit the
// length, 0 for a null argument.
int DecodeUserDataHeader(uint32_t length, const uint8_t *header, sms_ts_user_data *ud,
                         sms_ts_udh_ie *headers);
// Both take a pointer to the element's IEDL octet; IEDL + 1, or 0 for a bad element.
int sms_ts_decode_udh_concat_8(const uint8_t *iedl, sms_ts_udh_ie *ie);
int sms_ts_decode_udh_concat16(const uint8_t *iedl, sms_ts_udh_ie *ie);

// Writes UDHL at out[0] and the first min(count, 7) elements after it; returns UDHL.
uint8_t sms_ts_encode_user_data_header(int count, const sms_ts_udh_ie *headers, uint8_t *out);
// 0 without writing when count is 0, else sms_ts_encode_user_data_header.
uint8_t sms_ts_encode_udh_if_present(int count, const sms_ts_udh_ie *headers, uint8_t *out);
// Encoded size of the element, IEI and IEDL included; 0 for a null pointer.
uint8_t sms_ts_udh_ie_length(const sms_ts_udh_ie *ie);

// Element encoders: IEI, IEDL and data at out; the octets written.
uint8_t sms_ts_encode_udh_special_sm(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_text_formatting(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_pre_def_sound(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_user_def_sound(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_pre_def_anim(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_large_anim(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_small_anim(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_large_picture(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_small_picture(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_var_picture(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_user_prompt(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_eo(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_rfc822(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_nat_lang_ss(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_nat_lang_ls(const sms_ts_udh_ie *ie, uint8_t *out);
uint8_t sms_ts_encode_udh_other(const sms_ts_udh_ie *ie, uint8_t *out);
