// Test helpers for decoded messages: the texts a client would see of an address, a message text
// and its header elements.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "sms_test_util.h"
#include "vant_sms_codec.h"

// An address as message listings print it (dial text, IRA).
inline std::string sms_addr_text(const vant_sms_address &a, uint8_t *toa = nullptr)
{
  char out[SMS_ADDRESS_TEXT_SIZE] = {};
  uint8_t t = 0;
  if (!DecodeAddrToStr(a, out, &t, 0, sizeof(out), 1, ALPHA_IRA))
    return "<fail>";
  if (toa)
    *toa = t;
  return out;
}

// The message text as a client reading with +CSCS="IRA" gets it.
inline std::string sms_ud_text(const sms_ts_dcs &dcs, const sms_ts_user_data &ud)
{
  char in[SMS_MAX_UD_DATA + 1] = {};
  memcpy(in, ud.data, ud.data_len);
  char out[SMS_TEXT_OUT_MAX] = {};
  if (!DecodeData(in, ud.data_len, dcs.alphabet == SMS_ALPHABET_GSM7, out, ALPHA_IRA))
    return "<fail>";
  return out;
}

// The header elements in a short form: "c8 1 2/1", "c16 43981 2/1", "p16 2948>9200", "ie 10".
inline std::string sms_udh_text(const sms_ts_user_data &ud)
{
  std::string out;
  char b[64];
  for (int i = 0; i < ud.num_headers; i++) {
    const sms_ts_udh_ie &ie = ud.headers[i];
    if (ie.type == SMS_UDH_CONCAT_8)
      snprintf(b, sizeof(b), "c8 %u %u/%u", ie.u.concat_8.ref, ie.u.concat_8.total, ie.u.concat_8.seq);
    else if (ie.type == SMS_UDH_CONCAT_16)
      snprintf(b, sizeof(b), "c16 %u %u/%u", ie.u.concat_16.ref, ie.u.concat_16.total,
               ie.u.concat_16.seq);
    else if (ie.type == SMS_UDH_PORT_16)
      snprintf(b, sizeof(b), "p16 %u>%u", ie.u.port_16.orig_port, ie.u.port_16.dest_port);
    else if (ie.type == SMS_UDH_PORT_8)
      snprintf(b, sizeof(b), "p8 %u>%u", ie.u.port_8.orig_port, ie.u.port_8.dest_port);
    else if (ie.type == SMS_UDH_TEXT_FORMATTING)
      snprintf(b, sizeof(b), "fmt %u+%u%s", ie.u.text_formatting.start_pos,
               ie.u.text_formatting.text_len, ie.u.text_formatting.bold ? " bold" : "");
    else
      snprintf(b, sizeof(b), "ie %u", ie.type);
    out += (out.empty() ? "" : ",") + std::string(b);
  }
  return out;
}
