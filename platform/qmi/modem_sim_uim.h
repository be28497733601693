// The simulated SIM card behind the UIM service: card and application state, PIN counters,
// elementary files and slots, with the "sim_" state keys of the control socket and scenario.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json-c/json.h>

struct vant_sim_pin {
  uint32_t state;  // UIM_PIN_STATE_*
  std::string value;
  std::string puk;
  uint32_t retries;
  uint32_t puk_retries;
};

enum { VANT_SIM_CHANNELS = 3 };

struct vant_sim_card {
  vant_sim_card();  // a present USIM, ready, PIN1 disabled, with plausible files

  uint32_t card;         // UIM_CARD_STATE_*
  uint32_t app_type;     // UIM_APP_TYPE_*
  uint32_t app_state;    // UIM_APP_STATE_*, once powered up
  uint32_t perso_state;  // personalization state of the application
  vant_sim_pin pin[2];   // PIN1, PIN2
  std::string iccid;     // as shown: up to 20 of 0-9 and F
  std::string imsi;      // 6 to 15 digits
  uint32_t slots;        // 1 to 3
  uint32_t active_slot;  // 0-based; the card sits there
  uint32_t detect_ms;    // from insertion to the power-up state
  // While the clock is before this, a newly inserted card shows its application as detected.
  std::chrono::steady_clock::time_point detected_until;
  std::map<uint16_t, std::vector<uint8_t>> ef;  // file id -> content
  std::vector<std::string> aids;                 // applications, upper-case hex
  std::map<std::string, std::string> apdu;       // command -> response, upper-case hex
  bool channel_open[VANT_SIM_CHANNELS + 1];      // logical channels 1 to 3
};

enum {
  VANT_SIM_EF_ICCID = 0x2FE2,
  VANT_SIM_EF_IMSI = 0x6F07,
  VANT_SIM_EF_MAX = 4096,
  VANT_SIM_FULL_PIN_RETRIES = 3,
  VANT_SIM_FULL_PUK_RETRIES = 10,
};

// The application state shown at that moment ("detected" while a fresh insertion settles).
uint32_t vant_sim_card_app_state(const vant_sim_card &c, std::chrono::steady_clock::time_point now);

// The "sim_" keys: value of one (new reference; NULL for an unknown key), all of them into obj,
// and setting one (false with err when the key is unknown or the value wrong).
json_object *vant_sim_card_get(const vant_sim_card &c, const std::string &key);
void vant_sim_card_get_all(const vant_sim_card &c, json_object *obj);
bool vant_sim_card_set(vant_sim_card &c, const std::string &key, json_object *value, std::string &err);

// Elementary files from {"file": "0x6F46"|number, "hex": ".."}: ef_set, ef_get, ef_del requests
// and the scenario's "ef" entries. False with err on a bad request or (get, del) a missing file.
bool vant_sim_card_ef_cmd(vant_sim_card &c, const std::string &cmd, json_object *req,
                          json_object *reply, std::string &err);

// Card coding of the identities.
std::vector<uint8_t> vant_sim_encode_iccid(const std::string &text);
std::vector<uint8_t> vant_sim_encode_imsi(const std::string &digits);

// APDU table rows from {"command": hex, "response": hex}: the apdu_set request and the
// scenario's "apdu" entries. A row's command is kept with the channel bits of its class cleared.
bool vant_sim_card_apdu_cmd(vant_sim_card &c, json_object *req, std::string &err);
// Handlers of the channel, APDU and SIM-lock requests.
struct vant_sim_ctx;
void vant_sim_uim_open_channel(vant_sim_ctx &ctx, const void *req, uint32_t len, void *resp);
void vant_sim_uim_close_channel(vant_sim_ctx &ctx, const void *req, uint32_t len, void *resp);
void vant_sim_uim_send_apdu(vant_sim_ctx &ctx, const void *req, uint32_t len, void *resp);
// Answers success; the request stays visible through last_request.
void vant_sim_uim_accept(vant_sim_ctx &ctx, const void *req, uint32_t len, void *resp);
// The command with the channel bits of an interindustry class byte cleared, upper-case hex.
std::string vant_sim_apdu_key(const uint8_t *cmd, size_t len);
