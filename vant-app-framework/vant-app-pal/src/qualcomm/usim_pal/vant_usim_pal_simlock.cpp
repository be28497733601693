// SIM lock (personalization): activate a GW feature for a list of codes, deactivate one with
// its control key. No act calls these yet; the control key never reaches a log line.
#include <cstring>
#include <memory>

#include "vant_log.h"
#include "vant_usim_pal.h"

namespace {

// SIMLOCK_TIMEOUT_MS is used for both personalization requests. DEFAULT_CK_LENGTH applies when the
// config gives a control key length of 0. MSIN_LEN is the number of trailing characters copied as
// the MSIN of a SIM-based code.
enum { SIMLOCK_TIMEOUT_MS = 1000, DEFAULT_CK_LENGTH = 10, MSIN_LEN = 10 };

// MCC and MNC of a code whose MNC has 2 digits when the code has short_len characters.
void put_network(const char *code, size_t len, size_t short_len, uim_perso_network_type_v01 &out)
{
  // The first three characters are always the MCC, and the MNC starts at offset 3. Example with
  // short_len 5: a 5-character code gives a 2-digit MNC, and a 6-character code gives a 3-digit
  // one.
  memcpy(out.mcc, code, 3);
  out.mnc_len = len == short_len ? 2 : 3;
  memcpy(out.mnc, code + 3, out.mnc_len);
}

uint8_t gid1_nibble(char ch)
{
  // Digits and uppercase A to F map to their values. Any other character, lowercase included,
  // becomes 0 without an error.
  if (ch >= '0' && ch <= '9')
    return static_cast<uint8_t>(ch - '0');
  if (ch >= 'A' && ch <= 'F')
    return static_cast<uint8_t>(ch - 'A' + 10);
  return 0;
}

// The length of code i when it is short_len or one more; 0 after the log lines otherwise.
size_t code_len(const simlock_config &cfg, uint32_t i, size_t short_len, const char *kind, const char *what)
{
  // strnlen stops at the end of the array, so an entry without a terminator is read no further
  // than its own slot.
  size_t len = strnlen(cfg.codes[i], sizeof cfg.codes[i]);
  // Only two lengths pass: short_len, meaning a 2-digit MNC, and short_len + 1, meaning a 3-digit
  // one. For network codes that is 5 or 6.
  if (len == short_len || len == short_len + 1)
    return len;
  VANT_LOG(VANT_LOG_ERR, "Error, %s code lenght(lenght = %d).\n", kind, static_cast<int>(len));
  VANT_LOG(VANT_LOG_ERR, "Error, decode %s failed.\n", what);
  return 0;
}

bool fill_codes(const simlock_config &cfg, uim_personalization_req_msg_v01 &req)
{
  // A negative count becomes 0, and a count above the IDL capacity is clipped, so the loops stay
  // inside the request arrays. Codes beyond the capacity are dropped without a log line.
  uint32_t count = cfg.count < 0 ? 0 : static_cast<uint32_t>(cfg.count);
  if (count > QMI_UIM_PERSO_CODES_MAX_V01)
    count = QMI_UIM_PERSO_CODES_MAX_V01;
  switch (cfg.type) {
  case UIM_PERSO_FEATURE_GW_NETWORK_V01:
    req.feature_gw_network_perso_valid = 1;
    // The length is set before the loop. If a bad code returns false midway, the caller sends
    // nothing.
    req.feature_gw_network_perso_len = count;
    for (uint32_t i = 0; i < count; i++) {
      size_t len = code_len(cfg, i, 5, "network", "network code");
      if (!len)
        return false;
      put_network(cfg.codes[i], len, 5, req.feature_gw_network_perso[i]);
    }
    return true;
  case UIM_PERSO_FEATURE_GW_SERVICE_PROVIDER_V01:
    req.feature_gw_sp_perso_valid = 1;
    req.feature_gw_sp_perso_len = count;
    for (uint32_t i = 0; i < count; i++) {
      size_t len = code_len(cfg, i, 7, "sp", "sp code");
      if (!len)
        return false;
      uim_perso_gw_sp_type_v01 &sp = req.feature_gw_sp_perso[i];
      put_network(cfg.codes[i], len, 7, sp.network);
      // The last two characters form GID1, the first giving the high nibble. Example: a
      // 7-character code "ddddd" + "A5" splits into MCC 3, MNC 2 and gid1 0xA5; an 8-character
      // code has a 3-digit MNC.
      const char *gid = cfg.codes[i] + len - 2;
      sp.gid1 = static_cast<uint8_t>(gid1_nibble(gid[0]) << 4 | gid1_nibble(gid[1]));
      VANT_LOG(VANT_LOG_INFO, "sp code mcc =%.3s.mnc=%.*s.gid1=%x\n", sp.network.mcc,
               static_cast<int>(sp.network.mnc_len), sp.network.mnc, sp.gid1);
    }
    return true;
  case UIM_PERSO_FEATURE_GW_SIM_V01:
    req.feature_gw_sim_perso_valid = 1;
    req.feature_gw_sim_perso_len = count;
    for (uint32_t i = 0; i < count; i++) {
      size_t len = code_len(cfg, i, 15, "sp", "sim-based code");
      if (!len)
        return false;
      uim_perso_gw_sim_type_v01 &sim = req.feature_gw_sim_perso[i];
      put_network(cfg.codes[i], len, 15, sim.network);
      // The MSIN is always the last ten characters. A 15-character code is MCC 3 + MNC 2 + MSIN
      // 10, and a 16-character code has a 3-digit MNC instead.
      sim.msin_len = MSIN_LEN;
      memcpy(sim.msin, cfg.codes[i] + len - MSIN_LEN, MSIN_LEN);
    }
    return true;
  default:
    // Any other feature value fails before a request is built, so nothing is sent.
    VANT_LOG(VANT_LOG_ERR, "Error, unknown simlock type(error type:%d).\n", cfg.type);
    return false;
  }
}

}  // namespace

int vant_usim_pal_active_simlock(const simlock_config *cfg)
{
  if (!cfg)
    return -1;
  // make_unique value-initialises the struct, so every field not set below is zero, including the
  // valid flags of the unused features.
  auto req = std::make_unique<uim_personalization_req_msg_v01>();
  // A ck_length of 0 falls back to DEFAULT_CK_LENGTH, that is 10.
  req->ck_value_len = cfg->ck_length ? cfg->ck_length : uint32_t{DEFAULT_CK_LENGTH};
  if (!fill_codes(*cfg, *req))
    return -1;
  // Logs the configured length, which reads 0 when the default was used.
  VANT_LOG(VANT_LOG_INFO, "simlock_config->ck_length=%d\n", static_cast<int>(cfg->ck_length));
  uim_personalization_resp_msg_v01 resp{};
  int rc = vant_usim_pal_send(QMI_UIM_PERSONALIZATION_REQ_V01, req.get(), sizeof *req, &resp, sizeof resp,
                              SIMLOCK_TIMEOUT_MS);
  // Success here is decided by the transport code alone.
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error, personalization simlock(error code:%d).\n", rc);
    VANT_LOG(VANT_LOG_ERR, "Error, active simlock(error code:%d).\n", -1);
    return -1;
  }
  return 0;
}

int vant_usim_pal_deactive_simlock(const uint32_t *type, int32_t card_state, const char *ck, uint32_t ck_len,
                                   uint8_t *retries_valid)
{
  if (!type || !ck)
    return -1;
  // Feature values above UIM_PERSO_FEATURE_GW_SIM_V01 are refused before anything is sent.
  if (*type > UIM_PERSO_FEATURE_GW_SIM_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, unknown simlock type(type:%d).\n", static_cast<int>(*type));
    return -1;
  }
  // Deactivation is attempted only in VANT_USIM_STATE_PERSO, which vant_usim_map_card_state
  // reports for a personalization check with perso_state above 1.
  if (card_state != VANT_USIM_STATE_PERSO) {
    VANT_LOG(VANT_LOG_ERR, "Error, not need to deactive simlock(card_state:%d).\n", card_state);
    return -1;
  }
  // Bounds the memcpy into the fixed ck_value array. Only the limit is logged, never the key.
  if (ck_len > QMI_UIM_DEPERSO_CK_MAX_V01) {
    VANT_LOG(VANT_LOG_ERR, "Error, control key longer than %d bytes.\n", QMI_UIM_DEPERSO_CK_MAX_V01);
    return -1;
  }
  uim_depersonalization_req_msg_v01 req{};
  req.depersonalization.feature = *type;
  req.depersonalization.operation = 0;
  req.depersonalization.ck_value_len = ck_len;
  memcpy(req.depersonalization.ck_value, ck, ck_len);
  uim_depersonalization_resp_msg_v01 resp{};
  int rc = vant_usim_pal_send(QMI_UIM_DEPERSONALIZATION_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                              SIMLOCK_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error, depersonalization simlock(error code:%d).\n", rc);
    VANT_LOG(VANT_LOG_ERR, "Error, deactive simlock(error code:%d).\n", -1);
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "retries_left_valid=%d.\n", resp.retries_left_valid);
  // retries_valid is optional, and a null pointer skips it. The flag is normalised to 0 or 1.
  if (retries_valid)
    *retries_valid = resp.retries_left_valid ? 1 : 0;
  return 0;
}

int vant_usim_pal_remove_simlock(void)
{
  // Returns 0 without contacting the card.
  VANT_LOG(VANT_LOG_INFO, "Attention, the interface is reserved.\n");
  return 0;
}
