// State keys of the simulated network access service (modem_sim_nas.cpp): JSON values kept as
// text in vant_modem_state::nas, checked when set.
#pragma once

#include <string>

#include <json-c/json.h>

struct vant_modem_state;

enum {
  VANT_SIM_NAS_SERVING_SYSTEM,
  VANT_SIM_NAS_SYS_INFO,
  VANT_SIM_NAS_SIGNAL,
  VANT_SIM_NAS_CELL_LOCATION,
  VANT_SIM_NAS_RF_BAND,
  VANT_SIM_NAS_PLMN_NAMES,
  VANT_SIM_NAS_HOME_NETWORK,
  VANT_SIM_NAS_SCAN,
  VANT_SIM_NAS_SYS_SEL_PREF,
  VANT_SIM_NAS_KEY_COUNT,
};

extern const char *const vant_sim_nas_key_names[VANT_SIM_NAS_KEY_COUNT];

// The key's value (new reference).
json_object *vant_sim_nas_get(const vant_modem_state &st, int key);
// Replaces the key's value; false with err when it does not make valid records.
bool vant_sim_nas_set(vant_modem_state &st, int key, json_object *v, std::string &err);
// The start values: registered at home on LTE.
void vant_sim_nas_defaults(vant_modem_state &st);
