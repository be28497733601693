// Log threshold and output mode of the daemon's own log: stored as DEVICE items and applied at
// once to the running log facility.
#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_dm_setting.h"
#include "vant_log.h"

namespace {

constexpr uint32_t kLevelMax = 4;
constexpr uint32_t kTypeMax = 1;

// Stores and applies one setting. 502 missing, 3 out of range, -1 not stored.
int set_setting(vant_act_ctx *ctx, uint32_t element, uint32_t item, uint32_t max,
                void (*apply)(int32_t))
{
  int32_t value = 0;
  if (vant_get_act_data_ele_int32(ctx->req, element, &value) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
    return 502;
  }
  if (static_cast<uint32_t>(value) > max) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param=%d.\n", value);
    return 3;
  }
  const vant_dm_write_item items[] = {{item, &value, sizeof value}};
  if (vant_dm_write_setting(&g_device_dm, items, 1, [&] { return apply(value), 0; }) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Save %s failed.\n", item == DEVICE_DATA_LOG_LVL_ID ? "Log LVL" : "Log type");
    return -1;
  }
  return 0;
}

// Answers the stored value; nothing (and success) when it cannot be read.
int get_setting(vant_act_ctx *ctx, uint32_t element, uint32_t item, const char *name)
{
  int32_t value = 0;
  if (vant_dm_read(&g_device_dm, item, &value, sizeof value) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get %s failed.\n", name);
    return 0;
  }
  VANT_LOG(VANT_LOG_INFO, "%s: %d\n", name, value);
  return vant_device_answer_int32(ctx, element, value);
}

}  // namespace

int vant_device_act_set_log_lvl(vant_act_ctx *ctx)
{
  return set_setting(ctx, E_DEVICE_LOG_LEVEL, DEVICE_DATA_LOG_LVL_ID, kLevelMax,
                     [](int32_t v) { vant_log_set_level(static_cast<unsigned>(v)); });
}

int vant_device_act_get_log_lvl(vant_act_ctx *ctx)
{
  return get_setting(ctx, E_DEVICE_LOG_LEVEL, DEVICE_DATA_LOG_LVL_ID, "log_lvl");
}

int vant_device_act_set_log_type(vant_act_ctx *ctx)
{
  return set_setting(ctx, E_DEVICE_LOG_TYPE, DEVICE_DATA_LOG_TYPE_ID, kTypeMax,
                     [](int32_t v) { vant_log_set_diag_mode(v); });
}

int vant_device_act_get_log_type(vant_act_ctx *ctx)
{
  return get_setting(ctx, E_DEVICE_LOG_TYPE, DEVICE_DATA_LOG_TYPE_ID, "log_type");
}
