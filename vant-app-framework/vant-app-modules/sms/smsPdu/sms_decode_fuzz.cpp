// The first byte picks the direction (bit 0: received or mobile-originated) and the protocol
// (bit 1: point-to-point or cell broadcast); the rest is the PDU.
#include <cstdint>
#include <cstring>
#include <memory>

#include "vant_log.h"
#include "vant_sms_codec.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  vant_log_set_level(VANT_LOG_CRIT);  // refusals are expected here by the million
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1)
    return 0;
  int direction = (data[0] & 1) ? SMS_DIRECTION_MT : SMS_DIRECTION_MO;
  int protocol = (data[0] & 2) ? SMS_PROTOCOL_CB : SMS_PROTOCOL_3GPP;
  // An exact-size copy, so that a read past the PDU is caught.
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> pdu(new uint8_t[n ? n : 1]);
  memcpy(pdu.get(), data + 1, n);
  vant_sms_decoded_msg msg{};
  vant_sms_decode(direction, protocol, pdu.get(), static_cast<uint32_t>(n), &msg);
  return 0;
}
