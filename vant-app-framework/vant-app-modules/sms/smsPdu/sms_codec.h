// The codec's entry points: the SMS service decodes stored, new and routed messages, encodes
// text-mode messages and stores PDU-mode input through these four calls.
#pragma once

#include <cstdint>

#include "sms_msg.h"

// direction: SMS_DIRECTION_MT for a received message, any other value mobile-originated.
int vant_sms_decode(int32_t direction, int32_t protocol, const uint8_t *pdu, uint32_t len,
                    vant_sms_decoded_msg *out);
// A DELIVER or SUBMIT as service-centre address and TPDU; never writes past size.
int vant_sms_encode(int32_t protocol, uint8_t *out, uint32_t size, const vant_sms_decoded_msg *msg,
                    uint32_t *out_len);
// The service-centre address of sc, then the tpdu_octets octets that tpdu_hex spells.
int vant_sms_encode_pdu(uint8_t *out, uint32_t size, const vant_sms_address *sc,
                        const char *tpdu_hex, int32_t tpdu_octets, int32_t *out_len);
// The +CSMP values on a DELIVER or SUBMIT; fo negative: not set.
int vant_sms_fill_pdu_fields(vant_sms_decoded_msg *msg, int32_t fo, int32_t pid, int32_t dcs,
                             int32_t vp);
