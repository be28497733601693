// The SMS module's AT tables.
#include "vant_sms_at_info.h"

#include <initializer_list>

#include "vant_at_info.h"
#include "vant_at_table_reg.h"
#include "vant_log.h"
#include "vant_sms_ids.h"

namespace {

// Module id of every act group below.
constexpr uint32_t M = VANT_SMS_MODULE_ID;
// Position bits go up to P8 because the +CPMS read prints nine values.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10, P5 = 0x20, P6 = 0x40,
                   P7 = 0x80, P8 = 0x100;

constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN;
constexpr uint32_t kTest = VANT_AT_FLAG_TEST;
constexpr uint32_t kSet = VANT_AT_FLAG_SET;
constexpr uint32_t kRead = VANT_AT_FLAG_READ;
constexpr uint32_t kRefused = VANT_AT_FLAG_REFUSED;

// +CMGF and +CSDH each have a second row flagged refused and plain, besides their test, set and
// read row. +CMGL, +CMGW, +CNMA and +CSCS carry the plain flag, and the first three also have
// input or act rows without '='.
const vant_at_cmd_row k_cmds[] = {
    {"+CSCA", kTest | kSet | kRead, nullptr},
    {"+CMGF", kTest | kSet | kRead, "(0,1)"},
    {"+CMGF", kRefused | kPlain, nullptr},
    {"+CMGL", kPlain | kTest | kSet, nullptr},
    {"+CPMS", kTest | kSet | kRead, nullptr},
    {"+CMGD", kTest | kSet, nullptr},
    {"+CMGR", kTest | kSet, nullptr},
    {"+CSDH", kTest | kSet | kRead, "(0,1)"},
    {"+CSDH", kRefused | kPlain, nullptr},
    {"+CMGW", kPlain | kTest | kSet, nullptr},
    {"+CSCS", kPlain | kTest | kSet | kRead, "(\"IRA\",\"GSM\",\"UCS2\",\"HEX\")"},
    {"+CSMP", kTest | kSet | kRead, nullptr},
    {"+CMGS", kTest | kSet, nullptr},
    {"+CMSS", kTest | kSet, nullptr},
    {"+SMMFULL", kTest | kSet | kRead, "(0,1)"},
    {"+CSMS", kTest | kSet | kRead, "(0,1)"},
    {"+CNMI", kTest | kSet | kRead, "(0-2),(0-3),(0-3),(0-2),(0-1)"},
    {"+CGSMS", kTest | kSet | kRead, "(0-3)"},
    {"+CNMA", kPlain | kTest | kSet, nullptr},
    {"+GTUDSET", kTest | kSet, "(0,536870911)"},
    {"+GTUD", kTest | kSet | kRead, "(0,4096), (0,536870911), (0,65535)"},
    {"+GTUDCHECK", kTest | kSet, "(md5sum str)"},
};

// Strings keep the quotes the client wrote.
constexpr vant_at_param_spec I = {VANT_DATA_INT32, 0};
// String parameter. The k_ arrays below are named by their types in order: i for int32, s for
// string.
constexpr vant_at_param_spec S = {VANT_DATA_STRING, 0};
const vant_at_param_spec k_s[] = {S};
const vant_at_param_spec k_i[] = {I};
const vant_at_param_spec k_si[] = {S, I};
const vant_at_param_spec k_ii[] = {I, I};
const vant_at_param_spec k_iii[] = {I, I, I};
const vant_at_param_spec k_iiii[] = {I, I, I, I};
const vant_at_param_spec k_iiiii[] = {I, I, I, I, I};
const vant_at_param_spec k_ss[] = {S, S};
const vant_at_param_spec k_sss[] = {S, S, S};
const vant_at_param_spec k_iss[] = {I, S, S};

// Each count equals the length of its spec array. "+CMGL" without '=' takes the same single string
// as "+CMGL=".
const vant_at_input_param_row k_inputs[] = {
    {"+CSCA=", k_si, 2},   {"+CMGF=", k_i, 1},        {"+CMGL=", k_s, 1},      {"+CMGL", k_s, 1},
    {"+CPMS=", k_sss, 3},  {"+CMGD=", k_ii, 2},       {"+CMGR=", k_i, 1},      {"+CSDH=", k_i, 1},
    {"+CMGW=", k_sss, 3},  {"+CSCS=", k_s, 1},        {"+CSMP=", k_iiii, 4},   {"+CMGS=", k_ss, 2},
    {"+CMSS=", k_iss, 3},  {"+SMMFULL=", k_i, 1},     {"+CSMS=", k_i, 1},      {"+CNMI=", k_iiiii, 5},
    {"+CGSMS=", k_i, 1},   {"+CNMA=", k_ii, 2},       {"+GTUDSET=", k_i, 1},   {"+GTUD=", k_iii, 3},
    {"+GTUDCHECK=", k_s, 1},
};

// Shorthands for the module's act and element ids; they are undefined after the act table.
#define A(slot) SMS_ACT(slot)
#define E(n) SMS_ELE(n)
#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
// The read and set of +CSCA use the same two elements in the same positions.
ITEMS(i_csca_get, {A(0x0c), E(0x0f), 0, P0}, {A(0x0c), E(0x23), 0, P1});
ITEMS(i_csca_set, {A(0x0d), E(0x0f), P0, 0}, {A(0x0d), E(0x23), P1, 0});
ITEMS(i_cmgf_get, {A(0x0e), E(0x24), 0, P0});
ITEMS(i_cmgf_set, {A(0x0f), E(0x24), P0, 0});
// One input element at P0, then seven outputs over three positions. Element 0x24 prints at both P1
// and P2, and 0x25 is both the input and an output at P1. The same group serves "+CMGL=" and
// "+CMGL".
ITEMS(i_cmgl, {A(0x10), E(0x25), P0, 0}, {A(0x10), E(0x20), 0, P0}, {A(0x10), E(0x24), 0, P1},
      {A(0x10), E(0x25), 0, P1}, {A(0x10), E(0x24), 0, P2}, {A(0x10), E(0x31), 0, P2},
      {A(0x10), E(0x34), 0, P2});
// The set takes elements 0x26, 0x29 and 0x2c and prints the other six in order. The read prints
// all nine, 0x26 to 0x2e, at P0 to P8, so the set inputs show up at P0, P3 and P6.
ITEMS(i_cpms_set, {A(0x11), E(0x26), P0, 0}, {A(0x11), E(0x29), P1, 0}, {A(0x11), E(0x2c), P2, 0},
      {A(0x11), E(0x27), 0, P0}, {A(0x11), E(0x28), 0, P1}, {A(0x11), E(0x2a), 0, P2},
      {A(0x11), E(0x2b), 0, P3}, {A(0x11), E(0x2d), 0, P4}, {A(0x11), E(0x2e), 0, P5});
ITEMS(i_cpms_get, {A(0x12), E(0x26), 0, P0}, {A(0x12), E(0x27), 0, P1}, {A(0x12), E(0x28), 0, P2},
      {A(0x12), E(0x29), 0, P3}, {A(0x12), E(0x2a), 0, P4}, {A(0x12), E(0x2b), 0, P5},
      {A(0x12), E(0x2c), 0, P6}, {A(0x12), E(0x2d), 0, P7}, {A(0x12), E(0x2e), 0, P8});
ITEMS(i_cpms_test, {A(0x13), E(0x31), 0, P0});
// Deletion takes elements 0x20 and 0x30; its test form prints 0x2f and 0x30.
ITEMS(i_cmgd, {A(0x14), E(0x20), P0, 0}, {A(0x14), E(0x30), P1, 0});
ITEMS(i_cmgd_test, {A(0x15), E(0x2f), 0, P0}, {A(0x15), E(0x30), 0, P1});
// Element 0x20 is also the input of +CMGD and +CMSS. Two outputs share P0 and three share P1, and
// the output builder rows for "+CMGR=" name positions 0 and 1.
ITEMS(i_cmgr, {A(0x16), E(0x20), P0, 0}, {A(0x16), E(0x24), 0, P0}, {A(0x16), E(0x25), 0, P0},
      {A(0x16), E(0x24), 0, P1}, {A(0x16), E(0x31), 0, P1}, {A(0x16), E(0x34), 0, P1});
ITEMS(i_csdh_set, {A(0x17), E(0x32), P0, 0});
ITEMS(i_csdh_get, {A(0x18), E(0x32), 0, P0});
// +CMGW, +CMGS and +CMSS share elements 0x14 and 0x33. +CMSS takes them at P1 and P2, after 0x20
// at P0, and prints element 0x04.
ITEMS(i_cmgw, {A(0x19), E(0x14), P0, 0}, {A(0x19), E(0x33), P1, 0}, {A(0x19), E(0x25), P2, 0});
ITEMS(i_cscs_set, {A(0x1a), E(0x34), P0, 0});
ITEMS(i_cscs_get, {A(0x1b), E(0x34), 0, P0});
ITEMS(i_csmp_set, {A(0x1c), E(0x35), P0, 0}, {A(0x1c), E(0x36), P1, 0}, {A(0x1c), E(0x37), P2, 0},
      {A(0x1c), E(0x38), P3, 0});
ITEMS(i_csmp_get, {A(0x1d), E(0x35), 0, P0}, {A(0x1d), E(0x36), 0, P1}, {A(0x1d), E(0x37), 0, P2},
      {A(0x1d), E(0x38), 0, P3});
ITEMS(i_cmgs, {A(0x1e), E(0x14), P0, 0}, {A(0x1e), E(0x33), P1, 0});
ITEMS(i_cmss, {A(0x1f), E(0x20), P0, 0}, {A(0x1f), E(0x14), P1, 0}, {A(0x1f), E(0x33), P2, 0},
      {A(0x1f), E(0x04), 0, P0});
ITEMS(i_smmfull_set, {A(0x20), E(0x39), P0, 0});
ITEMS(i_smmfull_get, {A(0x21), E(0x39), 0, P0});
// Setting takes 0x3a and prints 0x31 at P0; reading prints 0x3a and then 0x31.
ITEMS(i_csms_set, {A(0x22), E(0x3a), P0, 0}, {A(0x22), E(0x31), 0, P0});
ITEMS(i_csms_get, {A(0x23), E(0x3a), 0, P0}, {A(0x23), E(0x31), 0, P1});
ITEMS(i_cnmi_set, {A(0x24), E(0x3b), P0, 0}, {A(0x24), E(0x3c), P1, 0}, {A(0x24), E(0x3d), P2, 0},
      {A(0x24), E(0x3e), P3, 0}, {A(0x24), E(0x3f), P4, 0});
ITEMS(i_cnmi_get, {A(0x25), E(0x3b), 0, P0}, {A(0x25), E(0x3c), 0, P1}, {A(0x25), E(0x3d), 0, P2},
      {A(0x25), E(0x3e), 0, P3}, {A(0x25), E(0x3f), 0, P4});
ITEMS(i_cgsms_set, {A(0x26), E(0x40), P0, 0});
ITEMS(i_cgsms_get, {A(0x27), E(0x40), 0, P0});
// Element 0x42 is read at P0 and 0x41 at P1, the reverse of their id order.
ITEMS(i_cnma, {A(0x28), E(0x42), P0, 0}, {A(0x28), E(0x41), P1, 0});
ITEMS(i_cnma_test, {A(0x29), E(0x31), 0, P0});
// The same bit sits in both fields, so each +GTUD parameter's element is taken in and printed at
// the same position.
ITEMS(i_gtudset, {A(0x2d), E(0x43), P0, P0});
ITEMS(i_gtud_set, {A(0x2e), E(0x44), P0, P0}, {A(0x2e), E(0x45), P1, P1}, {A(0x2e), E(0x46), P2, P2});
ITEMS(i_gtud_get, {A(0x2f), E(0x44), 0, P0});
ITEMS(i_gtudcheck, {A(0x30), E(0x47), P0, P0});
#undef ITEMS

// One group per item list for module M, with the count taken from the array size.
#define GROUP(items) const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
GROUP(i_csca_get);
GROUP(i_csca_set);
GROUP(i_cmgf_get);
GROUP(i_cmgf_set);
GROUP(i_cmgl);
GROUP(i_cpms_set);
GROUP(i_cpms_get);
GROUP(i_cpms_test);
GROUP(i_cmgd);
GROUP(i_cmgd_test);
GROUP(i_cmgr);
GROUP(i_csdh_set);
GROUP(i_csdh_get);
GROUP(i_cmgw);
GROUP(i_cscs_set);
GROUP(i_cscs_get);
GROUP(i_csmp_set);
GROUP(i_csmp_get);
GROUP(i_cmgs);
GROUP(i_cmss);
GROUP(i_smmfull_set);
GROUP(i_smmfull_get);
GROUP(i_csms_set);
GROUP(i_csms_get);
GROUP(i_cnmi_set);
GROUP(i_cnmi_get);
GROUP(i_cgsms_set);
GROUP(i_cgsms_get);
GROUP(i_cnma);
GROUP(i_cnma_test);
GROUP(i_gtudset);
GROUP(i_gtud_set);
GROUP(i_gtud_get);
GROUP(i_gtudcheck);
#undef GROUP

#define ROW(key, items) {key, g_##items, 1}
// The test form "+CMGL=?" reuses the +CMGF read group, so it prints element 0x24. "+CMGW" and
// "+CNMA" without '=' share the groups of their set forms.
const vant_at_act_info_row k_acts[] = {
    ROW("+CSCA?", i_csca_get),     ROW("+CSCA=", i_csca_set),       ROW("+CMGF?", i_cmgf_get),
    ROW("+CMGF=", i_cmgf_set),     ROW("+CMGL=", i_cmgl),           ROW("+CMGL", i_cmgl),
    ROW("+CMGL=?", i_cmgf_get),    ROW("+CPMS=", i_cpms_set),       ROW("+CPMS?", i_cpms_get),
    ROW("+CPMS=?", i_cpms_test),   ROW("+CMGD=", i_cmgd),           ROW("+CMGD=?", i_cmgd_test),
    ROW("+CMGR=", i_cmgr),         ROW("+CSDH=", i_csdh_set),       ROW("+CSDH?", i_csdh_get),
    ROW("+CMGW=", i_cmgw),         ROW("+CMGW", i_cmgw),            ROW("+CSCS=", i_cscs_set),
    ROW("+CSCS?", i_cscs_get),     ROW("+CSMP=", i_csmp_set),       ROW("+CSMP?", i_csmp_get),
    ROW("+CMGS=", i_cmgs),         ROW("+CMSS=", i_cmss),           ROW("+SMMFULL=", i_smmfull_set),
    ROW("+SMMFULL?", i_smmfull_get), ROW("+CSMS=", i_csms_set),     ROW("+CSMS?", i_csms_get),
    ROW("+CNMI=", i_cnmi_set),     ROW("+CNMI?", i_cnmi_get),       ROW("+CGSMS=", i_cgsms_set),
    ROW("+CGSMS?", i_cgsms_get),   ROW("+CNMA=", i_cnma),           ROW("+CNMA", i_cnma),
    ROW("+CNMA=?", i_cnma_test),   ROW("+GTUDSET=", i_gtudset),     ROW("+GTUD=", i_gtud_set),
    ROW("+GTUD?", i_gtud_get),     ROW("+GTUDCHECK=", i_gtudcheck),
};
#undef ROW
#undef A
#undef E

// +CMGL and +CMGR use the same status and data builders, at positions 1 and 2 for +CMGL and at 0
// and 1 for +CMGR.
const vant_at_output_build_entry o_cmgl_test[] = {{0, param_cmgl_test_build}};
const vant_at_output_build_entry o_cmgl[] = {{1, param_cmgl_stat_build}, {2, param_cmgl_data_build}};
const vant_at_output_build_entry o_cmgd_test[] = {{1, param_cmgd_test_build}};
const vant_at_output_build_entry o_cmgr[] = {{0, param_cmgl_stat_build}, {1, param_cmgl_data_build}};

const vant_at_output_build_row k_outputs[] = {
    {"+CMGL=?", o_cmgl_test, 1}, {"+CMGL=", o_cmgl, 2}, {"+CMGL", o_cmgl, 2},
    {"+CMGD=?", o_cmgd_test, 1}, {"+CMGR=", o_cmgr, 2},
};

// The only input builder, for the message status element.
const vant_at_param_build_row k_input_builders[] = {
    {static_cast<int32_t>(E_SMS_PARAM_SMS_MSG_STATUS), param_cmgl_stat_input_build},
};

}  // namespace

void vant_sms_at_info_init(void)
{
  // Registers the tables, then the input builders, the output builders and the unquoted string
  // output. Each failure is logged at debug level, the next step still runs, and nothing is
  // returned.
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs),
                         k_acts, vant_at_count_of(k_acts));
  int32_t rc = vant_at_reg_param_build_funcs(VANT_AT_DIR_INPUT, M, k_input_builders,
                                             vant_at_count_of(k_input_builders));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_param_build_func err: %d", rc);
  rc = vant_at_cmd_reg_output_build_func(k_outputs, vant_at_count_of(k_outputs));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_output_build_func err: %d", rc);
  // The index list and message text elements print without quotes; each is registered and logged
  // on its own.
  for (uint32_t element : {E_SMS_PARAM_SMS_INDEX_LIST, E_SMS_PARAM_SMS_TEXT}) {
    rc = vant_at_reg_string_param_unquoted_output(M, static_cast<int32_t>(element));
    if (rc != 0)
      VANT_LOG(VANT_LOG_DEBUG, "reg_string_param_unquoted_output err: %d", rc);
  }
}
