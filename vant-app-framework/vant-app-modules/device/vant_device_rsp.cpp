// Response helpers shared by the device acts.
#include "vant_act.h"
#include "vant_device_internal.h"

vant_act_rsp_msg *vant_device_new_rsp(vant_act_ctx *ctx, int32_t capacity)
{
  // The module thread frees what the context holds once the act has returned.
  ctx->rsp = vant_build_act_rsp_msg(1, capacity);
  return ctx->rsp;
}

int vant_device_answer_str(vant_act_ctx *ctx, uint32_t id, const char *text)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, id, text);
}

int vant_device_answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_int32(rsp, 0, id, value);
}
