// Fuzz target of the user-data layer: TP-UD of any content and length, any text in any pair of
// character sets and any UTF-8 or UCS2 input are handled without reading or writing outside the
// buffers their callers provide. Buffers are sized exactly so that the sanitizer sees any overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vant_log.h"
#include "vant_sms_codec.h"

namespace {

void user_data(const uint8_t *data, size_t size)
{
  if (size < 3)
    return;
  uint8_t dcs_octet = data[0];
  int udhi = data[1] & 1;
  int cscs = (data[1] >> 1) & 7;
  uint32_t udl = data[2];
  std::vector<uint8_t> ud_in(data + 3, data + size);
  sms_ts_dcs dcs{};
  DecodeDcs(&dcs_octet, &dcs);
  // The TPDU decoders hand over as many octets as TP-UDL says.
  size_t need = dcs.alphabet == SMS_ALPHABET_GSM7 ? (udl * 7 + 7) / 8 : udl;
  if (ud_in.size() < need || ud_in.empty())
    return;
  ud_in.resize(need ? need : 1);
  sms_ts_user_data ud;
  DecodeGwUserData(&dcs, udl, ud_in.data(), udhi, &ud);

  std::vector<char> text(ud.data, ud.data + ud.data_len);
  text.push_back('\0');
  std::vector<char> out(SMS_TEXT_OUT_MAX);
  DecodeData(text.data(), ud.data_len, dcs.alphabet == SMS_ALPHABET_GSM7, out.data(), cscs);

  std::vector<uint8_t> encoded(256, 0);
  if (ud.data_len <= 160)
    EncodeUserData(&dcs, &ud, encoded.data());
  sms_ts_user_data again{};
  vant_sms_encode_data(&again, reinterpret_cast<const char *>(ud_in.data()),
                       static_cast<int>(ud_in.size()), udhi ? 0x40 : -1, dcs_octet,
                       static_cast<uint32_t>(cscs));
}

void conversion(const uint8_t *data, size_t size)
{
  if (size < 4)
    return;
  uint32_t in_char = data[0] % (ALPHA_MAX + 2);
  uint32_t out_char = data[1] % (ALPHA_MAX + 2);
  uint16_t out_max = data[2];
  uint8_t drop = data[3] & 1;
  std::vector<uint8_t> in(data + 4, data + size);
  if (in_char == ALPHA_8BIT) {
    static const size_t kWidth[] = {1, 1, 4, 2, 1, 1, 1, 2, 1, 1};
    if (out_max == 0 || in.size() < (out_max - 1u) / kWidth[out_char])
      return;
  } else {
    // Raw UCS2 ends with a zero unit at an even offset.
    if (in.size() % 2)
      in.push_back(0);
    in.push_back(0);
    in.push_back(0);
  }
  // Toward septets the caller provides one byte more per escape pair.
  size_t room = out_char == ALPHA_GSM_SEPTET ? 2u * out_max : out_max;
  std::vector<uint8_t> out(room ? room : 1);
  sms_chset_counters counters{};
  vant_sms_convert_chset(in.data(), in_char, out.data(), out_char, out_max, drop, &counters);
}

void unicode(const uint8_t *data, size_t size)
{
  std::vector<char> utf8(data, data + size);
  utf8.push_back('\0');
  std::vector<uint8_t> ucs2(64);
  int32_t len = static_cast<int32_t>(ucs2.size());
  vant_utf8_char_count(utf8.data());
  vant_utf8_cvt2_ucs2(utf8.data(), ucs2.data(), &len);
  std::vector<char> back(65);
  int32_t back_len = 64;
  sms_ucs2_cvt2_utf8(data, static_cast<int32_t>(size), back.data(), &back_len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static bool quiet = (vant_log_set_level(4), true);
  (void)quiet;
  if (size < 1)
    return 0;
  switch (data[0] % 3) {
    case 0: user_data(data + 1, size - 1); break;
    case 1: conversion(data + 1, size - 1); break;
    default: unicode(data + 1, size - 1); break;
  }
  return 0;
}
