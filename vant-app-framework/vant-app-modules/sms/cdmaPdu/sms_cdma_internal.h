// Shared by the 3GPP2 parser, writer and message layer.
#pragma once

#include "sms_ts_cdma.h"
#include "vant_log.h"

// Every codec message is followed by a line of its own holding only "\r\n", at the same level and
// under the same operation name. Helpers log under the name of the operation they serve.
#define SMS_CDMA_LOG_AS(name, level, ...)                                                         \
  do {                                                                                            \
    if (vant_log_enabled(level)) {                                                                \
      static const vant_log_desc sms_cdma_site_ = {__LINE__, VANT_LOG_DIAG_SSID,                  \
                                                   vant_log_mask(level), VANT_LOG_DIAG_FORMAT,    \
                                                   __FILE__};                                     \
      vant_log_emit(&sms_cdma_site_, level, name, __LINE__, __VA_ARGS__);                         \
      vant_log_emit(&sms_cdma_site_, level, name, __LINE__, "\r\n");                              \
    }                                                                                             \
  } while (0)
#define SMS_CDMA_LOG(level, ...) SMS_CDMA_LOG_AS(__func__, level, __VA_ARGS__)

const uint32_t SMS_CDMA_ADDRESS_BITS = SMS_CDMA_ADDRESS_FIELDS_SIZE * 8;
const uint32_t SMS_CDMA_USER_DATA_BITS = SMS_CDMA_USER_DATA_SIZE * 8;

// Bits per user-data character, 0 for an encoding the codec does not carry.
inline uint32_t sms_cdma_user_data_width(uint32_t encoding)
{
  switch (encoding) {
  case SMS_CDMA_ENC_OCTET:
    return 8;
  case SMS_CDMA_ENC_ASCII7:
    return 7;
  case SMS_CDMA_ENC_UNICODE:
    return 16;
  default:
    return 0;
  }
}
