// Decode, then encode whatever decoded into an output of the size the first byte picks, and decode
// that again. The first byte's bit 0 picks the direction; the rest is the PDU.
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
  if (size < 2)
    return 0;
  int direction = (data[0] & 1) ? SMS_DIRECTION_MT : SMS_DIRECTION_MO;
  uint32_t out_size = 256u - (data[0] >> 1);
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> pdu(new uint8_t[n]);
  memcpy(pdu.get(), data + 1, n);
  vant_sms_decoded_msg msg{};
  if (vant_sms_decode(direction, SMS_PROTOCOL_3GPP, pdu.get(), static_cast<uint32_t>(n), &msg) != SMS_OK)
    return 0;
  std::unique_ptr<uint8_t[]> out(new uint8_t[out_size]);
  uint32_t len = 0;
  if (vant_sms_encode(SMS_PROTOCOL_3GPP, out.get(), out_size, &msg, &len) != SMS_OK)
    return 0;
  if (len > out_size)
    __builtin_trap();
  vant_sms_decoded_msg again{};
  vant_sms_decode(direction, SMS_PROTOCOL_3GPP, out.get(), len, &again);
  return 0;
}
