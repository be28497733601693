// The simulated wireless messaging service: two message storages, SMSC, routes, domain
// preference and ready status, and the SMS control commands of the control socket.
#include <algorithm>
#include <cstring>

#include "modem_sim_core.h"
#include "qmi_wms_v01.h"

namespace {

// Bits of a client's report mask. set_switch turns them on and off from the registration requests,
// and wms_report_mask maps each indication id to the one bit that governs it.
constexpr uint32_t REPORT_MT = 1u << 0;
constexpr uint32_t REPORT_TRANSPORT = 1u << 1;
constexpr uint32_t REPORT_NW_REG = 1u << 2;
constexpr uint32_t REPORT_READY = 1u << 3;

// Passed to queue_indication with every indication this file queues, and listed first in
// vant_sim_wms_service.
qmi_idl_service_object_type wms_object()
{
  return wms_get_service_object_v01();
}

// Maps a request's storage type straight onto ctx.st.wms.storages, whose two entries are SIM (0)
// and NV (1). A larger type fails the response with INVALID_ARG and gives NULL, so callers only
// need to return.
vant_wms_sim_storage *storage_of(vant_sim_ctx &ctx, uint32_t type, void *resp)
{
  if (type > WMS_STORAGE_TYPE_NV_V01) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return nullptr;
  }
  return &ctx.st.wms.storages[type];
}

// The message at (storage, index); fails resp and gives NULL when there is none.
vant_wms_sim_message *stored(vant_sim_ctx &ctx, uint32_t type, uint32_t index, void *resp)
{
  vant_wms_sim_storage *s = storage_of(ctx, type, resp);
  if (!s)
    return nullptr;
  auto it = s->messages.find(index);
  if (it == s->messages.end()) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ID_V01);
    return nullptr;
  }
  return &it->second;
}

// Records a send and answers its message id.
uint16_t record_send(vant_sim_ctx &ctx, std::vector<uint8_t> raw)
{
  ctx.st.wms.sent.push_back(std::move(raw));
  uint16_t id = uint16_t(ctx.st.wms.next_mr);
  ctx.st.wms.next_mr = (ctx.st.wms.next_mr + 1) & 0xFFFF;
  return id;
}

// Only a valid flag of exactly 1 changes the bit. An absent field leaves the client's earlier
// choice in place, and on=0 clears the bit.
void set_switch(vant_sim_client &c, uint8_t valid, uint8_t on, uint32_t bit)
{
  if (valid == 1)
    c.reports = on ? c.reports | bit : c.reports & ~bit;
}

// Only the MT-message switch of this request is honoured; the request's other fields are ignored.
void set_event_report(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const wms_set_event_report_req_msg_v01 *>(req);
  set_switch(ctx.client, r->report_mt_message_valid, r->report_mt_message, REPORT_MT);
}

// Each of the three registrations is applied independently, so a request can change one switch and
// leave the others.
void indication_register(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const wms_indication_register_req_msg_v01 *>(req);
  set_switch(ctx.client, r->reg_transport_layer_info_events_valid, r->reg_transport_layer_info_events,
             REPORT_TRANSPORT);
  set_switch(ctx.client, r->reg_transport_nw_reg_info_events_valid,
             r->reg_transport_nw_reg_info_events, REPORT_NW_REG);
  set_switch(ctx.client, r->reg_service_ready_events_valid, r->reg_service_ready_events,
             REPORT_READY);
}

void raw_send(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_raw_send_req_msg_v01 *>(req);
  // A length of 0 or above WMS_MESSAGE_LENGTH_MAX_V01 is rejected before anything is recorded, so
  // sent only ever holds PDUs of 1 to the maximum length.
  if (r->raw_message_len == 0 || r->raw_message_len > WMS_MESSAGE_LENGTH_MAX_V01) {
    vant_sim_fail(resp, QMI_ERR_MALFORMED_MSG_V01);
    return;
  }
  static_cast<wms_raw_send_resp_msg_v01 *>(resp)->message_id =
      record_send(ctx, std::vector<uint8_t>(r->raw_message, r->raw_message + r->raw_message_len));
}

// Resends a stored message's bytes unchanged. The stored copy and its tag stay as they were, so
// sending does not mark the message as sent.
void send_from_store(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_send_from_mem_store_req_msg_v01 *>(req);
  vant_wms_sim_message *m = stored(ctx, r->storage_type, r->storage_index, resp);
  if (!m)
    return;
  auto *out = static_cast<wms_send_from_mem_store_resp_msg_v01 *>(resp);
  // The message id is an optional field in this response, so its valid flag must be set for the id
  // to be seen.
  out->message_id_valid = 1;
  out->message_id = record_send(ctx, m->raw);
}

void raw_write(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_raw_write_req_msg_v01 *>(req);
  vant_wms_sim_storage *s = storage_of(ctx, r->storage_type, resp);
  if (!s)
    return;
  // Checks run in a fixed order: storage type first (INVALID_ARG), then length and tag
  // (MALFORMED_MSG), then free space (NO_EFFECT). The first failure decides the error code.
  if (r->raw_message_len == 0 || r->raw_message_len > WMS_MESSAGE_LENGTH_MAX_V01 ||
      (r->tag_type_valid && r->tag_type > WMS_TAG_TYPE_MO_NOT_SENT_V01)) {
    vant_sim_fail(resp, QMI_ERR_MALFORMED_MSG_V01);
    return;
  }
  // free_index gives the lowest unused slot, so writes fill gaps left by deletes. With 0, 1 and 3
  // in use, the next write goes to 2.
  int64_t index = s->free_index();
  if (index < 0) {
    vant_sim_fail(resp, QMI_ERR_NO_EFFECT_V01);
    return;
  }
  vant_wms_sim_message m;
  // A write without a tag is stored as mobile-originated and not sent.
  m.tag = r->tag_type_valid ? r->tag_type : uint32_t(WMS_TAG_TYPE_MO_NOT_SENT_V01);
  m.format = r->format;
  m.raw.assign(r->raw_message, r->raw_message + r->raw_message_len);
  s->messages[uint32_t(index)] = m;
  static_cast<wms_raw_write_resp_msg_v01 *>(resp)->storage_index = uint32_t(index);
}

// Reading does not change the message's tag; only modify_tag does.
void raw_read(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_raw_read_req_msg_v01 *>(req);
  vant_wms_sim_message *m = stored(ctx, r->storage_type, r->storage_index, resp);
  if (!m)
    return;
  auto *out = static_cast<wms_raw_read_resp_msg_v01 *>(resp);
  out->tag_type = m->tag;
  out->format = m->format;
  out->data_len = uint32_t(m->raw.size());
  memcpy(out->data, m->raw.data(), m->raw.size());
}

void modify_tag(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_modify_tag_req_msg_v01 *>(req);
  vant_wms_sim_message *m = stored(ctx, r->storage_type, r->storage_index, resp);
  if (!m)
    return;
  // The tag is checked only after the message is found, so a missing index answers INVALID_ID even
  // when the tag is also bad.
  if (r->tag_type > WMS_TAG_TYPE_MO_NOT_SENT_V01)
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
  else
    m->tag = r->tag_type;
}

void delete_msgs(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_delete_req_msg_v01 *>(req);
  vant_wms_sim_storage *s = storage_of(ctx, r->storage_type, resp);
  if (!s)
    return;
  // Given an index, only that slot is deleted and any tag filter is ignored; an empty slot answers
  // INVALID_ID.
  if (r->index_valid) {
    if (!s->messages.erase(r->index))
      vant_sim_fail(resp, QMI_ERR_INVALID_ID_V01);
    return;
  }
  // Without an index, every message is deleted, or only those whose tag equals tag_type when a
  // filter is given. erase returns the next iterator, which keeps the loop valid. An empty storage
  // succeeds and does nothing.
  for (auto it = s->messages.begin(); it != s->messages.end();)
    it = !r->tag_type_valid || it->second.tag == r->tag_type ? s->messages.erase(it) : std::next(it);
}

void list_messages(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_list_messages_req_msg_v01 *>(req);
  vant_wms_sim_storage *s = storage_of(ctx, r->storage_type, resp);
  if (!s)
    return;
  auto *out = static_cast<wms_list_messages_resp_msg_v01 *>(resp);
  // std::map yields messages in ascending index order. Past WMS_MESSAGE_TUPLE_MAX_V01 matches, the
  // list is cut off without an error.
  for (const auto &kv : s->messages) {
    if (r->tag_type_valid && kv.second.tag != r->tag_type)
      continue;
    if (out->message_tuple_len == WMS_MESSAGE_TUPLE_MAX_V01)
      break;
    out->message_tuple[out->message_tuple_len++] = {kv.first, kv.second.tag};
  }
}

void set_routes(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_set_routes_req_msg_v01 *>(req);
  // An oversized list rejects the whole request before the stored routes are touched.
  if (r->route_list_len > WMS_ROUTE_TUPLE_MAX_V01) {
    vant_sim_fail(resp, QMI_ERR_MALFORMED_MSG_V01);
    return;
  }
  // The stored list is replaced, not merged. When transfer_ind is absent it is zeroed and marked
  // invalid, so get_routes then reports it as absent.
  ctx.st.wms.routes.clear();
  for (uint32_t i = 0; i < r->route_list_len; i++) {
    const wms_route_type_v01 &x = r->route_list[i];
    ctx.st.wms.routes.push_back({x.route_type, x.route_class, x.route_memory, x.route_value});
  }
  ctx.st.wms.transfer_ind_valid = r->transfer_ind_valid;
  ctx.st.wms.transfer_ind = r->transfer_ind_valid ? r->transfer_ind : 0;
}

void get_routes(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *out = static_cast<wms_get_routes_resp_msg_v01 *>(resp);
  // Echoes the routes in the order set_routes stored them.
  for (const auto &x : ctx.st.wms.routes)
    out->route_list[out->route_list_len++] = {x.type, x.cls, x.memory, x.value};
  out->transfer_ind_valid = ctx.st.wms.transfer_ind_valid;
  out->transfer_ind = ctx.st.wms.transfer_ind;
}

void get_smsc(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *out = static_cast<wms_get_smsc_address_resp_msg_v01 *>(resp);
  // The type is copied and cut to the response field's size.
  memcpy(out->smsc_address_type, ctx.st.wms.smsc_type.data(),
         std::min(ctx.st.wms.smsc_type.size(), sizeof out->smsc_address_type));
  vant_sim_put_counted(out->smsc_address_digits_len, out->smsc_address_digits, ctx.st.wms.smsc);
}

void set_smsc(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_set_smsc_address_req_msg_v01 *>(req);
  // strnlen is bounded by the field size, so a length equal to that size means the field holds no
  // terminator, and it is rejected. Empty digits are rejected too.
  size_t n = strnlen(r->smsc_address_digits, sizeof r->smsc_address_digits);
  size_t t = strnlen(r->smsc_address_type, sizeof r->smsc_address_type);
  if (n == 0 || n == sizeof r->smsc_address_digits ||
      (r->smsc_address_type_valid && t == sizeof r->smsc_address_type)) {
    vant_sim_fail(resp, QMI_ERR_MALFORMED_MSG_V01);
    return;
  }
  ctx.st.wms.smsc.assign(r->smsc_address_digits, n);
  // The type is only checked and replaced when its valid flag is set; otherwise the earlier type
  // stays.
  if (r->smsc_address_type_valid)
    ctx.st.wms.smsc_type.assign(r->smsc_address_type, t);
}

void get_store_max_size(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_get_store_max_size_req_msg_v01 *>(req);
  vant_wms_sim_storage *s = storage_of(ctx, r->storage_type, resp);
  if (!s)
    return;
  auto *out = static_cast<wms_get_store_max_size_resp_msg_v01 *>(resp);
  out->mem_store_max_size = s->capacity;
  out->free_slots_valid = 1;
  // Clamped so that a message count above capacity gives 0 instead of wrapping. A capacity of 50
  // with 3 messages answers 47.
  out->free_slots = uint32_t(s->capacity - std::min<size_t>(s->messages.size(), s->capacity));
}

void send_ack(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const wms_send_ack_req_msg_v01 *>(req);
  // Each acknowledgement is appended as given, with no check against routed transactions; the
  // sms_acks key reads them back.
  ctx.st.wms.acks.push_back({r->transaction_id, r->success});
}

void get_transport_layer(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *out = static_cast<wms_get_transport_layer_resp_msg_v01 *>(resp);
  out->registered_ind_valid = 1;
  // Both transport queries derive from ready. Nonzero means registered and status 2, zero means
  // unregistered and 0. indicate uses the same mapping for its transport indications.
  out->registered_ind = ctx.st.wms.ready != 0;
}

void get_transport_nw_reg(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *out = static_cast<wms_get_transport_nw_reg_resp_msg_v01 *>(resp);
  out->transport_nw_reg_status_valid = 1;
  out->transport_nw_reg_status = ctx.st.wms.ready ? 2 : 0;  // full service or none
}

void get_domain_pref(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *out = static_cast<wms_get_domain_pref_config_resp_msg_v01 *>(resp);
  out->gw_domain_pref_valid = 1;
  out->gw_domain_pref = ctx.st.wms.domain_pref;
}

void set_domain_pref(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const wms_set_domain_pref_config_req_msg_v01 *>(req);
  auto *out = static_cast<wms_set_domain_pref_config_resp_msg_v01 *>(resp);
  // Without the preference field nothing changes and no outcome is reported.
  if (!r->gw_domain_pref_valid)
    return;
  out->gw_domain_pref_outcome_valid = 1;
  // Values above 3 leave the stored preference alone and report outcome 1. An accepted value sets
  // outcome_valid but leaves the outcome field as it arrived.
  if (r->gw_domain_pref > 3) {
    out->gw_domain_pref_outcome = 1;
    return;
  }
  ctx.st.wms.domain_pref = r->gw_domain_pref;
}

void get_service_ready(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *out = static_cast<wms_get_service_ready_status_resp_msg_v01 *>(resp);
  out->ready_status_valid = 1;
  out->ready_status = ctx.st.wms.ready;
}

// Maps each WMS request id to its handler. Each handler reports its own failures through
// vant_sim_fail on resp.
const vant_sim_handler_row wms_handlers[] = {
    {QMI_WMS_SET_EVENT_REPORT_REQ_V01, set_event_report},
    {QMI_WMS_RAW_SEND_REQ_V01, raw_send},
    {QMI_WMS_RAW_WRITE_REQ_V01, raw_write},
    {QMI_WMS_RAW_READ_REQ_V01, raw_read},
    {QMI_WMS_MODIFY_TAG_REQ_V01, modify_tag},
    {QMI_WMS_DELETE_REQ_V01, delete_msgs},
    {QMI_WMS_LIST_MESSAGES_REQ_V01, list_messages},
    {QMI_WMS_SET_ROUTES_REQ_V01, set_routes},
    {QMI_WMS_GET_ROUTES_REQ_V01, get_routes},
    {QMI_WMS_GET_SMSC_ADDRESS_REQ_V01, get_smsc},
    {QMI_WMS_SET_SMSC_ADDRESS_REQ_V01, set_smsc},
    {QMI_WMS_GET_STORE_MAX_SIZE_REQ_V01, get_store_max_size},
    {QMI_WMS_SEND_ACK_REQ_V01, send_ack},
    {QMI_WMS_SEND_FROM_MEM_STORE_REQ_V01, send_from_store},
    {QMI_WMS_INDICATION_REGISTER_REQ_V01, indication_register},
    {QMI_WMS_GET_TRANSPORT_LAYER_INFO_REQ_V01, get_transport_layer},
    {QMI_WMS_GET_TRANSPORT_NW_REG_INFO_REQ_V01, get_transport_nw_reg},
    {QMI_WMS_GET_DOMAIN_PREF_CONFIG_REQ_V01, get_domain_pref},
    {QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01, set_domain_pref},
    {QMI_WMS_GET_SERVICE_READY_STATUS_REQ_V01, get_service_ready},
};

// An indication with no matching report bit answers 0.
uint32_t wms_report_mask(unsigned msg_id)
{
  switch (msg_id) {
  case QMI_WMS_EVENT_REPORT_IND_V01:
    return REPORT_MT;
  case QMI_WMS_TRANSPORT_LAYER_INFO_IND_V01:
    return REPORT_TRANSPORT;
  case QMI_WMS_TRANSPORT_NW_REG_INFO_IND_V01:
    return REPORT_NW_REG;
  case QMI_WMS_SERVICE_READY_IND_V01:
    return REPORT_READY;
  default:
    return 0;
  }
}

// Gives NULL for a missing key, which the callers below treat as an absent field.
json_object *field(json_object *o, const char *name)
{
  json_object *x = nullptr;
  return json_object_object_get_ex(o, name, &x) ? x : nullptr;
}

// An absent optional field leaves out untouched, so the caller's default survives. A required
// field that is absent, or a value out of range, fails with an error naming the field and its
// range: "ack" at 300 against max 255 gives "ack must be a number from 0 to 255".
bool uint_field(json_object *req, const char *name, unsigned long long max, unsigned long long &out,
                bool required, std::string &err)
{
  json_object *x = field(req, name);
  if (!x && !required)
    return true;
  if (!x || !vant_sim_json_uint(x, max, out)) {
    err = std::string(name) + " must be a number from 0 to " + std::to_string(max);
    return false;
  }
  return true;
}

// The PDU must be a JSON string of hex that decodes to between 1 and WMS_MESSAGE_LENGTH_MAX_V01
// bytes.
bool pdu_field(json_object *req, std::vector<uint8_t> &raw, std::string &err)
{
  json_object *x = field(req, "pdu");
  if (!x || !json_object_is_type(x, json_type_string) ||
      !vant_modem_hex_decode(json_object_get_string(x), size_t(json_object_get_string_len(x)), raw) ||
      raw.empty() || raw.size() > WMS_MESSAGE_LENGTH_MAX_V01) {
    err = "pdu must be hex text of 1 to 255 bytes";
    return false;
  }
  return true;
}

// "sim", "nv" or any storage number (the modem has others the adapter must ignore).
bool any_storage(json_object *req, unsigned long long &out, std::string &err)
{
  uint32_t s;
  // The names are tried first. When they do not match, err carries uint_field's message.
  if (vant_wms_sim_storage_of(field(req, "storage"), s)) {
    out = s;
    return true;
  }
  return uint_field(req, "storage", UINT32_MAX, out, true, err);
}

template <typename T>
unsigned queue(vant_sim_core &core, unsigned msg_id, const T &record, unsigned after_ms)
{
  // The whole record is passed by size, with after_ms as the delay. The value returned is what the
  // control commands report as "queued".
  return core.queue_indication(wms_object(), msg_id, &record, sizeof record, after_ms);
}

// {"cmd":"sms_store"|"sms_deliver"}: one message into a storage; answers its index.
bool store(vant_sim_core &core, vant_modem_state &st, bool deliver, json_object *req,
           json_object *reply, std::string &err)
{
  uint32_t storage;
  vant_wms_sim_message m;
  unsigned long long index = 0, format = WMS_MESSAGE_FORMAT_GW_PP_V01;
  // Only "sim"/"nv" or 0/1 are accepted here, unlike any_storage.
  if (!vant_wms_sim_storage_of(field(req, "storage"), storage)) {
    err = "storage must be \"sim\" or \"nv\"";
    return false;
  }
  if (!pdu_field(req, m.raw, err))
    return false;
  vant_wms_sim_storage &s = st.wms.storages[storage];
  // A delivered message is always stored as MT not read. sms_store instead needs a status name and
  // may give a format and an index.
  if (deliver) {
    m.tag = WMS_TAG_TYPE_MT_NOT_READ_V01;
  } else if (!vant_wms_sim_tag_of(field(req, "status"), m.tag)) {
    err = "status must be rec_unread, rec_read, sto_unsent or sto_sent";
    return false;
  }
  if (!deliver && (!uint_field(req, "format", 255, format, false, err) ||
                   !uint_field(req, "index", 254, index, false, err)))
    return false;
  m.format = uint32_t(format);
  // Delivery, or a store without an index, takes the lowest free slot. An explicit index must lie
  // below the storage's capacity, and it overwrites any message already at that slot.
  if (deliver || !field(req, "index")) {
    int64_t free = s.free_index();
    if (free < 0) {
      err = "storage full";
      return false;
    }
    index = uint64_t(free);
  } else if (index >= s.capacity) {
    err = "index beyond the storage's capacity";
    return false;
  }
  s.messages[uint32_t(index)] = m;
  // A delivery also queues an event report naming its storage and index, with no delay. Delivering
  // to a SIM storage with slots 0 to 2 in use stores at 3 and reports {0, 3}.
  if (deliver) {
    wms_event_report_ind_msg_v01 ind{};
    ind.mt_message_valid = 1;
    ind.mt_message = {storage, uint32_t(index)};
    queue(core, QMI_WMS_EVENT_REPORT_IND_V01, ind, 0);
  }
  json_object_object_add(reply, "index", json_object_new_int64(int64_t(index)));
  return true;
}

// {"cmd":"sms_route"}: a transfer-route message, the SMSC field taken from the PDU.
bool route(vant_sim_core &core, json_object *req, json_object *reply, std::string &err)
{
  std::vector<uint8_t> raw;
  unsigned long long txn = 0, format = WMS_MESSAGE_FORMAT_GW_PP_V01, ack = 1;
  if (!pdu_field(req, raw, err) || !uint_field(req, "transaction_id", UINT32_MAX, txn, true, err) ||
      !uint_field(req, "format", UINT32_MAX, format, false, err) ||
      !uint_field(req, "ack", 255, ack, false, err))
    return false;
  // The PDU's first byte is the SMSC length sc: bytes 1..sc are the address, the rest is the TPDU.
  // With sc=7 and a 30-byte PDU, 7 address bytes go into the SMSC field and 22 bytes into data.
  // With sc=0 the address field is left invalid.
  size_t sc = raw[0];
  if (1 + sc > raw.size() || sc > WMS_SMSC_FIELD_MAX_V01) {
    err = "the PDU's SMSC part does not fit";
    return false;
  }
  // Nothing is written to a storage; the message reaches the client only as this indication. ack
  // defaults to 1 and format to GW point-to-point.
  wms_event_report_ind_msg_v01 ind{};
  ind.transfer_route_mt_message_valid = 1;
  auto &t = ind.transfer_route_mt_message;
  t.ack_indicator = uint8_t(ack);
  t.transaction_id = uint32_t(txn);
  t.format = uint32_t(format);
  t.data_len = uint32_t(raw.size() - 1 - sc);
  memcpy(t.data, raw.data() + 1 + sc, t.data_len);
  if (sc) {
    ind.mt_message_smsc_address_valid = 1;
    ind.mt_message_smsc_address_len = uint32_t(sc);
    memcpy(ind.mt_message_smsc_address, raw.data() + 1, sc);
  }
  json_object_object_add(reply, "queued",
                         json_object_new_int(int(queue(core, QMI_WMS_EVENT_REPORT_IND_V01, ind, 0))));
  return true;
}

// {"cmd":"indicate","service":"wms","msg":..}.
bool indicate(vant_sim_core &core, vant_modem_state &st, json_object *req, json_object *reply,
              std::string &err)
{
  // The caller has already checked that msg exists, so the string is never taken from NULL.
  std::string msg = json_object_get_string(field(req, "msg"));
  unsigned long long after = 0, n = 0;
  // A delay of up to one hour is allowed.
  if (!uint_field(req, "after_ms", 3600000, after, false, err))
    return false;
  unsigned queued = 0;
  if (msg == "memory_full") {
    if (!any_storage(req, n, err))
      return false;
    wms_memory_full_ind_msg_v01 ind{uint32_t(n), WMS_MESSAGE_MODE_GW_V01};
    queued = queue(core, QMI_WMS_MEMORY_FULL_IND_V01, ind, unsigned(after));
  } else if (msg == "service_ready") {
    if (!uint_field(req, "status", UINT32_MAX, n, true, err))
      return false;
    // ready is updated before queuing, so later queries and transport indications agree with the
    // ready indication.
    st.wms.ready = uint32_t(n);
    queued = queue(core, QMI_WMS_SERVICE_READY_IND_V01, wms_service_ready_ind_msg_v01{uint32_t(n)},
                   unsigned(after));
  } else if (msg == "transport_layer") {
    // Both transport indications are built from the current ready value at the time they are
    // queued.
    queued = queue(core, QMI_WMS_TRANSPORT_LAYER_INFO_IND_V01,
                   wms_transport_layer_info_ind_msg_v01{uint8_t(st.wms.ready != 0)}, unsigned(after));
  } else if (msg == "transport_nw_reg") {
    queued = queue(core, QMI_WMS_TRANSPORT_NW_REG_INFO_IND_V01,
                   wms_transport_nw_reg_info_ind_msg_v01{st.wms.ready ? 2u : 0u}, unsigned(after));
  } else if (msg == "event_report") {
    unsigned long long index = 0;
    if (!any_storage(req, n, err) || !uint_field(req, "index", UINT32_MAX, index, true, err))
      return false;
    wms_event_report_ind_msg_v01 ind{};
    ind.mt_message_valid = 1;
    ind.mt_message = {uint32_t(n), uint32_t(index)};
    queued = queue(core, QMI_WMS_EVENT_REPORT_IND_V01, ind, unsigned(after));
  } else {
    err = "wms indications: memory_full, service_ready, transport_layer, transport_nw_reg, "
          "event_report";
    return false;
  }
  json_object_object_add(reply, "queued", json_object_new_int(int(queued)));
  return true;
}

}  // namespace

// handled is set for sms_store, sms_deliver, sms_route, and for indicate whose service is the
// string "wms" with a msg present. Any other command returns false with handled false and err
// untouched.
bool vant_sim_wms_control(vant_sim_core &core, vant_modem_state &st, const std::string &cmd,
                          json_object *req, json_object *reply, bool &handled, std::string &err)
{
  handled = true;
  if (cmd == "sms_store" || cmd == "sms_deliver")
    return store(core, st, cmd == "sms_deliver", req, reply, err);
  if (cmd == "sms_route")
    return route(core, req, reply, err);
  json_object *svc = field(req, "service");
  if (cmd == "indicate" && field(req, "msg") && svc && json_object_is_type(svc, json_type_string) &&
      strcmp(json_object_get_string(svc), "wms") == 0)
    return indicate(core, st, req, reply, err);
  handled = false;
  return false;
}

// Gives the core the service object getter, the handler table and its length, and the report-mask
// mapping; the last two entries are null.
extern const vant_sim_service vant_sim_wms_service = {
    wms_object,      wms_handlers, sizeof wms_handlers / sizeof wms_handlers[0],
    wms_report_mask, nullptr,      nullptr,
};
