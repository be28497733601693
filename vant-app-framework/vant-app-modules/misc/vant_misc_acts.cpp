// Acts of the misc module that read or set one device function each.
#include <sys/statvfs.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "vant_act.h"
#include "vant_log.h"
#include "vant_misc_internal.h"
#include "vant_misc_pal.h"
#include "vant_shell.h"

namespace {

// Size of the text answers and of the gtset name copy.
constexpr int kTextSize = 128;

// 0 with the value; 3 (logged) when the request or the element is missing.
int need_int(vant_act_ctx *ctx, uint32_t id, int32_t *out)
{
  if (!ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "deserialize error!\n");
    return 3;
  }
  int rc = vant_get_act_data_ele_int32(ctx->req, id, out);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "get param error!:%d\n", rc);
    return 3;
  }
  return 0;
}

// Like need_int but silent, for optional elements: false with no request or no element, and out is
// left unchanged so the caller's default stands.
bool has_int(vant_act_ctx *ctx, uint32_t id, int32_t *out)
{
  return ctx->req && vant_get_act_data_ele_int32(ctx->req, id, out) == 0;
}

// Null when there is no request as well as when the element is absent.
const char *get_str(vant_act_ctx *ctx, uint32_t id)
{
  return ctx->req ? vant_get_act_data_ele_str(ctx->req, id) : nullptr;
}

// False when statvfs fails, and set_fmode then never remounts back to read-only.
bool root_is_read_only()
{
  struct statvfs st;
  return statvfs("/", &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

void run(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));
}

// A text word of a pal operation, answered as elem; 3 when the operation failed.
int answer_word(vant_act_ctx *ctx, uint32_t elem, int (*read)(char *))
{
  // The zeroed buffer gives an empty word when the operation writes nothing.
  char buf[16] = {0};
  if (read(buf) != 0)
    return 3;
  return vant_misc_answer_str(ctx, elem, buf);
}

}  // namespace

// Reads every channel, at most two, before building the answer, so a failing channel gives 3 and
// no partial answer. The answer has one row per channel with its index and voltage: two channels
// reading 1200 and 3300 give rows {0, 1200} and {1, 3300}.
int vant_app_misc_get_adc_val(vant_act_ctx *ctx)
{
  int count = vant_misc_pal_get_adc_count();
  int32_t values[2] = {0, 0};
  for (int i = 0; i < count && i < 2; i++)
    if (vant_misc_pal_get_adc_vol(i, &values[i]) != 0)
      return 3;  // an unreadable channel is an error, never a value
  ctx->rsp = vant_build_act_rsp_msg(count, 2);
  if (!ctx->rsp)
    return 1;
  int rc = 0;
  for (int i = 0; i < count && rc == 0; i++) {
    rc = vant_add_act_data_ele_int32(ctx->rsp, i, E_MISC_PARAM_ADC_CHANNEL, i);
    if (rc == 0)
      rc = vant_add_act_data_ele_int32(ctx->rsp, i, E_MISC_PARAM_ADC_VOLTAGE, values[i]);
  }
  return rc;
}

// The status element is always 0; only the battery voltage is read.
int vant_app_misc_get_cbc(vant_act_ctx *ctx)
{
  int32_t vbat = 0;
  if (vant_misc_pal_get_vbat_vol(&vbat) != 0)
    return 3;
  vant_act_rsp_msg *rsp = vant_misc_new_rsp(ctx, 2);
  if (!rsp)
    return 1;
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_MISC_PARAM_CBC_STATUS, 0);
  return rc ? rc : vant_add_act_data_ele_int32(rsp, 0, E_MISC_PARAM_CBC_VOLTAGE, vbat);
}

// Takes two or three elements: number and mode, plus an optional value. Mode 0 or 1 sets the pin
// with the value (0 when absent), and mode 2 reads the level and takes no value. For example, gpio
// 5, mode 1, value 1 becomes vant_gpio_pal_set(5, 1, 1).
int vant_app_misc_set_gpio(vant_act_ctx *ctx)
{
  int n = ctx->req ? vant_get_act_data_ele_num(ctx->req) : 0;
  if (n != 2 && n != 3)
    return 3;
  int32_t gpio = 0, mode = 0, value = 0;
  if (need_int(ctx, E_MISC_PARAM_GPIO_NUM, &gpio) != 0 || need_int(ctx, E_MISC_PARAM_GPIO_MODE, &mode) != 0)
    return 3;
  if (mode < 0 || mode > 2 || (mode == 2 && n != 2))
    return 3;
  if (n == 3 && (!has_int(ctx, E_MISC_PARAM_GPIO_VALUE, &value) || value < 0 || value > 1))
    return 3;
  if (mode != 2)
    return vant_gpio_pal_set(gpio, mode, value);
  int32_t level = 0;
  int rc = vant_gpio_pal_get(gpio, &level);
  // A negative level is refused before the read's own result is checked.
  if (level < 0)
    return 3;
  if (rc != 0)
    return rc;
  return vant_misc_answer_int32(ctx, E_MISC_PARAM_GPIO_LEVEL, level);
}

int vant_app_misc_test_gpio(vant_act_ctx *ctx)
{
  char pins[64];
  if (vant_gpio_pal_test(pins, sizeof pins) != 0)
    return 3;
  char text[kTextSize];
  // The answer names the pins and the mode and value ranges that set_gpio accepts: pin text P
  // gives "(P),(0-2),(0,1)".
  snprintf(text, sizeof text, "(%s),(0-2),(0,1)", pins);
  return vant_misc_answer_str(ctx, E_MISC_PARAM_GPIO_TEST, text);
}

int vant_app_misc_set_fmode(vant_act_ctx *ctx)
{
  int32_t flag = 0;
  if (need_int(ctx, E_MISC_PARAM_FMODE, &flag) != 0 || flag < 0 || flag > 1)
    return 3;
  // An unreadable mode counts as 0, so a request for 0 then succeeds without writing anything.
  int32_t current = 0;
  if (vant_fmode_pal_get(&current) != 0)
    current = 0;
  if (current == flag)
    return 0;
  // Taken before the rw remount, so it describes the root as it was.
  bool was_read_only = root_is_read_only();
  run("mount -o remount,rw /");
  int rc = vant_fmode_pal_set(flag);
  // Only a root that was read-only goes back to read-only.
  if (was_read_only)
    run("mount -o remount,ro /");
  if (rc != 0)
    return rc;
  // Reached only when the mode was written. For mode 0, a failure of the second step gives 7.
  vant_w_disable_pal_set(flag);
  if (flag == 0 && vant_w_disable_pal_send_qmi(1, 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "w_disable_send_qmi 0 fail\n");
    return 7;
  }
  return 0;
}

int vant_app_misc_get_fmode(vant_act_ctx *ctx)
{
  int32_t flag = 0;
  if (vant_fmode_pal_get(&flag) != 0)
    flag = 0;
  return vant_misc_answer_int32(ctx, E_MISC_PARAM_FMODE, flag);
}

int vant_app_misc_set_gtcbwrite(vant_act_ctx *ctx)
{
  const char *channel = get_str(ctx, E_MISC_PARAM_CB_CHANNEL);
  if (!channel)
    return -1;
  int32_t flag = 0;
  // The flag is 0 when the request has none.
  has_int(ctx, E_MISC_PARAM_CB_FLAG, &flag);
  return vant_misc_pal_set_cb_flag(channel, static_cast<uint32_t>(flag));
}

int vant_app_misc_get_gtcb(vant_act_ctx *ctx)
{
  char text[64] = {0};
  if (vant_misc_pal_get_cb_flag(text) != 0)
    return 3;
  if (vant_misc_answer_str(ctx, E_MISC_PARAM_CB_LIST, text) != 0) {
    VANT_LOG(VANT_LOG_ERR, "build p_rsp_msg failed!\n");
    return 3;
  }
  return 0;
}

int vant_app_misc_excute_gtladc(vant_act_ctx *ctx)
{
  char text[1024] = {0};
  if (vant_misc_pal_excute_gtladc(text) != 0)
    return 3;
  return vant_misc_answer_str(ctx, E_MISC_PARAM_GTLADC, text);
}

int vant_app_misc_get_gtefuse(vant_act_ctx *ctx)
{
  return answer_word(ctx, E_MISC_PARAM_EFUSE, vant_misc_pal_get_efuse);
}

int vant_app_misc_get_chipsn(vant_act_ctx *ctx)
{
  return answer_word(ctx, E_MISC_PARAM_CHIPSN, vant_misc_pal_get_chipsn);
}

int vant_app_misc_set_gtset(vant_act_ctx *ctx)
{
  const char *name = get_str(ctx, E_MISC_PARAM_GTSET_NAME);
  // value2 starts at -1, and missing tells the pal that it was not given; value3 defaults to 0.
  int32_t value1 = 0, value2 = -1, value3 = 0;
  if (!name || !has_int(ctx, E_MISC_PARAM_GTSET_VALUE1, &value1))
    return 3;
  int32_t missing = has_int(ctx, E_MISC_PARAM_GTSET_VALUE2, &value2) ? 0 : 1;
  if (missing)
    value2 = -1;
  has_int(ctx, E_MISC_PARAM_GTSET_VALUE3, &value3);
  char copy[kTextSize];
  // The name is copied into a writable 128-byte buffer and truncated to 127 characters.
  snprintf(copy, sizeof copy, "%s", name);
  return vant_misc_pal_gtset_set(copy, value1, value2, missing, value3);
}

int vant_app_misc_get_gtset(vant_act_ctx *ctx)
{
  // Builds VANT_GTSET_ROW_COUNT rows of one text element each. A row the pal leaves untouched is
  // sent as an empty string, and the first failing add ends the answer with its code.
  ctx->rsp = vant_build_act_rsp_msg(VANT_GTSET_ROW_COUNT, 1);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "malloc p_rsp_msg failed!\n");
    return 3;
  }
  for (int32_t i = 0; i < VANT_GTSET_ROW_COUNT; i++) {
    char text[VANT_GTSET_TEXT_SIZE] = {0};
    vant_misc_pal_gtset_get(text, i);
    int rc = vant_add_act_data_ele_str(ctx->rsp, i, E_MISC_PARAM_GTSET_TEXT, text);
    if (rc != 0)
      return rc;
  }
  return 0;
}

// Accepts only 0 or 1 and changes nothing; the getter below always answers 0.
int vant_app_misc_set_debugconsole(vant_act_ctx *ctx)
{
  int32_t value = 0;
  if (need_int(ctx, E_MISC_PARAM_DEBUG_CONSOLE, &value) != 0 || value < 0 || value > 1)
    return 3;
  if (value == 0)
    VANT_LOG(VANT_LOG_INFO, "Alreay set debug_console:%d\n", value);
  return 0;
}

int vant_app_misc_get_debugconsole(vant_act_ctx *ctx)
{
  if (vant_misc_answer_int32(ctx, E_MISC_PARAM_DEBUG_CONSOLE, 0) != 0) {
    VANT_LOG(VANT_LOG_ERR, "malloc p_rsp_msg failed!\n");
    return 3;
  }
  return 0;
}
