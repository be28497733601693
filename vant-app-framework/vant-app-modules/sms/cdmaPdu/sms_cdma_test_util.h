// Hex with a blank between octets, as the wire format's examples are written.
#pragma once

#include "sms_test_util.h"

inline std::string cdma_to_hex(const uint8_t *data, size_t len)
{
  std::string plain = sms_to_hex(data, len), out;
  for (size_t i = 0; i < plain.size(); i += 2)
    out += (i ? " " : "") + plain.substr(i, 2);
  return out;
}

inline std::string cdma_to_hex(const std::vector<uint8_t> &v)
{
  return cdma_to_hex(v.data(), v.size());
}
