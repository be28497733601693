// The TPDUs of TS 23.040 (DELIVER, SUBMIT, STATUS-REPORT, COMMAND) and the cell-broadcast page
// of TS 23.041. Decoders take the TPDU (first octet first) and its octet count and return 0 or a
// negative vant_sms_result; the variant has been zeroed by the caller.
#pragma once

#include <cstdint>

#include "sms_msg.h"

int DecodeDeliver(const uint8_t *tpdu, uint32_t n, vant_sms_deliver *deliver);
int DecodeSummit(const uint8_t *tpdu, uint32_t n, vant_sms_submit *submit);
int DecodeStatusReport(const uint8_t *tpdu, uint32_t n, vant_sms_status_report *report);
int DecodeCommand(const uint8_t *tpdu, uint32_t n, vant_sms_command *command);

// Encoders write at most capacity octets and store the TPDU length; 0 or a negative code.
int EncodeDeliver(uint8_t *out, uint32_t capacity, const vant_sms_deliver *deliver, uint32_t *len);
int EncodeSubmit(uint8_t *out, uint32_t capacity, const vant_sms_submit *submit, uint32_t *len);

// One cell-broadcast page into msg (msg_type and the cell_broadcast variant only).
int DecodeMessageGWCB(const uint8_t *page, uint32_t n, vant_sms_decoded_msg *msg);
