// The messages the simulated modem sent, decoded by our own codec.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem_ctl.h"
#include "sms_msg_test_util.h"

namespace e2e {

// Every message the simulated modem sent, oldest first, as hex.
inline std::vector<std::string> modem_sent()
{
  std::vector<std::string> out;
  std::string list = modem_get_list("sms_sent");
  for (size_t at = list.find('"'); at != std::string::npos; at = list.find('"', at)) {
    size_t end = list.find('"', at + 1);
    out.push_back(list.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return out;
}

// A sent message decoded; a failure of the test when it is no SMS-SUBMIT.
inline vant_sms_decoded_msg sent_submit(const std::string &hex)
{
  std::vector<uint8_t> raw;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    raw.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  vant_sms_decoded_msg m{};
  EXPECT_EQ(vant_sms_decode(SMS_DIRECTION_MO, SMS_PROTOCOL_3GPP, raw.data(), uint32_t(raw.size()), &m), 0) << hex;
  EXPECT_EQ(m.msg_type, SMS_MSG_SUBMIT) << hex;
  return m;
}

}  // namespace e2e
