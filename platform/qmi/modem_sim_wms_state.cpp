/*
 * Converts the SMS part of the simulated modem's state to and from JSON under the "sms_..." keys,
 * and provides the storage and tag parsers the control commands use. vant_wms_sim_state_get builds
 * a new JSON value for one key, and get_all gathers every key into one object.
 * vant_wms_sim_state_set checks a value fully in locals before assigning it, so a bad value leaves
 * the state unchanged. Storages appear as a capacity plus messages with index, status name, hex
 * PDU and format, and routes as a list with an optional transfer_ind. The sent and ack records can
 * only be cleared.
 */
#include "modem_sim_wms_state.h"

#include <cstring>

#include "modem_sim_state.h"
#include "qmi_wms_v01.h"

namespace {

// Indexed by tag value 0 to 3. Both tag_of and storage_json depend on this order.
const char *const tag_names[] = {"rec_read", "rec_unread", "sto_sent", "sto_unsent"};

// Only JSON integers count, so a double or a numeric string is rejected. The accepted range is 0
// to max inclusive.
bool uint_of(json_object *v, uint32_t max, uint32_t &out)
{
  if (!v || !json_object_is_type(v, json_type_int))
    return false;
  int64_t n = json_object_get_int64(v);
  if (n < 0 || n > max)
    return false;
  out = uint32_t(n);
  return true;
}

json_object *field(json_object *o, const char *name)
{
  json_object *x = nullptr;
  return json_object_object_get_ex(o, name, &x) ? x : nullptr;
}

// The length is checked before copying. The final strlen comparison rejects text with an embedded
// NUL: a 5-byte string with a NUL at offset 2 copies to a 2-character std::string and fails.
bool text_of(json_object *v, size_t max, std::string &out)
{
  if (!v || !json_object_is_type(v, json_type_string) ||
      size_t(json_object_get_string_len(v)) > max)
    return false;
  out = json_object_get_string(v);
  return strlen(out.c_str()) == size_t(json_object_get_string_len(v));
}

json_object *storage_json(const vant_wms_sim_storage &s)
{
  json_object *o = json_object_new_object();
  json_object_object_add(o, "capacity", json_object_new_int64(s.capacity));
  json_object *a = json_object_new_array();
  for (const auto &kv : s.messages) {
    json_object *m = json_object_new_object();
    json_object_object_add(m, "index", json_object_new_int64(kv.first));
    // Tags of 4 and above print as "?" instead of indexing past tag_names.
    json_object_object_add(m, "status", json_object_new_string(kv.second.tag < 4 ? tag_names[kv.second.tag] : "?"));
    json_object_object_add(
        m, "pdu",
        json_object_new_string(vant_modem_hex_encode(kv.second.raw.data(), kv.second.raw.size()).c_str()));
    json_object_object_add(m, "format", json_object_new_int64(kv.second.format));
    json_object_array_add(a, m);
  }
  json_object_object_add(o, "messages", a);
  return o;
}

bool set_storage(vant_wms_sim_storage &out, json_object *v, std::string &err)
{
  // The storage is built in a local, and out is replaced only when every message passes, so one
  // bad message leaves the storage as it was. A missing "messages" gives an empty storage of the
  // given capacity.
  vant_wms_sim_storage s;
  json_object *msgs = field(v, "messages");
  if (!v || !json_object_is_type(v, json_type_object) ||
      !uint_of(field(v, "capacity"), WMS_MESSAGE_TUPLE_MAX_V01, s.capacity)) {
    err = "a storage is {\"capacity\":0..255,\"messages\":[...]}";
    return false;
  }
  if (msgs && !json_object_is_type(msgs, json_type_array)) {
    err = "messages must be an array";
    return false;
  }
  for (size_t i = 0; msgs && i < json_object_array_length(msgs); i++) {
    json_object *m = json_object_array_get_idx(msgs, i);
    uint32_t index;
    vant_wms_sim_message msg;
    json_object *pdu = field(m, "pdu");
    // The index bound is capacity-1. With capacity 0 the bound becomes 0, and the separate index
    // >= capacity test then rejects index 0, so a zero-capacity storage accepts no messages.
    // format is optional and keeps the struct default.
    if (!uint_of(field(m, "index"), s.capacity ? s.capacity - 1 : 0, index) || index >= s.capacity ||
        !vant_wms_sim_tag_of(field(m, "status"), msg.tag) || !pdu ||
        !json_object_is_type(pdu, json_type_string) ||
        !vant_modem_hex_decode(json_object_get_string(pdu), size_t(json_object_get_string_len(pdu)),
                               msg.raw) ||
        msg.raw.empty() || msg.raw.size() > WMS_MESSAGE_LENGTH_MAX_V01 ||
        (field(m, "format") && !uint_of(field(m, "format"), 255, msg.format))) {
      err = "message " + std::to_string(i) +
            ": {\"index\" below capacity, \"status\", \"pdu\" (1 to 255 bytes)[, \"format\"]}";
      return false;
    }
    // A duplicate index fails the whole value instead of letting the last entry win.
    if (s.messages.count(index)) {
      err = "message " + std::to_string(i) + ": index used twice";
      return false;
    }
    s.messages[index] = msg;
  }
  out = s;
  return true;
}

json_object *routes_json(const vant_wms_sim_state &st)
{
  json_object *o = json_object_new_object();
  json_object *a = json_object_new_array();
  for (const auto &r : st.routes) {
    json_object *x = json_object_new_object();
    json_object_object_add(x, "type", json_object_new_int64(r.type));
    json_object_object_add(x, "class", json_object_new_int64(r.cls));
    json_object_object_add(x, "memory", json_object_new_int64(r.memory));
    json_object_object_add(x, "value", json_object_new_int64(r.value));
    json_object_array_add(a, x);
  }
  json_object_object_add(o, "routes", a);
  // transfer_ind is written only when valid, so feeding this output back into set_routes keeps the
  // absent or present state.
  if (st.transfer_ind_valid)
    json_object_object_add(o, "transfer_ind", json_object_new_int64(st.transfer_ind));
  return o;
}

bool set_routes(vant_wms_sim_state &st, json_object *v, std::string &err)
{
  std::vector<vant_wms_sim_route> routes;
  json_object *a = field(v, "routes");
  if (!a || !json_object_is_type(a, json_type_array) ||
      json_object_array_length(a) > WMS_ROUTE_TUPLE_MAX_V01) {
    err = "routes: {\"routes\":[at most 10 {type,class,memory,value}][,\"transfer_ind\":x]}";
    return false;
  }
  for (size_t i = 0; i < json_object_array_length(a); i++) {
    json_object *x = json_object_array_get_idx(a, i);
    vant_wms_sim_route r{};
    if (!uint_of(field(x, "type"), UINT32_MAX, r.type) || !uint_of(field(x, "class"), UINT32_MAX, r.cls) ||
        !uint_of(field(x, "memory"), UINT32_MAX, r.memory) ||
        !uint_of(field(x, "value"), UINT32_MAX, r.value)) {
      err = "route " + std::to_string(i) + " needs type, class, memory and value";
      return false;
    }
    routes.push_back(r);
  }
  // A given transfer_ind sets valid to 1; an absent one stores valid 0 with value 0. Nothing is
  // assigned until every route and the flag have passed.
  uint32_t ind = 0;
  json_object *t = field(v, "transfer_ind");
  if (t && !uint_of(t, UINT32_MAX, ind)) {
    err = "transfer_ind must be a number";
    return false;
  }
  st.routes = routes;
  st.transfer_ind_valid = t ? 1 : 0;
  st.transfer_ind = ind;
  return true;
}

// sms_sent and sms_acks accept only an empty array, meaning clear.
bool is_empty_array(json_object *v)
{
  return v && json_object_is_type(v, json_type_array) && json_object_array_length(v) == 0;
}

}  // namespace

// Linear scan from 0. With capacity 50 and slots 0 to 49 all used, it gives -1. The int64 return
// lets -1 sit beside any uint32 index.
int64_t vant_wms_sim_storage::free_index() const
{
  for (uint32_t i = 0; i < capacity; i++)
    if (!messages.count(i))
      return i;
  return -1;
}

bool vant_wms_sim_storage_of(json_object *v, uint32_t &storage)
{
  // "sim" maps to 0 and "nv" to 1. Any other string fails without trying a number, and numbers are
  // accepted only as 0 or 1.
  if (v && json_object_is_type(v, json_type_string)) {
    std::string s = json_object_get_string(v);
    if (s == "sim" || s == "nv") {
      storage = s == "sim" ? 0 : 1;
      return true;
    }
    return false;
  }
  return uint_of(v, 1, storage);
}

bool vant_wms_sim_tag_of(json_object *v, uint32_t &tag)
{
  if (!v || !json_object_is_type(v, json_type_string))
    return false;
  // The match is exact and case-sensitive.
  for (uint32_t i = 0; i < 4; i++)
    if (strcmp(json_object_get_string(v), tag_names[i]) == 0) {
      tag = i;
      return true;
    }
  return false;
}

json_object *vant_wms_sim_state_get(const vant_wms_sim_state &st, const std::string &key)
{
  if (key == "sms_ready")
    return json_object_new_int64(st.ready);
  if (key == "sms_smsc")
    return json_object_new_string(st.smsc.c_str());
  if (key == "sms_smsc_type")
    return json_object_new_string(st.smsc_type.c_str());
  if (key == "sms_domain_pref")
    return json_object_new_int64(st.domain_pref);
  // The bool comparison selects storages[0] for sms_sim and storages[1] for sms_nv.
  if (key == "sms_sim" || key == "sms_nv")
    return storage_json(st.storages[key == "sms_nv"]);
  if (key == "sms_routes")
    return routes_json(st);
  if (key == "sms_next_mr")
    return json_object_new_int64(st.next_mr);
  if (key == "sms_sent") {
    json_object *a = json_object_new_array();
    for (const auto &raw : st.sent)
      json_object_array_add(a, json_object_new_string(vant_modem_hex_encode(raw.data(), raw.size()).c_str()));
    return a;
  }
  if (key == "sms_acks") {
    json_object *a = json_object_new_array();
    for (const auto &ack : st.acks) {
      json_object *x = json_object_new_object();
      json_object_object_add(x, "transaction_id", json_object_new_int64(ack.transaction_id));
      json_object_object_add(x, "success", json_object_new_int(ack.success));
      json_object_array_add(a, x);
    }
    return a;
  }
  return nullptr;
}

void vant_wms_sim_state_get_all(const vant_wms_sim_state &st, json_object *into)
{
  // Every key listed is one that get handles, so no NULL value is added.
  for (const char *k : {"sms_ready", "sms_smsc", "sms_smsc_type", "sms_domain_pref", "sms_sim",
                        "sms_nv", "sms_routes", "sms_next_mr", "sms_sent", "sms_acks"})
    json_object_object_add(into, k, vant_wms_sim_state_get(st, k));
}

bool vant_wms_sim_state_set(vant_wms_sim_state &st, const std::string &key, json_object *v,
                            bool &handled, std::string &err)
{
  handled = true;
  if (key == "sms_ready" || key == "sms_domain_pref" || key == "sms_next_mr") {
    uint32_t n;
    // The domain preference limit of 3 matches set_domain_pref's check, and next_mr's 0xFFFF
    // matches record_send's 16-bit wrap.
    uint32_t max = key == "sms_domain_pref" ? 3 : key == "sms_next_mr" ? 0xFFFF : UINT32_MAX;
    if (!uint_of(v, max, n)) {
      err = "value must be a number from 0 to " + std::to_string(max);
      return false;
    }
    (key == "sms_ready" ? st.ready : key == "sms_domain_pref" ? st.domain_pref : st.next_mr) = n;
    return true;
  }
  if (key == "sms_smsc" || key == "sms_smsc_type") {
    std::string text;
    // The limits are the SMSC fields' sizes in the WMS messages.
    size_t max = key == "sms_smsc" ? WMS_ADDRESS_DIGIT_MAX_V01 : WMS_ADDRESS_TYPE_MAX_V01;
    if (!text_of(v, max, text)) {
      err = "value must be a text of at most " + std::to_string(max) + " characters";
      return false;
    }
    (key == "sms_smsc" ? st.smsc : st.smsc_type) = text;
    return true;
  }
  if (key == "sms_sim" || key == "sms_nv")
    return set_storage(st.storages[key == "sms_nv"], v, err);
  if (key == "sms_routes")
    return set_routes(st, v, err);
  if (key == "sms_sent" || key == "sms_acks") {
    if (!is_empty_array(v)) {
      err = "only [] (clear) can be set";
      return false;
    }
    if (key == "sms_sent")
      st.sent.clear();
    else
      st.acks.clear();
    return true;
  }
  handled = false;
  return false;
}
