// The simulated modem's SMS side: two message storages, the SMSC, routes, domain preference,
// ready status and the records of sends and acknowledgements. Its keys ("sms_...") are read and
// set like every other state key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json-c/json.h>

struct vant_wms_sim_message {
  uint32_t tag = 1;     // WMS tag: 0 MT read, 1 MT not read, 2 MO sent, 3 MO not sent
  uint32_t format = 6;  // WMS format
  std::vector<uint8_t> raw;  // SMSC part, then the TPDU
};

struct vant_wms_sim_storage {
  uint32_t capacity = 0;
  std::map<uint32_t, vant_wms_sim_message> messages;  // by storage index

  // Lowest free index, or -1 when full.
  int64_t free_index() const;
};

struct vant_wms_sim_route {
  uint32_t type, cls, memory, value;
};

struct vant_wms_sim_ack {
  uint32_t transaction_id;
  uint8_t success;
};

struct vant_wms_sim_state {
  uint32_t ready = 1;  // what the service-ready query answers
  std::string smsc = "+447785016005";
  std::string smsc_type = "145";
  uint32_t domain_pref = 1;  // WMS GW value
  vant_wms_sim_storage storages[2] = {{50, {}}, {100, {}}};  // 0 SIM, 1 modem (NV)
  std::vector<vant_wms_sim_route> routes;
  uint8_t transfer_ind_valid = 0;
  uint32_t transfer_ind = 0;
  uint32_t next_mr = 1;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<vant_wms_sim_ack> acks;
};

// Storage from "sim"/"nv" or 0/1; false otherwise.
bool vant_wms_sim_storage_of(json_object *v, uint32_t &storage);
// Tag from "rec_unread", "rec_read", "sto_unsent", "sto_sent"; false otherwise.
bool vant_wms_sim_tag_of(json_object *v, uint32_t &tag);

// The "sms_..." state keys: value of a key (new reference) or NULL when not one of them; set
// gives false with err for a bad value, and leaves handled false for a key that is not one of
// them.
json_object *vant_wms_sim_state_get(const vant_wms_sim_state &st, const std::string &key);
void vant_wms_sim_state_get_all(const vant_wms_sim_state &st, json_object *into);
bool vant_wms_sim_state_set(vant_wms_sim_state &st, const std::string &key, json_object *v,
                            bool &handled, std::string &err);
