// State of the simulated modem and its named keys: the same names are read and set over the
// control socket ("get"/"set") and given in the scenario file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "modem_sim_uim.h"
#include "modem_sim_loc_state.h"
#include "modem_sim_wms_state.h"
#include "vant_m2m_v01.h"

struct vant_modem_state {
  // Identity.
  std::string manufacturer;
  std::string model;
  std::string revision;
  std::string hw_version;
  std::string imei;
  std::string imei2;
  std::string svn;  // the IMEISV SVN as DMS reports it: hexadecimal text
  std::string sn;
  std::string fsn;
  std::string msisdn;
  std::string ap_version;  // last application-processor version the daemon sent

  // Device management.
  uint32_t operating_mode = 0;
  uint64_t band_capability = 0;
  uint64_t lte_band_capability = 0;
  std::vector<uint16_t> lte_bands;

  // NV items.
  std::map<std::string, std::vector<uint8_t>> nv_paths;
  std::map<uint32_t, std::vector<uint8_t>> nv_ids;
  std::string nv_read_word;  // what a read by item number must carry

  // Radio.
  uint8_t ue_mode = 0;
  uint8_t current_act = 0;
  vant_m2m_ca_info ca{};
  uint32_t packet_report[2] = {0, 0};
  uint32_t ipv6_format[4] = {0, 0, 0, 0};
  uint8_t w_disable = 0;
  uint8_t sw_radio = 0;

  // Data connection. Addresses are texts, "" when absent.
  uint8_t uim_select = 0;
  uint8_t rmnet_active = 0;
  uint8_t active_profile = 0;     // profile of the running connection, 0: none
  uint8_t start_active = 1;       // rmnet activity a start request leaves
  int32_t profile_report_ms = 100;  // profile report after an rmnet action; -1: never
  uint8_t ip_first_value = 0;
  std::string ip_first_text;
  std::string ipv4_1;
  std::string ipv4_2;
  uint8_t ip_second_value = 0;
  std::string ip_second_text;
  std::string ipv6_1;
  std::string ipv6_2;
  std::string dns_primary;
  std::string dns_secondary;
  std::map<uint8_t, uint8_t> wds_profiles;  // index -> type of profiles created

  // SIM card ("sim_" keys).
  vant_sim_card sim;
  // GPIO pin -> level the simulated GPIO driver answers (0 when absent).
  std::map<int32_t, int32_t> gpio_levels;
  // The simulated pm driver: sleep-input level by gpio, AP_READY level, and every wake-host drive
  // as mode, level pairs in order.
  std::map<int32_t, int32_t> pm_gpio_levels;
  int32_t pm_ap_ready_level = 0;
  std::vector<int32_t> pm_wake_host_drives;
  // Network access: JSON text by key name (modem_sim_nas.h).
  std::map<std::string, std::string> nas;
  // Positioning engine.
  vant_sim_loc_state loc;
  // Messaging (keys "sms_...").
  vant_wms_sim_state wms;
};

// A modem with sensible identity values and nothing else configured.
vant_modem_state vant_modem_state_defaults();

// Value of one key as JSON (new reference), NULL for an unknown key.
json_object *vant_modem_state_get(const vant_modem_state &st, const std::string &key);
// Every key and its value.
json_object *vant_modem_state_get_all(const vant_modem_state &st);
// Sets one key; false with a reason in err when the key is unknown or the value does not fit.
// Numbers may be given as JSON numbers or as text ("0x1F", "42").
bool vant_modem_state_set(vant_modem_state &st, const std::string &key, json_object *value,
                          std::string &err);

// One NV item from {"path": ..} or {"id": ..}: fills the key. False with err when neither or a
// bad one is given.
struct vant_modem_nv_key {
  bool by_path = false;
  std::string path;
  uint32_t id = 0;
};
bool vant_modem_nv_key_from_json(json_object *obj, vant_modem_nv_key &key, std::string &err);
// Item data from {"hex": ..} or {"text": ..}, at most max bytes.
bool vant_modem_nv_data_from_json(json_object *obj, size_t max, std::vector<uint8_t> &data,
                            std::string &err);

// Hex helpers: upper-case text of bytes; bytes of a text of hex digit pairs (false when odd or
// not hex).
std::string vant_modem_hex_encode(const uint8_t *data, size_t len);
bool vant_modem_hex_decode(const char *text, size_t len, std::vector<uint8_t> &out);

// Whether an IMEI-like digit string ends in a valid Luhn check digit.
bool vant_modem_luhn_valid(const std::string &digits);

// Largest NV data the simulator keeps per item.
enum {
  VANT_SIM_NV_PATH_DATA_MAX = VANT_M2M_NV_DATA_MAX_V01,
  VANT_SIM_NV_ID_DATA_MAX = VANT_M2M_NVRW_DATA_MAX_V01,
};
