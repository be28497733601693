// Hex with a blank between octets, as the wire format's examples are written.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "sms_test_util.h"
#include "vant_test_log.h"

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

// Each line part was logged at its level, and every message was followed by its "\r\n" line.
inline void expect_logged(const vant_test_log &log, const std::vector<std::pair<const char *, int>> &lines)
{
  for (const auto &l : lines)
    EXPECT_EQ(log.level_of(l.first), l.second) << l.first << "\n" << log.all();
  std::vector<std::string> texts = log.texts();
  EXPECT_EQ(2 * log.count("\r\n"), int(texts.size()));
  for (size_t i = 0; i + 1 < texts.size(); i += 2)
    EXPECT_EQ(texts[i + 1], "\r\n") << texts[i];
}
