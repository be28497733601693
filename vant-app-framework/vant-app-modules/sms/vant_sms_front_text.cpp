// Message content and addresses as the front end reads them: UTF-8 text, and 8-bit data as hex
// digits that decode back to its octets.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_abort.h"
#include "vant_hex.h"
#include "vant_log.h"
#include "vant_sms_codec.h"
#include "vant_sms_internal.h"

namespace {

char *dup_text(const char *text, size_t len)
{
  auto *out = static_cast<char *>(malloc(len + 1));
  VANT_CHECK_ALLOC(out);
  memcpy(out, text, len);
  out[len] = '\0';
  return out;
}

// UCS2 octets as a malloc'ed UTF-8 text, or NULL (logged) when they have no UTF-8 form.
char *ucs2_to_utf8(const uint8_t *ucs2, int32_t len)
{
  auto *text = static_cast<char *>(calloc(1, SMS_TEXT_OUT_MAX));
  VANT_CHECK_ALLOC(text);
  int32_t size = SMS_TEXT_OUT_MAX - 1;
  if (sms_ucs2_cvt2_utf8(ucs2, len, text, &size) != 0) {
    VANT_LOG(VANT_LOG_ERR, "sms_ucs2_cvt2_utf8 convert failed\r\n");
    free(text);
    return nullptr;
  }
  return text;
}

}  // namespace

char *vant_sms_get_content_data(const uint8_t *data, int32_t len, int32_t packed, int32_t alphabet)
{
  if (!data)
    return nullptr;
  int32_t n = len & 0xFF;
  if (alphabet == SMS_ALPHABET_GSM7 && packed) {
    // GSM characters go to Unicode directly, so that the Greek capitals, the euro sign and the
    // accented letters keep their identity.
    uint8_t ucs2[2 * 256];
    int32_t bytes = vant_sms_gsm7_to_ucs2(data, n, ucs2, sizeof ucs2);
    return bytes > 0 ? ucs2_to_utf8(ucs2, bytes) : dup_text("", 0);
  }
  if (alphabet == SMS_ALPHABET_GSM7) {
    std::vector<char> work(size_t(n) + 1, 0);
    memcpy(work.data(), data, size_t(n));
    char out[SMS_TEXT_OUT_MAX] = {0};
    char *end = DecodeData(work.data(), n, packed, out, 0);
    return end ? dup_text(out, size_t(end - out)) : nullptr;
  }
  if (alphabet == SMS_ALPHABET_UCS2)
    return ucs2_to_utf8(data, n);
  if (alphabet == SMS_ALPHABET_8BIT) {
    // Hex digits, as +CMGR shows such a message: raw octets would end at a zero and would not be
    // UTF-8.
    std::string hex(2 * size_t(n) + 1, '\0');
    int k = vant_bin_to_hexstr(data, unsigned(n), &hex[0], unsigned(hex.size()));
    return k >= 0 ? dup_text(hex.data(), size_t(k)) : nullptr;
  }
  VANT_LOG(VANT_LOG_ERR, "invalid alphabet=%d\r\n", alphabet);
  return nullptr;
}

std::string vant_sms_address_utf8(const vant_sms_address &addr)
{
  if (addr.digit_mode == SMS_DIGIT_MODE_GSM7) {
    uint8_t ucs2[2 * SMS_ADDRESS_MAX_DIGITS];
    int32_t bytes = vant_sms_alpha_to_ucs2(addr, ucs2, sizeof ucs2);
    char *text = bytes > 0 ? ucs2_to_utf8(ucs2, bytes) : nullptr;
    std::string out = text ? text : "";
    free(text);
    return out;
  }
  char out[SMS_ADDRESS_TEXT_SIZE] = {0};
  uint8_t toa = 0;
  if (!DecodeAddrToStr(addr, out, &toa, 0, SMS_ADDRESS_TEXT_SIZE, 1, ALPHA_IRA))
    out[0] = '\0';
  return out;
}
