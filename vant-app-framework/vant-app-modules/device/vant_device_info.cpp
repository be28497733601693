// Device information bundle, language, SD card check, download mode, factory serial number,
// MSISDN and the fixed model names.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_common_def.h"
#include "vant_device_internal.h"
#include "vant_device_pal.h"
#include "vant_log.h"

namespace {

// Its whole content is the web UI version. kWebUiDefault is used only when the file cannot be
// opened.
constexpr char kWebUiFile[] = "/webs/web/webui_version";
constexpr char kWebUiDefault[] = "vant_webV1.0";
constexpr char kJsonApiVersion[] = "json_rpcV2.0";
constexpr char kOemConfigVersion[] = "VANT_OEM_CONFIG_V1.0.0";
constexpr char kSdCard[] = "/dev/mmcblk0";
// Serial numbers written by the set act are limited to this many characters.
constexpr int kFsnMax = 36;  // the modem's factory serial-number field

struct language_row {
  int32_t value;
  char name[16];
};
// Maps g_device_language values to the names the language acts accept and answer.
const language_row k_languages[] = {{0, "ch"}, {1, "en"}};

// A failure to add an element is logged, and the bundle goes on without it.
void add_info(vant_act_rsp_msg *rsp, uint32_t id, const char *text, const char *failure)
{
  if (vant_add_act_data_ele_str(rsp, 0, id, text) != 0)
    VANT_LOG(VANT_LOG_ERR, "%s", failure);
}

// A file that cannot be opened gives the default, while an empty or unreadable one gives an empty
// text. Up to 127 bytes are returned as read, any line end included.
std::string web_ui_version(void)
{
  int fd = open(kWebUiFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return kWebUiDefault;
  char buf[128] = {};
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

// Returns 3 for a null text, and otherwise the adapter's result.
int vant_device_set_factory_num(int type, const char *info)
{
  if (!info)
    return 3;
  VANT_LOG(VANT_LOG_INFO, "vant_device_set_factory_num type:%d,info:%s\r\n", type, info);
  return vant_device_pal_set_factory_num(type, info);
}

// Builds one answer of nine items. Read failures are only logged and the item is still added, so
// once the response exists the act returns 0.
int vant_device_get_dev_info(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "------------vant_device_get_dev_info-------------\n");
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 9);
  if (!rsp)
    return 1;

  vant_device_ser_num sn = {};
  if (vant_device_get_ser_num(&sn) != 0)
    VANT_LOG(VANT_LOG_ERR, "Get imei failed.\n");
  VANT_LOG(VANT_LOG_DEBUG, "IMEI: %s\n", sn.imei);
  add_info(rsp, E_DEVICE_IMEI, sn.imei, "Add imei to act failed.\n");

  vant_device_data &d = g_device_data;
  // The software version, model and hardware version are fetched only when g_device_data has none
  // yet. They then stay cached there for later calls.
  if (!d.sw_version[0] && vant_device_pal_get_revid(d.sw_version, sizeof d.sw_version) != 0)
    VANT_LOG(VANT_LOG_ERR, "Get sw version failed.\n");
  VANT_LOG(VANT_LOG_DEBUG, "SW_VERSIION: %s\n", d.sw_version);
  add_info(rsp, E_DEVICE_SW_VERSION, d.sw_version, "Add sw verison to act failed.\n");

  if (!d.model[0] && vant_device_pal_get_model(d.model, sizeof d.model) != 0)
    VANT_LOG(VANT_LOG_ERR, "Get model name failed.\n");
  VANT_LOG(VANT_LOG_DEBUG, "Module Nmae: %s\n", d.model);
  add_info(rsp, E_DEVICE_MODEL_NAME, d.model, "Add module name to act failed.\n");

  if (!d.hw_version[0] && vant_device_pal_get_hw_version(d.hw_version, sizeof d.hw_version) != 0)
    VANT_LOG(VANT_LOG_ERR, "Get hw version failed.\n");
  VANT_LOG(VANT_LOG_DEBUG, "HW_VERSIION: %s\n", d.hw_version);
  add_info(rsp, E_DEVICE_HW_VERSION, d.hw_version, "Add hw version to act failed.\n");

  VANT_LOG(VANT_LOG_DEBUG, "------------vant_device_get_sn-------------\n");
  char fsn[33] = {};
  // Its result is ignored. On failure fsn stays zeroed and an empty serial number is answered.
  vant_device_get_fsn(fsn, sizeof fsn);
  add_info(rsp, E_DEVICE_SN, fsn, "Add sn to act failed.\n");

  VANT_LOG(VANT_LOG_DEBUG, "------------vant_device_get_web_ui_version-------------\n");
  add_info(rsp, E_DEVICE_WEBUI_VERSION, web_ui_version().c_str(),
           "Add web ui version to act failed.\n");
  VANT_LOG(VANT_LOG_DEBUG, "------------vant_device_get_json_api_version-------------\n");
  add_info(rsp, E_DEVICE_JSON_API_VERSION, kJsonApiVersion, "Add json api version to act failed.\n");
  add_info(rsp, E_DEVICE_OEM_CONFIG_VERSION, kOemConfigVersion,
           "Add oem config version to act failed.\n");

  char mac[32] = {};
  vant_device_pal_get_dev_info_stub(mac);
  // Terminated here whatever the adapter filled.
  mac[sizeof mac - 1] = 0;
  add_info(rsp, E_DEVICE_MAC_ADDR, mac, "Add MAC addr to act failed.\n");
  return 0;
}

// Returns -1 when g_device_language matches no table row.
int vant_device_act_get_language(vant_act_ctx *ctx)
{
  for (const language_row &row : k_languages) {
    if (row.value == g_device_language) {
      VANT_LOG(VANT_LOG_INFO, "Language is %s\n", row.name);
      return vant_device_answer_str(ctx, E_DEVICE_LANGUAGE, row.name);
    }
  }
  VANT_LOG(VANT_LOG_ERR, "Get language failed.\n");
  return -1;
}

int vant_device_act_set_language(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_INFO, "vant_device_set_language\r\n");
  if (!ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "parametet table is NULL!\n");
    return 3;
  }
  // Exactly one element is accepted; none and two are both refused with 3.
  int count = vant_get_act_data_ele_num(ctx->req);
  if (count != 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid input counts: %d\n", count);
    return 3;
  }
  const char *name = vant_get_act_data_ele_str(ctx->req, E_DEVICE_LANGUAGE);
  if (!name) {
    VANT_LOG(VANT_LOG_ERR, "Invaid params input.\n");
    return 3;
  }
  // Only an exact, case-sensitive match changes the language. "EN" is refused and the old value is
  // kept.
  for (const language_row &row : k_languages) {
    if (strcmp(row.name, name) == 0) {
      g_device_language = row.value;
      return 0;
    }
  }
  VANT_LOG(VANT_LOG_ERR, "%s is not found!\n", name);
  VANT_LOG(VANT_LOG_ERR, "Set language failed.\n");
  return -1;
}

int vant_device_act_check_sd(vant_act_ctx *ctx)
{
  (void)ctx;  // the parameter is not read, and the answer holds no element
  // The result alone carries the answer: 0 when the card's device node exists, 1 otherwise.
  return access(kSdCard, F_OK) == 0 ? 0 : 1;
}

int vant_device_act_set_gtdlmode(vant_act_ctx *ctx)
{
  const char *given = vant_get_act_data_ele_str(ctx->req, E_DEVICE_DL_MODE);
  if (!given) {
    VANT_LOG(VANT_LOG_ERR, "Invaid params input.\n");
    return 3;
  }
  // The stripping function takes a writable buffer, so it works on a copy of the request's text.
  std::string copy = given;
  // Example: "\"fast\"" becomes fast, while "\"\"" becomes empty and is refused below.
  const char *mode = vant_str_strip_chars(&copy[0], "\"");
  // An empty name would match every row by prefix and reboot into the first one.
  if (!mode[0]) {
    VANT_LOG(VANT_LOG_ERR, "Empty download mode.\n");
    return 3;
  }
  // Matching the name to a mode and running the reboot are left to the adapter.
  return vant_device_pal_set_gtdlmode(mode);
}

int vant_device_act_set_sn_val(vant_act_ctx *ctx)
{
  // The count is checked first, so two string elements are refused even when both are serial
  // numbers.
  int count = vant_get_act_data_ele_num(ctx->req);
  if (count != 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid params.");
    return 3;
  }
  VANT_LOG(VANT_LOG_WARN, "param count = %d\n", count);
  const char *sn = vant_get_act_data_ele_str(ctx->req, E_DEVICE_SN_VAL);
  if (!sn) {
    VANT_LOG(VANT_LOG_ERR, "Invalid params.");
    return 3;
  }
  size_t len = strlen(sn);
  // Example: 36 characters pass, while 37 characters and an empty text are refused with 3.
  if (len == 0 || len > static_cast<size_t>(kFsnMax)) {
    VANT_LOG(VANT_LOG_ERR, "Invalid SN length: %d\n", static_cast<int>(len));
    return 3;
  }
  int rc = vant_device_pal_set_fsn(sn, static_cast<int>(len));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "can't set SN to modem.\n");
  return rc;
}

int vant_device_act_get_msisdn(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "USIM get sim msisdn.\n");
  char msisdn[33] = {};
  // Returns -1 when the adapter fails. Otherwise the number is answered as the adapter wrote it
  // into the zeroed buffer.
  if (vant_deivce_pal_get_msisdn(msisdn, sizeof msisdn) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, get msisdn fail.\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "MSISDN:[%s].\n", msisdn);
  return vant_device_answer_str(ctx, E_DEVICE_MSISDN, msisdn);
}

// Fixed names, answered without asking the modem.
int vant_device_act_get_default_model(vant_act_ctx *ctx)
{
  return vant_device_answer_str(ctx, E_DEVICE_DEFAULT_MODEL, "TQ880A");
}

int vant_device_act_get_default_model_variant(vant_act_ctx *ctx)
{
  return vant_device_answer_str(ctx, E_DEVICE_DEFAULT_MODEL_VARIANT, "TQ880A-GL-00");
}
