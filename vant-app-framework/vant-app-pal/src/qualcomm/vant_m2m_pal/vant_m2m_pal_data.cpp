// Data connection through the m2m service, and its network queries.
#include <arpa/inet.h>
#include <errno.h>
#include <time.h>

#include <atomic>
#include <cstring>

#include "vant_hex.h"
#include "vant_ip_addr.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"

namespace {

constexpr unsigned kProfileWaitSeconds = 5;

std::atomic<uint8_t> g_rmnet_active{0};  // the activity read after the last unconfirmed action

// Sends a request whose answer carries one byte at offset 8. The check's result (0 or -6), or
// -1 without client.
int byte_query(unsigned msg_id, const char *name, const void *req, unsigned req_len,
               uint8_t *value)
{
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_byte_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, msg_id, req, req_len, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_SHORT_MS);
  int check = vantQmi_CheckResponse(name, rc, resp.resp);
  if (check == 0)
    *value = resp.value;
  return check;
}

uint8_t ip_type_of(uint32_t pdp_type)
{
  return pdp_type >= 2 ? 3 : static_cast<uint8_t>(pdp_type + 1);
}

// Dotted text of an address into buf (at least 16 bytes); an empty text when it fails.
void ipv4_text(uint32_t addr, char *buf)
{
  if (ConvertIPv4NumToStr(addr, buf, INET_ADDRSTRLEN) != 0)
    buf[0] = '\0';
}

// Waits for a profile report until 5 s from now on the wall clock. True when one came.
bool wait_profile_report()
{
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += kProfileWaitSeconds;
  int rc;
  while ((rc = sem_timedwait(vant_m2m_profile_sem(), &deadline)) != 0 && errno == EINTR) {
  }
  // Any error other than the time-out counts as confirmed.
  return rc == 0 || errno != ETIMEDOUT;
}

}  // namespace

int vant_m2m_pal_get_uim_select(uint8_t *slot)
{
  if (!slot) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  uint8_t value = 0;
  int check = byte_query(QMI_VANT_M2M_GET_UIM_SELECT_REQ_V01,
                         "QMI_VANT_M2M_GET_UIM_SELECT_REQ_V01", nullptr, 0, &value);
  VANT_LOG(VANT_LOG_ERR, "result is %d!\n", check);
  if (check != 0)
    return -1;
  *slot = value;
  VANT_LOG(VANT_LOG_ERR, "slot is %d!\n", value);
  return 0;
}

int vant_m2m_pal_get_rmnet_active(uint8_t *active)
{
  if (!active) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  uint8_t value = 0;
  int check = byte_query(QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01,
                         "QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01", nullptr, 0, &value);
  VANT_LOG(VANT_LOG_ERR, "result is %d!\n", check);
  if (check != 0)
    return -1;
  *active = value;
  VANT_LOG(VANT_LOG_INFO, "active is %d!\n", value);
  return 0;
}

int vant_m2m_pal_get_profile_active(uint8_t profile, uint8_t *active)
{
  VANT_LOG(VANT_LOG_INFO, "Function Enter vant_m2m_pal_get_profile_active\r\n");
  if (!active) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  vant_m2m_get_profile_active_req_msg_v01 req{profile};
  uint8_t value = 0;
  if (byte_query(QMI_VANT_M2M_GET_PROFILE_ACTIVE_REQ_V01, "QMI_VANT_M2M_GET_PROFILE_ACTIVE_REQ_V01",
                 &req, sizeof req, &value) != 0)
    return -1;
  *active = value;
  VANT_LOG(VANT_LOG_INFO, "qmiResp.active is %d\r\n", value);
  return 0;
}

int ConvertCustomIPv6NumToStr(const uint8_t *bytes, char *text)
{
  memset(text, 0, 128);
  uint8_t addr[16];
  for (int i = 0; i < 16; i++)
    addr[i] = bytes[15 - i];
  if (inet_ntop(AF_INET6, addr, text, 128))
    return 0;
  vant_bin_to_hexstr(bytes, 16, text, 128);
  VANT_LOG(VANT_LOG_ERR, "Error converting %s to IP string\n", text);
  return -1;
}

int vant_m2m_pal_get_ip(uint8_t rmnet_instance, vant_m2m_ip_info *info)
{
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_get_ip_req_msg_v01 req{rmnet_instance};
  vant_m2m_get_ip_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_IP_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_SHORT_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_GET_IP_REQ_V01", rc, resp.resp) != 0)
    return -1;
  *info = vant_m2m_ip_info{};
  info->rmnet_instance = rmnet_instance;
  info->first_value = resp.first_value;
  memcpy(info->first_text, resp.first_text, strnlen(resp.first_text, sizeof resp.first_text));
  info->second_value = resp.second_value;
  memcpy(info->second_text, resp.second_text, strnlen(resp.second_text, sizeof resp.second_text));
  if (resp.ipv4_addr1_valid) {
    info->ipv4_addr1_valid = 1;
    ipv4_text(resp.ipv4_addr1, info->ipv4_addr1);
  }
  if (resp.ipv4_addr2_valid) {
    info->ipv4_addr2_valid = 1;
    ipv4_text(resp.ipv4_addr2, info->ipv4_addr2);
  }
  if (resp.ipv6_addr1_valid) {
    info->ipv6_addr1_valid = 1;
    if (ConvertCustomIPv6NumToStr(resp.ipv6_addr1, info->ipv6_addr1) != 0)
      info->ipv6_addr1[0] = '\0';
  }
  if (resp.ipv6_addr2_valid) {
    info->ipv6_addr2_valid = 1;
    if (ConvertCustomIPv6NumToStr(resp.ipv6_addr2, info->ipv6_addr2) != 0)
      info->ipv6_addr2[0] = '\0';
  }
  return 0;
}

int vant_m2m_pal_get_dnscfg(char *primary, char * /*unused*/, char *secondary)
{
  if (!primary || !secondary) {
    VANT_LOG(VANT_LOG_ERR, "Parameter is error!\n");
    return -1;
  }
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  vant_m2m_get_dnscfg_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_GET_DNSCFG_REQ_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_M2M_TIMEOUT_SHORT_MS);
  if (vantQmi_CheckResponse("QMI_VANT_M2M_GET_DNSCFG_REQ_V01", rc, resp.resp) != 0)
    return -1;
  if (resp.primary_valid)
    ipv4_text(resp.primary, primary);
  if (resp.secondary_valid)
    ipv4_text(resp.secondary, secondary);
  if (primary[0] != '\0' || secondary[0] != '\0')
    return 0;
  VANT_LOG(VANT_LOG_ERR, "dns is empty\n");
  return -1;
}

int vant_m2m_pal_create_wds_profile(uint8_t profile_type, uint8_t profile_index)
{
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  VANT_LOG(VANT_LOG_INFO, "profile_type:%d, profile_index:%d!\n", profile_type, profile_index);
  vant_m2m_wds_create_profile_req_msg_v01 req{profile_type, profile_index};
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_WDS_CREATE_PROFILE_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_SHORT_MS);
  return vantQmi_CheckResponse("QMI_VANT_M2M_WDS_CREATE_PROFILE_REQ_V01", rc, resp.resp) == 0 ? 0
                                                                                            : -1;
}

int vant_qmi_m2m_rmnet_action(uint8_t action, uint8_t instance, uint8_t profile_index,
                              uint8_t ip_type, uint8_t option)
{
  qmi_client_type client = vant_m2m_client_lazy();
  if (!client)
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "action=%d,profile_num=%d\n", action, profile_index);
  vant_m2m_rmnet_action_req_msg_v01 req{};
  req.action = action;
  req.rmnet_instance = instance;
  if (profile_index) {
    req.profile_index_valid = 1;
    req.profile_index = profile_index;
  }
  if (ip_type) {
    req.ip_type_valid = 1;
    req.ip_type = ip_type;
  }
  if (option) {
    req.option_valid = 1;
    req.option = option;
  }
  vant_m2m_basic_resp_msg_v01 resp{};
  int rc = vant_m2m_send(client, QMI_VANT_M2M_RMNET_ACTION_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_M2M_TIMEOUT_SHORT_MS);
  return vantQmi_CheckResponse("QMI_VANT_M2M_RMNET_ACTION_REQ_V01", rc, resp.resp) == 0 ? 0 : -1;
}

int vant_m2m_rmnet_action(uint8_t action, uint8_t instance, uint8_t profile_index, uint8_t ip_type,
                          uint8_t option)
{
  if (profile_index < 1 || profile_index > 42) {
    VANT_LOG(VANT_LOG_ERR, "profileIndex is invalid !\n");
    return -1;
  }
  // Only a report that answers this request may end the wait.
  sem_t *sem = vant_m2m_profile_sem();
  int count = 0;
  sem_getvalue(sem, &count);
  VANT_LOG(VANT_LOG_DEBUG, "ok_sem count is %d\n", count);
  for (int i = 0; i < count; i++)
    sem_trywait(sem);

  VANT_LOG(VANT_LOG_DEBUG, "Starting/Stopping session for instance %d\n", instance);
  if (vant_qmi_m2m_rmnet_action(action, instance, profile_index, ip_type, option) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, m2m rmnet action %d failed \r\n", action);
    return -1;
  }
  if (wait_profile_report())
    return 0;

  uint8_t active = 0;
  vant_m2m_pal_get_rmnet_active(&active);
  g_rmnet_active = active;
  VANT_LOG(VANT_LOG_ERR, "rmnet_act=%d. act is %d \n", active, action);
  if (action == 1 && active == 1)
    return 0;
  if (action == 1 && active == 0)
    return -1;
  if (action == 0 && active == 0)
    return 0;
  // Unconfirmed: take the action back.
  vant_qmi_m2m_rmnet_action(0, instance, profile_index, ip_type, option);
  return -1;
}

int vant_m2m_pal_connect(int32_t profile_index, uint32_t pdp_type)
{
  VANT_LOG(VANT_LOG_DEBUG, "profileIndex is %d,pdp_type is %d\n", profile_index, int(pdp_type));
  uint8_t active = 0;
  vant_m2m_pal_get_rmnet_active(&active);
  VANT_LOG(VANT_LOG_INFO, "active is %d\n", active);
  if (active)
    return -1;
  int rc = vant_m2m_rmnet_action(1, 1, static_cast<uint8_t>(profile_index & 0xff),
                                 ip_type_of(pdp_type), 2);
  if (rc != 0)
    return rc;
  active = 0;
  vant_m2m_pal_get_rmnet_active(&active);
  return active ? 0 : -1;
}

int vant_m2m_pal_disconnect(int32_t profile_index, uint32_t pdp_type)
{
  uint8_t active = 0;
  vant_m2m_pal_get_rmnet_active(&active);
  VANT_LOG(VANT_LOG_DEBUG, "active is %d\n", active);
  if (!active) {
    VANT_LOG(VANT_LOG_ERR, "Alreay data disconnect\n");
    return -1;
  }
  int rc = vant_m2m_rmnet_action(0, 1, static_cast<uint8_t>(profile_index & 0xff),
                                 ip_type_of(pdp_type), 2);
  if (rc == 0)
    return 0;
  VANT_LOG(VANT_LOG_ERR, " data disconnect fail\n");
  return rc;
}
