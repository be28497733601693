// vant-setting-api-daemon: the daemon's real start-up, plus AT commands for the setting acts that
// only the API front end would send (that front end is not part of the daemon), so that tests
// drive every setting act over the socket like any client:
//   AT+TDEVTZ="<zone>" / AT+TDEVTZ?                       time zone
//   AT+TDEVDST=<0|1> / AT+TDEVDST?                        daylight saving
//   AT+TDEVNTP=<on>,"<server1>","<server2>" / AT+TDEVNTP?  NTP settings
//   AT+TDEVRESTART=<on>,<days>,"<begin>","<end>" / AT+TDEVRESTART?   daily restart
//   AT+TDIAGLOG="<path>","<keyword>",<source>,<level>,<spare>,<aplog>,<spare1>,<spare2>,<kmsg> /
//   AT+TDIAGLOG?                                           log-capture settings
//   AT+TSMSREPORT=<0|1> / AT+TSMSREPORT?                   the SMS report flag
//   AT+TSIMSTATE=<n>                                       the SIM card-state cache item
// and the network module's own rows for +GTRAT, +GTACT, +COPS and the other network commands whose
// command records the daemon leaves to the modem, put in place before the network tables register.
// "/tmp/vant_api_daemon_ready" appears once these are registered. Like the daemon it only ever runs inside tests/sandbox.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "api_daemon_ready.h"
#include "api_daemon_tables.h"
#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_dm.h"
#include "vant_app_startup.h"
#include "vant_at_info.h"
#include "vant_device_ids.h"
#include "vant_diag_ids.h"
#include "vant_module.h"
#include "vant_network_ids.h"
#include "vant_sms_ids.h"

namespace {

// One bit per parameter position, in the order the input row lists its specs: set items put the
// bit in their third field (the parameter they take), get items in their fourth (the answer slot
// they fill). For example, in AT+TDEVNTP=1,"a","b", P1 (0x2) is the second parameter, "a", which
// the NTP server1 item takes.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10, P5 = 0x20, P6 = 0x40, P7 = 0x80,
                   P8 = 0x100;
// Every command here takes both the = and the ? form, so each table registers a set row and a read
// row for it.
constexpr uint32_t kSetRead = VANT_AT_FLAG_SET | VANT_AT_FLAG_READ;
constexpr vant_at_param_spec I = {VANT_DATA_INT32, 0};
constexpr vant_at_param_spec S = {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP};

// Exits with status 1, so a registration the registry turns down ends start-up before the ready
// file is made, and a test waiting for that file sees it never appear.
[[noreturn]] void refused(const char *what)
{
  fprintf(stderr, "vant-setting-api-daemon: %s refused\n", what);
  exit(1);
}

// The item count is sizeof items / sizeof items[0], so items must be an array, not a pointer; a
// pointer would give a wrong count. The double braces make a one-element group array.
#define GROUP(module, items) {{module, items, sizeof items / sizeof items[0]}}

// Registers command rows, then input specs, then act rows, with literal counts (4, 4, 8) that must
// match the array lengths. The arrays are static, so they outlive the call.
void device_tables_init()
{
  constexpr uint32_t M = VANT_DEVICE_MODULE_ID;
  static const vant_at_cmd_row cmds[] = {{"+TDEVTZ", kSetRead, nullptr},
                                         {"+TDEVDST", kSetRead, nullptr},
                                         {"+TDEVNTP", kSetRead, nullptr},
                                         {"+TDEVRESTART", kSetRead, nullptr}};
  static const vant_at_param_spec tz[] = {S};
  static const vant_at_param_spec dst[] = {I};
  static const vant_at_param_spec ntp[] = {I, S, S};
  // Matches AT+TDEVRESTART=<on>,<days>,"<begin>","<end>": two integers, then two strings.
  static const vant_at_param_spec restart[] = {I, I, S, S};
  static const vant_at_input_param_row inputs[] = {
      {"+TDEVTZ=", tz, 1}, {"+TDEVDST=", dst, 1}, {"+TDEVNTP=", ntp, 3}, {"+TDEVRESTART=", restart, 4}};
  static const vant_at_act_item tz_set[] = {{DEVICE_ACT_SET_TIMEZONE, E_DEVICE_TIMEZONE, P0, 0}};
  static const vant_at_act_item tz_get[] = {{DEVICE_ACT_GET_TIMEZONE, E_DEVICE_TIMEZONE, 0, P0}};
  static const vant_at_act_item dst_set[] = {{DEVICE_ACT_SET_DST, E_DEVICE_DST, P0, 0}};
  static const vant_at_act_item dst_get[] = {{DEVICE_ACT_GET_DST, E_DEVICE_DST, 0, P0}};
  // One act with three items, each taking one parameter bit, so a single set stores all three NTP
  // values.
  static const vant_at_act_item ntp_set[] = {{DEVICE_ACT_SET_NTP, E_DEVICE_NTP_ENABLE, P0, 0},
                                             {DEVICE_ACT_SET_NTP, E_DEVICE_NTP_SERVER1, P1, 0},
                                             {DEVICE_ACT_SET_NTP, E_DEVICE_NTP_SERVER2, P2, 0}};
  static const vant_at_act_item ntp_get[] = {{DEVICE_ACT_GET_NTP, E_DEVICE_NTP_ENABLE, 0, P0},
                                             {DEVICE_ACT_GET_NTP, E_DEVICE_NTP_SERVER1, 0, P1},
                                             {DEVICE_ACT_GET_NTP, E_DEVICE_NTP_SERVER2, 0, P2}};
  // Status, interval, begin and end take P0 to P3 in that order, the same positions the get items
  // fill.
  static const vant_at_act_item restart_set[] = {
      {DEVICE_ACT_TIME_RESTART_SET, E_DEVICE_RESTART_STATUS, P0, 0},
      {DEVICE_ACT_TIME_RESTART_SET, E_DEVICE_RESTART_INTERVAL, P1, 0},
      {DEVICE_ACT_TIME_RESTART_SET, E_DEVICE_RESTART_BEGIN, P2, 0},
      {DEVICE_ACT_TIME_RESTART_SET, E_DEVICE_RESTART_END, P3, 0}};
  static const vant_at_act_item restart_get[] = {
      {DEVICE_ACT_GET_TIME_RESTART, E_DEVICE_RESTART_STATUS, 0, P0},
      {DEVICE_ACT_GET_TIME_RESTART, E_DEVICE_RESTART_INTERVAL, 0, P1},
      {DEVICE_ACT_GET_TIME_RESTART, E_DEVICE_RESTART_BEGIN, 0, P2},
      {DEVICE_ACT_GET_TIME_RESTART, E_DEVICE_RESTART_END, 0, P3}};
  static const vant_at_act_group g_tz_set[] = GROUP(M, tz_set);
  static const vant_at_act_group g_tz_get[] = GROUP(M, tz_get);
  static const vant_at_act_group g_dst_set[] = GROUP(M, dst_set);
  static const vant_at_act_group g_dst_get[] = GROUP(M, dst_get);
  static const vant_at_act_group g_ntp_set[] = GROUP(M, ntp_set);
  static const vant_at_act_group g_ntp_get[] = GROUP(M, ntp_get);
  static const vant_at_act_group g_restart_set[] = GROUP(M, restart_set);
  static const vant_at_act_group g_restart_get[] = GROUP(M, restart_get);
  // Rows are keyed by the command with its suffix, so "=" and "?" select different act lists. The
  // count is the number of groups in each row, always 1 here.
  static const vant_at_act_info_row rows[] = {
      {"+TDEVTZ=", g_tz_set, 1},           {"+TDEVTZ?", g_tz_get, 1},
      {"+TDEVDST=", g_dst_set, 1},         {"+TDEVDST?", g_dst_get, 1},
      {"+TDEVNTP=", g_ntp_set, 1},         {"+TDEVNTP?", g_ntp_get, 1},
      {"+TDEVRESTART=", g_restart_set, 1}, {"+TDEVRESTART?", g_restart_get, 1},
  };
  // The || chain stops at the first failing registration; the later calls are then skipped and
  // refused() exits.
  if (vant_at_cmd_reg_cmd(cmds, 4) != 0 || vant_at_cmd_reg_input_param(inputs, 4) != 0 ||
      vant_at_cmd_reg_act_info(rows, 8) != 0)
    refused("device tables");
}

void diag_tables_init()
{
  constexpr uint32_t M = VANT_DIAG_MODULE_ID;
  static const vant_at_cmd_row cmds[] = {{"+TDIAGLOG", kSetRead, nullptr}};
  // Nine specs, two strings then seven integers, in the order of the AT+TDIAGLOG parameters.
  static const vant_at_param_spec specs[] = {S, S, I, I, I, I, I, I, I};
  static const vant_at_input_param_row inputs[] = {{"+TDIAGLOG=", specs, 9}};
  // For positions P5 to P8, the set items name the *_SWITCH_IN items and the get items name the
  // *_SWITCH_OUT ones.
  static const vant_at_act_item set[] = {
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_PATH, P0, 0},        {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_KEYWORD, P1, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_SOURCE, P2, 0},      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_LEVEL, P3, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_SPARE, P4, 0},       {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_APLOG_SWITCH_IN, P5, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_SPARE1_SWITCH_IN, P6, 0}, {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_SPARE2_SWITCH_IN, P7, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_KMSG_SWITCH_IN, P8, 0}};
  static const vant_at_act_item get[] = {
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_PATH, 0, P0},         {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_KEYWORD, 0, P1},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_SOURCE, 0, P2},       {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_LEVEL, 0, P3},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_SPARE, 0, P4},        {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_APLOG_SWITCH_OUT, 0, P5},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_SPARE1_SWITCH_OUT, 0, P6}, {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_SPARE2_SWITCH_OUT, 0, P7},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_KMSG_SWITCH_OUT, 0, P8}};
  static const vant_at_act_group g_set[] = GROUP(M, set);
  static const vant_at_act_group g_get[] = GROUP(M, get);
  static const vant_at_act_info_row rows[] = {{"+TDIAGLOG=", g_set, 1}, {"+TDIAGLOG?", g_get, 1}};
  if (vant_at_cmd_reg_cmd(cmds, 1) != 0 || vant_at_cmd_reg_input_param(inputs, 1) != 0 ||
      vant_at_cmd_reg_act_info(rows, 2) != 0)
    refused("diag tables");
}

void sms_tables_init()
{
  constexpr uint32_t M = VANT_SMS_MODULE_ID;
  static const vant_at_cmd_row cmds[] = {{"+TSMSREPORT", kSetRead, nullptr}};
  static const vant_at_param_spec one[] = {I};
  static const vant_at_input_param_row inputs[] = {{"+TSMSREPORT=", one, 1}};
  // Set and get use different act numbers on the same report-flag item: set takes P0, get fills
  // P0.
  static const vant_at_act_item set[] = {{SMS_ACT(42), E_SMS_PARAM_REPORT_FLAG, P0, 0}};
  static const vant_at_act_item get[] = {{SMS_ACT(43), E_SMS_PARAM_REPORT_FLAG, 0, P0}};
  static const vant_at_act_group g_set[] = GROUP(M, set);
  static const vant_at_act_group g_get[] = GROUP(M, get);
  static const vant_at_act_info_row rows[] = {{"+TSMSREPORT=", g_set, 1}, {"+TSMSREPORT?", g_get, 1}};
  if (vant_at_cmd_reg_cmd(cmds, 1) != 0 || vant_at_cmd_reg_input_param(inputs, 1) != 0 ||
      vant_at_cmd_reg_act_info(rows, 2) != 0)
    refused("sms tables");
}

#undef GROUP

}  // namespace

// Steps run in a fixed order, and any failure exits through refused() before the next step.
int main()
{
  // Runs before vant_app_startup so that the network module's rows are in place before the network
  // tables register.
  if (!e2e::register_network_command_records())
    refused("network command records");
  vant_app_startup();
  // Runs only after start-up has finished.
  if (!e2e::register_sim_state_module())
    refused("SIM state module");
  device_tables_init();
  diag_tables_init();
  sms_tables_init();
  // Reached only after every registration above succeeded, so the ready file means all the tables
  // are in place.
  e2e::api_daemon_mark_ready();
  // main never returns; the process stays up until it is killed.
  for (;;)
    sleep(5);
}
