// The compact message layer over the text view of a message: protocol switches, a whole 3GPP PDU
// built from a text and a destination, DELIVER and SUBMIT read back into text, the SMS service's
// API text sender, a self-test, a debug summary and two user-data length calculators.
#pragma once

#include <cstdint>

#include "sms_msg.h"
#include "sms_user_data.h"

// Concatenation of one part; all zero for a single message.
struct sms_ts_concat_info {
  uint8_t total;      // number of parts
  uint8_t seq;        // this part, from 1
  uint8_t ref;        // reference of the whole text
  uint8_t is_concat;  // non-zero: write a concatenation element
};

// Message kinds of the encoders.
enum {
  SMS_LAYER_DELIVER = 0,
  SMS_LAYER_SUBMIT = 1,
};

enum {
  SMS_LAYER_TEXT_MAX = 160,   // bytes of text an encoder takes
  SMS_LAYER_UD_MAX = 140,     // octets of user data
  SMS_LAYER_DEST_MAX = 18,    // destination characters, a leading '+' included
  SMS_LAYER_SC_DIGITS_MAX = 20,
  SMS_LAYER_ADDR_DIGITS_MAX = 20,  // digits of a numeric address the decoder reads
  SMS_SUMMARY_UD_SIZE = 212,
  SMS_SUMMARY_TEXT_SIZE = 24,
};

// The debug decoder's record; the caller fills pdu and pdu_len.
struct sms_ts_summary {
  uint8_t user_data[SMS_SUMMARY_UD_SIZE];
  char address[SMS_SUMMARY_TEXT_SIZE];
  char timestamp[SMS_SUMMARY_TEXT_SIZE];
  const uint8_t *pdu;
  uint32_t pdu_len;
  uint32_t ud_len;
  uint32_t non_7bit;  // the DCS alphabet is not the 7-bit default alphabet
  uint32_t deliver;   // 1 DELIVER, 0 SUBMIT
};

// Protocol 1 (3GPP), 2 (3GPP2) or 3 (cell broadcast) into out; -18 for any other. After any
// failure msg_type is SMS_MSG_INVALID.
int smsPdu_Decode(int32_t protocol, const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out);
// Protocol 1 or 2 into raw; -18 for any other. Protocol 2 uses text, destination, alphabet only.
int smsPdu_Encode(int32_t protocol, const uint8_t *text, uint32_t text_len, const char *dest,
                  int alphabet, int kind, const char *sc, sms_ts_raw_msg *raw,
                  sms_ts_concat_info concat);

// Service-centre field and TPDU of a DELIVER or SUBMIT (kind) with the text in alphabet 0 (GSM
// 7-bit through the Latin-1 table), 1 (8-bit) or 2 (UCS2): 0, -6, -9 or -18. Never writes past
// raw->data; len is set only on success.
int EncodeMessageGsm(const uint8_t *text, uint32_t text_len, const char *dest, int alphabet,
                     int kind, const char *sc, sms_ts_raw_msg *raw, sms_ts_concat_info concat);
// A DELIVER or SUBMIT of len bytes (service-centre field first) into the text view of out: 0,
// -6, -9, -18, or -23 when the PDU ends before a field.
int DecodeMessageGsm(const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out);

// One SUBMIT part for the API text sender: 7-bit text when is_7bit, else UCS2 pairs. On success
// the PDU goes to out when it fits *out_len bytes, *out_len becomes its length and 0 is returned;
// any failure returns 1 and leaves out untouched.
int vant_sms_encode_text_pdu(const char *dest, const uint8_t *text, uint32_t text_len, int is_7bit,
                             const char *sc, uint8_t *out, uint32_t *out_len,
                             sms_ts_concat_info concat);

// Summary of the 3GPP PDU named in s: 0, or 1 when it does not decode.
int SMS_Decode(sms_ts_summary *s);
// Encodes a fixed DELIVER and decodes it again; the outcome shows in the log only.
void vant_sms_encode_selftest(void);
void vant_sms_decode_selftest(const uint8_t *pdu, uint32_t len);

// Octets of the encoded user-data header (UDHL included), 0 without elements.
int sms_ts_udh_length(int count, const sms_ts_udh_ie *headers);
// Octets of the encoded user data with its header.
int sms_ts_user_data_length(const sms_ts_dcs *dcs, const sms_ts_user_data *ud);
