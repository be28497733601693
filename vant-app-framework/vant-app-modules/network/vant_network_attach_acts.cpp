// Acts of attach, UE mode, NR configuration and the basic message.
#include "vant_act.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_network_internal.h"

// 1 attaches through the adapter and 0 detaches, each returning the adapter's result. A missing
// context or element, or any other value, gives 3.
int vant_network_set_attach_state(vant_act_ctx *ctx)
{
  int32_t state = 0;
  if (!ctx || vant_get_act_data_ele_int32(ctx->req, E_NW_ATTACH, &state) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get CGATT parameter faild!\n");
    return 3;
  }
  if (state == 1)
    return vant_network_pal_attach(0);
  if (state == 0)
    return vant_network_pal_dettach();
  VANT_LOG(VANT_LOG_ERR, "cgatt_state err=%d!\n", state);
  return 3;
}

int vant_network_get_attach_state(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 1);
  if (!rsp)
    return 1;
  uint8_t attached = 0;
  // A failed query is only logged, so the act still answers, with 0 meaning not attached.
  if (vant_network_pal_get_attach_state(&attached) != 0)
    VANT_LOG(VANT_LOG_ERR, "get state result faild!\n");
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_NW_ATTACH, attached);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add state result faild!\n");
  VANT_LOG(VANT_LOG_DEBUG, "cgatt_state =%d!\n", attached);
  return rc;
}

int vant_network_set_ue_mode(vant_act_ctx *ctx)
{
  int32_t mode = 0;
  if (!ctx || vant_get_act_data_ele_int32(ctx->req, E_NW_UE_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get CEMODE parameter faild!\n");
    return 3;
  }
  // Modes outside 0 to 3 are refused with 3 before reaching the adapter.
  if (mode < 0 || mode > 3) {
    VANT_LOG(VANT_LOG_ERR, "creg_mode err=%d!\n", mode);
    return 3;
  }
  return vant_m2m_pal_set_ue_mode(mode);
}

int vant_network_get_ue_mode(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 1);
  if (!rsp)
    return 1;
  int32_t mode = 0;
  // As with attach, a failed query still answers, with mode 0.
  if (vant_m2m_pal_get_ue_mode(&mode) != 0)
    VANT_LOG(VANT_LOG_ERR, "get cemode result faild!\n");
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_NW_UE_MODE, mode);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add cemode result faild!\n");
  return rc;
}

int vant_network_set_nrcfg_info(vant_act_ctx *ctx)
{
  // Only the NR fields and their valid flag are set; the rest of the zeroed record stays zero.
  vant_network_settings s{};
  s.nr_cfg_valid = 1;
  int32_t state = 0, mode = 0;
  const vant_act_data *req = ctx ? ctx->req : nullptr;
  // A missing NR state or mode gives 502, while a setting the adapter refuses gives 3.
  if (vant_get_act_data_ele_int32(req, E_NW_NR_STATE, &state) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get nr_state faild!\n");
    return 502;
  }
  if (vant_get_act_data_ele_int32(req, E_NW_NR_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get nr_mode faild!\n");
    return 502;
  }
  s.nr_state = uint32_t(state);
  s.nr_mode = uint32_t(mode);
  if (vant_network_pal_set_network_setting(vant_network_pal_get_active_sub(), &s) != 0) {
    VANT_LOG(VANT_LOG_ERR, "set nr cfg error faild!\n");
    return 3;
  }
  return 0;
}

int vant_network_get_nrcfg_info(vant_act_ctx *ctx)
{
  vant_network_settings s{};
  s.nr_cfg_valid = 1;
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 2);
  if (!rsp)
    return 1;
  vant_network_pal_get_network_setting(vant_network_pal_get_active_sub(), &s);
  if (vant_add_act_data_ele_int32(rsp, 0, E_NW_NR_STATE, int32_t(s.nr_state)) != 0)
    VANT_LOG(VANT_LOG_ERR, "add nr state result faild!\n");
  // The returned code is the mode element's; a failed state element is only logged.
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_NW_NR_MODE, int32_t(s.nr_mode));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add nr mode result faild!\n");
  return rc;
}

int vant_network_get_basic_msg(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, " vant_network_test!\n");
  int32_t rat = 0;
  char plmn[VANT_NETWORK_PLMN_TEXT] = {};
  char name[VANT_NETWORK_NAME_MAX + 1] = {};
  // Queried before the response is built, into zero-filled buffers.
  vant_network_pal_get_basic_msg(vant_network_pal_get_active_sub(), &rat, plmn, name);
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 3);
  if (!rsp)
    return 1;
  // The three add results are ORed, so any failure makes the return nonzero, though not a specific
  // code.
  return vant_add_act_data_ele_int32(rsp, 0, E_NW_PS_REGISTERED, rat) |
         vant_add_act_data_ele_str(rsp, 0, E_NW_PLMN, plmn) |
         vant_add_act_data_ele_str(rsp, 0, E_NW_LONG_NAME, name);
}
