// The pm acts behind +GTLPMMODE, +GTWAKE, +GTPMTIME, +WRIM, ATS24, +GTUSBSLEEPEN and the commands
// this platform answers without effect. The module frame runs each under g_pm_lock.
#include <cstdio>
#include <functional>

#include "vant_act.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_pm_internal.h"
#include "vant_pm_pal.h"

namespace {

// 0 with the value; non-zero when absent.
int get_int(vant_act_ctx *ctx, uint32_t id, int32_t *out)
{
  // Without a request every lookup answers 3, which callers treat as absent like any other
  // non-zero result.
  return ctx->req ? vant_get_act_data_ele_int32(ctx->req, id, out) : 3;
}

int invalid()
{
  VANT_LOG(VANT_LOG_ERR, "Invalid param!\n");
  return 3;
}

// 502 answers a missing required parameter, while invalid's 3 answers a value out of range.
int missing()
{
  VANT_LOG(VANT_LOG_ERR, "required param missing\n");
  return 502;
}

int already()
{
  VANT_LOG(VANT_LOG_INFO, "This parameter is already in effect.\n");
  return 0;
}

int answer_ints(vant_act_ctx *ctx, const uint32_t *ids, const int32_t *values, int n)
{
  // Builds one row of n int elements. A failing add returns its code and leaves ctx->rsp holding
  // the elements added so far.
  ctx->rsp = vant_build_act_rsp_msg(1, n);
  if (!ctx->rsp)
    return 1;
  for (int i = 0; i < n; i++) {
    int rc = vant_add_act_data_ele_int32(ctx->rsp, 0, ids[i], values[i]);
    if (rc != 0)
      return rc;
  }
  return 0;
}

// The items of one setting in one write, so that a crash keeps them all old or all new, and then
// apply. 0, the store's refusal (the data manager names the items) or apply's result.
int store(const vant_dm_write_item *items, int32_t count, const std::function<int()> &apply)
{
  return vant_dm_write_setting(&g_pm_dm, items, count, apply);
}

int not_supported()
{
  VANT_LOG(VANT_LOG_ERR, "%s not support the cmd\n", "vant_fwa_invalid_plat");
  return -1;
}

}  // namespace

// These three succeed without building a response.
int vant_app_pm_get_batstate(vant_act_ctx *)
{
  return 0;
}

int vant_app_pm_get_pwrstate(vant_act_ctx *)
{
  return 0;
}

int vant_app_pm_set_pwrstate(vant_act_ctx *)
{
  return 0;
}

int vant_app_pm_ft_sleep_enter(vant_act_ctx *ctx)
{
  int32_t mode = 0, vbus = 0;
  if (get_int(ctx, E_PM_PARAM_FT_SLEEP_MODE, &mode) != 0 || get_int(ctx, E_PM_PARAM_FT_ENABLE_VBUS, &vbus) != 0)
    return missing();
  // Both parameters are required. Entry needs mode 2 or vbus 0, so mode 1 with vbus 1 answers 3.
  if (mode == 2 || vbus == 0)
    return vant_pm_pal_ft_sleep_enter();
  VANT_LOG(VANT_LOG_ERR, "Invalid param.\n");
  return 3;
}

int vant_app_pm_set_sleep_config(vant_act_ctx *ctx)
{
  int32_t mode = 0, level = 0;
  if (get_int(ctx, E_PM_PARAM_SLEEP_MODE, &mode) != 0)
    return missing();
  // An absent level stays 0.
  get_int(ctx, E_PM_PARAM_SLEEP_LEVEL, &level);
  // Both values must be 0 or 1, and mode 0 takes only level 0. So 1,1 passes and 0,1 answers 3.
  if (mode < 0 || mode > 1 || level < 0 || level > 1 || (mode == 0 && level != 0))
    return invalid();
  int32_t old_mode = vant_pm_read_item(PM_DATA_SLEEP_MODE_ID, 0);
  int32_t old_level = vant_pm_read_item(PM_DATA_SLEEP_LEVEL_ID, 0);
  if (old_mode == mode && old_level == level)
    return already();
  // Applying a mode other than 0 ends the hold ATS24=0 took; a refused change gives it back.
  bool s24_held = false;
  // Read before the change. A failed read leaves s24_held false, so a refused change does not
  // retake the ATS24 hold.
  int held_rc = vant_app_pm_wake_held("ATS24", &s24_held);
  if (held_rc != 0)
    VANT_LOG(VANT_LOG_ERR, "wake lock list not read (%d): an ATS24 hold is not given back on a refusal\n",
             held_rc);
  const vant_dm_write_item items[] = {{PM_DATA_SLEEP_LEVEL_ID, &level, sizeof level},
                                      {PM_DATA_SLEEP_MODE_ID, &mode, sizeof mode}};
  // The store returns apply's result. On success, the old mode's lock is released only when the
  // mode changed and the old mode names a lock. On a refusal, the old mode and level are applied
  // again and the refused code is returned.
  return store(items, 2, [&] {
    int rc = vant_app_pm_exec_sleep_config(mode, level);
    if (rc == 0) {
      const char *old_lock = vant_pm_sleep_lock_name(old_mode);
      if (old_mode != mode && old_lock)
        vant_app_pm_wake_unlock(old_lock);
      return 0;
    }
    // Refused part-way: the device and the locks go back to the stored mode, which +GTLPMMODE?
    // answers and the next start applies.
    if (vant_app_pm_exec_sleep_config(old_mode, old_level) != 0)
      VANT_LOG(VANT_LOG_ERR, "stored sleep mode not applied again\n");
    if (s24_held && vant_app_pm_wake_lock("ATS24") != 0)
      VANT_LOG(VANT_LOG_ERR, "ATS24 hold not taken again\n");
    return rc;
  });
}

int vant_app_pm_get_sleep_config(vant_act_ctx *ctx)
{
  const uint32_t ids[] = {E_PM_PARAM_SLEEP_MODE, E_PM_PARAM_SLEEP_LEVEL};
  const int32_t values[] = {vant_pm_read_item(PM_DATA_SLEEP_MODE_ID, 0),
                            vant_pm_read_item(PM_DATA_SLEEP_LEVEL_ID, 0)};
  return answer_ints(ctx, ids, values, 2);
}

int vant_app_pm_set_wake_host_config(vant_act_ctx *ctx)
{
  int32_t mode = 0, level = 0;
  if (get_int(ctx, E_PM_PARAM_WAKE_HOST_MODE, &mode) != 0)
    return missing();
  get_int(ctx, E_PM_PARAM_WAKE_HOST_LEVEL, &level);
  bool off = mode == 0 && level == 0;
  // Only 0,0 (off) and 2 with level 0 or 1 (on) pass, so 0,1 answers 3.
  bool on = mode == 2 && (level == 0 || level == 1);
  if (!off && !on)
    return invalid();
  if (g_pm_wake_host_mode == mode && g_pm_wake_host_level == level)
    return already();
  // Off rests the output high. Kept once the output took it: a refused drive changes nothing.
  int rc = vant_app_pm_drive_wake_host(mode, off ? 1 : level);
  if (rc != 0)
    return rc;
  g_pm_wake_host_mode = mode;
  g_pm_wake_host_level = level;
  return 0;
}

int vant_app_pm_get_wake_host_config(vant_act_ctx *ctx)
{
  const uint32_t ids[] = {E_PM_PARAM_WAKE_HOST_MODE, E_PM_PARAM_WAKE_HOST_LEVEL};
  const int32_t values[] = {g_pm_wake_host_mode, g_pm_wake_host_level};
  return answer_ints(ctx, ids, values, 2);
}

int vant_app_pm_set_gtpmtime_config(vant_act_ctx *ctx)
{
  // The delay-in and sleep times start at the defaults the read fallbacks also use, for when the
  // request leaves them out.
  int32_t out = 0, in = 200, sleep = 2000;
  if (get_int(ctx, E_PM_PARAM_DELAY_OUT_TIME, &out) != 0)
    return missing();
  if (get_int(ctx, E_PM_PARAM_DELAY_IN_TIME, &in) != 0 || get_int(ctx, E_PM_PARAM_SLEEP_TIME, &sleep) != 0)
    VANT_LOG(VANT_LOG_INFO, "missing times take the defaults\n");
  // The delay-out and delay-in times take 100..1000, and the sleep time 1000..5000.
  if (out < 100 || out > 1000 || in < 100 || in > 1000 || sleep < 1000 || sleep > 5000)
    return invalid();
  // Because the fallbacks equal the defaults, asking for 200, 200 and 2000 on a store that never
  // held them answers already and writes nothing.
  if (vant_pm_read_item(PM_DATA_DELAY_OUT_TIME_ID, 200) == out &&
      vant_pm_read_item(PM_DATA_DELAY_IN_TIME_ID, 200) == in &&
      vant_pm_read_item(PM_DATA_SLEEP_TIME_ID, 2000) == sleep)
    return already();
  const vant_dm_write_item items[] = {{PM_DATA_DELAY_OUT_TIME_ID, &out, sizeof out},
                                      {PM_DATA_DELAY_IN_TIME_ID, &in, sizeof in},
                                      {PM_DATA_SLEEP_TIME_ID, &sleep, sizeof sleep}};
  return store(items, 3, [&] {
    // The in-memory times change only through apply, so they follow what was stored.
    g_pm_time_cfg = {out, in, sleep};
    return 0;
  });
}

int vant_app_pm_get_gtpmtime_config(vant_act_ctx *ctx)
{
  const uint32_t ids[] = {E_PM_PARAM_DELAY_OUT_TIME, E_PM_PARAM_DELAY_IN_TIME, E_PM_PARAM_SLEEP_TIME};
  const int32_t values[] = {g_pm_time_cfg.delay_out_time, g_pm_time_cfg.delay_in_time,
                            g_pm_time_cfg.sleep_time};
  return answer_ints(ctx, ids, values, 3);
}

int vant_app_pm_set_wrim_config(vant_act_ctx *ctx)
{
  int32_t type = 0, duration = 0;
  if (get_int(ctx, E_PM_PARAM_WAKE_TYPE, &type) != 0 || get_int(ctx, E_PM_PARAM_WAKE_DURATION, &duration) != 0)
    return missing();
  // type indexes the three-row table, and duration takes 0..2000.
  if (type < 0 || type > 2 || duration < 0 || duration > 2000)
    return invalid();
  if (vant_pm_wrim_table[type].duration == duration)
    return already();
  // Only the in-memory table changes; nothing is stored.
  vant_pm_wrim_table[type].duration = duration;
  return 0;
}

int vant_app_pm_get_wrim_config(vant_act_ctx *ctx)
{
  // Three rows, one per wake type, each with its type and duration. The first failing add stops
  // the loop and returns its code.
  ctx->rsp = vant_build_act_rsp_msg(3, 2);
  if (!ctx->rsp)
    return 1;
  for (int i = 0; i < 3; i++) {
    int rc = vant_add_act_data_ele_int32(ctx->rsp, i, E_PM_PARAM_WAKE_TYPE, vant_pm_wrim_table[i].type);
    if (rc == 0)
      rc = vant_add_act_data_ele_int32(ctx->rsp, i, E_PM_PARAM_WAKE_DURATION, vant_pm_wrim_table[i].duration);
    if (rc != 0)
      return rc;
  }
  return 0;
}

int vant_app_pm_set_s24_config(vant_act_ctx *ctx)
{
  int32_t n = 0;
  if (get_int(ctx, E_PM_PARAM_S24, &n) != 0)
    return missing();
  // The unsigned cast sends negatives through the same check, so -1 becomes 4294967295 and answers
  // 3.
  if (static_cast<uint32_t>(n) > 255)
    return invalid();
  // 0 stops any running S24 timer and holds ATS24 with no timer. The value is recorded only once
  // the lock is taken.
  if (n == 0) {
    if (vant_timer_is_already_start(&g_pm_s24_timer.t))
      vant_app_pm_stop_timer(&g_pm_s24_timer);
    int rc = vant_app_pm_wake_lock("ATS24");
    if (rc != 0)
      return rc;
    g_pm_s24_value = 0;
    return 0;
  }
  // A non-zero n is accepted only while the stored sleep mode is 0. With mode 1 it answers 3.
  if (vant_pm_read_item(PM_DATA_SLEEP_MODE_ID, 0) != 0)
    return invalid();
  int rc = vant_app_pm_wake_lock("ATS24");
  if (rc != 0)
    return rc;
  rc = vant_app_pm_start_s24_timer(n);
  if (rc != 0)
    return rc;
  g_pm_s24_value = n;
  return 0;
}

int vant_app_pm_get_s24_config(vant_act_ctx *ctx)
{
  char text[8];
  // Printed as three zero-padded digits, so 5 gives "005" and 255 gives "255", which fits the
  // 8-byte buffer.
  snprintf(text, sizeof text, "%03d", static_cast<int>(g_pm_s24_value));
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  return ctx->rsp ? vant_add_act_data_ele_str(ctx->rsp, 0, E_PM_PARAM_S24_TEXT, text) : 1;
}

// Both slpmode acts answer -1.
int vant_app_pm_set_slpmode_config(vant_act_ctx *)
{
  return not_supported();
}

int vant_app_pm_get_slpmode_config(vant_act_ctx *)
{
  return not_supported();
}
