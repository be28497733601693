// Scenario files: the simulated modem's state at start.
#include <cstdio>
#include <memory>

#include "modem_sim_core.h"
#include "vant_log.h"

namespace {

// Lets json_ptr release parsed objects on every path, including the early returns.
struct json_deleter {
  void operator()(json_object *o) const { json_object_put(o); }
};
using json_ptr = std::unique_ptr<json_object, json_deleter>;

}  // namespace

// Scenario: an object of state keys, plus "nv": [{"path"|"id", "hex"|"text"}, ...],
// "ef": [{"file", "hex"}, ...], "apdu": [{"command", "response"}, ...] and
// "services": {"m2m": {"present": false} | {"after_ms": N}, ...}.
void vant_sim_core::apply_scenario(json_object *root, const char *path, vant_modem_state &st,
                              std::map<uint32_t, unsigned> &late)
{
  // Each key is applied on its own: a bad key is logged and skipped while the others still apply.
  // Within nv, ef and apdu, entries taken before the failing one stay in st.
  json_object_object_foreach(root, key, value)
  {
    std::string err;
    std::string k = key;
    if (k == "nv") {
      if (!json_object_is_type(value, json_type_array)) {
        err = "nv must be an array";
      } else {
        for (size_t i = 0; i < json_object_array_length(value) && err.empty(); i++) {
          json_object *item = json_object_array_get_idx(value, i);
          vant_modem_nv_key nk;
          std::vector<uint8_t> data;
          // The checks run in order and stop at the first that fails: the entry must be an object,
          // then its key must parse, then its data, whose size limit depends on whether it is
          // given by path or by id.
          if (!json_object_is_type(item, json_type_object) ||
              !vant_modem_nv_key_from_json(item, nk, err) ||
              !vant_modem_nv_data_from_json(item,
                                      nk.by_path ? VANT_SIM_NV_PATH_DATA_MAX
                                                 : VANT_SIM_NV_ID_DATA_MAX,
                                      data, err)) {
            // The object check is the one that sets no message, so this supplies one.
            if (err.empty())
              err = "nv entries must be objects";
            err = "nv entry " + std::to_string(i) + ": " + err;
            break;
          }
          if (nk.by_path)
            st.nv_paths[nk.path] = data;
          else
            st.nv_ids[nk.id] = data;
        }
      }
    } else if (k == "ef") {
      // [{"file": .., "hex": ..}, ...]
      for (size_t i = 0; json_object_is_type(value, json_type_array) &&
                         i < json_object_array_length(value) && err.empty();
           i++)
        if (!vant_sim_card_ef_cmd(st.sim, "ef_set", json_object_array_get_idx(value, i), nullptr, err))
          err = "ef entry " + std::to_string(i) + ": " + err;
      // Checked after the loop, which does not run for a non-array; this overwrites any message
      // with the type error.
      if (!json_object_is_type(value, json_type_array))
        err = "ef must be an array";
    } else if (k == "apdu") {
      // [{"command": .., "response": ..}, ...]
      for (size_t i = 0; json_object_is_type(value, json_type_array) &&
                         i < json_object_array_length(value) && err.empty();
           i++)
        if (!vant_sim_card_apdu_cmd(st.sim, json_object_array_get_idx(value, i), err))
          err = "apdu entry " + std::to_string(i) + ": " + err;
      if (!json_object_is_type(value, json_type_array))
        err = "apdu must be an array";
    } else if (k == "services") {
      if (!json_object_is_type(value, json_type_object)) {
        err = "services must be an object";
      } else {
        json_object_object_foreach(value, sname, spec)
        {
          // service_by_name takes a JSON string, so the name is wrapped, and json_ptr frees it
          // afterwards.
          json_ptr n(json_object_new_string(sname));
          const vant_sim_service *row = service_by_name(n.get());
          json_object *x;
          unsigned long long ms = 0;
          if (!row) {
            err = std::string("unknown service ") + sname;
          } else if (json_object_object_get_ex(spec, "after_ms", &x)) {
            if (!vant_sim_json_uint(x, 3600000, ms))
              err = "after_ms must be 0 to 3600000";
            else
              late[row->object()->service_id] = unsigned(ms);
          } else if (json_object_object_get_ex(spec, "present", &x) &&
                     json_object_is_type(x, json_type_boolean)) {
            if (!json_object_get_boolean(x))
              late[row->object()->service_id] = ~0u;  // absent until told otherwise
          } else {
            err = std::string("service ") + sname + " needs present or after_ms";
          }
        }
      }
    } else if (!vant_modem_state_set(st, k, value, err) && err.empty()) {
      err = "bad value";
    }
    if (!err.empty())
      VANT_LOG(VANT_LOG_ERR, "modem simulator: scenario %s: key %s: %s, default kept\n", path,
               key, err.c_str());
  }
}

int vant_sim_core::load_scenario(const char *path)
{
  // Starts from the defaults, so a missing file or bad JSON still installs a full state. The
  // result is -1 then, and 0 once the file parses, even when some keys were refused.
  vant_modem_state st = vant_modem_state_defaults();
  std::map<uint32_t, unsigned> late;
  int rc = -1;
  // The "e" mode flag (a glibc extension) opens the file close-on-exec.
  FILE *f = path ? fopen(path, "re") : nullptr;
  if (!f) {
    VANT_LOG(VANT_LOG_ERR, "modem simulator: cannot open scenario %s, using defaults\n",
             path ? path : "(none)");
  } else {
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    fclose(f);
    std::string why;
    json_ptr root(vant_sim_json_parse(text, why));
    if (!root) {
      VANT_LOG(VANT_LOG_ERR, "modem simulator: scenario %s: %s, using defaults\n", path,
               why.c_str());
    } else {
      apply_scenario(root.get(), path, st, late);
      rc = 0;
    }
  }
  // Reading and parsing happen before the lock is taken, so only the swap into the live state
  // holds mu_.
  std::lock_guard<std::mutex> lock(mu_);
  // initial_ and initial_late_ keep this scenario so that a later reset can return to it.
  st_ = initial_ = st;
  initial_late_ = late;
  // Every known service is made present first. Without this, a service left absent by an earlier
  // scenario would stay absent.
  for (auto &kv : presence_)
    set_presence(kv.first, true);
  for (auto &kv : late) {
    // ~0u means absent until told otherwise. Any other value brings the service up after that many
    // milliseconds.
    if (kv.second == ~0u)
      set_presence(kv.first, false);
    else
      schedule_presence(kv.first, kv.second);
  }
  return rc;
}
