// Control requests of the simulated modem (the protocol is described in vant_modem_sim.h).
#include <cstring>
#include <memory>

#include "modem_sim_core.h"
#include "vant_modem_sim.h"

namespace {

// Upper bound for a raw indication whose id the service lacks, or whose descriptor gives no
// indication size.
constexpr size_t RAW_INDICATION_MAX = 4096;

// Releases the reference held on the reply or request tree.
struct json_deleter {
  void operator()(json_object *o) const { json_object_put(o); }
};
using json_ptr = std::unique_ptr<json_object, json_deleter>;

// Null both when the member is absent and when obj is not an object with it.
json_object *field(json_object *obj, const char *name)
{
  json_object *x = nullptr;
  return json_object_object_get_ex(obj, name, &x) ? x : nullptr;
}

// Accepts 0 to 0xFFFF; any other value, or a missing field, sets err and returns false.
bool msg_id_of(json_object *req, unsigned &msg_id, std::string &err)
{
  unsigned long long v;
  json_object *x = field(req, "msg_id");
  if (!x || !vant_sim_json_uint(x, 0xFFFF, v)) {
    err = "msg_id must be a message id from 0 to 0xFFFF";
    return false;
  }
  msg_id = unsigned(v);
  return true;
}

// Plain output, with '/' left unescaped.
std::string reply_text(json_object *reply)
{
  return json_object_to_json_string_ext(reply, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

}  // namespace

// Parses one control line and always answers with a JSON object carrying "ok". The mutex is held
// while any handler runs, so handlers see the state consistently with the modem side.
std::string vant_sim_core::control(const std::string &line)
{
  std::string err;
  json_ptr reply(json_object_new_object());
  // On a parse failure req is null, ok stays false and the parser's err becomes the reply.
  json_ptr req(vant_sim_json_parse(line, err));
  bool ok = false;
  if (req) {
    json_object *c = field(req.get(), "cmd");
    // A cmd that is absent or not a string becomes "", which no built-in command matches.
    std::string cmd = c && json_object_is_type(c, json_type_string) ? json_object_get_string(c) : "";
    std::lock_guard<std::mutex> lock(mu_);
    bool handled = false;
    // Service control hooks are tried first, in table order, stopping at the first one that sets
    // handled; that hook's return value becomes ok.
    for (size_t i = 0; i < vant_sim_control_count && !handled; i++)
      ok = vant_sim_controls[i](*this, st_, cmd, req.get(), reply.get(), handled, err);
    if (handled) {
      // served by the service
    } else if (cmd == "get")
      ok = cmd_get(req.get(), reply.get(), err);
    else if (cmd == "set")
      ok = cmd_set(req.get(), reply.get(), err);
    else if (cmd == "nv_get" || cmd == "nv_set" || cmd == "nv_del")
      ok = cmd_nv(cmd, req.get(), reply.get(), err);
    else if (cmd == "ef_get" || cmd == "ef_set" || cmd == "ef_del")
      ok = vant_sim_card_ef_cmd(st_.sim, cmd, req.get(), reply.get(), err);
    else if (cmd == "indicate")
      ok = cmd_indicate(req.get(), reply.get(), err);
    else if (cmd == "service")
      ok = cmd_service(req.get(), reply.get(), err);
    else if (cmd == "fail")
      ok = cmd_fail(req.get(), reply.get(), err);
    else if (cmd == "delay")
      ok = cmd_delay(req.get(), reply.get(), err);
    else if (cmd == "last_request")
      ok = cmd_last_request(req.get(), reply.get(), err);
    else if (cmd == "reset")
      ok = (cmd_reset(), true);
    else
      err = c ? "unknown command " + cmd : "missing cmd";
  }
  // On failure, any fields a handler had already added are discarded, and the reply carries only
  // the error. Example: {"cmd":"foo"} answers with error "unknown command foo" and ok false.
  if (!ok) {
    reply.reset(json_object_new_object());
    json_object_object_add(reply.get(), "error", json_object_new_string(err.c_str()));
  }
  json_object_object_add(reply.get(), "ok", json_object_new_boolean(ok));
  return reply_text(reply.get());
}

bool vant_sim_core::cmd_get(json_object *req, json_object *reply, std::string &err)
{
  json_object *k = field(req, "key");
  // With no key, the reply holds the whole state.
  if (!k) {
    json_object_object_add(reply, "state", vant_modem_state_get_all(st_));
    return true;
  }
  // A non-string key is looked up as "", which is reported as an unknown key.
  std::string key = json_object_is_type(k, json_type_string) ? json_object_get_string(k) : "";
  json_object *v = vant_modem_state_get(st_, key);
  if (!v) {
    err = "unknown key " + key;
    return false;
  }
  json_object_object_add(reply, "key", json_object_new_string(key.c_str()));
  json_object_object_add(reply, "value", v);
  return true;
}

bool vant_sim_core::cmd_set(json_object *req, json_object *reply, std::string &err)
{
  json_object *k = field(req, "key");
  if (!k || !json_object_is_type(k, json_type_string)) {
    err = "missing key";
    return false;
  }
  std::string key = json_object_get_string(k);
  // The previous state is copied before the change so each service's on_state_set hook can compare
  // the old and new values.
  vant_modem_state old = st_;
  if (!vant_modem_state_set(st_, key, field(req, "value"), err))
    return false;
  for (size_t i = 0; i < vant_sim_service_count; i++)
    if (vant_sim_services[i]->on_state_set)
      vant_sim_services[i]->on_state_set(*this, key, old, st_);
  json_object_object_add(reply, "key", json_object_new_string(key.c_str()));
  // The value is read back from the state, so the reply shows the stored form rather than the one
  // in the request.
  json_object_object_add(reply, "value", vant_modem_state_get(st_, key));
  return true;
}

bool vant_sim_core::cmd_nv(const std::string &cmd, json_object *req, json_object *reply,
                      std::string &err)
{
  vant_modem_nv_key key;
  if (!vant_modem_nv_key_from_json(req, key, err))
    return false;
  if (cmd == "nv_set") {
    std::vector<uint8_t> data;
    // Items addressed by path and items addressed by id have separate size limits.
    size_t max = key.by_path ? VANT_SIM_NV_PATH_DATA_MAX : VANT_SIM_NV_ID_DATA_MAX;
    if (!vant_modem_nv_data_from_json(req, max, data, err))
      return false;
    // Setting an item replaces any earlier data under the same key.
    if (key.by_path)
      st_.nv_paths[key.path] = data;
    else
      st_.nv_ids[key.id] = data;
    return true;
  }
  if (cmd == "nv_del") {
    // erase returns the number of entries removed, so 0 means the item did not exist.
    if (!(key.by_path ? st_.nv_paths.erase(key.path) : st_.nv_ids.erase(key.id))) {
      err = "no such NV item";
      return false;
    }
    return true;
  }
  const std::vector<uint8_t> *data = nullptr;
  if (key.by_path) {
    auto it = st_.nv_paths.find(key.path);
    data = it == st_.nv_paths.end() ? nullptr : &it->second;
  } else {
    auto it = st_.nv_ids.find(key.id);
    data = it == st_.nv_ids.end() ? nullptr : &it->second;
  }
  if (!data) {
    err = "no such NV item";
    return false;
  }
  // nv_get adds the stored bytes to the reply.
  vant_sim_json_add_bytes(reply, *data);
  return true;
}

// Queues an indication built either by the service from a "msg" name or from raw hex with a
// msg_id, optionally after a delay, and reports how many copies were queued.
bool vant_sim_core::cmd_indicate(json_object *req, json_object *reply, std::string &err)
{
  const vant_sim_service *row = service_by_name(field(req, "service"));
  if (!row) {
    err = "unknown or missing service";
    return false;
  }
  qmi_idl_service_object_type svc = row->object();
  unsigned long long after = 0;
  // after_ms is optional; when given, it must be 0 to 3600000.
  if (json_object *x = field(req, "after_ms"); x && !vant_sim_json_uint(x, 3600000, after)) {
    err = "after_ms must be 0 to 3600000";
    return false;
  }
  std::vector<uint8_t> record;
  unsigned msg_id = 0;
  if (field(req, "msg")) {
    uint16_t id = 0;
    // A service without a builder cannot take "msg".
    if (!row->build_indication || !row->build_indication(req, st_, id, record, err))
      return false;
    msg_id = id;
  } else {
    if (!msg_id_of(req, msg_id, err))
      return false;
    json_object *hex = field(req, "hex");
    if (!hex || !json_object_is_type(hex, json_type_string) ||
        !vant_modem_hex_decode(json_object_get_string(hex),
                               size_t(json_object_get_string_len(hex)), record)) {
      err = "hex must be a string of hex digit pairs";
      return false;
    }
    // A known indication is bounded by its record and zero-padded to it; an id the service does
    // not have (to try a client's handling of unknown ids) is sent as given, bounded too.
    const vant_qmi_msg_desc *desc = vant_qmi_find_msg(svc, msg_id);
    // Example: with an indication size of 40, 10 hex bytes are padded with 30 zeros and 50 bytes
    // are refused; for an id with no size, up to 4096 bytes are sent unpadded.
    size_t max = desc && desc->ind_size ? desc->ind_size : RAW_INDICATION_MAX;
    if (record.size() > max) {
      err = "record longer than " + std::to_string(max) + " bytes";
      return false;
    }
    if (desc && desc->ind_size)
      record.resize(desc->ind_size, 0);
  }
  // The count comes from the queueing code and goes back to the caller unchanged.
  unsigned n = queue_indication(svc, msg_id, record.data(), record.size(), unsigned(after));
  json_object_object_add(reply, "queued", json_object_new_int(int(n)));
  return true;
}

bool vant_sim_core::cmd_service(json_object *req, json_object *, std::string &err)
{
  const vant_sim_service *row = service_by_name(field(req, "service"));
  json_object *p = field(req, "present");
  if (!row) {
    err = "unknown or missing service";
    return false;
  }
  if (!p || !json_object_is_type(p, json_type_boolean)) {
    err = "present must be true or false";
    return false;
  }
  uint32_t sid = row->object()->service_id;
  unsigned long long after = 0;
  if (json_object *x = field(req, "after_ms"); x && !vant_sim_json_uint(x, 3600000, after)) {
    err = "after_ms must be 0 to 3600000";
    return false;
  }
  // Marking a service absent is immediate even when after_ms is given; presence can be delayed,
  // and with after 0 it is immediate.
  if (!json_object_get_boolean(p))
    set_presence(sid, false);
  else if (after)
    schedule_presence(sid, unsigned(after));
  else
    set_presence(sid, true);
  return true;
}

bool vant_sim_core::cmd_fail(json_object *req, json_object *, std::string &err)
{
  const vant_sim_service *row = service_by_name(field(req, "service"));
  unsigned msg_id;
  if (!row) {
    err = "unknown or missing service";
    return false;
  }
  if (!msg_id_of(req, msg_id, err))
    return false;
  injection f;
  unsigned long long v = 1;
  // count defaults to 1 and must be 1 to 1000000.
  if (json_object *x = field(req, "count"); x && (!vant_sim_json_uint(x, 1000000, v) || v == 0)) {
    err = "count must be 1 to 1000000";
    return false;
  }
  f.count = unsigned(v);
  if (json_object *t = field(req, "transport")) {
    // For "loc" the code is the status the location call returns (2 unsupported, 6 time-out).
    int64_t lowest = strcmp(row->object()->name, "loc") == 0 ? 1 : 0;
    // The code must be an integer from -1000 to 1000 and nonzero; a positive code is accepted only
    // for the loc service. Example: "transport":2 is taken for loc and refused for any other
    // service.
    if (!json_object_is_type(t, json_type_int) || json_object_get_int64(t) == 0 ||
        (json_object_get_int64(t) > 0 && !lowest) || json_object_get_int64(t) > 1000 ||
        json_object_get_int64(t) < -1000) {
      err = "transport must be a negative transport code";
      return false;
    }
    f.transport = int(json_object_get_int64(t));
  } else {
    // At least one of result and error must be given. A missing result defaults to 1 and a missing
    // error to 0; for example, "result":4 alone injects result 4 with error 0.
    unsigned long long result = 1, error = 0;
    json_object *r = field(req, "result"), *e = field(req, "error");
    if ((!r && !e) || (r && !vant_sim_json_uint(r, UINT32_MAX, result)) ||
        (e && !vant_sim_json_uint(e, UINT32_MAX, error))) {
      err = "give transport, or result and error (unsigned 32-bit numbers)";
      return false;
    }
    f.result = uint32_t(result);
    f.error = uint32_t(error);
  }
  // Replaces any earlier injection for the same service and message.
  injections_[{row->object()->service_id, msg_id}] = f;
  return true;
}

bool vant_sim_core::cmd_delay(json_object *req, json_object *, std::string &err)
{
  const vant_sim_service *row = service_by_name(field(req, "service"));
  unsigned msg_id = ALL_MSGS;
  unsigned long long ms;
  if (!row) {
    err = "unknown or missing service";
    return false;
  }
  // Without a msg_id, the delay applies under the ALL_MSGS key.
  if (field(req, "msg_id") && !msg_id_of(req, msg_id, err))
    return false;
  json_object *x = field(req, "ms");
  if (!x || !vant_sim_json_uint(x, 600000, ms)) {
    err = "ms must be 0 to 600000";
    return false;
  }
  msg_key key{row->object()->service_id, msg_id};
  // A delay of 0 removes the entry instead of storing a zero.
  if (ms)
    delays_[key] = unsigned(ms);
  else
    delays_.erase(key);
  return true;
}

bool vant_sim_core::cmd_last_request(json_object *req, json_object *reply, std::string &err)
{
  const vant_sim_service *row = service_by_name(field(req, "service"));
  unsigned msg_id;
  if (!row) {
    err = "unknown or missing service";
    return false;
  }
  if (!msg_id_of(req, msg_id, err))
    return false;
  // Looks up the last request recorded for this service and message, and adds its bytes to the
  // reply.
  auto it = last_requests_.find({row->object()->service_id, msg_id});
  if (it == last_requests_.end()) {
    err = "no request recorded";
    return false;
  }
  vant_sim_json_add_bytes(reply, it->second);
  return true;
}

// Restores the initial modem state and clears injected failures, delays and recorded requests.
void vant_sim_core::cmd_reset()
{
  st_ = initial_;
  injections_.clear();
  delays_.clear();
  last_requests_.clear();
  // Each service in presence_ becomes present again, except one whose initial_late_ entry is ~0u,
  // which is set absent.
  for (auto &kv : presence_) {
    auto late = initial_late_.find(kv.first);
    set_presence(kv.first, late == initial_late_.end() || late->second != ~0u);
  }
}
