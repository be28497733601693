// The network module's AT tables. The rows of +COPS, +GTRAT, +GTACT, +GTCCINFO, +GTCAINFO,
// +CEMODE, +CGATT, +GTPLMNLOCK and +GTCELLLOCK have no command record here, so they do not
// register and those commands are answered with 302 (passed on to the modem).
#include "vant_network_at_info.h"

#include <cstdio>

#include "vant_at_info.h"
#include "vant_at_table_reg.h"
#include "vant_log.h"
#include "vant_network_ids.h"

namespace {

// A and E both map n through vant_network_id, so an act and an element with the same n have the
// same id value. The field position in an item tells them apart.
constexpr uint32_t M = VANT_NETWORK_MODULE_ID;
constexpr uint32_t A(uint32_t n) { return vant_network_id(n); }
constexpr uint32_t E(uint32_t n) { return vant_network_id(n); }

constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN;
constexpr uint32_t kTest = VANT_AT_FLAG_TEST;
constexpr uint32_t kSet = VANT_AT_FLAG_SET;
constexpr uint32_t kRead = VANT_AT_FLAG_READ;

// Only these seven commands get command rows. The +CESQ row has neither a set nor a read flag.
const vant_at_cmd_row k_cmds[] = {
    {"+CSQ", kPlain | kTest | kRead, "(0-31,99),(0-7,99)"},
    {"+CESQ", kPlain | kTest, "(0-63,99),(0-7,99),(0-96,255),(0-49,255),(0-34,255),(0-97,255)"},
    {"+CREG", kTest | kSet | kRead, "(0-3)"},
    {"+CGREG", kTest | kSet | kRead, "(0-3)"},
    {"+CEREG", kTest | kSet | kRead, "(0-3)"},
    {"+GTPING", kTest | kSet | kRead, "(0,1),64"},
    {"+GTEMMC", kRead, nullptr},
};

constexpr vant_at_param_spec I = {VANT_DATA_INT32, 0};
constexpr vant_at_param_spec S0 = {VANT_DATA_STRING, 0};
constexpr vant_at_param_spec S8 = {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP};
constexpr vant_at_param_spec I2 = {VANT_DATA_INT32, VANT_AT_PARAM_REPEAT};
const vant_at_param_spec k_i1[] = {I};
const vant_at_param_spec k_i2[] = {I, I};
const vant_at_param_spec k_i3[] = {I, I, I};
const vant_at_param_spec k_i7[] = {I, I, I, I, I, I, I};
const vant_at_param_spec k_ping[] = {I, S0};
const vant_at_param_spec k_cops[] = {I, I, S8, I};
const vant_at_param_spec k_gtact[] = {I, I, I, I2};
const vant_at_param_spec k_plmnlock[] = {I, S8};

// The read keys '+CREG?', '+CGREG?' and '+CEREG?' carry a one-integer spec. This matches the first
// item of each read group, which takes input bit 0x1 into E(0x5d), an element that has an input
// builder in k_in_elements.
const vant_at_input_param_row k_inputs[] = {
    {"+CREG=", k_i2, 2},      {"+CREG?", k_i1, 1},         {"+CGREG=", k_i2, 2},
    {"+CGREG?", k_i1, 1},     {"+CEREG=", k_i2, 2},        {"+CEREG?", k_i1, 1},
    {"+GTPING=", k_ping, 2},  {"+COPS=", k_cops, 4},       {"+COPS=?", k_i1, 1},
    {"+GTRAT=", k_i3, 3},     {"+GTACT=", k_gtact, 4},     {"+CEMODE=", k_i1, 1},
    {"+CGATT=", k_i1, 1},     {"+GTPLMNLOCK=", k_plmnlock, 2}, {"+GTCELLLOCK=", k_i7, 7},
};

#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
// Act 0x01 serves both +CSQ and +CESQ. +CESQ reuses the first two elements and adds four more;
// E(0x3d) and E(0x3b) among them have output builders in k_out_elements.
ITEMS(i_csq, {A(0x01), E(0x10), 0, 0x1}, {A(0x01), E(0x11), 0, 0x2});
ITEMS(i_cesq, {A(0x01), E(0x10), 0, 0x1}, {A(0x01), E(0x11), 0, 0x2}, {A(0x01), E(0x1e), 0, 0x4},
      {A(0x01), E(0x1d), 0, 0x8}, {A(0x01), E(0x3d), 0, 0x10}, {A(0x01), E(0x3b), 0, 0x20});
// Shared by the three registration set keys. The second parameter (bit 0x2) fills E(0x5d), and the
// first (bit 0x1) fills E(0x54).
ITEMS(i_reg_set, {A(0x0b), E(0x5d), 0x2, 0}, {A(0x0b), E(0x54), 0x1, 0});
// One group mixes acts 0x0c, 0x05 and 0x04. Output bit 0x1 is position 0 and 0x2 is position 1.
// Bits 0x4 to 0x40 each gather several elements, and o_creg puts a builder on each of positions 2
// to 6 to compose them.
ITEMS(i_creg_read, {A(0x0c), E(0x5d), 0x1, 0}, {A(0x0c), E(0x54), 0, 0x1}, {A(0x05), E(0x52), 0, 0x2},
      {A(0x04), E(0x54), 0, 0x4}, {A(0x04), E(0x05), 0, 0x4}, {A(0x04), E(0x52), 0, 0x4},
      {A(0x04), E(0x53), 0, 0x4}, {A(0x04), E(0x54), 0, 0x8}, {A(0x04), E(0x07), 0, 0x8},
      {A(0x04), E(0x52), 0, 0x8}, {A(0x04), E(0x53), 0, 0x8}, {A(0x04), E(0x54), 0, 0x10},
      {A(0x04), E(0x55), 0, 0x10}, {A(0x04), E(0x52), 0, 0x10}, {A(0x04), E(0x53), 0, 0x10},
      {A(0x04), E(0x54), 0, 0x20}, {A(0x04), E(0x58), 0, 0x20}, {A(0x04), E(0x53), 0, 0x20},
      {A(0x04), E(0x54), 0, 0x40}, {A(0x04), E(0x53), 0, 0x40});
// Same layout as +CREG with different elements. Positions again run to 0x40, matching the o_cereg
// builders on positions 2 to 6.
ITEMS(i_cereg_read, {A(0x0c), E(0x5d), 0x1, 0}, {A(0x0c), E(0x54), 0, 0x1}, {A(0x05), E(0x50), 0, 0x2},
      {A(0x04), E(0x54), 0, 0x4}, {A(0x04), E(0x57), 0, 0x4}, {A(0x05), E(0x50), 0, 0x4},
      {A(0x04), E(0x51), 0, 0x4}, {A(0x04), E(0x54), 0, 0x8}, {A(0x04), E(0x06), 0, 0x8},
      {A(0x05), E(0x50), 0, 0x8}, {A(0x04), E(0x51), 0, 0x8}, {A(0x04), E(0x54), 0, 0x10},
      {A(0x04), E(0x55), 0, 0x10}, {A(0x05), E(0x50), 0, 0x10}, {A(0x04), E(0x51), 0, 0x10},
      {A(0x04), E(0x54), 0, 0x20}, {A(0x04), E(0x58), 0, 0x20}, {A(0x04), E(0x51), 0, 0x20},
      {A(0x04), E(0x54), 0, 0x40}, {A(0x04), E(0x51), 0, 0x40});
// Runs one position further, to 0x80, matching the o_cgreg builders on positions 2 to 7.
ITEMS(i_cgreg_read, {A(0x0c), E(0x5d), 0x1, 0}, {A(0x0c), E(0x54), 0, 0x1}, {A(0x05), E(0x50), 0, 0x2},
      {A(0x04), E(0x54), 0, 0x4}, {A(0x04), E(0x65), 0, 0x4}, {A(0x05), E(0x50), 0, 0x4},
      {A(0x04), E(0x51), 0, 0x4}, {A(0x04), E(0x54), 0, 0x8}, {A(0x04), E(0x06), 0, 0x8},
      {A(0x05), E(0x50), 0, 0x8}, {A(0x04), E(0x51), 0, 0x8}, {A(0x04), E(0x54), 0, 0x10},
      {A(0x04), E(0x55), 0, 0x10}, {A(0x05), E(0x50), 0, 0x10}, {A(0x04), E(0x51), 0, 0x10},
      {A(0x04), E(0x54), 0, 0x20}, {A(0x04), E(0x56), 0, 0x20}, {A(0x04), E(0x55), 0, 0x20},
      {A(0x05), E(0x50), 0, 0x20}, {A(0x04), E(0x51), 0, 0x20}, {A(0x04), E(0x54), 0, 0x40},
      {A(0x04), E(0x58), 0, 0x40}, {A(0x04), E(0x51), 0, 0x40}, {A(0x04), E(0x54), 0, 0x80},
      {A(0x04), E(0x51), 0, 0x80});
// The integer and the string parameters go to E(0x62) and E(0x63). Output 0 is composed by
// param_gtping_result_build, which is keyed on '+GTPING='.
ITEMS(i_ping, {A(0x10), E(0x62), 0x1, 0}, {A(0x10), E(0x63), 0x2, 0}, {A(0x10), E(0x64), 0, 0x1});
// Seven inputs on bits 0x1 to 0x40, one element each, matching the seven-integer k_i7 spec.
ITEMS(i_celllock_set, {A(0x0a), E(0x6f), 0x1, 0}, {A(0x0a), E(0x73), 0x2, 0}, {A(0x0a), E(0x74), 0x4, 0},
      {A(0x0a), E(0x14), 0x8, 0}, {A(0x0a), E(0x60), 0x10, 0}, {A(0x0a), E(0x75), 0x20, 0},
      {A(0x0a), E(0x18), 0x40, 0});
// Act 0x09 takes input bit 0x1 into E(0x79), which has an input builder. It then puts all seven
// lock elements on output 0 for param_gtcelllock_param_build.
ITEMS(i_celllock_read, {A(0x09), E(0x79), 0x1, 0}, {A(0x09), E(0x6f), 0, 0x1}, {A(0x09), E(0x73), 0, 0x1},
      {A(0x09), E(0x74), 0, 0x1}, {A(0x09), E(0x14), 0, 0x1}, {A(0x09), E(0x60), 0, 0x1},
      {A(0x09), E(0x75), 0, 0x1}, {A(0x09), E(0x18), 0, 0x1});
// Uses act 0x09 for E(0x28) and act 0x04 for the rest, all on output 0, composed by
// param_cops_param_build.
ITEMS(i_cops_read, {A(0x09), E(0x28), 0, 0x1}, {A(0x04), E(0x70), 0, 0x1}, {A(0x04), E(0x00), 0, 0x1},
      {A(0x04), E(0x24), 0, 0x1}, {A(0x04), E(0x23), 0, 0x1}, {A(0x04), E(0x55), 0, 0x1});
// '+COPS=?' feeds its one integer to E(0x01), which has the input builder param_cops_mode_build.
// It answers with E(0x7c) through param_cops_format_build.
ITEMS(i_cops_test, {A(0x06), E(0x01), 0x1, 0}, {A(0x08), E(0x7c), 0, 0x1});
// One act for the whole command: the format is stored with the selection, as one setting (act
// 0x17 stores a format alone for a front end).
ITEMS(i_cops_set, {A(0x18), E(0x28), 0x1, 0}, {A(0x18), E(0x70), 0x2, 0}, {A(0x18), E(0x7b), 0x4, 0},
      {A(0x18), E(0x22), 0x8, 0});
// The first parameter fills both E(0x68) and E(0x2f). E(0x68) has the input builder
// param_prefer_rat_adapt_build.
ITEMS(i_gtrat_set, {A(0x0a), E(0x68), 0x1, 0}, {A(0x0a), E(0x2f), 0x1, 0}, {A(0x0a), E(0x69), 0x2, 0},
      {A(0x0a), E(0x6a), 0x4, 0});
// All three elements go on output 0, where param_gtrat_act_build joins them.
ITEMS(i_gtrat_read, {A(0x09), E(0x2f), 0, 0x1}, {A(0x09), E(0x69), 0, 0x1}, {A(0x09), E(0x6a), 0, 0x1});
// Same as +GTRAT plus E(0x6e) on the fourth parameter. Its mask 0x80000008 is bit 0x8 with the top
// bit also set, the only such mask here. E(0x6e) is the element init registers as an integer-list
// input, matching the repeating I2 spec.
ITEMS(i_gtact_set, {A(0x0a), E(0x68), 0x1, 0}, {A(0x0a), E(0x2f), 0x1, 0}, {A(0x0a), E(0x69), 0x2, 0},
      {A(0x0a), E(0x6a), 0x4, 0}, {A(0x0a), E(0x6e), 0x80000008, 0});
ITEMS(i_gtact_read, {A(0x09), E(0x2f), 0, 0x1}, {A(0x09), E(0x69), 0, 0x1}, {A(0x09), E(0x6a), 0, 0x1},
      {A(0x09), E(0x6e), 0, 0x1});
// Act 0x16 answers with one element at output 0, composed by param_gtccinfo_build.
ITEMS(i_gtccinfo, {A(0x16), E(0x6d), 0, 0x1});
// Input bit 0x1 fills E(0x72), which has the input builder param_cainfo_en_build. E(0x71) goes to
// output 0 for param_gtcainfo_build.
ITEMS(i_gtcainfo, {A(0x04), E(0x72), 0x1, 0}, {A(0x04), E(0x71), 0, 0x1});
// +CEMODE and +CGATT each use one act to set and a different act to read, over a shared element.
ITEMS(i_cemode_set, {A(0x12), E(0x66), 0x1, 0});
ITEMS(i_cemode_read, {A(0x13), E(0x66), 0, 0x1});
ITEMS(i_cgatt_set, {A(0x14), E(0x67), 0x1, 0});
ITEMS(i_cgatt_read, {A(0x15), E(0x67), 0, 0x1});
// Set writes the two parameters to E(0x77) and E(0x78).
ITEMS(i_plmnlock_set, {A(0x0a), E(0x77), 0x1, 0}, {A(0x0a), E(0x78), 0x2, 0});
// The read fills E(0x76) from input bit 0x1 through param_gtplmnlock_state_build, then prints
// E(0x77) and E(0x78) at outputs 0 and 1.
ITEMS(i_plmnlock_read, {A(0x09), E(0x76), 0x1, 0}, {A(0x09), E(0x77), 0, 0x1}, {A(0x09), E(0x78), 0, 0x2});
// Act 0x19 prints three elements at outputs 0 to 2. +GTEMMC is read-only and has no input row.
ITEMS(i_gtemmc, {A(0x19), E(0x7d), 0, 0x1}, {A(0x19), E(0x7e), 0, 0x2}, {A(0x19), E(0x7f), 0, 0x4});
#undef ITEMS

// Each group holds module M and one item array, with its length taken from sizeof.
#define DECLARE_GROUP(items) \
  const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
DECLARE_GROUP(i_csq);
DECLARE_GROUP(i_cesq);
DECLARE_GROUP(i_reg_set);
DECLARE_GROUP(i_creg_read);
DECLARE_GROUP(i_cereg_read);
DECLARE_GROUP(i_cgreg_read);
DECLARE_GROUP(i_ping);
DECLARE_GROUP(i_celllock_set);
DECLARE_GROUP(i_celllock_read);
DECLARE_GROUP(i_cops_read);
DECLARE_GROUP(i_cops_test);
DECLARE_GROUP(i_cops_set);
DECLARE_GROUP(i_gtrat_set);
DECLARE_GROUP(i_gtrat_read);
DECLARE_GROUP(i_gtact_set);
DECLARE_GROUP(i_gtact_read);
DECLARE_GROUP(i_gtccinfo);
DECLARE_GROUP(i_gtcainfo);
DECLARE_GROUP(i_cemode_set);
DECLARE_GROUP(i_cemode_read);
DECLARE_GROUP(i_cgatt_set);
DECLARE_GROUP(i_cgatt_read);
DECLARE_GROUP(i_plmnlock_set);
DECLARE_GROUP(i_plmnlock_read);
DECLARE_GROUP(i_gtemmc);
#undef DECLARE_GROUP

#define ROW(key, items) {key, g_##items, 1}
// '+CSQ?' and '+CSQ' share one group, and the three registration set keys share another.
const vant_at_act_info_row k_acts[] = {
    ROW("+CSQ?", i_csq),          ROW("+CSQ", i_csq),
    ROW("+CESQ", i_cesq),         ROW("+CREG=", i_reg_set),
    ROW("+CREG?", i_creg_read),   ROW("+CEREG=", i_reg_set),
    ROW("+CEREG?", i_cereg_read), ROW("+CGREG=", i_reg_set),
    ROW("+CGREG?", i_cgreg_read), ROW("+GTPING=", i_ping),
    ROW("+GTCELLLOCK=", i_celllock_set), ROW("+GTCELLLOCK?", i_celllock_read),
    ROW("+COPS?", i_cops_read),   ROW("+COPS=?", i_cops_test),
    ROW("+COPS=", i_cops_set),    ROW("+GTRAT=", i_gtrat_set),
    ROW("+GTRAT?", i_gtrat_read), ROW("+GTACT=", i_gtact_set),
    ROW("+GTACT?", i_gtact_read), ROW("+GTCCINFO?", i_gtccinfo),
    ROW("+GTCAINFO?", i_gtcainfo), ROW("+CEMODE=", i_cemode_set),
    ROW("+CEMODE?", i_cemode_read), ROW("+CGATT=", i_cgatt_set),
    ROW("+CGATT?", i_cgatt_read), ROW("+GTPLMNLOCK=", i_plmnlock_set),
    ROW("+GTPLMNLOCK?", i_plmnlock_read), ROW("+GTEMMC?", i_gtemmc),
};
#undef ROW

// Each entry pairs an output position with the builder that composes it. Positions match the
// output bits of the read groups; for example, position 2 corresponds to bit 0x4.
const vant_at_output_build_entry o_creg[] = {{2, param_cs_lac_build}, {3, param_cs_cell_id_build},
                                             {4, param_access_tech_build}, {5, param_cause_type_build},
                                             {6, param_cs_reject_cause_build}};
const vant_at_output_build_entry o_cgreg[] = {{2, param_lac_build},         {3, param_cell_id_build},
                                              {4, param_access_tech_build}, {5, param_rac_build},
                                              {6, param_cause_type_build},  {7, param_ps_reject_cause_build}};
const vant_at_output_build_entry o_cereg[] = {{2, param_tac_build}, {3, param_cell_id_build},
                                              {4, param_access_tech_build}, {5, param_cause_type_build},
                                              {6, param_ps_reject_cause_build}};
const vant_at_output_build_entry o_ping[] = {{0, param_gtping_result_build}};
const vant_at_output_build_entry o_cops_read[] = {{0, param_cops_param_build}};
const vant_at_output_build_entry o_cops_test[] = {{0, param_cops_format_build}};
const vant_at_output_build_entry o_gtrat[] = {{0, param_gtrat_act_build}};
const vant_at_output_build_entry o_gtact[] = {{0, param_gtact_param_build}};
const vant_at_output_build_entry o_gtccinfo[] = {{0, param_gtccinfo_build}};
const vant_at_output_build_entry o_gtcainfo[] = {{0, param_gtcainfo_build}};
const vant_at_output_build_entry o_celllock[] = {{0, param_gtcelllock_param_build}};

// Each count equals the length of its entry array: 5 for o_creg and o_cereg, 6 for o_cgreg.
const vant_at_output_build_row k_outputs[] = {
    {"+CREG?", o_creg, 5},          {"+CGREG?", o_cgreg, 6},       {"+CEREG?", o_cereg, 5},
    {"+GTPING=", o_ping, 1},        {"+COPS?", o_cops_read, 1},    {"+COPS=?", o_cops_test, 1},
    {"+GTRAT?", o_gtrat, 1},        {"+GTACT?", o_gtact, 1},       {"+GTCCINFO?", o_gtccinfo, 1},
    {"+GTCAINFO?", o_gtcainfo, 1},  {"+GTCELLLOCK?", o_celllock, 1},
};

// Per-element output builders, keyed by element id cast to int32_t and registered for
// VANT_AT_DIR_OUTPUT.
const vant_at_param_build_row k_out_elements[] = {
    {int32_t(E(0x32)), param_rxlev_build},   {int32_t(E(0x3d)), param_rsrq_build},
    {int32_t(E(0x3b)), param_rsrp_build},    {int32_t(E(0x49)), param_ss_rsrq_build},
    {int32_t(E(0x48)), param_ss_rsrp_build}, {int32_t(E(0x4a)), param_ss_sinr_build},
};

// Per-element input builders. Each id here is an input target in some item above, for example
// E(0x70), the second +COPS set parameter.
const vant_at_param_build_row k_in_elements[] = {
    {int32_t(E(0x5d)), param_creg_mode_build},        {int32_t(E(0x68)), param_prefer_rat_adapt_build},
    {int32_t(E(0x76)), param_gtplmnlock_state_build}, {int32_t(E(0x72)), param_cainfo_en_build},
    {int32_t(E(0x79)), param_gtcelllock_state_build}, {int32_t(E(0x01)), param_cops_mode_build},
    {int32_t(E(0x70)), param_cops_format_in_build},
};

}  // namespace

// Registers commands, inputs and acts with three separate calls. Only the command result is
// reported, through puts; the input and act results are not checked.
void vant_network_at_info_init(void)
{
  if (vant_at_cmd_reg_cmd(k_cmds, vant_at_count_of(k_cmds)) != 0)
    puts("network vant_at_cmd_reg_cmd faile!!!!!!!!!!!! \r");
  else
    puts("netwotk vant_at_cmd_reg_cmd succeed!!!!!!!!!!!! \r");
  vant_at_cmd_reg_input_param(k_inputs, vant_at_count_of(k_inputs));
  vant_at_cmd_reg_act_info(k_acts, vant_at_count_of(k_acts));
  // Marks E(0x6e) as an integer-list input. This is the +GTACT element fed by the repeating I2
  // parameter.
  vant_at_reg_int_list_input_param(M, int32_t(E(0x6e)));
  // Registers output element builders, then input element builders, then whole-answer builders.
  // Each failure is logged at debug level, and the next step still runs.
  int32_t rc = vant_at_reg_param_build_funcs(VANT_AT_DIR_OUTPUT, M, k_out_elements,
                                             vant_at_count_of(k_out_elements));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_param_build_func err: %d", rc);
  rc = vant_at_reg_param_build_funcs(VANT_AT_DIR_INPUT, M, k_in_elements, vant_at_count_of(k_in_elements));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_param_build_func err: %d", rc);
  rc = vant_at_cmd_reg_output_build_func(k_outputs, vant_at_count_of(k_outputs));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_output_build_func err: %d", rc);
}
