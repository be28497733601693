// Text builders of the device answers the default formatter cannot give.
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_app_device.h"
#include "vant_data_find.h"
#include "vant_device_at_info.h"
#include "vant_device_ids.h"
#include "vant_device_version.h"
#include "vant_log.h"

namespace {

// Every builder allocates exactly this much, so each answer holds at most 127 characters plus the
// terminator.
constexpr size_t kOutSize = 128;  // every builder text fits in 127 characters
// The short model name is cut from at most the first 31 characters of the model.
constexpr size_t kModelCopy = 32;

// A malloc'ed copy of text, at most 127 characters.
char *out_text(const std::string &text)
{
  // Ownership of the buffer passes to the caller, which releases it with free; the test does the
  // same.
  auto *out = static_cast<char *>(malloc(kOutSize));
  if (!out) {
    VANT_LOG(VANT_LOG_ERR, "Malloc output_str failed.\n");
    return nullptr;
  }
  // Longer texts are cut, not refused: a 200-character text keeps its first 127 characters.
  size_t n = text.size() < kOutSize - 1 ? text.size() : kOutSize - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
  VANT_LOG(VANT_LOG_DEBUG, "output_str: %s\n", out);
  return out;
}

// "<value>" in quotes, the value cut so that the closing quote always fits after prefix.
std::string quoted(const std::string &prefix, const char *value)
{
  // Two characters are held back for the quotes. For the prefix "+CGMR: " (7 characters), room is
  // 128-1-7-2 = 118. A 200-character value then yields 7+1+118+1 = 127 characters, with the
  // closing quote kept.
  size_t room = kOutSize - 1 - prefix.size() - 2;
  return prefix + "\"" + std::string(value, strnlen(value, room)) + "\"";
}

const char *text_of(vant_data_object *line, uint32_t id)
{
  // A null line reads as a missing element, so every builder answers nothing for it.
  return line ? vant_data_object_get_item_str_byid(line, id) : nullptr;
}

void log_entry(int32_t pos, const char *key)
{
  VANT_LOG(VANT_LOG_DEBUG, "param_id_or_out_item_index: %d, at_cmd_key:%s\n", pos, key ? key : "");
}

// "<name>: "<value>"" from one string element, or nothing when the act did not answer it.
char *named_quoted(vant_data_object *line, int32_t pos, const char *key, const char *name,
                   uint32_t id, const char *missing)
{
  log_entry(pos, key);
  const char *value = text_of(line, id);
  if (!value) {
    VANT_LOG(VANT_LOG_ERR, "%s", missing);
    return nullptr;
  }
  return out_text(quoted(std::string(name) + ": ", value));
}

// "<name>: "<model>","<model before its first '-'>"".
char *model_build(vant_data_object *line, int32_t pos, const char *key, const char *name)
{
  log_entry(pos, key);
  const char *model = text_of(line, E_DEVICE_MODEL_NAME);
  if (!model) {
    VANT_LOG(VANT_LOG_ERR, "Get E_DEVICE_MODEL_NAME from act failed.\n");
    return nullptr;
  }
  // Only the short name is cut to 31 characters and then at its first '-'. "TQ880A-GL" becomes
  // "TQ880A", while a 40-digit model with no dash keeps its first 31 digits. The full model is
  // bounded only by out_text's 127 limit.
  std::string cut(model, strnlen(model, kModelCopy - 1));
  size_t dash = cut.find('-');
  if (dash != std::string::npos)
    cut.resize(dash);
  return out_text(std::string(name) + ": \"" + model + "\",\"" + cut + "\"");
}

// Serial numbers: the read form quoted, type 0 bare, the set form "<name>: <text>".
char *sn_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status,
               const char *name)
{
  log_entry(pos, key);
  int32_t type = 0;
  // When the line is null or lacks E_DEVICE_SN_TYPE, the type falls back to
  // vant_device_get_last_sn_type.
  if (!line || vant_data_object_get_item_int32_byid(line, E_DEVICE_SN_TYPE, &type) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get sn_type from act failed.\n");
    type = vant_device_get_last_sn_type();
  }
  const char *text = text_of(line, E_DEVICE_IMEI);
  if (!text) {
    // This is the only place a builder sets status; the others ignore the parameter.
    VANT_LOG(VANT_LOG_ERR, "Get E_DEVICE_IMEI from act failed.\n");
    *status = 1;
    return nullptr;
  }
  std::string k = key ? key : "";
  // The order of checks matters. The read form is always quoted, whatever the type. Next, type 0
  // gives the bare text for any other key. A nonzero type with the "=" form gives "<name>: text".
  // Anything else gives an allocated empty text, not null: key "+GSN=" given to the +CGSN builder
  // with type 2 returns "".
  if (k == std::string(name) + "?")
    return out_text(quoted(std::string(name) + ": ", text));
  if (type == 0)
    return out_text(text);
  if (k == std::string(name) + "=")
    return out_text(std::string(name) + ": " + text);
  return out_text("");
}

}  // namespace

char *param_cgmi_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  return named_quoted(line, pos, key, "+CGMI", E_DEVICE_MANUFACTURER,
                      "Get E_DEVICE_MANUFACTURER from act failed.\n");
}

char *param_gmi_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  return named_quoted(line, pos, key, "+GMI", E_DEVICE_MANUFACTURER,
                      "Get E_DEVICE_MANUFACTURER from act failed.\n");
}

char *param_cgmm_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  return model_build(line, pos, key, "+CGMM");
}

char *param_gmm_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  return model_build(line, pos, key, "+GMM");
}

char *param_cgmr_qm_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  return named_quoted(line, pos, key, "+CGMR", E_DEVICE_SW_VERSION,
                      "Get E_DEVICE_SW_VERSION from act failed.\n");
}

char *param_gmr_qm_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  return named_quoted(line, pos, key, "+GMR", E_DEVICE_SW_VERSION,
                      "Get E_DEVICE_SW_VERSION from act failed.\n");
}

char *param_gtsapfwver_qm_response_build(vant_data_object *line, int32_t pos, const char *key,
                                         int32_t *)
{
  return named_quoted(line, pos, key, "+GTSAPFWVER", E_DEVICE_SAP_VERSION,
                      "GTSAPFWVER:Get E_DEVICE_SAP_VERSION from act failed.\n");
}

char *param_ati8_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  log_entry(pos, key);
  const char *sw = text_of(line, E_DEVICE_SW_VERSION);
  if (!sw) {
    VANT_LOG(VANT_LOG_ERR, "Get E_DEVICE_SW_VERSION from act failed.\n");
    return nullptr;
  }
  return out_text(quoted("", sw));
}

char *param_ati9_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  log_entry(pos, key);
  const char *hw = text_of(line, E_DEVICE_HW_VERSION);
  if (!hw) {
    VANT_LOG(VANT_LOG_ERR, "Get HW from act failed.\n");
    return nullptr;
  }
  return out_text(quoted("Hardware version: ", hw));
}

char *param_cgsn_response_build(vant_data_object *line, int32_t pos, const char *key,
                                int32_t *status)
{
  return sn_build(line, pos, key, status, "+CGSN");
}

char *param_gsn_response_build(vant_data_object *line, int32_t pos, const char *key,
                               int32_t *status)
{
  return sn_build(line, pos, key, status, "+GSN");
}

char *param_gtpkgver_get_response_build(vant_data_object *line, int32_t pos, const char *key,
                                        int32_t *)
{
  char sap[VANT_SAP_VERSION_SIZE] = {};
  char oem[VANT_OEMPACK_VERSION_SIZE] = {};
  char op[VANT_OPPACK_VERSION_SIZE] = {};
  // All three version reads must succeed before anything else runs. A failure returns null before
  // the entry is even logged.
  if (vant_device_read_sap_ver(sap) != 0 || get_cfgelemver_vesion_form_file(oem) != 0 ||
      get_custpackver_version_from_file(op) != 0)
    return nullptr;
  log_entry(pos, key);
  const char *sw = text_of(line, E_DEVICE_SW_VERSION);
  if (!sw) {
    VANT_LOG(VANT_LOG_ERR, "Get E_DEVICE_SW_VERSION from act failed.\n");
    return nullptr;
  }
  return out_text("\"" + std::string(sw) + "_" + oem + "." + op + "_" + sap + "\"");
}

char *param_gtpkgver_set_response_build(vant_data_object *line, int32_t pos, const char *key,
                                        int32_t *)
{
  log_entry(pos, key);
  const char *ext = text_of(line, E_DEVICE_PKG_VERSION_EXT);
  // No name prefix is used; only the quotes are added.
  return ext ? out_text(quoted("", ext)) : nullptr;
}
