// vant-diag-api-daemon: the daemon's real start-up, plus AT commands that reach the diag acts only
// the API front end would send, so that tests drive them over the socket like any client:
//   AT+TDIAGSET=<kind>,"<target>"   target setting
//   AT+TDIAGRUN                     the run: outcome, then the tool's lines
//   AT+TDIAGGET                     kind and target as set
//   AT+TDIAGLOG="<path>","<keyword>",<source>,<level>,<spare>,<aplog>,<spare1>,<spare2>,<kmsg>
//   AT+TDIAGLOG?                    the log-capture settings
// Like the daemon it only ever runs inside tests/sandbox.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_app_startup.h"
#include "vant_at_info.h"
#include "vant_data_find.h"
#include "vant_diag_ids.h"

namespace {

// Every act group below names this diag module id.
constexpr uint32_t M = VANT_DIAG_MODULE_ID;
// One bit per parameter position, P0 for the first through P8 for the ninth; set items carry it in
// the third field to pick the input that fills an element, read items in the fourth to pick the
// output slot an element fills.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10, P5 = 0x20, P6 = 0x40, P7 = 0x80,
                   P8 = 0x100;

// "<outcome>" and then every line of the tool on a line of its own.
char *run_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  // Filled from the request's outcome element; a missing line or outcome yields nullptr, so no
  // answer text is built.
  int32_t outcome = 0;
  if (!line || vant_data_object_get_item_int32_byid(line, E_DIAG_OUTCOME, &outcome) != 0)
    return nullptr;
  std::string text = std::to_string(outcome);
  // The tool's lines are optional; without them only the outcome number is returned.
  if (vant_data_str_array *lines = vant_data_object_get_item_str_array_byid(line, E_DIAG_OUTPUT))
    for (int32_t i = 0; i < lines->count; i++)
      text += std::string("\r\n") + lines->strs[i];
  // The answer is handed back in a malloc buffer including its NUL; a failed allocation also
  // returns nullptr.
  char *out = static_cast<char *>(malloc(text.size() + 1));
  if (out)
    memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Registers command, parameter, act and output tables in that order, and exits with status 1 if
// any is refused, so the daemon never serves a partial set.
void diag_api_tables_init()
{
  // The tables are static so they outlive this call; +TDIAGSET takes only "=", the bare ones take
  // no suffix, and +TDIAGLOG takes both "=" and "?".
  static const vant_at_cmd_row cmds[] = {
      {"+TDIAGSET", VANT_AT_FLAG_SET, nullptr},
      {"+TDIAGRUN", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TDIAGGET", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TDIAGLOG", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
  };
  // Kind is an integer; the target arrives quoted and is stored with its quotes stripped.
  static const vant_at_param_spec set_specs[] = {{VANT_DATA_INT32, 0},
                                                 {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
  static const vant_at_param_spec log_specs[] = {
      {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}, {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP},
      {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0},
      {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
  // The counts must match the spec arrays: two for +TDIAGSET, nine for +TDIAGLOG.
  static const vant_at_input_param_row inputs[] = {{"+TDIAGSET=", set_specs, 2}, {"+TDIAGLOG=", log_specs, 9}};
  static const vant_at_act_item set[] = {{DIAG_ACT_DIAGNOSIS_SET, E_DIAG_KIND, P0, 0},
                                         {DIAG_ACT_DIAGNOSIS_SET, E_DIAG_TARGET, P1, 0}};
  // Both run elements share output bit P0, the slot whose entry 0 is formatted by run_build.
  static const vant_at_act_item run[] = {{DIAG_ACT_DIAGNOSIS_BOOT, E_DIAG_OUTCOME, 0, P0},
                                         {DIAG_ACT_DIAGNOSIS_BOOT, E_DIAG_OUTPUT, 0, P0}};
  static const vant_at_act_item get[] = {{DIAG_ACT_DIAGNOSIS_GET, E_DIAG_KIND, 0, P0},
                                         {DIAG_ACT_DIAGNOSIS_GET, E_DIAG_TARGET, 0, P1}};
  static const vant_at_act_item log_set[] = {
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_PATH, P0, 0},        {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_KEYWORD, P1, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_SOURCE, P2, 0},      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_LEVEL, P3, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_LOG_SPARE, P4, 0},       {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_APLOG_SWITCH_IN, P5, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_SPARE1_SWITCH_IN, P6, 0}, {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_SPARE2_SWITCH_IN, P7, 0},
      {DIAG_ACT_SET_LOG_CONFIG, E_DIAG_KMSG_SWITCH_IN, P8, 0}};
  static const vant_at_act_item log_get[] = {
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_PATH, 0, P0},         {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_KEYWORD, 0, P1},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_SOURCE, 0, P2},       {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_LEVEL, 0, P3},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_LOG_SPARE, 0, P4},        {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_APLOG_SWITCH_OUT, 0, P5},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_SPARE1_SWITCH_OUT, 0, P6}, {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_SPARE2_SWITCH_OUT, 0, P7},
      {DIAG_ACT_GET_LOG_CONFIG, E_DIAG_KMSG_SWITCH_OUT, 0, P8}};
// Builds one group for module M whose item count comes from the array's size, so it cannot drift
// from the table.
#define GROUP(items) {{M, items, sizeof items / sizeof items[0]}}
  static const vant_at_act_group g_set[] = GROUP(set);
  static const vant_at_act_group g_run[] = GROUP(run);
  static const vant_at_act_group g_get[] = GROUP(get);
  static const vant_at_act_group g_log_set[] = GROUP(log_set);
  static const vant_at_act_group g_log_get[] = GROUP(log_get);
#undef GROUP
  // The "=" and "?" suffixes in the keys send the same +TDIAGLOG to the set act or the read act.
  static const vant_at_act_info_row rows[] = {
      {"+TDIAGSET=", g_set, 1}, {"+TDIAGRUN", g_run, 1}, {"+TDIAGGET", g_get, 1},
      {"+TDIAGLOG=", g_log_set, 1}, {"+TDIAGLOG?", g_log_get, 1},
  };
  static const vant_at_output_build_entry run_out[] = {{0, run_build}};
  static const vant_at_output_build_row outputs[] = {{"+TDIAGRUN", run_out, 1}};
  // The counts passed must equal the lengths of cmds, inputs, rows and outputs.
  if (vant_at_cmd_reg_cmd(cmds, 4) != 0 || vant_at_cmd_reg_input_param(inputs, 2) != 0 ||
      vant_at_cmd_reg_act_info(rows, 5) != 0 || vant_at_cmd_reg_output_build_func(outputs, 1) != 0) {
    fprintf(stderr, "vant-diag-api-daemon: tables refused\n");
    exit(1);
  }
}

}  // namespace

int main()
{
  // The normal start-up runs first, before the tables are registered.
  vant_app_startup();
  diag_api_tables_init();
  // main only keeps the process alive and never returns.
  for (;;)
    sleep(5);
}
