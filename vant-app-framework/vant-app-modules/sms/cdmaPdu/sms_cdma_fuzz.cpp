// Fuzz target of the 3GPP2 decoder and the protocol switch: any input decodes without reading or
// writing outside it, and a successful decode leaves terminated texts and a length that fits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sms_cdma_message.h"
#include "sms_msg_layer.h"
#include "vant_log.h"

namespace {

void check(bool ok)
{
  if (!ok)
    abort();
}

template <size_t N>
void terminated(const char (&text)[N])
{
  check(memchr(text, '\0', N) != nullptr);
}

void check_text_view(const vant_sms_decoded_msg &m)
{
  if (m.msg_type == SMS_MSG_DELIVER) {
    terminated(m.deliver.address_text);
    terminated(m.deliver.timestamp_text);
    check(m.deliver.datalen <= sizeof m.deliver.text);
  } else if (m.msg_type == SMS_MSG_SUBMIT) {
    terminated(m.submit.address_text);
    check(m.submit.datalen <= sizeof m.submit.text);
  } else {
    abort();  // these layers produce nothing else on success
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  vant_log_set_level(4);  // keep the run quiet
  // An exact-size copy, so that the sanitizer sees a read past the end.
  std::vector<uint8_t> pdu(data, data + size);
  const uint8_t *p = pdu.empty() ? nullptr : pdu.data();
  uint32_t len = uint32_t(pdu.size());

  sms_ts_cdma_msg record;
  check(ReadParameters(p, len, &record) == 0);

  vant_sms_decoded_msg msg;
  memset(&msg, 0, sizeof msg);
  if (DecodeMessageCdma(p, len, &msg) == 0)
    check_text_view(msg);
  for (int32_t protocol : {SMS_PROTOCOL_3GPP, SMS_PROTOCOL_3GPP2}) {
    memset(&msg, 0, sizeof msg);
    if (smsPdu_Decode(protocol, p, len, &msg) == 0)
      check_text_view(msg);
    else
      check(msg.msg_type == SMS_MSG_INVALID);
  }
  return 0;
}
