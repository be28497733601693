// vant-network-api-daemon: the daemon's real start-up, with command records for the network
// commands the daemon leaves to the modem (+COPS, +GTRAT, +GTACT, +GTCCINFO, +GTCAINFO, +CEMODE,
// +CGATT, +GTPLMNLOCK, +GTCELLLOCK) put in place before the network tables register, so that the
// network module's own rows answer them here; plus commands for what tests set up or reach only
// at act level:
//   AT+TSIMSTATE=<n>   writes n into the SIM card-state cache item
//   AT+TNWSCANRES      the scan results as objects (one line per operator)
//   AT+TNWLIST         the network-information list of the last network-information query
//   AT+TNRCFG=<s>,<m> / AT+TNRCFG?   the NR configuration pair
//   AT+TNWBASIC        the basic message (RAT, PLMN text, operator name)
//   AT+TNWSEL=[<sel>][,<band>]        the settings act with a selection mode and a band preference
// Like the daemon it only ever runs inside tests/sandbox.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_dm.h"
#include "api_daemon_ready.h"
#include "api_daemon_tables.h"
#include "vant_app_startup.h"
#include "vant_at_info.h"
#include "vant_module.h"
#include "vant_network_ids.h"

namespace {

void test_tables_init()
{
  if (!e2e::register_sim_state_module()) {
    fprintf(stderr, "vant-network-api-daemon: no SIM state module\n");
    exit(1);
  }
  constexpr uint32_t M = VANT_NETWORK_MODULE_ID;
  constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10, P5 = 0x20;
  static const vant_at_cmd_row cmds[] = {{"+TNWSCANRES", VANT_AT_FLAG_PLAIN, nullptr},
                                         {"+TNWLIST", VANT_AT_FLAG_PLAIN, nullptr},
                                         {"+TNRCFG", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
                                         {"+TNWBASIC", VANT_AT_FLAG_PLAIN, nullptr},
                                         {"+TNWSEL", VANT_AT_FLAG_SET, nullptr}};
  static const vant_at_param_spec two[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
  static const vant_at_input_param_row inputs[] = {
      {"+TNRCFG=", two, 2}, {"+TNWSEL=", two, 2}};
  static const vant_at_act_item scan[] = {
      {NETWORK_ACT_GET_SCAN_RESULT, E_NW_SCAN_INDEX, 0, P0},
      {NETWORK_ACT_GET_SCAN_RESULT, E_NW_SCAN_STATE_OF, 0, P1},
      {NETWORK_ACT_GET_SCAN_RESULT, E_NW_PLMN_NUM, 0, P2},
      {NETWORK_ACT_GET_SCAN_RESULT, E_NW_ACT, 0, P3},
      {NETWORK_ACT_GET_SCAN_RESULT, E_NW_OPER_LONG, 0, P4},
      {NETWORK_ACT_GET_SCAN_RESULT, E_NW_OPER_SHORT, 0, P5}};
  static const vant_at_act_item list[] = {
      {NETWORK_ACT_GET_INFO_LIST, E_NW_CELL_TYPE, 0, P0},
      {NETWORK_ACT_GET_INFO_LIST, E_NW_LIST_LAC, 0, P1},
      {NETWORK_ACT_GET_INFO_LIST, E_NW_ROAMING, 0, P2},
      {NETWORK_ACT_GET_INFO_LIST, E_NW_BAND, 0, P3},
      {NETWORK_ACT_GET_INFO_LIST, E_NW_FREQ, 0, P4},
      {NETWORK_ACT_GET_INFO_LIST, E_NW_CELL_ID_TEXT, 0, P5}};
  static const vant_at_act_item nr_set[] = {{NETWORK_ACT_SET_NRCFG, E_NW_NR_STATE, P0, 0},
                                             {NETWORK_ACT_SET_NRCFG, E_NW_NR_MODE, P1, 0}};
  static const vant_at_act_item nr_get[] = {{NETWORK_ACT_GET_NRCFG, E_NW_NR_STATE, 0, P0},
                                             {NETWORK_ACT_GET_NRCFG, E_NW_NR_MODE, 0, P1}};
  static const vant_at_act_item basic[] = {{NETWORK_ACT_GET_BASIC_MSG, E_NW_PS_REGISTERED, 0, P0},
                                            {NETWORK_ACT_GET_BASIC_MSG, E_NW_PLMN, 0, P1},
                                            {NETWORK_ACT_GET_BASIC_MSG, E_NW_LONG_NAME, 0, P2}};
  static const vant_at_act_item sel[] = {{NETWORK_ACT_SET_SETTINGS, E_NW_SEL_MODE, P0, 0},
                                          {NETWORK_ACT_SET_SETTINGS, E_NW_BAND_PREF, P1, 0}};
  static const vant_at_act_group nr_set_g[] = {{M, nr_set, 2}};
  static const vant_at_act_group nr_get_g[] = {{M, nr_get, 2}};
  static const vant_at_act_group basic_g[] = {{M, basic, 3}};
  static const vant_at_act_group sel_g[] = {{M, sel, 2}};
  static const vant_at_act_group scan_g[] = {{M, scan, 6}};
  static const vant_at_act_group list_g[] = {{M, list, 6}};
  static const vant_at_act_info_row rows[] = {
      {"+TNWSCANRES", scan_g, 1}, {"+TNWLIST", list_g, 1},
      {"+TNRCFG=", nr_set_g, 1}, {"+TNRCFG?", nr_get_g, 1},  {"+TNWBASIC", basic_g, 1},
      {"+TNWSEL=", sel_g, 1}};
  if (vant_at_cmd_reg_cmd(cmds, 5) != 0 || vant_at_cmd_reg_input_param(inputs, 2) != 0 ||
      vant_at_cmd_reg_act_info(rows, 6) != 0) {
    fprintf(stderr, "vant-network-api-daemon: test tables refused\n");
    exit(1);
  }
}

}  // namespace

int main()
{
  if (!e2e::register_network_command_records()) {
    fprintf(stderr, "vant-network-api-daemon: command records refused\n");
    exit(1);
  }
  vant_app_startup();
  test_tables_init();
  e2e::api_daemon_mark_ready();
  for (;;)
    sleep(5);
}
