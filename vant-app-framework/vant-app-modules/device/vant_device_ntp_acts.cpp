// Acts of the NTP settings (API front end).
#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_ntp.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_string.h"

namespace {

// Copies a server element when present. 0; 3 when it is no valid server name.
int take_server(vant_act_ctx *ctx, uint32_t element, char *field)
{
  // An absent element returns 0 and leaves field untouched, so the server stored before stays in
  // force.
  const char *server = vant_get_act_data_ele_str(ctx->req, element);
  if (!server)
    return 0;
  if (!vant_device_ntp_server_valid(server)) {
    VANT_LOG(VANT_LOG_ERR, "Invalid ntp server: %.127s\n", server);
    return 3;
  }
  // A valid name has at most 127 characters, so it always fits with its terminator.
  vant_strlcpy(field, server, VANT_NTP_SERVER_LEN);
  return 0;
}

}  // namespace

// Act: validates the switch and any servers sent, stores the whole record, and only then updates
// the settings in force and the timer.
int vant_device_act_set_ntp(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_INFO, "vant_device_set_ntp\r\n");
  int32_t enable = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_NTP_ENABLE, &enable) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get switch faild!\n");
    // 502 when the switch element is missing; nothing is stored.
    return 502;
  }
  // The unsigned cast makes -1 a huge value, so negatives and values above 1 are both caught by
  // one compare.
  if (static_cast<uint32_t>(enable) > 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid ntp_switch set: %d\n", enable);
    return 3;
  }
  // Starts from the settings in force, so servers not sent keep their values.
  vant_ntp_cfg cfg = vant_device_ntp_cfg_get();
  cfg.ntp_enable = enable;
  if (enable == 1) {
    // With the switch off, servers are never read. A failed second name discards the first one
    // already copied, because cfg is neither saved nor put.
    if (take_server(ctx, E_DEVICE_NTP_SERVER1, cfg.ntp_primary_timer_serve) != 0 ||
        take_server(ctx, E_DEVICE_NTP_SERVER2, cfg.ntp_second_timer_serve) != 0)
      return 3;
  }
  VANT_LOG(VANT_LOG_INFO, "%d---%s---%s!\n", cfg.ntp_enable, cfg.ntp_primary_timer_serve,
           cfg.ntp_second_timer_serve);
  // Settings that were not saved do not take effect either.
  const vant_dm_write_item items[] = {{DEVICE_DATA_NTP_CFG_ID, &cfg, sizeof cfg}};
  // The callback changes the settings in force and the timer.
  if (vant_dm_write_setting(&g_device_dm, items, 1, [&] {
        vant_device_ntp_cfg_put(cfg);
        // A timer that cannot be started or stopped is only logged.
        if (enable == 1)
          vant_device_ntp_timer_start();
        else
          vant_device_ntp_timer_stop();
        return 0;
      }) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Write ntp config to database failed.\n");
    return -1;
  }
  return 0;
}

int vant_device_act_get_ntp(vant_act_ctx *ctx)
{
  vant_ntp_cfg cfg = vant_device_ntp_cfg_get();
  // An empty name makes the getter reload through vant_device_ntp_init. That may install and save
  // the defaults and start the timer.
  if (!cfg.ntp_primary_timer_serve[0] || !cfg.ntp_second_timer_serve[0]) {
    vant_device_ntp_init();
    cfg = vant_device_ntp_cfg_get();
  }
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 3);
  // 1 when the response cannot be created.
  if (!rsp)
    return 1;
  // Each add runs only while the previous ones succeeded; the first failing code is returned.
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_NTP_ENABLE, cfg.ntp_enable);
  if (rc == 0)
    rc = vant_add_act_data_ele_str(rsp, 0, E_DEVICE_NTP_SERVER1, cfg.ntp_primary_timer_serve);
  if (rc == 0)
    rc = vant_add_act_data_ele_str(rsp, 0, E_DEVICE_NTP_SERVER2, cfg.ntp_second_timer_serve);
  return rc;
}
