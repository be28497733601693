// 3GPP2 message layer: a transport-layer PDU into the text view of vant_sms_decoded_msg, and a
// text with a DTMF destination into a mobile-originated submit PDU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sms_msg.h"
#include "sms_ts_cdma.h"

enum {
  // Address characters kept of a 3GPP2 address: one place of address_text stays the terminator.
  SMS_CDMA_ADDRESS_TEXT_MAX = SMS_ADDRESS_TEXT_SIZE - 1,
  SMS_CDMA_DEST_MAX = 25,       // destination characters an encoded message carries
  SMS_CDMA_TEXT_7BIT_MAX = 160, // characters of 7-bit text
  SMS_CDMA_TEXT_OCTETS_MAX = 140,
};

// Deliver (msg_type 0) or submit (msg_type 1) into the text view of out: 0, -6, -9 or -18. Without
// Bearer Data or Message Identifier out is left untouched; otherwise it is zeroed and msg_type is
// set only on success.
int DecodeMessageCdma(const uint8_t *pdu, uint32_t len, vant_sms_decoded_msg *out);
// A submit to dest (DTMF characters "1234567890*#ABC", a leading '+' skipped) with the text in
// alphabet 0 (7-bit), 1 (8-bit) or 2 (UCS2, big-endian pairs): 0, -6 or -9.
int EncodeMessageCdma(const uint8_t *text, uint32_t text_len, const char *dest, int alphabet,
                      sms_ts_raw_msg *raw);

// The address as text into text (SMS_ADDRESS_TEXT_SIZE characters, zeroed by the caller; no
// terminator is written): 0, -6 or -9. Characters before a failure stay.
int DecodeAddressParameter(const sms_ts_cdma_address *addr, char *text);
// The user data as text, its length in bytes and its format (1 7-bit, 2 octets, 3 UCS2): 0, -6, -9.
int GetCdmaMessageData(const sms_ts_cdma_msg *msg, uint8_t *text, uint32_t *length, uint32_t *format);
