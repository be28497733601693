// Modem NV items by path and by number.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "vant_hex.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"

namespace {

// g_read_word is shared by every by-number read request in the process. Both it and its setter and
// getter are serialised by g_word_mu.
std::mutex g_word_mu;
char g_read_word[VANT_M2M_NVRW_DATA_MAX_V01] = VANT_M2M_NVRW_READ_WORD_DEFAULT;  // under g_word_mu

bool path_ok(const char *path)
{
  // The scan stops at MAX + 1 characters. A path of exactly VANT_M2M_NV_PATH_MAX_V01 characters
  // passes, and one character more fails.
  return path && strnlen(path, VANT_M2M_NV_PATH_MAX_V01 + 1) <= VANT_M2M_NV_PATH_MAX_V01;
}

// One by-number request; the response's data length is held to its field. 0 or -1.
int nvrw(const vant_m2m_nvrw_req_msg_v01 &req, vant_m2m_nvrw_resp_msg_v01 &resp)
{
  // Only a ready client is used; this path never creates one.
  qmi_client_type client = vant_m2m_client_ready();
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "m2m qmi not initialized!\n");
    return -1;
  }
  // Cleared before the send, so no value from an earlier call can survive into this one.
  resp = vant_m2m_nvrw_resp_msg_v01{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_NVRW_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_NVRW_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    return -1;
  }
  // Holding data_len to the field lets callers use it directly as a loop bound over resp.data.
  resp.data_len = std::min<uint32_t>(resp.data_len, sizeof resp.data);
  return 0;
}

// A read request: the operation, the item and the read word with its NUL.
vant_m2m_nvrw_req_msg_v01 read_request(uint8_t op, uint32_t nv_id)
{
  vant_m2m_nvrw_req_msg_v01 req{};
  req.operation = op;
  req.nv_item = nv_id;
  std::lock_guard<std::mutex> lock(g_word_mu);
  // Copies the word with its NUL. The setter keeps the word shorter than g_read_word, so the
  // terminator always exists.
  memcpy(req.data, g_read_word, strlen(g_read_word) + 1);
  return req;
}

}  // namespace

// No NUL is written, so out must have room for 2 x count characters. For example, {0x0A, 0xFF}
// gives "0AFF".
void vant_m2m_hex_text(const uint8_t *bytes, uint32_t count, char *out)
{
  for (uint32_t i = 0; i < count; i++) {
    out[2 * i] = vant_hex_digit_char(bytes[i] >> 4);
    out[2 * i + 1] = vant_hex_digit_char(bytes[i] & 0x0f);
  }
}

int vant_m2m_pal_set_nvrw_read_word(const char *word)
{
  // strnlen is bounded by the buffer, so a word with no NUL inside that size gives n == sizeof
  // g_read_word and is refused. A refused word leaves the current one unchanged.
  size_t n = word ? strnlen(word, sizeof g_read_word) : 0;
  if (n == 0 || n >= sizeof g_read_word) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return 3;
  }
  std::lock_guard<std::mutex> lock(g_word_mu);
  memcpy(g_read_word, word, n + 1);
  return 0;
}

int vant_m2m_pal_get_nvrw_read_word(char *buf, size_t size)
{
  std::lock_guard<std::mutex> lock(g_word_mu);
  size_t n = strlen(g_read_word);
  // The buffer must hold the word plus its NUL; "nvget" needs size 6, and size 5 returns 3.
  if (!buf || size <= n)
    return 3;
  memcpy(buf, g_read_word, n + 1);
  return 0;
}

int vant_m2m_pal_read_nv_by_path(const char *path, void *buf, uint32_t *len, int text)
{
  // Every argument is checked before the lazy client is fetched, so a bad call never creates the
  // client.
  if (!buf || !len || !path_ok(path)) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_read_nv_item_req_msg_v01 req{};
  // A path that fills the field exactly is copied with no NUL. Shorter paths are ended by the
  // zeroed request.
  memcpy(req.item_file_path, path, strnlen(path, sizeof req.item_file_path));
  VANT_LOG(VANT_LOG_WARN, "item_file_path: %s!\n", path);
  vant_m2m_read_nv_item_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_READ_NV_ITEM_REQ_V01", rc, resp.resp) != 0)
    return -1;
  uint32_t n = std::min<uint32_t>(resp.data_len, sizeof resp.data);
  if (n == 0) {
    *len = 0;
    return 0;
  }
  VANT_LOG(VANT_LOG_WARN, "Receive nv value len %d\n", int(n));
  // *len is the capacity on input. Text mode doubles the length, so a 10-byte item needs 20. When
  // the result does not fit, buf and *len are left untouched and -1 is returned.
  uint32_t out_len = text == 1 ? 2 * n : n;
  if (out_len > *len) {
    VANT_LOG(VANT_LOG_ERR, "nv item of %u bytes does not fit in %u\n", out_len, *len);
    return -1;
  }
  // Neither form adds a NUL, and *len reports the bytes written. An empty item only sets *len to
  // 0.
  if (text == 1)
    vant_m2m_hex_text(resp.data, n, static_cast<char *>(buf));
  else
    memcpy(buf, resp.data, n);
  *len = out_len;
  return 0;
}

int vant_m2m_pal_write_nv_by_path(const char *path, const void *data, uint32_t len)
{
  vant_m2m_write_nv_item_req_msg_v01 req{};
  if (!data || !path_ok(path) || len > sizeof req.data) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  memcpy(req.item_file_path, path, strnlen(path, sizeof req.item_file_path));
  VANT_LOG(VANT_LOG_WARN, "item_file_path: %s!\n", path);
  // With len 0, data_len and data keep their zeroed values, so the modem receives an empty item.
  if (len != 0) {
    req.data_len = len;
    memcpy(req.data, data, len);
  }
  VANT_LOG(VANT_LOG_WARN, "content len = %d\n", int(len));
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  return vantQmi_CheckResponse("QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01", rc, resp.resp) == 0 ? 0 : -1;
}

// buf receives 2 x data_len hex digits with no NUL. When the response has no valid data or the
// data is empty, 0 is returned and buf is left as it was.
int vant_m2m_pal_read_nv_by_nvid(uint8_t op, uint32_t nv_id, char *buf)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  vant_m2m_nvrw_resp_msg_v01 resp;
  if (nvrw(read_request(op, nv_id), resp) != 0)
    return -1;
  if (resp.data_valid != 1 || resp.data_len == 0)
    return 0;
  VANT_LOG(VANT_LOG_WARN, "Receive nv value len %d\n", int(resp.data_len));
  vant_m2m_hex_text(resp.data, resp.data_len, buf);
  return 0;
}

// A null buf is accepted: the request is still sent and 0 returned. strncpy stops at the first NUL
// and pads with NULs up to data_len. Data with no NUL inside data_len gets no terminator.
int vant_m2m_pal_read_nvstr_by_nvid(uint8_t op, uint32_t nv_id, char *buf)
{
  vant_m2m_nvrw_resp_msg_v01 resp;
  if (nvrw(read_request(op, nv_id), resp) != 0)
    return -1;
  if (resp.data_valid == 1 && resp.data_len != 0 && buf)
    strncpy(buf, reinterpret_cast<const char *>(resp.data), resp.data_len);
  return 0;
}

int vant_m2m_pal_write_nv_by_nvid(uint8_t op, uint32_t nv_id, const void *data, uint32_t len)
{
  if (!data) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  // Needs a client that is already ready; it does not create one. The length check that follows
  // still runs before anything is sent.
  if (!vant_m2m_client_ready())
    return -1;
  vant_m2m_nvrw_req_msg_v01 req{};
  req.operation = op;
  req.nv_item = nv_id;
  if (len == 0 || len > sizeof req.data) {
    VANT_LOG(VANT_LOG_ERR, "Invalid input\n");
    return -1;
  }
  memcpy(req.data, data, len);
  VANT_LOG(VANT_LOG_WARN, "nv item %u, len = %u\n", nv_id, len);
  vant_m2m_nvrw_resp_msg_v01 resp;
  return nvrw(req, resp);
}
