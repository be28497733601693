// The simulated m2m service.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "modem_sim_core.h"
#include "vant_m2m_v01.h"

namespace {

// Answers requests of the simulated m2m service from the shared modem state in ctx.st.
// m2m_handlers maps each request ID to a handler that reads or writes that state and reports
// errors through vant_sim_fail. set_event_report stores per-client report bits, and
// m2m_report_mask maps each indication ID back to one of those bits. rmnet_action can queue a
// delayed event report after changing the connection state, and m2m_build_indication turns a JSON
// request into a raw indication record. NV items live in two maps: nv_paths is keyed by file path
// and nv_ids by item number.
constexpr uint32_t REPORT_EVENTS = 1u << 0;  // event report 0x0006
// Each bit is one kind of report a client can ask for; set_event_report combines them into
// ctx.client.reports.
constexpr uint32_t REPORT_NV_CFG = 1u << 1;  // NV configuration report 0x002F

qmi_idl_service_object_type m2m_object()
{
  return vant_m2m_get_service_object_v01();
}

// Text of a fixed field that may lack its NUL.
template <size_t N>
std::string field_text(const char (&field)[N])
{
  // strnlen stops at N, so a field filled to its end without a NUL gives all N characters and is
  // never read past the array.
  return std::string(field, strnlen(field, N));
}

uint32_t ipv4_number(const std::string &text)
{
  in_addr a{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &a) != 1)
    return 0;
  return ntohl(a.s_addr);
}

// IPv6 addresses travel least significant byte first.
void ipv6_bytes(const std::string &text, uint8_t (&out)[16])
{
  // On empty or unparseable text, out keeps whatever it held. Otherwise the bytes are reversed:
  // for ::1 the final address byte, 1, lands in out[0].
  in6_addr a{};
  if (text.empty() || inet_pton(AF_INET6, text.c_str(), &a) != 1)
    return;
  for (int i = 0; i < 16; i++)
    out[i] = a.s6_addr[15 - i];
}

vant_m2m_byte_resp_msg_v01 *byte_resp(void *resp)
{
  return static_cast<vant_m2m_byte_resp_msg_v01 *>(resp);
}

void get_uim_select(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  byte_resp(resp)->value = ctx.st.uim_select;
}

void get_ip(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  // Each valid flag follows only whether the stored text is non-empty; the address itself comes
  // from ipv4_number or ipv6_bytes.
  auto *r = static_cast<vant_m2m_get_ip_resp_msg_v01 *>(resp);
  const vant_modem_state &st = ctx.st;
  r->first_value = st.ip_first_value;
  vant_sim_put_text(r->first_text, st.ip_first_text);
  r->ipv4_addr1_valid = !st.ipv4_1.empty();
  r->ipv4_addr1 = ipv4_number(st.ipv4_1);
  r->ipv4_addr2_valid = !st.ipv4_2.empty();
  r->ipv4_addr2 = ipv4_number(st.ipv4_2);
  r->second_value = st.ip_second_value;
  vant_sim_put_text(r->second_text, st.ip_second_text);
  r->ipv6_addr1_valid = !st.ipv6_1.empty();
  ipv6_bytes(st.ipv6_1, r->ipv6_addr1);
  r->ipv6_addr2_valid = !st.ipv6_2.empty();
  ipv6_bytes(st.ipv6_2, r->ipv6_addr2);
}

void get_profile_active(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  uint8_t profile = static_cast<const vant_m2m_get_profile_active_req_msg_v01 *>(req)->profile;
  // The answer is true only for a non-zero profile equal to the active one. Asking about profile 0
  // answers 0 even when no profile is active and active_profile is also 0.
  byte_resp(resp)->value = profile != 0 && profile == ctx.st.active_profile;
}

void set_event_report(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  // Pairs {valid, on}; pair 8 is the NV configuration report, the others the event report.
  auto *b = static_cast<const uint8_t *>(req);
  bool events = false, nv_cfg = false;
  // The request is read as 20 raw bytes, two per pair. A pair counts only when its valid byte is
  // exactly 1 and its value byte is non-zero. Any counting pair other than 8 turns on the event
  // report. Example: only pair 3 = {1,1} gives REPORT_EVENTS; only pair 8 = {1,5} gives
  // REPORT_NV_CFG.
  for (int pair = 0; pair < 10; pair++) {
    bool on = b[2 * pair] == 1 && b[2 * pair + 1] != 0;
    (pair == 8 ? nv_cfg : events) |= on;
  }
  // The mask is replaced, not merged, so a request with every pair off clears both reports for
  // this client.
  ctx.client.reports = (events ? REPORT_EVENTS : 0) | (nv_cfg ? REPORT_NV_CFG : 0);
}

void get_rmnet_active(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  byte_resp(resp)->value = ctx.st.rmnet_active;
}

void get_ue_mode(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  byte_resp(resp)->value = ctx.st.ue_mode;
}

void get_current_act(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  byte_resp(resp)->value = ctx.st.current_act;
}

// Start or stop a connection; the profile report follows after profile_report_ms.
void rmnet_action(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_m2m_rmnet_action_req_msg_v01 *>(req);
  vant_modem_state &st = ctx.st;
  // A profile index counts only when its valid flag is exactly 1; otherwise profile is 0 and is
  // treated as absent.
  uint8_t profile = r->profile_index_valid == 1 ? r->profile_index : 0;
  // Action 1 starts a connection. It needs a profile, takes rmnet_active from the configured
  // start_active and records the profile as active.
  if (r->action == 1) {
    if (!profile) {
      vant_sim_fail(resp, QMI_ERR_MISSING_ARG_V01);
      return;
    }
    st.rmnet_active = st.start_active;
    st.active_profile = profile;
  } else if (r->action == 0) {
    if (!profile)
      profile = st.active_profile;
    st.rmnet_active = 0;
    st.active_profile = 0;
  } else {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  // A negative profile_report_ms turns the report off. Otherwise the report is queued with that
  // delay, so 500 means delivery 500 ms after this request is handled.
  if (st.profile_report_ms < 0)
    return;
  vant_m2m_event_report_ind ind{};
  ind.rmnet_act_valid = 1;
  ind.rmnet_act = st.rmnet_active;
  ind.wds_profile_act_index_valid = 1;
  ind.wds_profile_act_index = profile;
  ctx.core.queue_indication(m2m_object(), QMI_VANT_M2M_EVENT_REPORT_IND_V01, &ind, sizeof ind,
                            unsigned(st.profile_report_ms));
}

void create_profile(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const vant_m2m_wds_create_profile_req_msg_v01 *>(req);
  // Index 0 is rejected. Any other index stores its profile type and replaces an earlier profile
  // with the same index.
  if (!r->profile_index) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  ctx.st.wds_profiles[r->profile_index] = r->profile_type;
}

void read_nv_item(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_read_nv_item_req_msg_v01 *>(req);
  auto *r = static_cast<vant_m2m_read_nv_item_resp_msg_v01 *>(resp);
  std::string path = field_text(q->item_file_path);
  auto it = ctx.st.nv_paths.find(path);
  // An empty path is a missing argument and an unknown path is an invalid ID. A stored item longer
  // than r->data is cut to fit, and data_len tells how many bytes were copied.
  if (path.empty() || it == ctx.st.nv_paths.end()) {
    vant_sim_fail(resp, path.empty() ? QMI_ERR_MISSING_ARG_V01 : QMI_ERR_INVALID_ID_V01);
    return;
  }
  r->data_len = uint32_t(std::min(it->second.size(), sizeof r->data));
  if (r->data_len)
    memcpy(r->data, it->second.data(), r->data_len);
}

void write_nv_item(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_write_nv_item_req_msg_v01 *>(req);
  std::string path = field_text(q->item_file_path);
  if (path.empty()) {
    vant_sim_fail(resp, QMI_ERR_MISSING_ARG_V01);
    return;
  }
  // data_len is checked against the buffer first, so the copy never reads past q->data. A write
  // creates the path or replaces its bytes; a zero length stores an empty item.
  if (q->data_len > sizeof q->data) {
    vant_sim_fail(resp, QMI_ERR_ARG_TOO_LONG_V01);
    return;
  }
  ctx.st.nv_paths[path].assign(q->data, q->data + q->data_len);
}

void get_dnscfg(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_get_dnscfg_resp_msg_v01 *>(resp);
  // Same rule as get_ip: valid means the stored text is non-empty; unparseable text is sent as 0.
  r->primary_valid = !ctx.st.dns_primary.empty();
  r->primary = ipv4_number(ctx.st.dns_primary);
  r->secondary_valid = !ctx.st.dns_secondary.empty();
  r->secondary = ipv4_number(ctx.st.dns_secondary);
}

// By item number. A read must carry the configured word and its NUL; a write has no length, so
// a known item keeps its size and a new one takes the bytes up to its last non-zero one.
void nvrw(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_nvrw_req_msg_v01 *>(req);
  auto *r = static_cast<vant_m2m_nvrw_resp_msg_v01 *>(resp);
  auto &items = ctx.st.nv_ids;
  // A read must carry exactly the configured word with a NUL right after it. The size check keeps
  // that NUL inside q->data. Example: the word "abc" needs data to begin 'a','b','c',0, so "abcd"
  // there fails.
  if (q->operation == VANT_M2M_NVRW_READ) {
    const std::string &word = ctx.st.nv_read_word;
    if (word.size() >= sizeof q->data || memcmp(q->data, word.data(), word.size()) != 0 ||
        q->data[word.size()] != 0) {
      vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
      return;
    }
    // After the word check, the item number must exist. Its bytes are copied up to the size of
    // r->data.
    auto it = items.find(q->nv_item);
    if (it == items.end()) {
      vant_sim_fail(resp, QMI_ERR_INVALID_ID_V01);
      return;
    }
    r->data_valid = 1;
    r->data_len = uint32_t(std::min(it->second.size(), sizeof r->data));
    if (r->data_len)
      memcpy(r->data, it->second.data(), r->data_len);
  } else if (q->operation == VANT_M2M_NVRW_WRITE) {
    auto it = items.find(q->nv_item);
    size_t n;
    // An existing non-empty item keeps its length, capped at the buffer size. A new or empty item
    // drops trailing zero bytes but keeps at least one: data 05 00 07 followed by zeros stores 3
    // bytes, and all zeros stores a single 0.
    if (it != items.end() && !it->second.empty()) {
      n = std::min(it->second.size(), sizeof q->data);
    } else {
      n = sizeof q->data;
      while (n > 1 && q->data[n - 1] == 0)
        n--;
    }
    items[q->nv_item].assign(q->data, q->data + n);
  } else {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
  }
}

void get_sn(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_sn_resp_msg_v01 *>(resp);
  // With no stored serial number the handler returns without touching the response, so sn_valid is
  // not set. Otherwise the number is cut to the size of r->sn.
  if (ctx.st.sn.empty())
    return;
  r->sn_valid = 1;
  r->sn_len = uint32_t(std::min(ctx.st.sn.size(), sizeof r->sn));
  memcpy(r->sn, ctx.st.sn.data(), r->sn_len);
}

void sms_pdu_ack(vant_sim_ctx &, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_sms_pdu_ack_req_msg_v01 *>(req);
  // Nothing is stored. The only check is that user data flagged by either valid field is at most
  // 255 bytes long.
  if ((q->user_data_valid || q->user_data_valid2) && q->user_data_len > 255)
    vant_sim_fail(resp, QMI_ERR_ARG_TOO_LONG_V01);
}

void w_disable(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *q = static_cast<const vant_m2m_w_disable_req_msg_v01 *>(req);
  // Both values are stored exactly as given, with no range check.
  ctx.st.w_disable = q->w_disable;
  ctx.st.sw_radio = q->sw;
}

// Read (0) or write (1). A write leaves a value whose field is empty as it was.
void imei(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_imei_req_msg_v01 *>(req);
  auto *r = static_cast<vant_m2m_imei_resp_msg_v01 *>(resp);
  // Operation 0 reads both IMEI texts into the response and marks them valid together.
  if (q->operation == 0) {
    r->imei_valid = 1;
    vant_sim_put_text(r->imei, ctx.st.imei);
    vant_sim_put_text(r->imei2, ctx.st.imei2);
    return;
  }
  if (q->operation != 1) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  // Each field must end with a NUL inside itself; a field filled to its last byte counts as too
  // long.
  size_t n1 = strnlen(q->imei, sizeof q->imei), n2 = strnlen(q->imei2, sizeof q->imei2);
  if (n1 == sizeof q->imei || n2 == sizeof q->imei2) {
    vant_sim_fail(resp, QMI_ERR_ARG_TOO_LONG_V01);  // not terminated inside its field
    return;
  }
  if (!n1 && !n2) {
    vant_sim_fail(resp, QMI_ERR_MISSING_ARG_V01);
    return;
  }
  // Only non-empty fields replace the stored values, so a write can change just one of the two
  // IMEIs.
  if (n1)
    ctx.st.imei.assign(q->imei, n1);
  if (n2)
    ctx.st.imei2.assign(q->imei2, n2);
}

void get_manufacturer(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_manufacturer_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->text_len, r->text, ctx.st.manufacturer);
}

void get_hw_version(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_hw_version_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->text_len, r->text, ctx.st.hw_version);
}

void get_model(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_model_name_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->text_len, r->text, ctx.st.model);
}

void get_fsn(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_get_fsn_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->text_len, r->text, ctx.st.fsn);
}

void set_fsn(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_set_fsn_req_msg_v01 *>(req);
  // Length checks and any failure answer are left to vant_sim_take_counted, which receives resp
  // for that purpose.
  vant_sim_take_counted(resp, q->fsn_len, q->fsn, ctx.st.fsn);
}

void set_ue_mode(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  uint8_t mode = static_cast<const vant_m2m_set_ue_mode_req_msg_v01 *>(req)->mode;
  // Only modes 0 to 3 are kept. A higher mode fails and leaves ue_mode as it was.
  if (mode > 3) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  ctx.st.ue_mode = mode;
}

void get_packet_report(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_get_packet_report_event_resp_msg_v01 *>(resp);
  // packet_report[0] holds the modem value and [1] the option value, the same order
  // set_packet_report writes.
  r->modem_val = ctx.st.packet_report[0];
  r->option_val = ctx.st.packet_report[1];
}

void set_packet_report(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *q = static_cast<const vant_m2m_set_packet_report_event_req_msg_v01 *>(req);
  ctx.st.packet_report[0] = q->modem_val;
  ctx.st.packet_report[1] = q->option_val;
}

void efs_rename(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const vant_m2m_efs_rename_req_msg_v01 *>(req);
  // Both paths must be non-empty and the old path must exist. The data is moved out before
  // erasing, so renaming a path onto itself keeps its bytes, and an item already at the new path
  // is replaced.
  std::string from = field_text(q->old_path), to = field_text(q->new_path);
  auto it = ctx.st.nv_paths.find(from);
  if (from.empty() || to.empty()) {
    vant_sim_fail(resp, QMI_ERR_MISSING_ARG_V01);
    return;
  }
  if (it == ctx.st.nv_paths.end()) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ID_V01);
    return;
  }
  std::vector<uint8_t> data = std::move(it->second);
  ctx.st.nv_paths.erase(it);
  ctx.st.nv_paths[to] = std::move(data);
}

// Handles requests that are accepted without any effect on the state.
void no_op(vant_sim_ctx &, const void *, uint32_t, void *) {}

void get_ipv6_format(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  // The whole fixed-size array is copied in both directions, so a get returns exactly what the
  // last set wrote.
  memcpy(static_cast<vant_m2m_get_ipv6_format_resp_msg_v01 *>(resp)->format, ctx.st.ipv6_format,
         sizeof ctx.st.ipv6_format);
}

void set_ipv6_format(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  memcpy(ctx.st.ipv6_format, static_cast<const vant_m2m_set_ipv6_format_req_msg_v01 *>(req)->format,
         sizeof ctx.st.ipv6_format);
}

void get_ca_info(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<vant_m2m_get_ca_info_resp_msg_v01 *>(resp);
  r->ca = ctx.st.ca;
  // The copied scc_num is capped at VANT_M2M_CA_SCC_MAX_V01, so the count sent never exceeds that
  // limit whatever the stored state holds.
  r->ca.scc_num = std::min<uint8_t>(r->ca.scc_num, VANT_M2M_CA_SCC_MAX_V01);
}

// Maps request IDs to handlers. A handler signals an error by calling vant_sim_fail on resp; the
// two no_op rows are accepted without changing anything.
const vant_sim_handler_row m2m_handlers[] = {
    {QMI_VANT_M2M_GET_UIM_SELECT_REQ_V01, get_uim_select},
    {QMI_VANT_M2M_GET_IP_REQ_V01, get_ip},
    {QMI_VANT_M2M_GET_PROFILE_ACTIVE_REQ_V01, get_profile_active},
    {QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01, set_event_report},
    {QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01, get_rmnet_active},
    {QMI_VANT_M2M_GET_UE_MODE_REQ_V01, get_ue_mode},
    {QMI_VANT_M2M_GET_CURRENT_ACT_REQ_V01, get_current_act},
    {QMI_VANT_M2M_RMNET_ACTION_REQ_V01, rmnet_action},
    {QMI_VANT_M2M_WDS_CREATE_PROFILE_REQ_V01, create_profile},
    {QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, read_nv_item},
    {QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, write_nv_item},
    {QMI_VANT_M2M_GET_DNSCFG_REQ_V01, get_dnscfg},
    {QMI_VANT_M2M_NVRW_REQ_V01, nvrw},
    {QMI_VANT_M2M_SN_REQ_V01, get_sn},
    {QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01, sms_pdu_ack},
    {QMI_VANT_M2M_W_DISABLE_REQ_V01, w_disable},
    {QMI_VANT_M2M_IMEI_REQ_V01, imei},
    {QMI_VANT_M2M_MANUFACTURER_REQ_V01, get_manufacturer},
    {QMI_VANT_M2M_HW_VERSION_REQ_V01, get_hw_version},
    {QMI_VANT_M2M_MODEL_NAME_REQ_V01, get_model},
    {QMI_VANT_M2M_GET_FSN_REQ_V01, get_fsn},
    {QMI_VANT_M2M_SET_FSN_REQ_V01, set_fsn},
    {QMI_VANT_M2M_SET_UE_MODE_REQ_V01, set_ue_mode},
    {QMI_VANT_M2M_GET_PACKET_REPORT_EVENT_REQ_V01, get_packet_report},
    {QMI_VANT_M2M_SET_PACKET_REPORT_EVENT_REQ_V01, set_packet_report},
    {QMI_VANT_M2M_EFS_RENAME_REQ_V01, efs_rename},
    {QMI_VANT_M2M_OTALOG_RM_REQ_V01, no_op},
    {QMI_VANT_M2M_GET_IPV6_FORMAT_REQ_V01, get_ipv6_format},
    {QMI_VANT_M2M_SET_IPV6_FORMAT_REQ_V01, set_ipv6_format},
    {QMI_VANT_M2M_GET_CA_INFO_REQ_V01, get_ca_info},
    {QMI_VANT_M2M_BACKUP_DEVICE_DATA_REQ_V01, no_op},
};

uint32_t m2m_report_mask(unsigned msg_id)
{
  // Gives the client report bit that covers an indication ID, as set by set_event_report; IDs
  // other than the two report indications give 0.
  return msg_id == QMI_VANT_M2M_EVENT_REPORT_IND_V01  ? REPORT_EVENTS
         : msg_id == QMI_VANT_M2M_NV_CFG_REPORT_IND_V01 ? REPORT_NV_CFG
                                                        : 0;
}

// A one-byte part {valid, value} from a number in the request, when given.
bool byte_part(json_object *req, const char *name, uint8_t &valid, uint8_t &value,
               std::string &err)
{
  // An absent name is not an error and leaves valid and value untouched. A present name must be a
  // number from 0 to 255, and then valid becomes 1.
  json_object *x;
  unsigned long long v;
  if (!json_object_object_get_ex(req, name, &x))
    return true;
  if (!vant_sim_json_uint(x, 255, v)) {
    err = std::string(name) + " must be 0 to 255";
    return false;
  }
  valid = 1;
  value = uint8_t(v);
  return true;
}

bool build_event_report(json_object *req, vant_m2m_event_report_ind &ind, std::string &err)
{
  json_object *x;
  // Parts are read in this order. The first bad part stops the build, and err names it.
  if (!byte_part(req, "uim_select", ind.uim_select_valid, ind.uim_select, err) ||
      !byte_part(req, "rmnet_act", ind.rmnet_act_valid, ind.rmnet_act, err) ||
      !byte_part(req, "status", ind.status_valid, ind.status, err) ||
      !byte_part(req, "status2", ind.status2_valid, ind.status2, err) ||
      !byte_part(req, "wds_profile_act_index", ind.wds_profile_act_index_valid,
                 ind.wds_profile_act_index, err) ||
      !byte_part(req, "attach_status", ind.attach_status_valid, ind.attach_status, err) ||
      !byte_part(req, "nmea_output_enable", ind.nmea_output_enable_valid, ind.nmea_output_enable,
                 err))
    return false;
  if (json_object_object_get_ex(req, "wms", &x)) {
    json_object *f;
    unsigned long long v;
    // Giving wms at all marks the WMS event valid, unless its own valid field sets another byte.
    // event and transaction_id take any 32-bit number and as_id only 0 to 255; the null entry in
    // words marks that one-byte field.
    if (!json_object_is_type(x, json_type_object)) {
      err = "wms must be an object";
      return false;
    }
    ind.wms_event_valid = 1;
    if (json_object_object_get_ex(x, "valid", &f)) {
      if (!vant_sim_json_uint(f, 255, v)) {
        err = "wms.valid must be 0 to 255";
        return false;
      }
      ind.wms_event_valid = uint8_t(v);
    }
    const char *names[] = {"event", "transaction_id", "as_id"};
    uint32_t *words[] = {&ind.wms_event, &ind.wms_transaction_id, nullptr};
    for (int i = 0; i < 3; i++) {
      if (!json_object_object_get_ex(x, names[i], &f))
        continue;
      if (!vant_sim_json_uint(f, words[i] ? UINT32_MAX : 255, v)) {
        err = std::string("wms.") + names[i] + " out of range";
        return false;
      }
      if (words[i])
        *words[i] = uint32_t(v);
      else
        ind.wms_as_id = uint8_t(v);
    }
  }
  if (json_object_object_get_ex(req, "unsol_at", &x)) {
    // The text must be a string that fits with its NUL. Requiring strlen to equal the JSON length
    // rejects text with an embedded NUL, which the copy would cut short.
    if (!json_object_is_type(x, json_type_string) ||
        size_t(json_object_get_string_len(x)) >= sizeof ind.unsol_at ||
        strlen(json_object_get_string(x)) != size_t(json_object_get_string_len(x))) {
      err = "unsol_at must be a text of at most 63 characters";
      return false;
    }
    ind.unsol_at_valid = 1;
    vant_sim_put_text(ind.unsol_at, json_object_get_string(x));
  }
  return true;
}

bool build_nv_cfg_report(json_object *req, vant_m2m_nv_cfg_report &rep, std::string &err)
{
  json_object *x;
  unsigned long long v;
  // change_type is optional and stays as the caller left it when absent.
  if (json_object_object_get_ex(req, "change_type", &x)) {
    if (!vant_sim_json_uint(x, 255, v)) {
      err = "change_type must be 0 to 255";
      return false;
    }
    rep.change_type = uint8_t(v);
  }
  if (!json_object_object_get_ex(req, "entries", &x))
    return true;
  // Without entries, num_entries stays as the caller left it, which is zero from
  // m2m_build_indication.
  if (!json_object_is_type(x, json_type_array) ||
      json_object_array_length(x) > VANT_M2M_NV_CFG_ENTRIES_MAX_V01) {
    err = "entries must be an array of at most 10 items";
    return false;
  }
  rep.num_entries = uint8_t(json_object_array_length(x));
  for (unsigned i = 0; i < rep.num_entries; i++) {
    json_object *e = json_object_array_get_idx(x, i);
    vant_modem_nv_key key;
    std::vector<uint8_t> data;
    // Each entry must be an object keyed by path rather than by item number, with data no longer
    // than VANT_M2M_NV_CFG_DATA_MAX_V01. A failure is prefixed with the entry index, e.g. "entry
    // 2: ...", and reads "needs a path" when no helper left a message.
    if (!json_object_is_type(e, json_type_object) || !vant_modem_nv_key_from_json(e, key, err) ||
        !key.by_path || !vant_modem_nv_data_from_json(e, VANT_M2M_NV_CFG_DATA_MAX_V01, data, err)) {
      err = "entry " + std::to_string(i) + ": " + (err.empty() ? "needs a path" : err);
      return false;
    }
    vant_m2m_nv_cfg_entry &out = rep.entries[i];
    vant_sim_put_text(out.path, key.path);  // paths are at most 127 characters, so terminated
    // path_len counts the characters without the NUL.
    out.path_len = uint32_t(key.path.size());
    out.data_len = uint32_t(data.size());
    if (!data.empty())
      memcpy(out.data, data.data(), data.size());
  }
  return true;
}

bool m2m_build_indication(json_object *req, const vant_modem_state &, uint16_t &msg_id,
                          std::vector<uint8_t> &record, std::string &err)
{
  json_object *msg = nullptr;
  json_object_object_get_ex(req, "msg", &msg);
  // A missing msg gives an empty name, which matches neither kind and ends in the error that lists
  // the known names.
  const char *name = msg ? json_object_get_string(msg) : "";
  const uint8_t *p;
  if (strcmp(name, "event_report") == 0) {
    vant_m2m_event_report_ind ind{};
    if (!build_event_report(req, ind, err))
      return false;
    msg_id = QMI_VANT_M2M_EVENT_REPORT_IND_V01;
    // The record is the raw bytes of the zeroed, then filled, struct.
    p = reinterpret_cast<const uint8_t *>(&ind);
    record.assign(p, p + sizeof ind);
    return true;
  }
  if (strcmp(name, "nv_cfg_report") == 0) {
    auto rep = std::make_unique<vant_m2m_nv_cfg_report>();  // zeroed; too big for the stack
    if (!build_nv_cfg_report(req, *rep, err))
      return false;
    msg_id = QMI_VANT_M2M_NV_CFG_REPORT_IND_V01;
    p = reinterpret_cast<const uint8_t *>(rep.get());
    record.assign(p, p + sizeof *rep);
    return true;
  }
  err = "m2m indications: event_report, nv_cfg_report";
  return false;
}

}  // namespace

// Ties the m2m pieces into one service entry. The final slot, for reacting to state changes, is
// empty here, whereas the NAS service fills it.
extern const vant_sim_service vant_sim_m2m_service = {
    m2m_object,       m2m_handlers,         sizeof m2m_handlers / sizeof m2m_handlers[0],
    m2m_report_mask,  m2m_build_indication, nullptr,
};
