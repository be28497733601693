// Identity of the modem read through DMS: manufacturer, revision, MSISDN, model, factory serial
// number, hardware version, manufacturer name.
#include <algorithm>
#include <cstring>

#include "qmi_dms_v01.h"
#include "vant_device_pal.h"
#include "vant_device_pal_internal.h"
#include "vant_pal_tmp_file.h"
#include "vant_log.h"

namespace {

// Copies the text of a fixed answer field (NUL inside the field or not) into buf, at most
// size - 1 characters, so that a zero-filled buffer stays terminated.
void copy_text(char *buf, int size, const char *text, size_t field)
{
  // A size of 0 or less leaves buf untouched.
  if (size <= 0)
    return;
  // Example: a field holding "MODEM1" with no NUL, size 4: strnlen stops at the field end, the min
  // gives 3, "MOD" is copied, and buf[3] keeps the caller's zero.
  size_t n = std::min(strnlen(text, field), static_cast<size_t>(size - 1));
  memcpy(buf, text, n);
}

// The byte count of a length-prefixed answer, never beyond its field.
size_t field_len(uint32_t len, size_t field)
{
  // Example: a reported length of 300 for a 256-byte field gives 256, so a bad length never reads
  // past the field.
  return std::min(static_cast<size_t>(len), field);
}

template <typename Resp>
int dms_get(unsigned msg_id, Resp &resp, const void *req = nullptr, unsigned req_len = 0)
{
  // Zeroed first, so resp.error is defined when a failed send is logged with it.
  memset(&resp, 0, sizeof resp);
  return vant_dms_send(msg_id, req, req_len, &resp, sizeof resp, VANT_DMS_TIMEOUT_MS);
}

}  // namespace

// A transport failure returns -1 here, not the transport code as the revision and MSISDN getters
// do.
int vant_device_pal_get_mfr(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return -1;
  }
  dms_get_device_mfr_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_DEVICE_MFR_REQ_V01, resp);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, dms get mfr\n");
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "mfr info is invaild\r\n");
    return -1;
  }
  copy_text(buf, size, resp.device_manufacturer, sizeof resp.device_manufacturer);
  return 0;
}

// A missing buffer gives 3, a transport failure its own code, and a refusal -1.
int vant_qmi_dms_get_device_rev_id(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "revision NULL pointer\r\n");
    return 3;
  }
  dms_get_device_rev_id_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_DEVICE_REV_ID_REQ_V01, resp);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    return rc;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "revision info is invaild!\r\n");
    return -1;
  }
  copy_text(buf, size, resp.device_rev_id, sizeof resp.device_rev_id);
  return 0;
}

int vant_device_pal_get_revid(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\r\n");
    return -1;
  }
  // Any non-zero result becomes -1, including 3 and transport codes.
  if (vant_qmi_dms_get_device_rev_id(buf, size) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms get revid\r\n");
    return -1;
  }
  // The whole buffer, size bytes, goes to the file, trailing zeros included. An empty revision
  // writes nothing.
  if (size > 0 && buf[0] != '\0')
    vant_pal_write_tmp_file("/tmp/revid", buf, static_cast<size_t>(size));
  return 0;
}

int vant_deivce_pal_get_msisdn(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  dms_get_msisdn_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_MSISDN_REQ_V01, resp);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, get msisdn failed.\n");
    // The transport code is passed through to the caller.
    return rc;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "msisdn info is invaild\r\n");
    return -1;
  }
  copy_text(buf, size, resp.voice_number, sizeof resp.voice_number);
  // Prints buf as a C string, so it relies on the zero-filled buffer the header asks callers for.
  VANT_LOG(VANT_LOG_DEBUG, "msisdn:%s\n", buf);
  return 0;
}

int vant_device_pal_get_model(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return -1;
  }
  dms_get_model_id_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_MODEL_ID_REQ_V01, resp);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, dms get modelid\n");
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "modelid info is invaild\r\n");
    return -1;
  }
  char text[128] = {0};
  // The model is length-prefixed, so it is staged in a zeroed buffer to give the log and copy_text
  // terminated text.
  memcpy(text, resp.model_id, field_len(resp.model_id_len, sizeof resp.model_id));
  VANT_LOG(VANT_LOG_INFO, "modelid:%s.\n", text);
  copy_text(buf, size, text, sizeof text);
  return 0;
}

int vant_device_pal_get_fsn(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    // A missing buffer gives 3 here, unlike the manufacturer and model getters, which give -1.
    return 3;
  }
  dms_get_factory_sn_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_FACTORY_SN_REQ_V01, resp);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, dms get fsn\n");
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    // Nothing of the caller's buffer is published: it may hold an older number.
    VANT_LOG(VANT_LOG_ERR, "factory serial number info is invaild\r\n");
    return -1;
  }
  // A successful answer with size 0 or less returns 0 with nothing copied and no file written.
  if (size <= 0)
    return 0;
  // The last byte stays the caller's terminator: the number may be longer than the buffer.
  size_t n = std::min(field_len(resp.factory_sn_len, sizeof resp.factory_sn),
                      static_cast<size_t>(size - 1));
  memcpy(buf, resp.factory_sn, n);
  // The file is written only when the copied number starts with a non-zero byte. It always
  // receives size bytes.
  if (buf[0] != '\0')
    vant_pal_write_tmp_file("/tmp/cfsn", buf, static_cast<size_t>(size));
  return 0;
}

int vant_device_pal_set_fsn(const char *data, int len)
{
  // Runs before the argument check, so a DMS client is created even for a call that is then
  // refused with 3.
  vant_qmi_dms_init();
  if (!data || len <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  dms_set_factory_sn_req_msg_v01 req{};
  // The length field carries len as given, while the copy stops at the size of req.factory_sn.
  req.factory_sn_len = static_cast<uint32_t>(len);
  memcpy(req.factory_sn, data, std::min(static_cast<size_t>(len), sizeof req.factory_sn));
  dms_basic_resp_msg_v01 resp{};
  int rc = vant_dms_send(QMI_DMS_SET_FACTORY_SN_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_DMS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail rc = %d, error:%d\r\n", rc, resp.resp.error);
    return -1;
  }
  return resp.resp.result == QMI_RESULT_SUCCESS_V01 ? 0 : -1;
}

int vant_device_pal_get_hw_version(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "HW buf NULL pointer\r\n");
    return 3;
  }
  // This request sends a zeroed placeholder request, where the other getters send none.
  dms_placeholder_req_msg_v01 req{};
  dms_get_hw_version_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_HW_VERSION_REQ_V01, resp, &req, sizeof req);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "send message False erorr:%d\r\n", resp.resp.error);
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "hw version info is invaild\r\n");
    return -1;
  }
  // No terminator is written; the last byte of buf stays the caller's.
  if (size > 0) {
    size_t n = std::min(field_len(resp.hw_version_len, sizeof resp.hw_version),
                        static_cast<size_t>(size - 1));
    memcpy(buf, resp.hw_version, n);
  }
  return 0;
}

int vant_device_pal_get_manufacturer(char *buf)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  dms_get_manufacturer_name_resp_msg_v01 resp;
  int rc = dms_get(QMI_DMS_GET_MANUFACTURER_NAME_REQ_V01, resp);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, dms get manufacturer\r\n");
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms get manufacturer\r\n");
    return -1;
  }
  char text[48] = {0};
  // At most 47 bytes go into the zeroed 48-byte stage, so strlen always finds a terminator.
  // Example: name_len 60 copies 47.
  memcpy(text, resp.name,
         std::min(field_len(resp.name_len, sizeof resp.name), sizeof text - 1));
  // Copies strlen bytes without the terminator, which is why buf must hold 48 bytes and start
  // zero-filled.
  memcpy(buf, text, strlen(text));
  return 0;
}

int vant_device_pal_set_factory_num(int type, const char *info)
{
  // Only info is checked; type is just logged.
  if (!info)
    return 3;
  // info is printed as a C string, so it must be terminated.
  VANT_LOG(VANT_LOG_INFO, "vant_device_al_set_factory_num type:%d,info:%s\r\n", type, info);
  return 0;
}
