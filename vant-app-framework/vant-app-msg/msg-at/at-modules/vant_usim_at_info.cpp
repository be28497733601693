// The usim module's AT tables.
#include "vant_usim_at_info.h"

#include <initializer_list>

#include "vant_at_info.h"
#include "vant_at_table_reg.h"
#include "vant_log.h"
#include "vant_usim_ids.h"

namespace {

// Module id under which every act group below is registered, through the single group entry the
// ITEMS macro builds.
constexpr uint32_t M = VANT_USIM_MODULE_ID;
constexpr uint32_t S = VANT_DATA_STRING, I = VANT_DATA_INT32;
constexpr uint32_t Q = VANT_AT_PARAM_QUOTED_STRIP;

// Flags: 0x01 plain, 0x02 test, 0x04 set, 0x08 read, 0x20 no "name: " prefix.
const vant_at_cmd_row k_cmds[] = {
    {"+CPIN", 0x0a, nullptr},
    {"+CPIN=1", 0x01, nullptr},
    {"+CPIN=2", 0x01, nullptr},
    {"+CLCK", 0x02, "(\"SC\",\"AO\",\"OI\",\"OX\",\"AI\",\"IR\",\"AB\",\"AG\",\"AC\",\"PS\",\"FD\",\"PN\",\"PU\",\"PP\",\"PC\")"},
    {"+CLCK=2", 0x01, nullptr},
    {"+CLCK=3", 0x01, nullptr},
    {"+CPWD", 0x06,
     "(\"SC\",8),(\"P2\",8),(\"AO\",4),(\"OI\",4),(\"OX\",4),(\"AI\",4),(\"IR\",4),(\"AB\",4),(\"AG\",4),(\"AC\",4)"},
    {"+TPIN", 0x0b, nullptr},
    {"+TPIN=1", 0x01, nullptr},
    {"+CCID", 0x0b, nullptr},
    {"+CPINR", 0x06, nullptr},
    {"+CIMI", 0x29, nullptr},
    {"+NVRW", 0x05, nullptr},
    {"+EFSRW", 0x05, nullptr},
    {"+GTSN=3", 0x05, nullptr},
    {"+GTSN=4", 0x05, nullptr},
    {"+GTSN=2", 0x01, nullptr},
    {"+GTUSIM", 0x09, nullptr},
    {"+CCHO=1", 0x01, nullptr},
    {"+CCHC", 0x04, nullptr},
    {"+CGLA=3", 0x01, nullptr},
    {"+GTFTIDAUTH", 0x06, "{ (0|2) }, { 1, <RSA Key> }"},
};

// Each parameter shape is named by its letters in order, s for a quote-stripped string and i for
// an int32; k_is_raw keeps its string as typed, with no strip flag.
const vant_at_param_spec k_s[] = {{S, Q}};
const vant_at_param_spec k_ss[] = {{S, Q}, {S, Q}};
const vant_at_param_spec k_si[] = {{S, Q}, {I, 0}};
const vant_at_param_spec k_sis[] = {{S, Q}, {I, 0}, {S, Q}};
const vant_at_param_spec k_sss[] = {{S, Q}, {S, Q}, {S, Q}};
const vant_at_param_spec k_iis[] = {{I, 0}, {I, 0}, {S, Q}};
const vant_at_param_spec k_iiss[] = {{I, 0}, {I, 0}, {S, Q}, {S, Q}};
const vant_at_param_spec k_ii[] = {{I, 0}, {I, 0}};
const vant_at_param_spec k_i[] = {{I, 0}};
const vant_at_param_spec k_is_raw[] = {{I, 0}, {S, 0}};

// Each row gives a command key, its parameter shape and a parameter count equal to the shape's
// length, e.g. +EFSRW= with 4 and k_iiss, or +CGLA=3 with 3 and k_iis.
const vant_at_input_param_row k_inputs[] = {
    {"+CPIN=1", k_s, 1},       {"+CPIN=2", k_ss, 2},     {"+CLCK=2", k_si, 2},
    {"+CLCK=3", k_sis, 3},     {"+CPWD=", k_sss, 3},     {"+CPINR=", k_s, 1},
    {"+NVRW=", k_iis, 3},      {"+EFSRW=", k_iiss, 4},   {"+GTSN=3", k_iiss, 4},
    {"+GTSN=4", k_iiss, 4},    {"+GTSN=2", k_ii, 2},     {"+TPIN=1", k_i, 1},
    {"+CCHO=1", k_s, 1},       {"+CCHC=", k_i, 1},       {"+CGLA=3", k_iis, 3},
    {"+GTFTIDAUTH=", k_is_raw, 2},
};

// Act items: {act, element, parameters that fill it, positions that print it}.
#define A(act, ele, in, out) {VANT_USIM_ID(act), VANT_USIM_ID(ele), in, out}
// Defines name_items and a one-entry group array called name that holds M, the items and their
// count; the count comes from sizeof, so adding an item needs no other edit.
#define ITEMS(name, ...)                                  \
  const vant_at_act_item name##_items[] = {__VA_ARGS__}; \
  const vant_at_act_group name[] = {{M, name##_items, sizeof name##_items / sizeof name##_items[0]}}
ITEMS(g_cpin_read, A(0x0f, 0x00, 0x0, 0x1));
ITEMS(g_cpin1, A(0x03, 0x01, 0x1, 0x0));
// The two string parameters of +CPIN=2 (k_ss) fill two different elements, through the in masks
// 0x1 and 0x2.
ITEMS(g_cpin2, A(0x04, 0x02, 0x1, 0x0), A(0x04, 0x01, 0x2, 0x0));
ITEMS(g_clck2, A(0x11, 0x16, 0x1, 0x0), A(0x11, 0x17, 0x2, 0x0), A(0x11, 0x04, 0x0, 0x1));
ITEMS(g_clck3, A(0x08, 0x16, 0x1, 0x0), A(0x08, 0x14, 0x2, 0x0), A(0x08, 0x01, 0x4, 0x0));
ITEMS(g_cpwd, A(0x05, 0x16, 0x1, 0x0), A(0x05, 0x01, 0x2, 0x1), A(0x05, 0x03, 0x4, 0x0));
// A read-only group: every item has in 0, and each has its own out mask (0x1, 0x4, 0x2, 0x8).
ITEMS(g_tpin_read, A(0x07, 0x0f, 0x0, 0x1), A(0x07, 0x1a, 0x0, 0x4), A(0x07, 0x10, 0x0, 0x2),
      A(0x07, 0x1b, 0x0, 0x8));
ITEMS(g_tpin, A(0x17, 0x29, 0x1, 0x0));
ITEMS(g_ccid, A(0x10, 0x06, 0x0, 0x1));
ITEMS(g_cpinr, A(0x07, 0x1c, 0x1, 0x1), A(0x07, 0x0f, 0x0, 0x1), A(0x07, 0x1a, 0x0, 0x1),
      A(0x07, 0x10, 0x0, 0x1), A(0x07, 0x1b, 0x0, 0x1));
ITEMS(g_cimi, A(0x0d, 0x07, 0x0, 0x1));
ITEMS(g_nvrw, A(0x12, 0x1d, 0x1, 0x0), A(0x12, 0x1e, 0x2, 0x0), A(0x12, 0x1f, 0x4, 0x1));
ITEMS(g_efsrw, A(0x13, 0x20, 0x1, 0x0), A(0x13, 0x21, 0x2, 0x0), A(0x13, 0x22, 0x4, 0x1),
      A(0x13, 0x23, 0x8, 0x0));
// +GTSN=3 and +GTSN=4 share this group, filling elements 0x24 to 0x27 from their four parameters;
// g_gtsn_get fills only the first two and prints the other two.
ITEMS(g_gtsn_set, A(0x14, 0x24, 0x1, 0x0), A(0x14, 0x25, 0x2, 0x0), A(0x14, 0x26, 0x4, 0x0),
      A(0x14, 0x27, 0x8, 0x0));
ITEMS(g_gtsn_get, A(0x16, 0x24, 0x1, 0x0), A(0x16, 0x25, 0x2, 0x0), A(0x16, 0x26, 0x0, 0x1),
      A(0x16, 0x27, 0x0, 0x1));
ITEMS(g_gtusim, A(0x15, 0x28, 0x0, 0x1));
ITEMS(g_ccho, A(0x18, 0x2a, 0x1, 0x0), A(0x18, 0x2b, 0x0, 0x1));
ITEMS(g_cchc, A(0x19, 0x2b, 0x1, 0x0));
// Element 0x2b, which g_ccho prints, is also the element that +CCHC= and +CGLA=3 fill from their
// first parameter.
ITEMS(g_cgla, A(0x1a, 0x2b, 0x1, 0x0), A(0x1a, 0x2c, 0x2, 0x0), A(0x1a, 0x2d, 0x4, 0x0),
      A(0x1a, 0x2e, 0x0, 0x1), A(0x1a, 0x2f, 0x0, 0x2));
ITEMS(g_gtftidauth, A(0x1b, 0x30, 0x1, 0x0), A(0x1b, 0x31, 0x2, 0x0), A(0x1b, 0x32, 0x0, 0x1));
#undef ITEMS
#undef A

// Every group array holds one entry, so each act row registers with a count of 1.
#define ROW(key, group) {key, group, 1}
// Several keys share a group: +TPIN=?, +TPIN and +TPIN=1 all use g_tpin, while +CCID, +CIMI and
// +GTUSIM each have a plain key and a ? key on the same group.
const vant_at_act_info_row k_acts[] = {
    ROW("+CPIN?", g_cpin_read),   ROW("+CPIN=1", g_cpin1),     ROW("+CPIN=2", g_cpin2),
    ROW("+CLCK=2", g_clck2),      ROW("+CLCK=3", g_clck3),     ROW("+CPWD=", g_cpwd),
    ROW("+TPIN?", g_tpin_read),   ROW("+TPIN=?", g_tpin),      ROW("+TPIN", g_tpin),
    ROW("+TPIN=1", g_tpin),       ROW("+CCID", g_ccid),        ROW("+CCID?", g_ccid),
    ROW("+CPINR=", g_cpinr),      ROW("+CIMI", g_cimi),        ROW("+CIMI?", g_cimi),
    ROW("+NVRW=", g_nvrw),        ROW("+EFSRW=", g_efsrw),     ROW("+GTSN=3", g_gtsn_set),
    ROW("+GTSN=4", g_gtsn_set),   ROW("+GTSN=2", g_gtsn_get),  ROW("+GTUSIM?", g_gtusim),
    ROW("+GTUSIM", g_gtusim),     ROW("+CCHO=1", g_ccho),      ROW("+CCHC=", g_cchc),
    ROW("+CGLA=3", g_cgla),       ROW("+GTFTIDAUTH=", g_gtftidauth),
};
#undef ROW

#define AT_POS0(name, fn) const vant_at_output_build_entry name[] = {{0, fn}}
AT_POS0(o_cpin, param_cpin_status_build);
AT_POS0(o_cpinr, param_cpinr_format_build);
AT_POS0(o_clck, param_clck_status_build);
AT_POS0(o_cimi_read, param_cimi_format_build);
AT_POS0(o_cimi, param_cimi_set_format_build);
AT_POS0(o_gtsn, param_gtsn_get_format_build);
AT_POS0(o_gtftidauth, param_gtftidauth_format_build);
#undef AT_POS0

// +CIMI? and +CIMI get different builders. The +CIMI flags 0x29 include 0x20 (no name prefix), so
// the read builder writes "+CIMI: " itself and the plain builder writes the bare IMSI.
const vant_at_output_build_row k_outputs[] = {
    {"+CPIN?", o_cpin, 1},  {"+CPINR=", o_cpinr, 1}, {"+CLCK=2", o_clck, 1},
    {"+CIMI?", o_cimi_read, 1}, {"+CIMI", o_cimi, 1}, {"+GTSN=2", o_gtsn, 1},
    {"+GTFTIDAUTH=", o_gtftidauth, 1},
};

}  // namespace

// Registration runs in three stages: first the command, input and act tables together, then the
// unquoted string elements, then the output builders.
void vant_usim_at_info_init(void)
{
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs), k_acts,
                         vant_at_count_of(k_acts));
  // ICCID and IMSI are registered to print without quotes; each failure is logged at debug level
  // and the loop moves on to the next element.
  for (uint32_t element : {E_USIM_PARAM_ICCID, E_USIM_PARAM_IMSI}) {
    int32_t rc = vant_at_reg_string_param_unquoted_output(M, static_cast<int32_t>(element));
    if (rc != 0)
      VANT_LOG(VANT_LOG_DEBUG, "reg_string_param_unquoted_output err: %d", rc);
  }
  // A failure here is only logged, like the steps above.
  int32_t rc = vant_at_cmd_reg_output_build_func(k_outputs, vant_at_count_of(k_outputs));
  if (rc != 0)
    VANT_LOG(VANT_LOG_DEBUG, "reg_output_build_func err: %d", rc);
}
