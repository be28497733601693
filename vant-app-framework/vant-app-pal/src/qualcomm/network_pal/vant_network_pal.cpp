// The NAS client: creation and indication registration, the event list, the decoding of the
// serving-system, system-information and scan indications, the register request and the scan.
#include "vant_network_pal.h"

#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "safe_list.h"
#include "vant_device_pal.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_network_pal_internal.h"
#include "vant_pal_event.h"
#include "vant_qmi_common.h"
#include "vant_shell.h"

// Shared NAS state. The serving-system decoder writes the attach cache and the last PS code, the
// system-information decoder writes the reject causes, and the register path reads the selection
// mode and the last PS code.
vant_network_pal_state g_nas_state;

namespace {

// Init tries this many times and sleeps one second after each failure, so a modem that never comes
// up blocks init for about ten seconds.
constexpr int kInitAttempts = 10;

// Stays null until init has both created the client and sent the indication registration. Until
// then vant_nas_send returns QMI_INTERNAL_ERR and vant_network_pal_register returns -1.
std::atomic<qmi_client_type> g_client{nullptr};
// Listeners added through vant_network_pal_event_register. vant_network_pal_notify_ind_msg posts
// every non-empty decoded record here.
safe_list g_event_list;

// The scan record is written by the indication and read by the acts; one lock keeps a reader from
// seeing half an update.
std::mutex g_scan_mu;
vant_network_scan_record g_scan;

// Writes the text, prefixed with "vant:", to the kernel log through a shell echo. Callers pass
// only fixed literals.
void kmsg(const char *text)
{
  char cmd[300];
  vant_system_call_fmt(cmd, sizeof cmd, "echo vant:%s > /dev/kmsg", text);
}

// Registration code and states of a serving-system indication.
void decode_serving(const nas_serving_system_body_v01 &info)
{
  const auto &ss = info.serving_system;
  uint32_t ps_attach = ss.ps_attach_state;
  // The cached PS attach state is refreshed only while no attach request is pending, so a request
  // in flight keeps the value it saw.
  if (!g_nas_state.attach_requested.load())
    g_nas_state.ps_attach_cache = uint8_t(ps_attach);
  // Only the first radio interface counts: UMTS gives 2, LTE gives 3, and any other interface or
  // an empty list gives 0.
  uint32_t radio = 0;
  if (ss.radio_if_len > 0) {
    if (ss.radio_if[0] == NAS_RADIO_IF_UMTS_V01)
      radio = 2;
    else if (ss.radio_if[0] == NAS_RADIO_IF_LTE_V01)
      radio = 3;
  }
  // Anything short of NAS_REGISTERED_V01 leaves the code and both domain states at 0.
  int32_t code = 0, cs = 0, ps = 0;
  if (ss.registration_state == NAS_REGISTERED_V01) {
    VANT_LOG(VANT_LOG_INFO, "NW IND MSG : regitst state is NAS_REGISTERED_V01.\n");
    cs = ss.cs_attach_state == NAS_ATTACHED_V01 ? 1 : 0;
    ps = ps_attach == NAS_ATTACHED_V01 ? 1 : 0;
    code = 1;
    if (info.roaming_indicator_valid) {
      VANT_LOG(VANT_LOG_DEBUG, "NW IND MSG :ROAMING VALID.\n");
      // A roaming indicator of 0 turns each attached domain and the code from 1 into 5. For
      // example, CS attached and PS detached becomes cs 5, ps 0, code 5.
      if (info.roaming_indicator == 0) {
        cs = cs == 1 ? 5 : cs;
        ps = ps == 1 ? 5 : ps;
        code = 5;
        VANT_LOG(VANT_LOG_DEBUG,
                 "NW IND MSG : Current regist state : E_VANT_NETWORK_STATUS_REG_ROAMING %d.\n", code);
      } else {
        VANT_LOG(VANT_LOG_DEBUG,
                 "NW IND MSG : Current regist state E_VANT_NETWORK_STATUS_REG_HOME_NETWORK :  %d.\n",
                 code);
      }
    } else {
      VANT_LOG(VANT_LOG_DEBUG,
               "NW IND MSG : Current regist state : E_VANT_NETWORK_STATUS_REG_HOME_NETWORK %d.\n",
               code);
    }
  }
  // The register answer callback later reports this value as its one-byte payload.
  g_nas_state.last_ps_code = uint8_t(ps);

  vant_network_reg_record rec{};
  rec.ps_state_copy = code;
  rec.radio_class = int32_t(radio);
  rec.ps.req_flag = 1;
  rec.ps.state = ps;
  rec.cs.req_flag = 1;
  rec.cs.state = cs;
  // Each of the two registration events gets its own heap copy. If an allocation fails, the rest
  // is dropped, including the radio-interface event.
  for (uint32_t event : {VANT_NETWORK_EVENT_REGISTRATION, VANT_NETWORK_EVENT_REGISTRATION2}) {
    auto *copy = static_cast<vant_network_reg_record *>(malloc(sizeof rec));
    if (!copy)
      return;
    *copy = rec;
    vant_network_pal_notify_ind_msg(event, sizeof rec, copy);
  }
  // calloc leaves every field except the interface code zero.
  auto *radio_rec = static_cast<vant_network_radio_record *>(calloc(1, sizeof(vant_network_radio_record)));
  if (!radio_rec)
    return;
  radio_rec->radio_if_code = radio;
  vant_network_pal_notify_ind_msg(VANT_NETWORK_EVENT_RADIO_IF, sizeof *radio_rec, radio_rec);
}

void decode_sys_info(const nas_sys_info_body_v01 &info)
{
  if (info.wcdma_reg_reject_valid) {
    const nas_reg_reject_v01 &r = info.wcdma_reg_reject;
    // Domain 2 is treated as PS and domain 1 as CS. Any other domain leaves the stored causes
    // unchanged.
    if (r.reject_srv_domain == 2) {
      g_nas_state.ps_reject_cause = r.rej_cause;
      g_nas_state.reject_domain = 2;
      VANT_LOG(VANT_LOG_INFO, "get wcdma ps reject cause is:%d\n", r.rej_cause);
    } else if (r.reject_srv_domain == 1) {
      g_nas_state.cs_reject_cause = r.rej_cause;
      g_nas_state.reject_domain = 1;
      VANT_LOG(VANT_LOG_INFO, "get wcdma cs reject cause is:%d\n", r.rej_cause);
    }
  }
  // The LTE reject is applied after the WCDMA one, so it wins when both are present. It clears the
  // CS cause and copies the domain as given.
  if (info.lte_reg_reject_valid) {
    g_nas_state.ps_reject_cause = info.lte_reg_reject.rej_cause;
    g_nas_state.reject_domain = uint8_t(info.lte_reg_reject.reject_srv_domain);
    g_nas_state.cs_reject_cause = 0;
    VANT_LOG(VANT_LOG_INFO, "get lte ps reject cause is:%d\n", info.lte_reg_reject.rej_cause);
    VANT_LOG(VANT_LOG_INFO, "get lte cs reject cause is:%d\n", 0);
  }
  // With length 0 the notifier only frees the null pointer and posts nothing, so the decoded
  // causes stay in g_nas_state.
  vant_network_pal_notify_ind_msg(VANT_NETWORK_EVENT_SYS_INFO, 0, nullptr);
}

uint32_t scan_tech(uint8_t rat)
{
  // Rat codes 5, 8 and 18 become 3, 5 and 6. Every other code is passed through unchanged.
  switch (rat) {
  case 5:
    return 3;
  case 8:
    return 5;
  case 18:
    return 6;
  default:
    return rat;
  }
}

uint32_t scan_state(uint8_t status)
{
  // The bits are checked in priority order: 0x13 gives 3, 0x03 gives 2, 0x02 gives 1 and 0x00
  // gives 0.
  if (status & 0x10)
    return 3;
  if (status & 0x01)
    return 2;
  if (status & 0x02)
    return 1;
  return 0;
}

// Copies a description of any length into a name field, terminated within it.
void put_name(char (&field)[VANT_NETWORK_NAME_MAX + 1], const char *text, size_t max)
{
  // Reads at most the smaller of max and VANT_NETWORK_NAME_MAX bytes and stops at a NUL. The
  // field's extra byte always holds the terminator.
  size_t n = strnlen(text, std::min<size_t>(max, VANT_NETWORK_NAME_MAX));
  memcpy(field, text, n);
  field[n] = '\0';
}

void decode_scan(const nas_perform_incremental_network_scan_ind_msg_v01 &ind)
{
  VANT_LOG(VANT_LOG_DEBUG, "Begin to show indication msg scan status is %d.\n", int(ind.scan_status));
  // Allocated before the lock is taken. If it fails, g_scan is still updated but no scan event is
  // posted.
  auto *copy = static_cast<vant_network_scan_record *>(malloc(sizeof(vant_network_scan_record)));
  {
    std::lock_guard<std::mutex> lock(g_scan_mu);
    if (ind.nas_3gpp_network_info_valid == 1) {
      // The count is reset only for a valid list. An invalid list marks the scan failed and keeps
      // the old entries and count.
      g_scan.count = 0;
      // Clamped to the QMI list maximum, so a bad length cannot run past the indication's array.
      uint32_t n = std::min<uint32_t>(ind.nas_3gpp_network_info_len, NAS_3GPP_NETWORK_INFO_LIST_MAX_V01);
      for (uint32_t i = 0; i < n; i++) {
        const nas_3gpp_network_info_v01 &net = ind.nas_3gpp_network_info[i];
        vant_network_scan_entry &e = g_scan.entries[i];
        // Entry indexes are 1-based.
        e.index = uint8_t(i + 1);
        e.rat = scan_tech(net.rat);
        e.state = scan_state(net.network_status);
        e.mnc = net.mobile_network_code;
        e.mcc = net.mobile_country_code;
        // For example, MCC 310 with MNC 26 gives 31026.
        e.plmn_num = uint32_t(net.mobile_country_code) * 100 + net.mobile_network_code;
        put_name(e.short_name, net.network_description, sizeof net.network_description);
        // Both names start as the network description. vant_network_pal_get_scan_result_build
        // later replaces the long name with the EONS name when the modem supplies one.
        put_name(e.long_name, net.network_description, sizeof net.network_description);
        // Set inside the loop, so a valid list with no networks leaves the state as it was.
        g_scan.state = VANT_SCAN_STATE_RESULTS;
        g_scan.count++;
      }
    } else {
      g_scan.state = VANT_SCAN_STATE_FAILED;
    }
    // The snapshot is taken under the same lock as the update, so the event carries one consistent
    // record.
    if (copy)
      *copy = g_scan;
  }
  VANT_LOG(VANT_LOG_DEBUG, "End to show net info. %d\n", 0);
  if (copy)
    vant_network_pal_notify_ind_msg(VANT_NETWORK_EVENT_SCAN, sizeof *copy, copy);
}

int register_indications(qmi_client_type client)
{
  VANT_LOG(VANT_LOG_INFO, "Registering serving system NAS indication\n");
  // Asks for serving-system, system-information and signal indications. A transport error or a
  // non-success result both give -1; after a transport error the logged error reads 0 from the
  // zeroed response.
  nas_indication_register_req_msg_v01 req{};
  req.reg_serving_system_events_valid = 1;
  req.reg_serving_system_events = 1;
  req.sys_info_valid = 1;
  req.sys_info = 1;
  req.sig_info_valid = 1;
  req.sig_info = 1;
  nas_basic_resp_msg_v01 resp{};
  int rc = qmi_client_send_msg_sync(client, QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01, &req,
                                    sizeof req, &resp, sizeof resp, VANT_NAS_IND_REG_TIMEOUT_MS);
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR,
             "QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01 register failed, result: %d, error: %d.\n", rc,
             int(resp.resp.error));
    VANT_LOG(VANT_LOG_ERR, "Network qmi event register failed, error code: %d.\n", -1);
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01 register success\n");
  return 0;
}

}  // namespace

int vant_nas_send(unsigned msg_id, const void *req, unsigned req_len, void *resp,
                  unsigned resp_len, unsigned timeout_ms)
{
  qmi_client_type client = g_client.load();
  if (!client)
    return QMI_INTERNAL_ERR;
  // Returns the raw QMI error code; the response result must be checked separately by the caller.
  return qmi_client_send_msg_sync(client, msg_id, req, req_len, resp, resp_len, timeout_ms);
}

int vant_network_pal_init(void)
{
  // The event list is zero-filled and starts itself; listeners may register before or after.
  VANT_LOG(VANT_LOG_INFO, "Network pal init start...\n");
  qmi_client_type client = nullptr;
  // Stops at the first attempt that yields a client. The service object is fetched again on each
  // try.
  for (int attempt = 1; attempt <= kInitAttempts && !client; attempt++) {
    qmi_idl_service_object_type svc = nas_get_service_object_internal_v01(1, 0x12F, 6);
    if (!svc) {
      VANT_LOG(VANT_LOG_ERR, "Network service object(nas) not available.\n");
    } else {
      qmi_client_os_params os{};
      int rc = qmi_client_init_instance(svc, QMI_CLIENT_INSTANCE_ANY, vant_network_qmi_ind_cb,
                                        nullptr, &os, VANT_NAS_TIMEOUT_MS, &client);
      if (rc != QMI_NO_ERR) {
        VANT_LOG(VANT_LOG_ERR, "Failed to init Network qmi client, error code: %d.\n", rc);
        // Releases a client the failed init may have produced, so the next attempt starts clean.
        if (client)
          qmi_client_release(client);
        client = nullptr;
      }
    }
    if (!client) {
      VANT_LOG(VANT_LOG_INFO, "waiting for modem up:%d.\n", attempt);
      sleep(1);
    }
  }
  if (!client) {
    VANT_LOG(VANT_LOG_ERR, "Network qmi client init failed, error code: %d.\n", -1);
    kmsg("network qmi inited ERROR");
    return -1;
  }
  // Published before the indication registration. If registration fails, init returns -1 but later
  // sends still use this client.
  g_client = client;
  VANT_LOG(VANT_LOG_INFO, "Network client inited success, handle %p\n", static_cast<void *>(client));
  kmsg("network qmi inited OK");
  if (register_indications(client) != 0)
    return -1;
  VANT_LOG(VANT_LOG_INFO, "Network pal init success...\n");
  // Band capabilities are set up only after a full success.
  vant_qmi_dms_get_band_capabilities_init();
  return 0;
}

int vant_network_pal_deinit(void)
{
  return -1;
}

int vant_network_pal_event_register(vant_network_event_cb cb, int32_t user)
{
  if (!cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL.\n");
    // 3 is the invalid-argument code, as in vant_network_pal_register.
    return 3;
  }
  int rc = vant_pal_event_register(&g_event_list, cb, user);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC new event node.\n");
    return 1;
  }
  // The list is checked for non-emptiness to confirm the node went in.
  if (!safe_list_first(&g_event_list)) {
    VANT_LOG(VANT_LOG_ERR, "put new_event_node to vant_network_event_list failed.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "push new_event_node to vant_network_event_list sucessfully.\n");
  return 0;
}

int vant_network_al_event_register(vant_network_event_cb cb, int32_t user)
{
  return vant_network_pal_event_register(cb, user);
}

void vant_network_pal_notify_ind_msg(uint32_t event, int32_t len, void *data)
{
  VANT_LOG(VANT_LOG_DEBUG, "vant_network_pal_notify_ind_msg:\n");
  // A length of 0 means no payload: the data is freed and no event is posted. Otherwise the
  // pointer and length go to vant_pal_post_event.
  if (len == 0) {
    free(data);
    return;
  }
  vant_pal_post_event(&g_event_list, int32_t(event), data, len);
}

void vant_network_qmi_ind_cb(qmi_client_type handle, unsigned int msg_id, void *buf,
                             unsigned int len, void *)
{
  VANT_LOG(VANT_LOG_DEBUG, "Network ind Begin to process indcation msg id is %d\n", int(msg_id));
  switch (msg_id) {
  case QMI_NAS_SYS_INFO_IND_MSG_V01: {
    VANT_LOG(VANT_LOG_DEBUG, "Network ind QMI_NAS_SYS_INFO_IND_MSG_V01\n");
    nas_sys_info_ind_msg_v01 ind;
    if (qmi_client_message_decode(handle, QMI_IDL_INDICATION, msg_id, buf, len, &ind, sizeof ind) !=
        QMI_NO_ERR) {
      VANT_LOG(VANT_LOG_ERR, "Error, decode SYS INFO indication message failed.\n");
      return;
    }
    decode_sys_info(ind.info);
    break;
  }
  case QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_IND_MSG_V01: {
    // Unlike the two other indications, the scan indication is decoded into heap memory, which is
    // freed on both paths.
    auto *ind = static_cast<nas_perform_incremental_network_scan_ind_msg_v01 *>(
        malloc(sizeof(nas_perform_incremental_network_scan_ind_msg_v01)));
    if (!ind)
      return;
    if (qmi_client_message_decode(handle, QMI_IDL_INDICATION, msg_id, buf, len, ind, sizeof *ind) !=
        QMI_NO_ERR) {
      VANT_LOG(VANT_LOG_ERR, "Error, decode indication message failed.\n");
      std::lock_guard<std::mutex> lock(g_scan_mu);
      // A failed decode marks the scan failed, so readers stop seeing it as started.
      g_scan.state = VANT_SCAN_STATE_FAILED;
      free(ind);
      return;
    }
    decode_scan(*ind);
    free(ind);
    break;
  }
  case QMI_NAS_SERVING_SYSTEM_IND_MSG_V01: {
    VANT_LOG(VANT_LOG_DEBUG, "Network ind QMI_NAS_SERVING_SYSTEM_IND_MSG_V01\n");
    nas_serving_system_ind_msg_v01 ind;
    if (qmi_client_message_decode(handle, QMI_IDL_INDICATION, msg_id, buf, len, &ind, sizeof ind) !=
        QMI_NO_ERR)
      return;
    decode_serving(ind.info);
    break;
  }
  // Unknown ids return before the trailing log, which is reached only for handled indications.
  default:
    VANT_LOG(VANT_LOG_DEBUG, "Network default\n");
    return;
  }
  VANT_LOG(VANT_LOG_DEBUG, "Network default event %d\n", -1);
}

void vant_network_pal_regist_cb(qmi_client_type, unsigned int msg_id, void *resp, unsigned int,
                                void *, int transport_err)
{
  // Takes the response record that vant_network_pal_register allocated, and frees it on every
  // return.
  std::unique_ptr<nas_basic_resp_msg_v01, decltype(&free)> owned(
      static_cast<nas_basic_resp_msg_v01 *>(resp), free);
  // Transport error -11 is let through like success; any other non-zero error ends here.
  if (transport_err != 0 && transport_err != -11) {
    VANT_LOG(VANT_LOG_ERR, "Transport ERROR CODE:%d\n", transport_err);
    return;
  }
  VANT_LOG(VANT_LOG_DEBUG, " msg_id = 0x%04x\n", msg_id);
  if (msg_id != QMI_NAS_INITIATE_NETWORK_REGISTER_REQ_MSG_V01)
    return;
  // A failed result is only logged. The answer event is still posted.
  if (resp && static_cast<nas_basic_resp_msg_v01 *>(resp)->resp.result != QMI_RESULT_SUCCESS_V01)
    VANT_LOG(VANT_LOG_ERR, "Regist qmi resp failed!!!\n");
  // The one-byte payload is the PS code last stored by the serving-system decoder.
  auto *code = static_cast<uint8_t *>(malloc(1));
  if (!code)
    return;
  *code = g_nas_state.last_ps_code.load();
  vant_network_pal_notify_ind_msg(VANT_NETWORK_EVENT_REGISTER_ANSWER, 1, code);
}

int vant_network_pal_register(int32_t, const vant_network_register_info *info)
{
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "reg_info is NULL!\n");
    return 3;
  }
  uint32_t mode = g_nas_state.selection_mode.load();
  VANT_LOG(VANT_LOG_INFO, "selection mode is %d !\n", int(mode));
  char oper[VANT_NETWORK_PLMN_TEXT];
  // Copies the fixed-size field and forces a terminator, so strlen and strtoul stay inside the
  // buffer.
  memcpy(oper, info->oper, sizeof oper);
  oper[sizeof oper - 1] = '\0';
  VANT_LOG(VANT_LOG_INFO, "plmn is %s rat is %d !\n", oper, int(info->tech));
  nas_initiate_network_register_req_msg_v01 req{};
  if (mode == 0) {
    req.register_action = 1;
  } else if (mode == 1) {
    req.register_action = 2;
    req.manual_network_register_info_valid = 1;
    auto &m = req.manual_network_register_info;
    // A 5-digit PLMN such as "46001" gives MCC 460 and MNC 1, and a 6-digit one such as "310260"
    // gives MCC 310 and MNC 260. Any other length leaves both at 0.
    unsigned long v = strtoul(oper, nullptr, 10);
    size_t n = strlen(oper);
    if (n == 5) {
      m.mobile_country_code = uint16_t(v / 100);
      m.mobile_network_code = uint16_t(v % 100);
    } else if (n == 6) {
      m.mobile_country_code = uint16_t(v / 1000);
      m.mobile_network_code = uint16_t(v % 1000);
    }
    // Techs 1, 2 and 3 become 5, 8 and 12. Any other tech is sent as UINT32_MAX.
    switch (info->tech) {
    case 1:
      m.radio_access_technology = 5;
      break;
    case 2:
      m.radio_access_technology = 8;
      break;
    case 3:
      m.radio_access_technology = 12;
      break;
    default:
      m.radio_access_technology = UINT32_MAX;
    }
  } else {
    VANT_LOG(VANT_LOG_ERR, "reg_info mode UNKOW!\n");
    return 3;
  }
  qmi_client_type client = g_client.load();
  if (!client)
    return -1;
  // The answer record lives until its callback frees it.
  auto *resp = static_cast<nas_basic_resp_msg_v01 *>(calloc(1, sizeof(nas_basic_resp_msg_v01)));
  if (!resp)
    return -1;
  qmi_txn_handle txn = nullptr;
  int rc = qmi_client_send_msg_async(client, QMI_NAS_INITIATE_NETWORK_REGISTER_REQ_MSG_V01, &req,
                                     sizeof req, resp, sizeof *resp, vant_network_pal_regist_cb,
                                     nullptr, &txn);
  // On a send failure the response is freed here. After a successful send,
  // vant_network_pal_regist_cb frees it.
  if (rc != QMI_NO_ERR) {
    free(resp);
    VANT_LOG(VANT_LOG_ERR, "send search network qmi msg failed, qmi_err is %d \n", rc);
    return rc;
  }
  return 0;
}

int vant_network_pal_scan(int32_t, void *)
{
  VANT_LOG(VANT_LOG_DEBUG, "enter vant_qmi_nas_async_scan_network\n");
  nas_perform_incremental_network_scan_req_msg_v01 req{};
  req.network_type_valid = 1;
  // Requests network type 0x0F with scan type 0.
  req.network_type = 0x0F;
  req.scan_type_valid = 1;
  req.scan_type = 0;
  VANT_LOG(VANT_LOG_INFO, "!!!!!!!!!!!!!!!!!!!!!!!!!Perform scan for 0x%X, type(0x%X)\r\n",
           req.network_type, unsigned(req.scan_type));
  // Started before the request goes out: its indication may be decoded before the answer returns.
  uint32_t before;
  {
    std::lock_guard<std::mutex> lock(g_scan_mu);
    before = g_scan.state;
    g_scan.state = VANT_SCAN_STATE_STARTED;
  }
  nas_basic_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_REQ_MSG_V01, &req, sizeof req,
                         &resp, sizeof resp, VANT_NAS_TIMEOUT_MS);
  if (vantQmi_CheckResponse("QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_REQ_MSG_V01", rc, resp.resp) != 0) {
    std::lock_guard<std::mutex> lock(g_scan_mu);
    // The saved state is restored only if it still reads started, so a result or failure that an
    // indication has already stored is kept.
    if (g_scan.state == VANT_SCAN_STATE_STARTED)
      g_scan.state = before;
    return -1;
  }
  return 0;
}

void vant_network_pal_get_scan_result(int32_t sub, vant_network_scan_record *out)
{
  if (!out)
    return;
  std::lock_guard<std::mutex> lock(g_scan_mu);
  out->count = g_scan.count;
  out->state = g_scan.state;
  // For sub above 1 only the count and state are filled; the entries are left untouched. The
  // entries are copied only when results exist.
  if (sub > 1)
    return;
  // The technology codes stay those the scan stored, the ones the operator list prints.
  if (g_scan.state == VANT_SCAN_STATE_RESULTS)
    memcpy(out->entries, g_scan.entries, sizeof out->entries);
}

int vant_network_pal_get_scan_result_build(char *text, size_t size, size_t reserve)
{
  VANT_LOG(VANT_LOG_DEBUG, "Enter vant_network_pal_get_scan_result\n");
  // Returns 0 in every case. Entries are appended after whatever text the buffer already holds.
  if (!text || size == 0)
    return 0;
  // Works on a heap snapshot, so the lock is not held across the per-entry PLMN name requests.
  auto local = std::make_unique<vant_network_scan_record>();
  {
    std::lock_guard<std::mutex> lock(g_scan_mu);
    if (g_scan.state != VANT_SCAN_STATE_RESULTS)
      return 0;
    *local = g_scan;
  }
  size_t used = strnlen(text, size - 1);
  // Stops at the first entry with an empty short name.
  for (uint32_t i = 0; i < local->count && i < VANT_NETWORK_SCAN_MAX && local->entries[i].short_name[0];
       i++) {
    vant_network_scan_entry &e = local->entries[i];
    nas_get_plmn_name_req_msg_v01 req{};
    req.plmn.mcc = e.mcc;
    req.plmn.mnc = e.mnc;
    nas_get_plmn_name_resp_msg_v01 resp{};
    int rc = vant_nas_send(QMI_NAS_GET_PLMN_NAME_REQ_MSG_V01, &req, sizeof req, &resp, sizeof resp,
                           VANT_NAS_TIMEOUT_MS);
    if (rc == QMI_NO_ERR && resp.resp.result == QMI_RESULT_SUCCESS_V01 &&
        resp.eons_plmn_name_3gpp_valid) {
      const auto &n = resp.eons_plmn_name_3gpp;
      put_name(e.long_name, n.long_name, std::min<size_t>(n.long_name_len, sizeof n.long_name));
      VANT_LOG(VANT_LOG_DEBUG, "Retrieved name for {%d;%d} : long(%s)\n", e.mcc, e.mnc, e.long_name);
      std::lock_guard<std::mutex> lock(g_scan_mu);
      // Writes the EONS long name back into g_scan under the lock, so later reads see it. The lock
      // is taken again for each entry.
      memcpy(g_scan.entries[i].long_name, e.long_name, sizeof e.long_name);
    }
    char entry[200];
    int n = snprintf(entry, sizeof entry, "(%d,%s,%s,%d,%d),", int(e.state), e.long_name,
                     e.short_name, int(e.plmn_num), int(e.rat));
    // Whole entries only, and room for what the caller appends.
    if (n < 0 || used + size_t(n) + reserve >= size)
      break;
    // The copy includes the terminator, so the text stays terminated after each entry.
    memcpy(text + used, entry, size_t(n) + 1);
    used += size_t(n);
  }
  return 0;
}

int vant_network_pal_set_nsa_status(uint32_t status)
{
  // Only stored; nothing here acts on it.
  g_nas_state.nsa_status = status;
  return 0;
}

int vant_network_pal_get_active_sub(void)
{
  return 0;
}

int vant_network_pal_get_basic_msg(int32_t, int32_t *, char *, char *)
{
  // Always returns -1 and leaves every output untouched.
  return -1;
}

int vant_network_pal_stub_ok(void)
{
  return 0;
}

int vant_network_pal_stub_ok2(void)
{
  return 0;
}
