// State of the simulated positioning engine and its named keys (get, set, scenario):
//   loc_supl_version (1-4), loc_supl_security (0/1), loc_server (URL text), loc_lock (1-4),
//   loc_mode (1-6), loc_certs (ids), loc_fix ({"lat","lon","alt"}; null or {} for none, which reads as {}), loc_nmea (sentences);
//   loc_session and loc_interval_ms are read only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <json-c/json.h>

struct vant_sim_loc_fix {
  double lat = 0;
  double lon = 0;
  double alt = 0;
};

struct vant_sim_loc_state {
  uint32_t supl_version = 2;
  uint8_t supl_security = 0;
  std::string server;
  uint32_t lock = 1;
  uint32_t mode = 4;
  std::set<uint8_t> certs;
  uint8_t session = 0;
  uint32_t interval_ms = 0;
  bool has_fix = false;
  vant_sim_loc_fix fix;
  std::vector<std::string> nmea;
};

// Value of a loc key (new reference), NULL when the key is not one of them.
json_object *vant_sim_loc_get(const vant_sim_loc_state &st, const std::string &key);
// Adds every loc key to obj.
void vant_sim_loc_get_all(const vant_sim_loc_state &st, json_object *obj);
// -1 not a loc key; 0 refused (err says why); 1 set. value NULL is JSON null.
int vant_sim_loc_set(vant_sim_loc_state &st, const std::string &key, json_object *value,
                     std::string &err);
