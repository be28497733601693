// Identities and device information of the m2m service, file rename, OTA log removal, backup.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"
#include "vant_pal_tmp_file.h"

namespace {

const char kFsnCache[] = "/tmp/cfsn";

// Copies a text of a fixed field that may lack its NUL, with a NUL, into out (size bytes).
template <size_t N>
void copy_field_text(const char (&field)[N], char *out, size_t size)
{
  size_t n = std::min(strnlen(field, N), size - 1);
  memcpy(out, field, n);
  out[n] = '\0';
}

}  // namespace

int vant_m2m_pal_read_imei(char *imei, char *imei2)
{
  if (!imei || !imei2) {
    VANT_LOG(VANT_LOG_ERR, "Input param error!.\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "m2m qmi not initialized!\n");
    return -1;
  }
  vant_m2m_imei_req_msg_v01 req{};
  vant_m2m_imei_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_IMEI_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_IMEI_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    return -1;
  }
  if (resp.imei_valid != 1)
    return 0;
  if (resp.imei[0] != '\0') {
    VANT_LOG(VANT_LOG_WARN, "Receive nv value %d\n", int(strnlen(resp.imei, sizeof resp.imei)));
    copy_field_text(resp.imei, imei, VANT_M2M_IMEI_MAX_V01);
  }
  if (resp.imei2[0] != '\0') {
    VANT_LOG(VANT_LOG_WARN, "Receive nv value %d\n", int(strnlen(resp.imei2, sizeof resp.imei2)));
    copy_field_text(resp.imei2, imei2, VANT_M2M_IMEI_MAX_V01);
  }
  return 0;
}

int vant_m2m_pal_write_imei(const char *imei, const char *imei2)
{
  vant_m2m_imei_req_msg_v01 req{};
  size_t n1 = imei ? strnlen(imei, sizeof req.imei) : 0;
  size_t n2 = imei2 ? strnlen(imei2, sizeof req.imei2) : 0;
  // Each must end inside its field; a longer one would run into the next.
  if ((!imei && !imei2) || n1 >= sizeof req.imei || n2 >= sizeof req.imei2) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "m2m qmi not initialized!\n");
    return -1;
  }
  req.operation = 1;
  memcpy(req.imei, imei ? imei : "", n1);
  memcpy(req.imei2, imei2 ? imei2 : "", n2);
  VANT_LOG(VANT_LOG_WARN, "str: %s\n", "***");  // masked as in the AT logs
  vant_m2m_imei_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_IMEI_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_IMEI_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    return -1;
  }
  return 0;
}

int vant_qmi_m2m_pal_get_sn(uint8_t *buf, int32_t *len)
{
  if (!buf || !len) {
    VANT_LOG(VANT_LOG_ERR, "sn buff is NULL.\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_sn_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SN_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_SN_REQ_V01", rc, resp.resp) != 0)
    return -1;
  uint32_t n = std::min<uint32_t>(resp.sn_len, sizeof resp.sn);
  if (resp.sn_valid == 1 && n > 0) {
    memcpy(buf, resp.sn, n);
    *len = static_cast<int32_t>(n);
  }
  return 0;
}

int vant_m2m_pal_get_manufacturer(char *buf)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_manufacturer_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_MANUFACTURER_REQ_V01, nullptr, 0, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_MANUFACTURER_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    VANT_LOG(VANT_LOG_ERR, "Error, m2mms get manufacturer\r\n");
    return -1;
  }
  char text[48] = {0};  // at most 47 characters reach the caller
  size_t n = std::min<size_t>({resp.text_len, sizeof resp.text, sizeof text - 1});
  strncpy(text, resp.text, n);
  memcpy(buf, text, strlen(text));
  return 0;
}

int vant_m2m_pal_get_hw_version(char *buf, uint32_t size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "HW buf NULL pointer\r\n");
    return 3;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_hw_version_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_HW_VERSION_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_HW_VERSION_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    return -1;
  }
  uint32_t n = std::min<uint32_t>({resp.text_len, uint32_t(sizeof resp.text), size});
  if (n > 0)
    memcpy(buf, resp.text, n);
  return 0;
}

int vant_m2m_pal_get_model(char *buf, uint32_t size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_model_name_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_MODEL_NAME_REQ_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_MODEL_NAME_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    VANT_LOG(VANT_LOG_ERR, "Error, m2m get modelid\n");
    return -1;
  }
  char text[sizeof resp.text + 1] = {0};
  strncpy(text, resp.text, std::min<size_t>(resp.text_len, sizeof resp.text));
  VANT_LOG(VANT_LOG_INFO, "modelid:%s.\n", text);
  memcpy(buf, text, std::min<size_t>(strlen(text), size));
  return 0;
}

int vant_m2m_pal_get_fsn(char *buf, uint32_t size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_get_fsn_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_FSN_REQ_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_GET_FSN_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    VANT_LOG(VANT_LOG_ERR, "Error, m2m get fsn\n");
    return -1;
  }
  uint32_t n = std::min<uint32_t>({size, resp.text_len, uint32_t(sizeof resp.text)});
  memcpy(buf, resp.text, n);
  if (size > 0 && buf[0] != '\0')
    // The value followed by the rest of the caller's buffer.
    vant_pal_write_tmp_file(kFsnCache, buf, size);
  return 0;
}

int vant_m2m_pal_set_fsn(const char *text, uint32_t len)
{
  qmi_client_type client = vant_m2m_client_lazy();
  if (!text || len == 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  vant_m2m_set_fsn_req_msg_v01 req{};
  if (len > sizeof req.fsn) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return 3;
  }
  if (!client)
    return -1;
  req.fsn_len = len;
  memcpy(req.fsn, text, len);
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SET_FSN_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_LONG_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail rc = %d, error:%d\r\n", rc, int(resp.resp.error));
    return -1;
  }
  return resp.resp.result == QMI_RESULT_SUCCESS_V01 ? 0 : -1;
}

int vant_m2m_pal_efs_rename(const char *old_path, const char *new_path)
{
  vant_m2m_efs_rename_req_msg_v01 req{};
  size_t n_old = old_path ? strnlen(old_path, sizeof req.old_path) : 0;
  size_t n_new = new_path ? strnlen(new_path, sizeof req.new_path) : 0;
  // A path cut at its field would rename some other file.
  if (n_old >= sizeof req.old_path || n_new >= sizeof req.new_path) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_ready();
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "m2m qmi not initialized!\n");
    return -1;
  }
  memcpy(req.old_path, old_path ? old_path : "", n_old);
  memcpy(req.new_path, new_path ? new_path : "", n_new);
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_EFS_RENAME_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "EFS file rename failed! qmi_err:%d\n", rc);
    return rc;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "EFS file rename refused! error:%d\n", int(resp.resp.error));
    return -1;
  }
  return 0;
}

int vant_m2m_pal_otalog_rm(void)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "m2m qmi not initialized!\n");
    return -1;
  }
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_OTALOG_RM_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_OTALOG_RM_REQ_V01", rc, resp.resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send qmi failed.\n");
    return -1;
  }
  return 0;
}

int vant_m2m_pal_backup_device_data(void)
{
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_BACKUP_DEVICE_DATA_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  int check = vantQmi_CheckResponse("QMI_VANT_M2M_BACKUP_DEVICE_DATA_REQ_V01", rc, resp.resp);
  if (check != 0) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail rc = %d, error:%d\r\n", check,
             int(resp.resp.error));
    return -1;
  }
  return 0;
}
