// Tables the test builds of the daemon share: the network commands the daemon leaves to the modem,
// and a test module that sets the SIM card-state cache item over AT.
#pragma once

#include <cstdint>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_dm.h"
#include "vant_at_info.h"
#include "vant_module.h"
#include "vant_network_ids.h"

namespace e2e {

// Command records only, put in place before the network tables register: the network module's
// own rows give these commands their parameters, acts and answers. false when refused.
inline bool register_network_command_records()
{
  constexpr uint32_t kSetRead = VANT_AT_FLAG_SET | VANT_AT_FLAG_READ;
  static const vant_at_cmd_row cmds[] = {
      {"+COPS", VANT_AT_FLAG_TEST | kSetRead, nullptr},
      {"+GTRAT", kSetRead, nullptr},
      {"+GTACT", kSetRead, nullptr},
      {"+CEMODE", kSetRead, nullptr},
      {"+CGATT", kSetRead, nullptr},
      {"+GTPLMNLOCK", kSetRead, nullptr},
      {"+GTCELLLOCK", kSetRead, nullptr},
      {"+GTCCINFO", VANT_AT_FLAG_READ, nullptr},
      {"+GTCAINFO", VANT_AT_FLAG_READ, nullptr},
  };
  return vant_at_cmd_reg_cmd(cmds, sizeof cmds / sizeof cmds[0]) == 0;
}

constexpr uint32_t kSimStateModule = 27;

inline int set_sim_state(vant_act_ctx *ctx)
{
  int32_t state = 0;
  if (vant_get_act_data_ele_int32(ctx->req, kSimStateModule << 16, &state) != 0)
    return 3;
  return vant_dm_cache_write(VANT_SIM_CARD_STATE_ITEM_ID, &state, sizeof state) == sizeof state ? 0 : 3;
}

// The module behind AT+TSIMSTATE=<n>, which writes n into the SIM card-state cache item. false when
// refused.
inline bool register_sim_state_module()
{
  static const vant_act_handler acts[] = {set_sim_state};
  static vant_data_ele_info elements[] = {{kSimStateModule << 16, VANT_DATA_INT32, 0}};
  if (vant_module_data_ele_info_register(kSimStateModule, elements, 1) != 0 ||
      vant_module_create(kSimStateModule, "testsim", 0x10000, acts, 1, nullptr, 0) != 0)
    return false;
  static const vant_at_cmd_row cmds[] = {{"+TSIMSTATE", VANT_AT_FLAG_SET, nullptr}};
  static const vant_at_param_spec one[] = {{VANT_DATA_INT32, 0}};
  static const vant_at_input_param_row inputs[] = {{"+TSIMSTATE=", one, 1}};
  static const vant_at_act_item sim[] = {{kSimStateModule << 16, kSimStateModule << 16, 0x1, 0}};
  static const vant_at_act_group sim_g[] = {{kSimStateModule, sim, 1}};
  static const vant_at_act_info_row rows[] = {{"+TSIMSTATE=", sim_g, 1}};
  return vant_at_cmd_reg_cmd(cmds, 1) == 0 && vant_at_cmd_reg_input_param(inputs, 1) == 0 &&
         vant_at_cmd_reg_act_info(rows, 1) == 0;
}

}  // namespace e2e
