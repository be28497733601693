// Acts of the daily restart (API front end).
#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_restart.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_string.h"

// Reads status, interval, begin and end in that order and answers 502 at the first one missing,
// then 3 when status or interval is out of range; the window texts are copied before the range
// checks and are never checked for the "HH:MM" form. Only a saved record is put in force: the
// lambda given to the write installs the settings and arms or disarms the timer, and a write that
// reports failure makes the act answer -1.
int vant_device_act_time_restart_set(vant_act_ctx *ctx)
{
  vant_restart_cfg cfg = {};
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_RESTART_STATUS, &cfg.status) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get time restart status failed\n");
    return 502;
  }
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_RESTART_INTERVAL, &cfg.interval) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get interval time failed\n");
    return 502;
  }
  const char *begin = vant_get_act_data_ele_str(ctx->req, E_DEVICE_RESTART_BEGIN);
  const char *end = vant_get_act_data_ele_str(ctx->req, E_DEVICE_RESTART_END);
  if (!begin || !end) {
    VANT_LOG(VANT_LOG_ERR, "Get restart window failed\n");
    return 502;
  }
  vant_strlcpy(cfg.begin, begin, sizeof cfg.begin);
  vant_strlcpy(cfg.end, end, sizeof cfg.end);
  // As unsigned, a negative status becomes huge, so one comparison leaves only 0 and 1: -1 becomes
  // 4294967295, which is greater than 1.
  if (static_cast<uint32_t>(cfg.status) > 1) {
    VANT_LOG(VANT_LOG_ERR, "status param invalid\n");
    return 3;
  }
  // Unsigned subtraction folds 1..7 into 0..6: interval 0 becomes 4294967295 and 8 becomes 7, both
  // refused, while 7 becomes 6 and passes.
  if (static_cast<uint32_t>(cfg.interval) - 1 > 6) {
    VANT_LOG(VANT_LOG_ERR, "interval param invalid\n");
    return 3;
  }
  vant_device_local_time now = {};
  if (vant_device_get_local_time(&now) != 0)
    VANT_LOG(VANT_LOG_ERR, "Get Local time failed.\n");
  // The day of the setting counts as the last restart, so the first restart comes at least
  // interval days later; when the local time cannot be read, the day stays 0.
  cfg.last_reset_day = now.day;
  const vant_dm_write_item items[] = {{DEVICE_DATA_SYSCMD_RESTART_ID, &cfg, sizeof cfg}};
  if (vant_dm_write_setting(&g_device_dm, items, 1, [&] {
        vant_device_restart_cfg_put(cfg);
        // A timer that cannot be started or stopped is only logged.
        if (cfg.status == 1)
          vant_device_restart_timer_start();
        else
          vant_device_restart_timer_stop();
        return 0;
      }) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Save time restart cfg setting failed.\n");
    return -1;
  }
  return 0;
}

int vant_device_act_get_time_restart(vant_act_ctx *ctx)
{
  // Answers with four elements taken from the copy of the settings in force, not from the store; 1
  // when no response could be made.
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 4);
  if (!rsp)
    return 1;
  vant_restart_cfg cfg = vant_device_restart_cfg_get();
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_RESTART_STATUS, cfg.status);
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_RESTART_INTERVAL, cfg.interval);
  vant_add_act_data_ele_str(rsp, 0, E_DEVICE_RESTART_BEGIN, cfg.begin);
  vant_add_act_data_ele_str(rsp, 0, E_DEVICE_RESTART_END, cfg.end);
  return 0;
}
