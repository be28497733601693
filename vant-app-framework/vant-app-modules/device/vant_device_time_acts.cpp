// Acts of the time zone and the daylight-saving switch (API front end).
#include <cstring>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_time.h"
#include "vant_log.h"

// Turns API requests into calls of the time-zone and DST setters, and reads the stored TIMEZONE
// and DST items back into answers. A setter answers 502 when the request lacks its item; otherwise
// the setter's own code is returned unchanged.
int vant_device_act_set_timezone(vant_act_ctx *ctx)
{
  const char *zone = vant_get_act_data_ele_str(ctx->req, E_DEVICE_TIMEZONE);
  if (!zone) {
    VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
    return 502;
  }
  int rc = vant_device_set_timezone(zone);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Set timezone failed.\n");
  return rc;
}

int vant_device_act_get_timezone(vant_act_ctx *ctx)
{
  char zone[VANT_TIMEZONE_TEXT_LEN] = {};
  // The read length is one byte short of the buffer, so the zeroed last byte always ends the text;
  // a read of nothing counts as failure.
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone, sizeof zone - 1) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get timezone from database failed.\n");
    return -1;
  }
  return vant_device_answer_str(ctx, E_DEVICE_TIMEZONE, zone);
}

int vant_device_act_set_dst(vant_act_ctx *ctx)
{
  int32_t dst = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_DST, &dst) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
    return 502;
  }
  // Casting to unsigned turns negatives into large values, so this one check refuses both -1 and 2
  // with 3.
  if (static_cast<uint32_t>(dst) > 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param.\n");
    return 3;
  }
  // The new choice takes effect by applying the stored zone again.
  return vant_device_set_dst(dst);
}

int vant_device_act_get_dst(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  int32_t dst = 0;
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_DST_ID, &dst, sizeof dst) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get DST setting failed.\n");
    return 0;
  }
  return vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_DST, dst);
}
