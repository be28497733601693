// Shared by the 3GPP2 parser, writer and message layer.
#pragma once

#include <cstddef>
#include <cstring>

#include "sms_log_as.h"
#include "sms_ts_cdma.h"

// Messages go out under the name of the operation that raises them.
#define SMS_CDMA_LOG(level, ...) SMS_LOG_AS(level, __func__, __VA_ARGS__)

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

// Copies nbits bits from r to w, in 16-bit steps: a run of fields moves as one bit string.
void sms_cdma_copy_bits(sms_ts_cdma_reader *r, sms_ts_cdma_writer *w, uint32_t nbits);

// Clears a record through the C library's memset. For a few hundred bytes the compiler's inline
// string fill starts slowly, and the parser clears one record per message.
inline void sms_cdma_clear(void *record, size_t size)
{
  static void *(*const volatile fill)(void *, int, size_t) = memset;
  fill(record, 0, size);
}
