// Logical channels to card applications and APDUs on them, with the hex converters both
// directions use. All requests address UIM slot 1.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "vant_log.h"
#include "vant_usim_pal.h"

namespace {

// All requests address slot 1. Opening and closing a channel wait 1000 ms, an APDU 10000 ms.
// AID_BUF_SIZE has room for the longest AID that vant_usim_pal_open_channel lets through: 2 x
// QMI_UIM_AID_MAX_V01 hex digits, which the header gives as 32 bytes.
enum {
  UIM_SLOT_1 = 1,
  CHANNEL_TIMEOUT_MS = 1000,
  APDU_TIMEOUT_MS = 10000,
  AID_BUF_SIZE = 64,
  APDU_HEADER_SIZE = 4,  // CLA INS P1 P2
  SW1_MORE_DATA = 0x61,
};

// A response the modem delivers in pieces. Nothing in this adapter fills it: the modem interface
// here gives no piece indication, so a long response is refused at once (see send_apdu).
struct apdu_ind {
  std::mutex mu;
  int32_t total_length = 0;
  int32_t received_length = 0;
  uint8_t *apdu_data = nullptr;
};
// The object is reached only through a reference and is never deleted. No static destructor
// therefore runs on the mutex at exit.
apdu_ind &g_send_apdu_ind = *new apdu_ind;  // outlives every thread that may poll it

// The class byte of a GET RESPONSE on the channel: basic classes for 0-3, further ones above.
uint8_t get_response_class(uint8_t channel)
{
  // Channels 0-3 are used as the class byte as they are. Channels 4-19 map to 0x40-0x4F, the low
  // four bits holding channel - 4. For example, channel 2 gives 0x02, channel 5 gives 0x41 and
  // channel 19 gives 0x4F.
  return channel <= 3 ? channel : static_cast<uint8_t>(0x40 | ((channel - 4) & 0x0F));
}

}  // namespace

uint8_t uim_hexchar_to_bin(char ch)
{
  if (ch >= '0' && ch <= '9')
    return static_cast<uint8_t>(ch - '0');
  if (ch >= 'a' && ch <= 'f')
    return static_cast<uint8_t>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F')
    return static_cast<uint8_t>(ch - 'A' + 10);
  // A bad digit counts as nibble 0 instead of failing the conversion. The public entry points
  // reject non-hex text with uim_is_hexstring before converting.
  VANT_LOG(VANT_LOG_ERR, "ERROR to transfer hexchar to bin\n");
  return 0;
}

char uim_bin_to_hexchar(uint8_t value)
{
  // Masking to the low nibble keeps every byte value inside the 16 lower-case digits.
  return "0123456789abcdef"[value & 0x0F];
}

bool uim_is_hexstring(const char *text)
{
  size_t n = text ? strlen(text) : 0;
  // strspn counts the leading run of hex characters, so the text passes only when that run is the
  // whole text. An empty text passes (0 is even); a null text fails.
  return text && n % 2 == 0 && strspn(text, "0123456789abcdefABCDEF") == n;
}

uint16_t uim_hexstring_to_bin(const char *text, uint8_t *out, uint16_t size)
{
  if (!text || !out) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 0;
  }
  // The output is zeroed before the size check, so it is also all zeros when 0 is returned.
  memset(out, 0, size);
  uint16_t len = static_cast<uint16_t>(strlen(text));
  // Rounding up admits an odd digit count. For example, "ABC" has len 3, so need is 2 and the
  // bytes are 0xAB and 0xC0.
  uint16_t need = static_cast<uint16_t>((len + 1) / 2);
  if (need > size) {
    VANT_LOG(VANT_LOG_ERR, "Buffer is too small for conversion (0x%x < 0x%x)\n", size, need);
    return 0;
  }
  // Even positions fill the high nibble and odd positions the low one. The OR is enough only
  // because out was zeroed above.
  for (uint16_t i = 0; i < len; i++)
    out[i / 2] |= static_cast<uint8_t>(uim_hexchar_to_bin(text[i]) << (i % 2 ? 0 : 4));
  return need;
}

char *uim_alloc_bin_to_hexstring(const uint8_t *data, uint16_t count)
{
  if (!data) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return nullptr;
  }
  // calloc sizes the text exactly for 2 x count digits and a terminator. A count of 0 gives a
  // one-byte empty string.
  auto *text = static_cast<char *>(calloc(2u * count + 1, 1));
  if (!text)
    return nullptr;
  uim_bin_to_hexstring(data, count, text, static_cast<uint32_t>(2u * count + 1));
  return text;
}

void uim_bin_to_hexstring(const uint8_t *data, uint16_t count, char *out, uint32_t size)
{
  if (!data || !out) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return;
  }
  memset(out, 0, size);
  // The bound 2 * i + 2 < size keeps a byte free for the terminator. With size 5, two bytes become
  // four digits and out[4] stays 0. With size 2 * count + 1, as the allocating variant passes, all
  // count bytes fit.
  for (uint32_t i = 0; i < count && 2 * i + 2 < size; i++) {
    out[2 * i] = uim_bin_to_hexchar(data[i] >> 4);
    out[2 * i + 1] = uim_bin_to_hexchar(data[i] & 0x0F);
  }
}

int vant_apdu_ind_judge(void)
{
  std::lock_guard<std::mutex> lock(g_send_apdu_ind.mu);
  const apdu_ind &a = g_send_apdu_ind;
  // The response counts as done only once something has arrived and the received length has
  // reached the total. Nothing in this adapter sets received_length, so this returns -1.
  if (a.received_length != 0 && a.received_length >= a.total_length) {
    VANT_LOG(VANT_LOG_INFO, "apdu ind done.total_lenth:%d received_length:%d\r\n", a.total_length,
             a.received_length);
    return a.total_length;
  }
  VANT_LOG(VANT_LOG_INFO, "apdu ind is not done.total_lenth:%d received_length:%d\r\n", a.total_length,
           a.received_length);
  return -1;
}

int vant_apdu_ind_get(uint8_t *buf, int32_t size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "apdu_ind_buf invaild!\r\n");
    return -1;
  }
  std::lock_guard<std::mutex> lock(g_send_apdu_ind.mu);
  apdu_ind &a = g_send_apdu_ind;
  // At most size bytes are copied. The stored data is then freed and both lengths reset even when
  // it was cut short, so a second call copies nothing, and the result is 0 either way.
  int32_t n = a.total_length;
  if (size < n) {
    VANT_LOG(VANT_LOG_ERR, "apdu_ind buffer size:%d is less than g_send_apdu_ind.total_length buffer size:%d\r\n",
             size, a.total_length);
    n = size;
  }
  if (a.apdu_data && n > 0)
    memcpy(buf, a.apdu_data, static_cast<size_t>(n));
  free(a.apdu_data);
  a.apdu_data = nullptr;
  a.total_length = a.received_length = 0;
  return 0;
}

int vant_qmi_uim_open_channel(uint32_t slot, uint32_t aid_len, const uint8_t *aid, uint8_t *channel)
{
  // An empty AID with a null pointer is accepted and sent with aid_valid set and length 0. A
  // longer AID needs bytes to copy.
  if (aid_len > QMI_UIM_AID_MAX_V01 || (aid_len && !aid) || !channel)
    return -1;
  uim_open_logical_channel_req_msg_v01 req{};
  uim_logical_channel_resp_msg_v01 resp{};
  req.slot = slot;
  req.aid_valid = 1;
  req.aid_len = aid_len;
  if (aid_len)
    memcpy(req.aid, aid, aid_len);
  int rc = vant_usim_pal_send(QMI_UIM_OPEN_LOGICAL_CHANNEL_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                              CHANNEL_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error, open logical channel failed(error code:%d).\n", rc);
    return -1;
  }
  // A transport success is not enough: only a response carrying a channel id counts as an opened
  // channel.
  if (resp.channel_id_valid != 1) {
    VANT_LOG(VANT_LOG_ERR, "Error, can not get valid channel id\n");
    return -1;
  }
  *channel = resp.channel_id;
  return 0;
}

// Closes a channel by sending the logical-channel message with only the slot and the channel id
// filled in.
int vant_qmi_uim_logical_channel(uint32_t slot, uint8_t channel)
{
  uim_logical_channel_req_msg_v01 req{};
  uim_logical_channel_resp_msg_v01 resp{};
  req.slot = slot;
  req.channel_id_valid = 1;
  req.channel_id = channel;
  int rc = vant_usim_pal_send(QMI_UIM_LOGICAL_CHANNEL_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                              CHANNEL_TIMEOUT_MS);
  // The close succeeds only when both the transport code and the QMI result report success.
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, close logical channel failed(error code:%d).\n", rc);
    VANT_LOG(VANT_LOG_ERR, "Error, response.resp.result:%d.\n", static_cast<int>(resp.resp.result));
    return -1;
  }
  return 0;
}

int vant_qmi_uim_send_apdu_with_long_response(uint32_t slot, uint32_t len, const uint8_t *apdu, uint8_t channel,
                                              uint32_t *rsp_len, uint8_t *rsp, bool *long_response)
{
  if (!apdu || len > QMI_UIM_APDU_DATA_MAX_V01 || !rsp_len || !rsp || !long_response)
    return -1;
  // make_unique value-initializes both messages, so every optional field starts unset and the
  // response starts empty.
  auto req = std::make_unique<uim_send_apdu_req_msg_v01>();
  auto resp = std::make_unique<uim_send_apdu_resp_msg_v01>();
  req->slot = slot;
  req->apdu_len = len;
  memcpy(req->apdu, apdu, len);
  req->channel_id_valid = 1;
  req->channel_id = channel;
  req->procedure_bytes_valid = 1;
  req->procedure_bytes = 1;
  *long_response = false;
  *rsp_len = 0;
  int rc = vant_usim_pal_send(QMI_UIM_SEND_APDU_REQ_V01, req.get(), sizeof *req, resp.get(), sizeof *resp,
                              APDU_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error, send apdu failed(error code:%d).\n", rc);
    return -1;
  }
  // At most QMI_UIM_APDU_DATA_MAX_V01 bytes are copied. The caller's rsp must hold that many, and
  // vant_usim_pal_send_apdu allocates exactly that.
  if (resp->resp.result == QMI_RESULT_SUCCESS_V01 && resp->apdu_valid == 1) {
    *rsp_len = resp->apdu_len < QMI_UIM_APDU_DATA_MAX_V01 ? resp->apdu_len : QMI_UIM_APDU_DATA_MAX_V01;
    memcpy(rsp, resp->apdu, *rsp_len);
    return 0;
  }
  // A long response returns 0 with *long_response set and *rsp_len 0. Its total length and token
  // are only logged; nothing goes into g_send_apdu_ind.
  if (resp->resp.result == QMI_RESULT_FAILURE_V01 && resp->resp.error == QMI_ERR_APDU_LONG_RESPONSE_V01) {
    VANT_LOG(VANT_LOG_INFO, "long response valid:%d total_length:%d token:%u\n", resp->long_response_valid,
             resp->long_response.total_length, resp->long_response.token);
    *long_response = true;
    return 0;
  }
  VANT_LOG(VANT_LOG_ERR, "Error, Unexpected error type:%d.\r\n", static_cast<int>(resp->resp.error));
  return -1;
}

// The order of the checks fixes the result code. An absent or empty AID gives 3. Bad hex or an
// over-long AID gives -1, and in every case nothing is sent. For example, "A0000000871002" has 14
// digits and becomes 7 bytes.
int vant_usim_pal_open_channel(const char *aid_text, uint8_t *channel)
{
  if (!aid_text || !channel) {
    VANT_LOG(VANT_LOG_ERR, "Error,param is NULL\n");
    return 3;
  }
  // Refused before the request rather than sent as zero bytes or cut to the request's 32 bytes.
  if (aid_text[0] == '\0') {
    VANT_LOG(VANT_LOG_ERR, "Error, aid is empty\n");
    return 3;
  }
  if (!uim_is_hexstring(aid_text)) {
    VANT_LOG(VANT_LOG_ERR, "Error, aid is not an even number of hex digits\n");
    return -1;
  }
  // Because of this limit, the conversion below always fits the 64-byte buffer, and n is exactly
  // half the digit count.
  if (strlen(aid_text) > 2 * QMI_UIM_AID_MAX_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, aid longer than %d bytes\n", QMI_UIM_AID_MAX_V01);
    return -1;
  }
  uint8_t aid[AID_BUF_SIZE];
  uint16_t n = uim_hexstring_to_bin(aid_text, aid, sizeof aid);
  // Every failure of the open request collapses to -1.
  return vant_qmi_uim_open_channel(UIM_SLOT_1, n, aid, channel) == 0 ? 0 : -1;
}

int vant_usim_pal_close_channel(uint8_t channel)
{
  return vant_qmi_uim_logical_channel(UIM_SLOT_1, channel) == 0 ? 0 : -1;
}

int vant_usim_pal_send_apdu(uint8_t channel, const char *cmd, int32_t cmd_len, char *out, uint32_t out_size)
{
  if (!cmd || !out || out_size == 0) {
    VANT_LOG(VANT_LOG_ERR, "error, invalid parameter\r\n");
    return -1;
  }
  size_t text_len = strlen(cmd);
  // cmd_len is a cross-check: it must equal the text length exactly, so a negative value or a
  // shorter prefix is refused.
  if (cmd_len < 0 || text_len != static_cast<size_t>(cmd_len)) {
    VANT_LOG(VANT_LOG_ERR, "error, The input data length does not match the special length \r\n");
    return -1;
  }
  if (!uim_is_hexstring(cmd)) {
    VANT_LOG(VANT_LOG_ERR, "error, command is not an even number of hex digits\r\n");
    return -1;
  }
  if (text_len > 2 * QMI_UIM_APDU_DATA_MAX_V01) {
    VANT_LOG(VANT_LOG_ERR, "error, command longer than %d bytes\r\n", QMI_UIM_APDU_DATA_MAX_V01);
    return -1;
  }
  // Not even a header: nothing the card could take as a command.
  if (text_len < 2 * APDU_HEADER_SIZE) {
    VANT_LOG(VANT_LOG_ERR, "error, command shorter than its %d-byte header\r\n", APDU_HEADER_SIZE);
    return 3;
  }
  // Both buffers have the IDL maximum size. After the checks above, the conversion always fits,
  // and n is the digit count divided by two.
  auto apdu = std::make_unique<uint8_t[]>(QMI_UIM_APDU_DATA_MAX_V01);
  uint16_t n = uim_hexstring_to_bin(cmd, apdu.get(), QMI_UIM_APDU_DATA_MAX_V01);
  auto rsp = std::make_unique<uint8_t[]>(QMI_UIM_APDU_DATA_MAX_V01);
  uint32_t rsp_len = 0;
  bool long_response = false;
  if (vant_qmi_uim_send_apdu_with_long_response(UIM_SLOT_1, n, apdu.get(), channel, &rsp_len, rsp.get(),
                                                &long_response) != 0)
    return -1;
  // SW1 0x61: the card holds SW2 more bytes; one GET RESPONSE fetches them.
  if (!long_response && rsp_len >= 2 && rsp[rsp_len - 2] == SW1_MORE_DATA) {
    // GET RESPONSE: the channel's class byte, INS 0xC0, P1 and P2 zero, and SW2 as the expected
    // length. For example, on channel 5 a response ending 61 1A sends 41 C0 00 00 1A. The answer
    // overwrites rsp and rsp_len. Only one GET RESPONSE is sent, so a second 61xx reaches the
    // caller as it is.
    const uint8_t get[] = {get_response_class(channel), 0xC0, 0x00, 0x00, rsp[rsp_len - 1]};
    if (vant_qmi_uim_send_apdu_with_long_response(UIM_SLOT_1, sizeof get, get, channel, &rsp_len, rsp.get(),
                                                  &long_response) != 0)
      return -1;
  }
  // No piece of a long response ever arrives here: waiting for them would only block the SIM
  // thread.
  if (long_response) {
    VANT_LOG(VANT_LOG_ERR, "error, long response not supported\r\n");
    return -1;
  }
  // The whole answer with its terminator, or nothing.
  if (2 * static_cast<uint64_t>(rsp_len) + 1 > out_size) {
    VANT_LOG(VANT_LOG_ERR, "error, response of %u bytes does not fit\r\n", rsp_len);
    return -1;
  }
  std::unique_ptr<char, decltype(&free)> text(uim_alloc_bin_to_hexstring(rsp.get(), static_cast<uint16_t>(rsp_len)),
                                              free);
  if (!text)
    return -1;
  // out is written only here, so it keeps its earlier content on every failure path.
  memcpy(out, text.get(), 2 * rsp_len + 1);
  return 0;
}
