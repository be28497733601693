// Hex fixtures for the codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Spaces are dropped before digits are paired, and an odd last digit is ignored, so "0A 1" gives
// {0x0A}. std::stoul throws when a pair starts with a non-hex character.
inline std::vector<uint8_t> sms_hex(const std::string &hex)
{
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ')
      digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string sms_to_hex(const uint8_t *data, size_t n)
{
  // Uppercase with no separators, so sms_to_hex(sms_hex("0a 1b")) gives "0A1B".
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; i++) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
  }
  return out;
}

inline std::string sms_to_hex(const std::vector<uint8_t> &v)
{
  return sms_to_hex(v.data(), v.size());
}
