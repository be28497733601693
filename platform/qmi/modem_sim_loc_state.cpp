/*
 * Reads and writes the positioning engine's state through named JSON keys using json-c.
 * vant_sim_loc_get builds a new JSON value for one key, and vant_sim_loc_get_all walks k_keys to
 * add every key to an object. vant_sim_loc_set first checks the key against k_keys and refuses the
 * read-only session keys. It then passes structured values to set_fix, set_nmea or set_certs, and
 * checks integers against a table of ranges. Every setter validates the whole value before
 * writing, so a refused set leaves the state as it was.
 */
#include "modem_sim_loc_state.h"

#include <cstring>

#include "vant_loc_v02.h"

namespace {

// These are the names get_all emits and set uses to recognise loc keys. A key missing here is
// neither listed nor settable.
const char *const k_keys[] = {"loc_supl_version", "loc_supl_security", "loc_server", "loc_lock",
                              "loc_mode",         "loc_certs",         "loc_session", "loc_interval_ms",
                              "loc_fix",          "loc_nmea"};

bool json_range(json_object *v, int64_t min, int64_t max, int64_t &out)
{
  // Only JSON integers pass, so 2.0 is refused even where 2 would fit. out is written even when
  // the value is out of range.
  if (!json_object_is_type(v, json_type_int))
    return false;
  out = json_object_get_int64(v);
  return out >= min && out <= max;
}

bool json_number(json_object *obj, const char *name, double &out)
{
  json_object *v = nullptr;
  // Integers are accepted too, so {"lat":10} works. A missing name leaves out untouched, which
  // keeps alt at 0 when it is absent.
  if (!json_object_object_get_ex(obj, name, &v) ||
      !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int)))
    return false;
  out = json_object_get_double(v);
  return true;
}

bool set_fix(vant_sim_loc_state &st, json_object *v, std::string &err)
{
  // A missing value, JSON null or an empty object all clear the fix.
  if (!v || json_object_is_type(v, json_type_null) ||
      (json_object_is_type(v, json_type_object) && json_object_object_length(v) == 0)) {
    st.has_fix = false;
    return true;
  }
  vant_sim_loc_fix f;
  // Both coordinates must be present and in range; for example {"lat":91,"lon":0} is refused and
  // the old fix stays.
  if (!json_object_is_type(v, json_type_object) || !json_number(v, "lat", f.lat) ||
      !json_number(v, "lon", f.lon) || f.lat < -90 || f.lat > 90 || f.lon < -180 || f.lon > 180) {
    err = "loc_fix must be null or {\"lat\":-90..90,\"lon\":-180..180[,\"alt\":m]}";
    return false;
  }
  json_number(v, "alt", f.alt);
  st.fix = f;
  st.has_fix = true;
  return true;
}

bool set_nmea(vant_sim_loc_state &st, json_object *v, std::string &err)
{
  std::vector<std::string> list;
  bool ok = json_object_is_type(v, json_type_array);
  for (size_t i = 0; ok && i < json_object_array_length(v); i++) {
    json_object *s = json_object_array_get_idx(v, i);
    // Comparing strlen with the stored length rejects sentences with an embedded NUL. The loop
    // stops at the first bad entry, and an empty array clears the list.
    ok = json_object_is_type(s, json_type_string) &&
         strlen(json_object_get_string(s)) == size_t(json_object_get_string_len(s)) &&
         json_object_get_string_len(s) > 0 &&
         json_object_get_string_len(s) <= VANT_LOC_NMEA_STRING_MAX;
    if (ok)
      list.emplace_back(json_object_get_string(s));
  }
  if (!ok) {
    err = "loc_nmea must be a list of sentences of 1 to 200 characters";
    return false;
  }
  st.nmea = list;
  return true;
}

bool set_certs(vant_sim_loc_state &st, json_object *v, std::string &err)
{
  std::set<uint8_t> ids;
  bool ok = json_object_is_type(v, json_type_array);
  for (size_t i = 0; ok && i < json_object_array_length(v); i++) {
    int64_t id = 0;
    // Duplicate ids collapse into one entry in the set; an empty array clears the certificates.
    ok = json_range(json_object_array_get_idx(v, i), 0, 255, id);
    ids.insert(uint8_t(id));
  }
  if (!ok) {
    err = "loc_certs must be a list of ids 0 to 255";
    return false;
  }
  st.certs = ids;
  return true;
}

}  // namespace

json_object *vant_sim_loc_get(const vant_sim_loc_state &st, const std::string &key)
{
  if (key == "loc_supl_version")
    return json_object_new_int64(st.supl_version);
  if (key == "loc_supl_security")
    return json_object_new_int64(st.supl_security);
  if (key == "loc_server")
    return json_object_new_string(st.server.c_str());
  if (key == "loc_lock")
    return json_object_new_int64(st.lock);
  if (key == "loc_mode")
    return json_object_new_int64(st.mode);
  if (key == "loc_session")
    return json_object_new_int64(st.session);
  if (key == "loc_interval_ms")
    return json_object_new_int64(st.interval_ms);
  if (key == "loc_certs") {
    json_object *a = json_object_new_array();
    // Ids come out in ascending order because certs is a std::set.
    for (uint8_t id : st.certs)
      json_object_array_add(a, json_object_new_int(id));
    return a;
  }
  if (key == "loc_fix") {
    json_object *o = json_object_new_object();  // {} while there is no fix
    if (!st.has_fix)
      return o;
    json_object_object_add(o, "lat", json_object_new_double(st.fix.lat));
    json_object_object_add(o, "lon", json_object_new_double(st.fix.lon));
    json_object_object_add(o, "alt", json_object_new_double(st.fix.alt));
    return o;
  }
  if (key == "loc_nmea") {
    json_object *a = json_object_new_array();
    for (const std::string &s : st.nmea)
      json_object_array_add(a, json_object_new_string(s.c_str()));
    return a;
  }
  return nullptr;
}

void vant_sim_loc_get_all(const vant_sim_loc_state &st, json_object *obj)
{
  for (const char *k : k_keys)
    json_object_object_add(obj, k, vant_sim_loc_get(st, k));
}

int vant_sim_loc_set(vant_sim_loc_state &st, const std::string &key, json_object *value,
                     std::string &err)
{
  bool known = false;
  // The key is checked first, so a key that is not a loc key returns -1 before any other test.
  for (const char *k : k_keys)
    known = known || key == k;
  if (!known)
    return -1;
  int64_t n = 0;
  if (key == "loc_session" || key == "loc_interval_ms") {
    err = key + " is read only";
    return 0;
  }
  if (key == "loc_server") {
    // Only strings within VANT_LOC_SERVER_URL_MAX and without an embedded NUL pass. An empty text
    // is accepted and clears the server.
    if (!json_object_is_type(value, json_type_string) ||
        json_object_get_string_len(value) > VANT_LOC_SERVER_URL_MAX ||
        strlen(json_object_get_string(value)) != size_t(json_object_get_string_len(value))) {
      err = "loc_server must be a text of at most 255 characters";
      return 0;
    }
    st.server = json_object_get_string(value);
    return 1;
  }
  if (key == "loc_fix")
    return set_fix(st, value, err) ? 1 : 0;
  if (key == "loc_nmea")
    return set_nmea(st, value, err) ? 1 : 0;
  if (key == "loc_certs")
    return set_certs(st, value, err) ? 1 : 0;
  struct range {
    const char *key;
    int64_t min, max;
  };
  // Each integer key has its range here. For example, loc_mode 7 is refused with "loc_mode must be
  // 1 to 6". An accepted value fits its field, so the casts below keep it intact.
  for (const range &r : {range{"loc_supl_version", 1, 4}, range{"loc_supl_security", 0, 1},
                         range{"loc_lock", 1, 4}, range{"loc_mode", 1, 6}}) {
    if (key != r.key)
      continue;
    if (!json_range(value, r.min, r.max, n)) {
      err = key + " must be " + std::to_string(r.min) + " to " + std::to_string(r.max);
      return 0;
    }
    if (key == "loc_supl_version")
      st.supl_version = uint32_t(n);
    else if (key == "loc_supl_security")
      st.supl_security = uint8_t(n);
    else if (key == "loc_lock")
      st.lock = uint32_t(n);
    else
      st.mode = uint32_t(n);
    return 1;
  }
  return -1;
}
