// The power-management module's AT tables: sleep modes, host wake-up, timing, ring indication,
// the S24 idle timer and the commands this platform answers without effect.
#include "vant_pm_at_info.h"

#include "vant_at_info.h"
#include "vant_at_table_reg.h"

namespace {

// Module id of every act group below; it is also shifted into A.
constexpr uint32_t M = 12;
// One bit per parameter position: P0 is the first, P1 the second, P2 the third.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4;
// Example: A | 0x05 is 12 << 16 | 5 = 0xC0005.
constexpr uint32_t A = M << 16;  // act and element ids: A | n

constexpr uint32_t kTSR = VANT_AT_FLAG_TEST | VANT_AT_FLAG_SET | VANT_AT_FLAG_READ;

// S24 has no prefix, takes only the set and read forms and has no test text; +GTUSBSLEEPEN has no
// read form.
const vant_at_cmd_row k_cmds[] = {
    {"+GTBATSTATE", kTSR, "GTBATSTATE info"},
    {"+GTPWRSTATE", kTSR, "GTPWRSTATE info"},
    {"+GTUSBSLEEPEN", VANT_AT_FLAG_TEST | VANT_AT_FLAG_SET, "(2),(0)"},
    {"+GTLPMMODE", kTSR, "(0-1),(0,1)"},
    {"+GTWAKE", kTSR, "(0,2),(0,1)"},
    {"+GTPMTIME", kTSR, "(100-1000),(100-1000),(1000-5000)"},
    {"+WRIM", kTSR, "(0-2),(0-2000)"},
    {"S24", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ | VANT_AT_FLAG_NO_PREFIX, nullptr},
    {"+SLPMODE", kTSR, "(0-1)"},
};

const vant_at_param_spec k_int1[] = {{VANT_DATA_INT32, 0}};
const vant_at_param_spec k_int2[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
const vant_at_param_spec k_int3[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};

// Each count equals the length of its spec array, and every parameter is an int32.
const vant_at_input_param_row k_inputs[] = {
    {"+GTBATSTATE=", k_int1, 1}, {"+GTPWRSTATE=", k_int1, 1}, {"+GTUSBSLEEPEN=", k_int2, 2},
    {"+GTLPMMODE=", k_int2, 2},  {"+GTWAKE=", k_int2, 2},     {"+GTPMTIME=", k_int3, 3},
    {"+WRIM=", k_int2, 2},       {"S24=", k_int1, 1},         {"+SLPMODE=", k_int1, 1},
};

// Each item is {act id, element id, bit, bit}. Set items carry the position bit in the third
// field, read items in the fourth.
#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
ITEMS(i_pwr_set, {A | 0x02, A | 0x02, P0, 0});
ITEMS(i_pwr_get, {A | 0x01, A | 0x01, 0, P0});
ITEMS(i_bat_get, {A | 0x00, A | 0x00, 0, P0});
ITEMS(i_usb_sleep, {A | 0x03, A | 0x03, P0, 0}, {A | 0x03, A | 0x04, P1, 0});
ITEMS(i_lpm_set, {A | 0x04, A | 0x05, P0, 0}, {A | 0x04, A | 0x06, P1, 0});
ITEMS(i_lpm_get, {A | 0x05, A | 0x05, 0, P0}, {A | 0x05, A | 0x06, 0, P1});
ITEMS(i_wake_set, {A | 0x06, A | 0x07, P0, 0}, {A | 0x06, A | 0x08, P1, 0});
ITEMS(i_wake_get, {A | 0x07, A | 0x07, 0, P0}, {A | 0x07, A | 0x08, 0, P1});
ITEMS(i_time_set, {A | 0x08, A | 0x09, P0, 0}, {A | 0x08, A | 0x0a, P1, 0}, {A | 0x08, A | 0x0b, P2, 0});
ITEMS(i_time_get, {A | 0x09, A | 0x09, 0, P0}, {A | 0x09, A | 0x0a, 0, P1}, {A | 0x09, A | 0x0b, 0, P2});
ITEMS(i_wrim_set, {A | 0x0a, A | 0x0c, P0, 0}, {A | 0x0a, A | 0x0d, P1, 0});
ITEMS(i_wrim_get, {A | 0x0b, A | 0x0c, 0, P0}, {A | 0x0b, A | 0x0d, 0, P1});
ITEMS(i_s24_set, {A | 0x0c, A | 0x0e, P0, 0});
ITEMS(i_s24_get, {A | 0x0d, A | 0x0f, 0, P0});
ITEMS(i_slp_set, {A | 0x0e, A | 0x10, P0, 0});
ITEMS(i_slp_get, {A | 0x0f, A | 0x10, 0, P0});
#undef ITEMS

// Wraps each item list in a one-entry group for module M; the item count comes from the array
// size.
#define GROUP(items) const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
GROUP(i_pwr_set);
GROUP(i_pwr_get);
GROUP(i_bat_get);
GROUP(i_usb_sleep);
GROUP(i_lpm_set);
GROUP(i_lpm_get);
GROUP(i_wake_set);
GROUP(i_wake_get);
GROUP(i_time_set);
GROUP(i_time_get);
GROUP(i_wrim_set);
GROUP(i_wrim_get);
GROUP(i_s24_set);
GROUP(i_s24_get);
GROUP(i_slp_set);
GROUP(i_slp_get);
#undef GROUP

// Each command key maps to exactly one group.
#define ROW(key, items) {key, g_##items, 1}
const vant_at_act_info_row k_acts[] = {
    ROW("+GTPWRSTATE=", i_pwr_set),    ROW("+GTPWRSTATE?", i_pwr_get), ROW("+GTBATSTATE?", i_bat_get),
    ROW("+GTUSBSLEEPEN=", i_usb_sleep), ROW("+GTLPMMODE=", i_lpm_set), ROW("+GTLPMMODE?", i_lpm_get),
    ROW("+GTWAKE=", i_wake_set),       ROW("+GTWAKE?", i_wake_get),    ROW("+GTPMTIME=", i_time_set),
    ROW("+GTPMTIME?", i_time_get),     ROW("+WRIM=", i_wrim_set),      ROW("+WRIM?", i_wrim_get),
    ROW("S24=", i_s24_set),            ROW("S24?", i_s24_get),         ROW("+SLPMODE=", i_slp_set),
    ROW("+SLPMODE?", i_slp_get),
};
#undef ROW

// The power state prints as a name.
const vant_at_param_cmp_entry k_pwr_names[] = {{0, "SLEEP_MEM"}, {1, "SLEEP_OFF"}};
// The read value of element A | 0x01 prints as a name: 0 as SLEEP_MEM and 1 as SLEEP_OFF. The cast
// is needed because the row takes an int32.
const vant_at_param_cmp_row k_cmp[] = {{int32_t(A | 0x01), k_pwr_names, 2}};

}  // namespace

int32_t vant_pm_at_info_init(void)
{
  // Registers the command, input and act tables first. Next it marks element A | 0x0f, the one the
  // S24 read prints, for unquoted string output, and then it registers the name table. Only the
  // last step's result is returned; the first two are not checked.
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs),
                         k_acts, vant_at_count_of(k_acts));
  vant_at_reg_string_param_unquoted_output(M, int32_t(A | 0x0f));
  return vant_at_cmd_reg_param_cmp_table(1, M, k_cmp, vant_at_count_of(k_cmp));
}
