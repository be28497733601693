// Restart, power off, factory reset, firmware-delta start and CFUN; the factory-reset flag and the
// customer information file.
#include "vant_device_power.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_pal.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_shell.h"

namespace {

constexpr int32_t kCfunRestart = 15;
constexpr int kFlagIndFactoryRestore = 3;
constexpr char kDefaultCustomInfo[] = "SW_VER:<1>\nHW_VER:<2>\nWEBUI_VER:<3>\n";

void run(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));  // logs its own failures
}

// The customer information text, the file made with its defaults when it does not exist.
// 0; -1 when it exists but cannot be read.
int read_custom_info(std::string *text)
{
  FILE *f = fopen(VANT_CUSTOM_INFO_FILE, "re");
  if (!f && errno == ENOENT) {
    VANT_LOG(VANT_LOG_ERR, "Open %s failed: %s", VANT_CUSTOM_INFO_FILE, strerror(errno));
    f = fopen(VANT_CUSTOM_INFO_FILE, "a+e");
    if (f) {
      fputs(kDefaultCustomInfo, f);
      fflush(f);
      rewind(f);  // report what was just written
    }
  }
  if (!f) {
    VANT_LOG(VANT_LOG_ERR, "Open %s failed: %s", VANT_CUSTOM_INFO_FILE, strerror(errno));
    return -1;
  }
  char buf[1024];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  text->assign(buf, n);
  return 0;
}

}  // namespace

void vant_device_parse_custom_info(const char *text, vant_device_custom_info *out)
{
  *out = {};
  char *values[] = {out->sw, out->hw, out->webui};
  const size_t prefix[] = {8, 8, 11};  // "SW_VER:<", "HW_VER:<", "WEBUI_VER:<", not compared
  const char *p = text;
  for (int i = 0; i < 3; i++) {
    p += strspn(p, " \t\r\n\v\f");
    size_t len = strcspn(p, " \t\r\n\v\f");
    if (len == 0)
      return;
    size_t kept = len < VANT_CUSTOM_INFO_VALUE_SIZE - 1 ? len : VANT_CUSTOM_INFO_VALUE_SIZE - 1;
    if (kept > prefix[i])
      memcpy(values[i], p + prefix[i], kept - prefix[i] - 1);  // its last character dropped
    p += len;
  }
}

int vant_device_next_factory_flag(int flag)
{
  if (flag == 1)
    return 2;
  if (flag == 2)
    return 0;
  return flag;
}

int vant_device_act_reboot(vant_act_ctx *)
{
  VANT_LOG(VANT_LOG_INFO, "vant_device_reboot\r\n");
  run("reboot");
  return 0;
}

int vant_device_act_restore_factory(vant_act_ctx *)
{
  // The work runs in the indication handler, on this module's thread after this act.
  ind_data ind = {VANT_DEVICE_MODULE_ID, kFlagIndFactoryRestore, nullptr, 0};
  vant_oem_ind(&ind);
  return 0;
}

int vant_device_act_power_off(vant_act_ctx *)
{
  // In the background, so that the answer still leaves before the power goes.
  vant_shell_run("sleep 0.2 && poweroff -f &");
  return 0;
}

int vant_device_act_set_delta(vant_act_ctx *)
{
  // Applying a delta is not the daemon's work; whoever does it listens to this indication.
  ind_data ind = {VANT_DEVICE_FOTA_MODULE_ID, E_VANT_FOTA_IND_SET_DELTA, nullptr, 0};
  if (vant_oem_ind(&ind) != 0)
    VANT_LOG(VANT_LOG_INFO, "nobody listens to the delta indication\n");
  return 0;
}

int vant_device_act_set_cfun(vant_act_ctx *ctx)
{
  int32_t fun = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_CFUN_FUN, &fun) != 0) {
    VANT_LOG(VANT_LOG_INFO, "not get type param:%d", fun);
    return -1;
  }
  if (fun != kCfunRestart) {
    VANT_LOG(VANT_LOG_INFO, "not support cmd:%dr", fun);
    return 302;  // the modem serves the other functions
  }
  if (vant_get_act_data_ele_num(ctx->req) != 1) {
    VANT_LOG(VANT_LOG_INFO, "invalid param count\r\n");
    return -1;
  }
  return vant_device_pal_reboot();
}

int vant_device_act_get_factorey_reset_state(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  int flag = 0;
  FILE *f = fopen(VANT_FACTORY_FLAG_FILE, "re");
  if (f) {
    if (fscanf(f, "%d", &flag) != 1)
      flag = 0;
    fclose(f);
  } else if (errno == ENOENT) {
    VANT_LOG(VANT_LOG_ERR, "%s not exsit. Set defualt 0.", VANT_FACTORY_FLAG_FILE);
    char cmd[100];
    snprintf(cmd, sizeof cmd, "echo %d > %s", 0, VANT_FACTORY_FLAG_FILE);
    run(cmd);
    run("sync");
  } else {
    VANT_LOG(VANT_LOG_ERR, "Open %s failed: %s", VANT_FACTORY_FLAG_FILE, strerror(errno));
    return -1;
  }
  return vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_FACTORY_RESET_STATE, flag);
}

int vant_device_act_get_custom_info(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 3);
  if (!rsp)
    return 1;
  std::string text;
  if (read_custom_info(&text) != 0)
    return -1;
  vant_device_custom_info info;
  vant_device_parse_custom_info(text.c_str(), &info);
  VANT_LOG(VANT_LOG_DEBUG, "SW_VER:<%s>, HW_VER:<%s>, WEBUI_VER:<%s>", info.sw, info.hw, info.webui);
  vant_add_act_data_ele_str(rsp, 0, E_DEVICE_SW_VERSION, info.sw);
  vant_add_act_data_ele_str(rsp, 0, E_DEVICE_HW_VERSION, info.hw);
  vant_add_act_data_ele_str(rsp, 0, E_DEVICE_WEBUI_VERSION, info.webui);
  return 0;
}
