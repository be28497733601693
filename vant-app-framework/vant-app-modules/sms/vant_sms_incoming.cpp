// Incoming messages: messages the modem stored or routed, announced to AT clients by the +CNMI
// rules (+CMTI, +CDSI, +CMT, +CDS), the queue that holds them until a client may see them, the
// storage-full URC and the acknowledgement of routed messages with +CNMA. Everything runs on the
// module thread; the acknowledgement timer only posts its expiry here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "vant_hex.h"
#include "vant_json_urc.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"
#include "vant_sms_codec.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"
#include "vant_timer.h"

namespace {

constexpr size_t kQueueLimit = 24;  // a node is refused when more than this are queued
constexpr int32_t kAckWaitSec = 25;
constexpr uint32_t kJsonUrcNameId = 0x30030;
constexpr int32_t kMaxAckText = 510;
enum { ERR_PARAM = 3, ERR_BAD_PDU = 1304, ERR_CNMI = 1310, ERR_NO_CSMS = 1313, ERR_NO_WAIT = 1314 };
enum { KIND_STORED = 0, KIND_ROUTE = 1 };

struct vant_sms_mt_node {
  int32_t kind;
  int32_t storage_type;   // stored: adapter storage
  int32_t storage_index;  // stored: adapter index, from 0
  std::vector<uint8_t> pdu;  // routed: SMSC length, SMSC octets, TPDU
  std::unique_ptr<vant_sms_decoded_msg> msg;
  uint32_t transaction_id;
};

struct vant_sms_ack_wait {
  int32_t ack_type;
  int32_t pdu_length;
  uint32_t transaction_id;
  int32_t wait_for_ack;
  vant_timer timer;
  std::chrono::steady_clock::time_point started;
  uint32_t serial;        // counts the waits started, so that each one is told from the next
  uint32_t entry_serial;  // the wait that the acknowledgement being typed answers
};

std::deque<vant_sms_mt_node> g_sms_mt_queue;
vant_sms_ack_wait g_sms_ack_wait;

std::string hex_of(const uint8_t *data, size_t len)
{
  std::string out(len * 2 + 1, '\0');
  int n = vant_bin_to_hexstr(data, unsigned(len), &out[0], unsigned(out.size()));
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

bool is_deliver(const vant_sms_decoded_msg &m)
{
  return m.msg_type == SMS_MSG_DELIVER;
}

// Decoded message of raw bytes; none (logged) when the codec refuses them.
std::unique_ptr<vant_sms_decoded_msg> decode(int32_t direction, int32_t protocol, const uint8_t *data,
                                             uint32_t len)
{
  auto msg = std::make_unique<vant_sms_decoded_msg>();
  int rc = vant_sms_decode(direction, protocol, data, len, msg.get());
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "smsPdu_Decode error:%d\r\n", rc);
    return nullptr;
  }
  return msg;
}

// Text in the GSM set holds '@' as 0xE6 inside the module; the client gets its code 0x00, as
// +CMGR gives it, so the URC is counted rather than ended at the first NUL.
void send_urc(std::string text)
{
  if (g_sms_character_set == ALPHA_GSM)
    std::replace(text.begin(), text.end(), '\xE6', '\0');
  vant_module_send_at_urc_bytes(text.data(), uint32_t(text.size()), g_sms_cnmi.mode == 1 ? 1 : 2);
}

// ---- The acknowledgement wait ----------------------------------------------------------------

void stop_wait_ack_timer()
{
  vant_timer &t = g_sms_ack_wait.timer;
  if (t.state == VANT_TIMER_NONE)
    return;
  if (t.state == VANT_TIMER_RUNNING && vant_timer_stop(&t) != 0)
    VANT_LOG(VANT_LOG_ERR, "stop ack timer failed\r\n");
  if (vant_timer_delete(&t) != 0)
    VANT_LOG(VANT_LOG_ERR, "delete ack timer failed\r\n");
}

// Timer thread: the expiry is handled on the module thread, which owns the wait.
void wait_ack_timer_expired(void *)
{
  ind_data ind = {VANT_SMS_MODULE_ID, E_VANT_SMS_IND_ACK_TIMEOUT, nullptr, 0};
  if (vant_oem_ind_notify(&ind, VANT_SMS_MODULE_ID) != 0)
    VANT_LOG(VANT_LOG_ERR, "ack time-out not posted\r\n");
}

// The wait ends without acknowledgement. The modem goes back to storing and notifying before the
// receive storage is applied, so the messages it would route meanwhile are not lost.
void msg_act_timeout_or_error()
{
  g_sms_cnmi = vant_sms_cnmi_param{0, 0, 0, 0, 0};
  vant_sms_pal_set_route_param(0, 0, g_sms_csms_val);
  vant_sms_apply_receive_storage();
  g_sms_ack_wait.wait_for_ack = 0;
  stop_wait_ack_timer();
}

// An expiry posted by an earlier wait's timer finds a younger wait and is ignored.
void wait_ack_timer_cb()
{
  if (g_sms_ack_wait.wait_for_ack != 1)
    return;
  auto waited = std::chrono::steady_clock::now() - g_sms_ack_wait.started;
  if (waited < std::chrono::seconds(kAckWaitSec) - std::chrono::milliseconds(500)) {
    VANT_LOG(VANT_LOG_DEBUG, "stale ack time-out ignored\r\n");
    return;
  }
  VANT_LOG(VANT_LOG_INFO, "no ack within %d s\r\n", kAckWaitSec);
  msg_act_timeout_or_error();
}

// false (wait_for_ack back to 0) when the timer cannot run.
bool start_wait_ack_timer(uint32_t transaction_id)
{
  vant_sms_ack_wait &w = g_sms_ack_wait;
  stop_wait_ack_timer();  // a wait still running gives way to the new one
  w.transaction_id = transaction_id;
  w.wait_for_ack = 1;
  w.serial++;
  w.started = std::chrono::steady_clock::now();
  w.timer.it_value = {kAckWaitSec, 0};
  w.timer.it_interval = {0, 0};
  w.timer.cb = {wait_ack_timer_expired, nullptr};
  int rc = vant_timer_create(&w.timer);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "start timer  failed:%d\r\n", rc);
    w.wait_for_ack = 0;
    return false;
  }
  rc = vant_timer_start(&w.timer);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "start ack timer failed:%d\r\n", rc);
    vant_timer_delete(&w.timer);
    w.wait_for_ack = 0;
    return false;
  }
  return true;
}

// ---- Delivery to the TE ----------------------------------------------------------------------

// +CMTI or +CDSI of a stored message; nothing when it cannot be read or is not to be shown.
void send_indication_to_te(const vant_sms_mt_node &node)
{
  vant_sms_pal_msg raw{};
  if (vant_sms_pal_read_msg(node.storage_type, node.storage_index, &raw, 1) != 1) {
    VANT_LOG(VANT_LOG_ERR, "Error, invalid mt msg:%d,%d.\r\n", node.storage_type, node.storage_index);
    return;
  }
  // Decoded as received or sent by its status: a received status report read as sent would be a
  // command and never show.
  auto msg = decode(vant_sms_status_to_direction(raw.status), vant_sms_format_to_protocol(raw.format), raw.data,
                    uint32_t(raw.length));
  if (!msg)
    return;
  std::string urc;
  if (is_deliver(*msg)) {
    if (g_sms_cnmi.mt == 0)
      return;
    urc = "+CMTI: ";
  } else {
    if (msg->msg_type == SMS_MSG_STATUS_REPORT && g_sms_cnmi.ds == 0)
      return;
    urc = "+CDSI: ";
  }
  if (node.storage_type == E_SMS_PAL_STORAGE_SIM) {
    urc += "\"SM\"";
  } else if (node.storage_type == E_SMS_PAL_STORAGE_ME) {
    int32_t mem3 = g_sms_pref_storage[2];
    urc += mem3 == VANT_SMS_STORAGE_SM ? "\"ME\"" : vant_sms_storage_names_quoted[mem3];
  } else {
    VANT_LOG(VANT_LOG_ERR, "Error, invalid storage_type:%d.\r\n", node.storage_type);
    return;
  }
  urc += "," + std::to_string(node.storage_index + 1);
  send_urc(urc);
}

// +CMT or +CDS of a routed message; false when nothing was sent.
bool report_route_msg(const vant_sms_mt_node &node)
{
  const vant_sms_decoded_msg &m = *node.msg;
  const bool text = g_sms_msg_format == 1;
  std::string urc;
  if (is_deliver(m)) {
    if (g_sms_cnmi.mt == 0)
      return false;
    urc = "+CMT: ";
  } else if (m.msg_type == SMS_MSG_STATUS_REPORT) {
    if (g_sms_cnmi.ds == 0)
      return false;
    urc = "+CDS: ";
  } else {
    if (text)
      return false;
    urc = "+CDS: ";
  }
  if (text) {
    std::string body;
    if (vant_sms_text_form(m, body) != 0) {
      VANT_LOG(VANT_LOG_ERR, "route msg has no text form\r\n");
      return false;
    }
    urc += body;
  } else {
    urc += ",";
    urc += std::to_string(m.tpdu_len);
    urc += "\r\n";
    urc += hex_of(node.pdu.data(), node.pdu.size());
  }
  send_urc(urc);
  return true;
}

void flush_mt_msg()
{
  if (g_sms_cnmi.mode == 0)
    return;
  if (g_sms_ack_wait.wait_for_ack == 1 && (g_sms_cnmi.mt == 2 || g_sms_cnmi.mt == 3)) {
    VANT_LOG(VANT_LOG_INFO, "Waiting for an ack. Will send message to TE later.\r\n");
    return;
  }
  while (!g_sms_mt_queue.empty()) {
    vant_sms_mt_node node = std::move(g_sms_mt_queue.front());
    g_sms_mt_queue.pop_front();
    if (node.kind == KIND_STORED) {
      send_indication_to_te(node);
      continue;
    }
    if (!report_route_msg(node))
      continue;
    if (g_sms_csms_val == 1) {
      if (start_wait_ack_timer(node.transaction_id))
        return;
    } else {
      g_sms_ack_wait.wait_for_ack = 0;
      stop_wait_ack_timer();
    }
  }
}

// ---- New messages ----------------------------------------------------------------------------

void send_msg_ind_to_json(const vant_sms_decoded_msg &m, uint32_t index)
{
  if (!is_deliver(m)) {
    VANT_LOG(VANT_LOG_INFO, "no support type=%d\r\n", m.msg_type);
    return;
  }
  const vant_sms_deliver &d = m.deliver;
  const std::string oa = vant_sms_address_utf8(d.orig_address);
  char *content = vant_sms_get_content_data(d.user_data.data, d.user_data.data_len,
                                            d.dcs.alphabet == SMS_ALPHABET_GSM7, d.dcs.alphabet);
  json_urc_msg *urc = vant_build_json_urc_msg(5);
  int rc = vant_add_json_urc_data_ele_str(urc, kJsonUrcNameId, "new mt sms ind");
  if (rc == 0)
    rc = vant_add_json_urc_data_ele_int32(urc, E_SMS_PARAM_SMS_ID, int32_t(index));
  if (rc == 0)
    rc = vant_add_json_urc_data_ele_str(urc, E_SMS_PARAM_SMS_PHONENUMBER_ONE, oa.c_str());
  if (rc == 0)
    rc = vant_add_json_urc_data_ele_str(urc, E_SMS_PARAM_SMS_CONTENT, content ? content : "");
  if (rc == 0)
    rc = vant_add_json_urc_data_ele_str(urc, E_SMS_PARAM_SMS_TIME, d.timestamp_text);
  if (rc == 0)
    vant_module_send_json_urc(urc);
  else
    VANT_LOG(VANT_LOG_ERR, "vant_add_json_urc_data_ele_str failed:%d\r\n", rc);
  free(content);
  vant_free_json_urc_msg(urc);
}

void queue_mt_msg(int32_t storage, uint32_t index)
{
  if (g_sms_mt_queue.size() > kQueueLimit) {
    VANT_LOG(VANT_LOG_ERR, "exceed mt queue count limit:%d,%d,%d.\r\n", int(g_sms_mt_queue.size()), storage,
             int(index));
    return;
  }
  vant_sms_mt_node node{};
  node.kind = KIND_STORED;
  node.storage_type = storage;
  node.storage_index = int32_t(index);
  g_sms_mt_queue.push_back(std::move(node));
}

void handle_new_mt_msg(int32_t storage, uint32_t index)
{
  vant_sms_pal_msg raw{};
  if (vant_sms_pal_read_msg(storage, int32_t(index), &raw, 1) != 1) {
    VANT_LOG(VANT_LOG_ERR, "Error, invalid mt msg:%d,%d.\r\n", storage, int(index));
    return;
  }
  auto msg = decode(vant_sms_status_to_direction(raw.status), vant_sms_format_to_protocol(raw.format),
                    raw.data, uint32_t(raw.length));
  if (!msg)
    return;
  VANT_LOG(VANT_LOG_DEBUG, "new mt msg %d,%d: %s\r\n", storage, int(index),
           hex_of(raw.data, size_t(raw.length)).c_str());
  if (g_sms_report_flag == 1)
    send_msg_ind_to_json(*msg, index);
  const vant_sms_cnmi_param &c = g_sms_cnmi;
  const bool deliver = is_deliver(*msg);
  if (c.mt <= 1) {
    if (c.mode != 0 && ((deliver && c.mt == 0) || (!deliver && c.ds == 0))) {
      VANT_LOG(VANT_LOG_INFO, "mt_no_ind:%d,%d,%d\r\n", msg->msg_type, c.mt, c.ds);
      return;
    }
  } else {
    const sms_ts_dcs &dcs = msg->deliver.dcs;
    if (!deliver || !(dcs.msg_class == 2 || dcs.msg_waiting == SMS_MSG_WAITING_STORE ||
                      (c.mt == 3 && dcs.msg_class != 3))) {
      VANT_LOG(VANT_LOG_INFO, "mt not support:%d,%d,%d\r\n", msg->msg_type, c.mt,
               deliver ? dcs.msg_class : -1);
      return;
    }
  }
  queue_mt_msg(storage, index);
  if (c.mode != 0)
    flush_mt_msg();
}

void handle_new_route_msg(const uint8_t *data)
{
  vant_sms_pal_route_msg head;
  memcpy(&head, data, sizeof head);
  const uint8_t *pdu = data + sizeof head;
  int32_t protocol = vant_sms_format_to_protocol(int32_t(head.format));
  auto msg = decode(2, protocol, pdu, head.pdu_len);
  if (!msg || protocol == SMS_PROTOCOL_CB)
    return;
  VANT_LOG(VANT_LOG_DEBUG, "route mt msg %u: %s\r\n", head.transaction_id, hex_of(pdu, head.pdu_len).c_str());
  const vant_sms_cnmi_param &c = g_sms_cnmi;
  if (c.mode == 0) {
    VANT_LOG(VANT_LOG_INFO, "no need report\r\n");
    return;
  }
  if ((is_deliver(*msg) && c.mt == 0) || (msg->msg_type == SMS_MSG_STATUS_REPORT && c.ds == 0)) {
    VANT_LOG(VANT_LOG_INFO, "mt_no_ind:%d,%d,%d\r\n", msg->msg_type, c.mt, c.ds);
    return;
  }
  if (head.pdu_len != 0 && g_sms_mt_queue.size() > kQueueLimit) {
    VANT_LOG(VANT_LOG_ERR, "exceed mt queue count limit:%d.\r\n", int(g_sms_mt_queue.size()));
  } else if (head.pdu_len != 0) {
    vant_sms_mt_node node{};
    node.kind = KIND_ROUTE;
    node.pdu.assign(pdu, pdu + head.pdu_len);
    node.msg = std::move(msg);
    node.transaction_id = head.transaction_id;
    g_sms_mt_queue.push_back(std::move(node));
  }
  flush_mt_msg();
}

void handle_wms_event(const uint8_t *data)
{
  vant_m2m_wms_event ev;
  memcpy(&ev, data, sizeof ev);
  if (g_sms_ack_wait.wait_for_ack != 1 || (ev.event != 1 && ev.event != 103))
    return;
  if (ev.transaction_id != g_sms_ack_wait.transaction_id)
    VANT_LOG(VANT_LOG_INFO, "transaction_id not consistent=%d,%d.\r\n", int(ev.transaction_id),
             int(g_sms_ack_wait.transaction_id));
  msg_act_timeout_or_error();
}

void smmfull_report()
{
  if (g_sms_smmfull_report != 1)
    return;
  int32_t mem3 = g_sms_pref_storage[2];
  const char *name = mem3 == VANT_SMS_STORAGE_SM ? "SM" : mem3 == VANT_SMS_STORAGE_MT ? "MT" : "ME";
  vant_module_send_at_urc((std::string("+SMMFULL: \"") + name + "\"").c_str(), 0);
}

// ---- Acknowledgement -------------------------------------------------------------------------

int32_t acked(int32_t rc)
{
  if (rc == 0) {
    stop_wait_ack_timer();
    g_sms_ack_wait.wait_for_ack = 0;
  }
  flush_mt_msg();
  return rc;
}

int32_t send_ack(int32_t negative)
{
  return acked(vant_sms_pal_send_ack(negative, g_sms_ack_wait.transaction_id));
}

// Two hexadecimal digits at pos, before the closing quote at end, into out.
bool take_octet(const std::string &t, int32_t end, int32_t &pos, uint8_t &out)
{
  if (pos + 2 > end)
    return false;
  int v = vant_sms_hex_octet(t, size_t(pos));
  if (v < 0) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid hex data:%s\r\n", t.c_str());  // may carry user data
    return false;
  }
  out = uint8_t(v);
  pos += 2;
  return true;
}

// The deliver report typed after +CNMA=n,length, between double quotes; false when malformed.
bool parse_pdu_ack(const std::string &t, vant_m2m_sms_pdu_ack &ack)
{
  const int32_t n = int32_t(t.size());
  if (n > kMaxAckText || int64_t(n) - 2 != 2 * int64_t(g_sms_ack_wait.pdu_length)) {
    VANT_LOG(VANT_LOG_ERR, "invalid pdu length:%d,%d\r\n", n, g_sms_ack_wait.pdu_length);
    return false;
  }
  if (t[0] != '"' || t[n - 1] != '"') {
    VANT_LOG(VANT_LOG_ERR, "not quoted string\r\n");
    return false;
  }
  const int32_t end = n - 1;  // the closing quote
  int32_t pos = 1;
  uint8_t pi = 0;
  if (!take_octet(t, end, pos, ack.first_octet))
    return false;
  if (g_sms_ack_wait.ack_type == 2) {
    ack.ack_type = 0;
    ack.failure_cause_valid = 1;
    if (!take_octet(t, end, pos, ack.failure_cause))
      return false;
  } else {
    ack.ack_type = 1;
  }
  if (!take_octet(t, end, pos, pi))
    return false;
  if ((pi & 0x01) && !take_octet(t, end, pos, ack.pid))
    return false;
  ack.pid_valid = ack.pid != 0;
  if ((pi & 0x02) && !take_octet(t, end, pos, ack.dcs))
    return false;
  ack.dcs_valid = ack.dcs != 0;
  if (!(pi & 0x04))
    return pos == end;
  uint8_t udl = 0;
  if (!take_octet(t, end, pos, udl) || end - pos != 2 * udl) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid sm_data:%s\r\n", t.c_str());
    return false;
  }
  for (int32_t i = 0; i < udl; i++)
    if (!take_octet(t, end, pos, ack.user_data[i]))
      return false;
  if (udl > 0) {
    ack.user_data_valid = 1;
    ack.user_data_valid2 = 1;
    ack.user_data_len = udl;
  }
  return true;
}

}  // namespace

void vant_sms_incoming_ind_handle(const ind_data *ind)
{
  const auto *data = static_cast<const uint8_t *>(ind->data);
  const int32_t len = data ? ind->size : 0;
  switch (ind->ind_id) {
  case E_VANT_SMS_IND_ACK_TIMEOUT:
    wait_ack_timer_cb();
    break;
  case E_VANT_SMS_IND_MEMORY_FULL:
    if (len == 4)
      smmfull_report();
    else
      VANT_LOG(VANT_LOG_ERR, "Error, invalid ind data:%d,%d.\r\n", ind->ind_id, len);
    break;
  case E_VANT_SMS_IND_NEW_MT_MSG: {
    vant_sms_pal_new_msg m;
    if (len != int32_t(sizeof m)) {
      VANT_LOG(VANT_LOG_ERR, "Error, invalid ind data:%d,%d.\r\n", ind->ind_id, len);
      break;
    }
    memcpy(&m, data, sizeof m);
    handle_new_mt_msg(m.storage, m.index);
    break;
  }
  case E_VANT_SMS_IND_ROUTE_MT_MSG: {
    vant_sms_pal_route_msg head;
    if (len >= int32_t(sizeof head))
      memcpy(&head, data, sizeof head);
    if (len < int32_t(sizeof head) || uint32_t(len) != head.pdu_len + sizeof head) {
      VANT_LOG(VANT_LOG_ERR, "Error, invalid ind data:%d,%d.\r\n", ind->ind_id, len);
      break;
    }
    handle_new_route_msg(data);
    break;
  }
  case E_VANT_SMS_IND_WMS_EVENT:
    if (len >= int32_t(sizeof(vant_m2m_wms_event)))
      handle_wms_event(data);
    else
      VANT_LOG(VANT_LOG_ERR, "Error, invalid ind data:%d,%d.\r\n", ind->ind_id, len);
    break;
  default:
    VANT_LOG(VANT_LOG_ERR, "Error, unknown uism indication self id:%d.\r\n", ind->ind_id);
    break;
  }
}

int32_t vant_sms_send_pdu_ack(const char *text, int32_t len)
{
  // The wait may have ended (time-out, WMS event) or given way to another one while the report
  // was typed: it answers nothing then, and nothing goes to the modem.
  const vant_sms_ack_wait &w = g_sms_ack_wait;
  if (w.wait_for_ack != 1 || w.serial != w.entry_serial) {
    VANT_LOG(VANT_LOG_ERR, "not waiting for an ack\r\n");
    flush_mt_msg();
    return ERR_NO_WAIT;
  }
  vant_m2m_sms_pdu_ack ack{};
  if (!text || len < 0 || !parse_pdu_ack(std::string(text, size_t(len)), ack)) {
    flush_mt_msg();
    return ERR_BAD_PDU;
  }
  ack.transaction_id = g_sms_ack_wait.transaction_id;
  return acked(vant_m2m_send_sms_pdu_ack(&ack));
}

int vant_sms_act_set_cnmi_param(vant_act_ctx *ctx)
{
  vant_sms_cnmi_param v = g_sms_cnmi;
  const struct {
    uint32_t id;
    int32_t *field;
    uint32_t max;
  } rows[] = {{E_SMS_PARAM_SNMI_MODE, &v.mode, 2}, {E_SMS_PARAM_SNMI_MT, &v.mt, 3},
              {E_SMS_PARAM_SNMI_BM, &v.bm, 3},     {E_SMS_PARAM_SNMI_DS, &v.ds, 2},
              {E_SMS_PARAM_SNMI_BFR, &v.bfr, 1}};
  for (const auto &r : rows) {
    int32_t x = 0;
    if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, r.id, &x) != 0)
      continue;
    if (uint32_t(x) > r.max)
      return ERR_PARAM;
    *r.field = x;
  }
  if ((v.ds == 1 && v.mode != 1) || (v.mt == 2 && v.mode != 1 && v.mode != 2) ||
      (v.mt == 3 && v.mode != 1) || v.bm == 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid param:ret=%d,%d \r\n", ERR_CNMI, v.mode);
    return ERR_CNMI;
  }
  // Routes the modem refused would deliver otherwise than the client asked: nothing is taken.
  if (vant_sms_apply_routes(v.mt, v.ds, g_sms_csms_val) != 0)
    return ERR_PARAM;
  g_sms_cnmi = v;
  // bfr 1 clears what was kept for the TE once, as the mode is entered; later messages are
  // delivered as usual.
  if (v.bfr == 1 && v.mode != 0)
    g_sms_mt_queue.clear();
  flush_mt_msg();
  return 0;
}

int vant_sms_act_get_cnmi_param(vant_act_ctx *ctx)
{
  if (!vant_sms_rsp(ctx, 5))
    return 1;
  const vant_sms_cnmi_param &c = g_sms_cnmi;
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SNMI_MODE, c.mode);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SNMI_MT, c.mt);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SNMI_BM, c.bm);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SNMI_DS, c.ds);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SNMI_BFR, c.bfr);
  return 0;
}

int vant_sms_act_ack_sms_msg(vant_act_ctx *ctx)
{
  // An open entry of another command keeps its state: nothing here changes before this check.
  if (vant_sms_data_mode_busy())
    return VANT_DATA_MODE_ALREADY;
  if (g_sms_csms_val != 1)
    return ERR_NO_CSMS;
  if (g_sms_ack_wait.wait_for_ack == 0) {
    VANT_LOG(VANT_LOG_ERR, "not waiting for an ack\r\n");
    return ERR_NO_WAIT;
  }
  const int count = ctx->req ? vant_get_act_data_ele_num(ctx->req) : 0;
  if (count <= 0)
    return send_ack(0);
  if (g_sms_msg_format == 1) {
    VANT_LOG(VANT_LOG_ERR, "text mode invalid\r\n");
    return ERR_PARAM;
  }
  int32_t n = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_MSG_ACK_TYPE, &n) != 0 || uint32_t(n) > 2)
    return ERR_PARAM;
  if (count == 1)
    return send_ack(n == 2 ? 1 : 0);
  if (count != 2) {
    VANT_LOG(VANT_LOG_ERR, "invalid param count\r\n");
    return ERR_PARAM;
  }
  int32_t length = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_PDU_LENGTH, &length) != 0 || length <= 0)
    return ERR_PARAM;
  if (n == 0)
    return send_ack(0);
  g_sms_ack_wait.ack_type = n;
  g_sms_ack_wait.pdu_length = length;
  g_sms_ack_wait.entry_serial = g_sms_ack_wait.serial;
  return vant_sms_enter_data_entry(ctx, VANT_SMS_ENTRY_ACK);
}

int vant_sms_act_test_cnma(vant_act_ctx *ctx)
{
  if (g_sms_msg_format == 1)
    return 0;
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_TEXT, "(0-2)");
  return 0;
}
