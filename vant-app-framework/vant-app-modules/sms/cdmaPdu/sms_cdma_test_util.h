// Helpers of the 3GPP2 codec tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Bytes from hex text; blanks are ignored.
inline std::vector<uint8_t> cdma_hex(const std::string &text)
{
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : text)
    if (c != ' ')
      digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string cdma_to_hex(const uint8_t *data, size_t len)
{
  static const char digit[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < len; i++) {
    if (i)
      out += ' ';
    out += digit[data[i] >> 4];
    out += digit[data[i] & 15];
  }
  return out;
}

inline std::string cdma_to_hex(const std::vector<uint8_t> &v)
{
  return cdma_to_hex(v.data(), v.size());
}
