// Decode, then encode whatever decoded into an output of the size the first byte picks, and decode
// that again: what was encoded decodes, and a record without header elements comes back the same.
// The first byte's bit 0 picks the direction; the rest is the PDU.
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
  int again_rc = vant_sms_decode(direction, SMS_PROTOCOL_3GPP, out.get(), len, &again);
  // A record without header elements (none sent, or none valid) says so, and comes back with the
  // same user data.
  const bool submit = msg.msg_type == SMS_MSG_SUBMIT;
  const sms_ts_user_data &ud = submit ? msg.submit.user_data : msg.deliver.user_data;
  if (ud.num_headers != 0)
    return 0;
  const sms_ts_user_data &ud2 = submit ? again.submit.user_data : again.deliver.user_data;
  bool udhi = submit ? msg.submit.udhi : msg.deliver.udhi;
  bool udhi2 = submit ? again.submit.udhi : again.deliver.udhi;
  if (again_rc != SMS_OK || again.msg_type != msg.msg_type || udhi || udhi2 || ud2.num_headers != 0 ||
      ud2.data_len != ud.data_len || memcmp(ud2.data, ud.data, ud.data_len) != 0)
    __builtin_trap();
  return 0;
}
