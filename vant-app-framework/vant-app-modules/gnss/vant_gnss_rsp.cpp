/*
 * These helpers build the positioning acts' response objects on the act context, check the
 * adapter's disable flag with a log line, and read one int32 request element. An act creates its
 * response before adding elements, and vant_gnss_answer_int32 does both steps.
 */
#include "vant_gnss_rsp.h"

#include "vant_act.h"
#include "vant_gnss_pal.h"
#include "vant_log.h"

vant_act_rsp_msg *vant_gnss_new_rsp(vant_act_ctx *ctx, int32_t capacity)
{
  // The module thread frees what the context holds once the act has returned.
  ctx->rsp = vant_build_act_rsp_msg(1, capacity);
  return ctx->rsp;
}

int vant_gnss_answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value)
{
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_int32(rsp, 0, id, value);
}

bool vant_gnss_disabled(void)
{
  if (!vant_gnss_pal_get_disable_status())
    return false;
  VANT_LOG(VANT_LOG_ERR, "gnss is disabled\n");
  return true;
}

int vant_gnss_req_int(vant_act_ctx *ctx, uint32_t id, int32_t *out)
{
  // The result is -1 both without a request and when the element cannot be read.
  if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, id, out) != 0)
    return -1;
  return 0;
}
