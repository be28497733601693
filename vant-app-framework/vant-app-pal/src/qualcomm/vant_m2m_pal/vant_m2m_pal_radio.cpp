// Radio settings, carrier aggregation and SMS acknowledgement through the m2m service.
#include <algorithm>
#include <cstring>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"

namespace {

// Result of a request whose answer carries nothing the caller needs checked: the transport code
// when it did not get through, -1 when the modem refused it, else 0.
int settle(int transport_rc, const qmi_response_type_v01 &resp, const char *what)
{
  if (transport_rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "%s failed! qmi_err:%d\n", what, transport_rc);
    return transport_rc;
  }
  if (resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "%s refused! result:%d, error:%d\n", what, int(resp.result),
             int(resp.error));
    return -1;
  }
  return 0;
}

}  // namespace

int vant_m2m_pal_set_ue_mode(int32_t mode)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  // The mode is cut to its low byte. The call needs a client that is already ready.
  vant_m2m_set_ue_mode_req_msg_v01 req{static_cast<uint8_t>(mode)};
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SET_UE_MODE_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  return settle(rc, resp.resp, "set mode of EPS");
}

int vant_m2m_pal_get_ue_mode(int32_t *mode)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client || !mode)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_byte_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_UE_MODE_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  // settle's result is returned, but the value is still logged and read either way. Only 0 to 3 is
  // stored in *mode; any other value leaves *mode as it was.
  int result = settle(rc, resp.resp, "get mode of EPS");
  VANT_LOG(VANT_LOG_DEBUG, "get mode of EPS cemode is:%d\n", resp.value);
  if (resp.value <= 3)
    *mode = resp.value;
  return result;
}

int vant_m2m_pal_get_current_act(uint8_t *act)
{
  if (!act) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  // The lazy client is used, so this call may create it; it also uses the short timeout. *act is
  // written only after a successful response.
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_byte_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_CURRENT_ACT_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_SHORT_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_GET_CURRENT_ACT_REQ_V01", rc, resp.resp) != 0)
    return -1;
  *act = resp.value;
  return 0;
}

int vant_m2m_pal_get_cainfo(vant_m2m_ca_info *info)
{
  VANT_LOG(VANT_LOG_ERR, "enter vant_m2m_pal_get_cainfo\n");
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_get_ca_info_resp_msg_v01 resp{};
  VANT_LOG(VANT_LOG_ERR, "begin to sync\n");
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_CA_INFO_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_SHORT_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_GET_CA_INFO_REQ_V01", rc, resp.resp) != 0)
    return -1;
  VANT_LOG(VANT_LOG_ERR, "begin to copy\n");
  const vant_m2m_ca_info &ca = resp.ca;
  info->pcc_valid = ca.pcc_valid;
  memcpy(info->pcc_value, ca.pcc_value, sizeof ca.pcc_value);
  info->pcc_value9 = ca.pcc_value9;
  info->first_byte = ca.first_byte;
  // The count is held to the entries the record has, for this copy and for the caller's loops.
  info->scc_num = std::min<uint8_t>(ca.scc_num, VANT_M2M_CA_SCC_MAX_V01);
  info->second_byte = ca.second_byte;
  std::copy(ca.scc, ca.scc + info->scc_num, info->scc);
  return 0;
}

int vant_m2m_pal_set_packet_report_event(uint32_t modem_val, uint32_t option_val)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  vant_m2m_set_packet_report_event_req_msg_v01 req{modem_val, option_val};
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SET_PACKET_REPORT_EVENT_REQ_V01, &req, sizeof req,
                         &resp, sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  return settle(rc, resp.resp, "set report event");
}

int vant_m2m_pal_get_packet_report_event(int32_t *modem_val, int32_t *option_val)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client || !modem_val || !option_val)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_get_packet_report_event_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_PACKET_REPORT_EVENT_REQ_V01, &req, sizeof req,
                         &resp, sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  // Both outputs are written from the zero-initialised response even when settle reports a
  // failure. Callers go by the return value.
  int result = settle(rc, resp.resp, "get report event");
  *modem_val = static_cast<int32_t>(resp.modem_val);
  *option_val = static_cast<int32_t>(resp.option_val);
  VANT_LOG(VANT_LOG_DEBUG, "modem_val: %d, option_val: %d\n", *modem_val, *option_val);
  return result;
}

int vant_m2m_pal_set_ipv6_format(vant_m2m_ipv6_format format)
{
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  vant_m2m_set_ipv6_format_req_msg_v01 req{};
  // Copies sizeof req.format bytes from format.value without looking at their contents.
  memcpy(req.format, format.value, sizeof req.format);
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SET_IPV6_FORMAT_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  return settle(rc, resp.resp, "set ipv6 format");
}

int vant_m2m_pal_get_ipv6_format(int32_t *v1, int32_t *v2, int32_t *v3, int32_t *v4)
{
  // The pointers are checked before the client lookup. All four outputs are then written whatever
  // settle returns.
  if (!v1 || !v2 || !v3 || !v4) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_ready();
  if (!client)
    return -1;
  vant_m2m_placeholder_req_msg_v01 req{};
  vant_m2m_get_ipv6_format_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_IPV6_FORMAT_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_LONG_MS);
  int result = settle(rc, resp.resp, "get ipv6 format");
  int32_t *out[] = {v1, v2, v3, v4};
  for (int i = 0; i < 4; i++)
    *out[i] = static_cast<int32_t>(resp.format[i]);
  return result;
}

int vant_m2m_send_sms_pdu_ack(const vant_m2m_sms_pdu_ack *ack)
{
  if (!ack) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  vant_m2m_sms_pdu_ack_req_msg_v01 req{};
  // Only the low byte of ack_type is sent.
  req.ack_type = static_cast<uint8_t>(ack->ack_type & 0xff);
  req.first_octet = ack->first_octet;
  req.transaction_id = ack->transaction_id;
  req.failure_cause_valid = ack->failure_cause_valid;
  req.failure_cause = ack->failure_cause;
  req.pid_valid = ack->pid_valid;
  req.pid = ack->pid;
  req.dcs_valid = ack->dcs_valid;
  req.dcs = ack->dcs;
  req.user_data_valid = ack->user_data_valid;
  req.user_data_len = ack->user_data_len;
  req.user_data_valid2 = ack->user_data_valid2;
  // User data is copied only when both valid flags are set. A length over 255 returns 3 before any
  // client is needed, while the length field itself is always passed on as given.
  if (ack->user_data_valid && ack->user_data_valid2) {
    if (ack->user_data_len > 255)
      return 3;
    memcpy(req.user_data, ack->user_data, ack->user_data_len);
  }
  qmi_client_type client = vant_m2m_client_ready();
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "m2m qmi not initialized!\n");
    return -1;
  }
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_SHORT_MS);
  // Unlike settle, a transport failure here also returns -1. The log line carries the transaction
  // id so the failed acknowledgement can be matched.
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR,
             "QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01 failed:%d, result: %d, error: %d,transaction_id=%d.\n",
             rc, int(resp.resp.result), int(resp.resp.error), int(ack->transaction_id));
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01 success.\n");
  return 0;
}
