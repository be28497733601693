// The I/O configuration module's AT tables: pin assignment, release and the pin and function
// queries. The two set forms of +GTPINCFG are separate keys by parameter count.
#include "vant_ioconfig_at_info.h"

#include "vant_at_info.h"
#include "vant_at_table_reg.h"

namespace {

// Module 30. A is 30 << 16, so A | 0x03 is 0x1E0003.
constexpr uint32_t M = 30;
constexpr uint32_t P0 = 0x1, P1 = 0x2;
constexpr uint32_t A = M << 16;  // act and element ids: A | n

constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN;
constexpr uint32_t kSet = VANT_AT_FLAG_SET;
constexpr uint32_t kRead = VANT_AT_FLAG_READ;

// The selector digit is part of the names '+GTPINCFG=1' and '+GTPINCFG=2'. The same strings are
// the keys in k_inputs and k_acts. No row has test text.
const vant_at_cmd_row k_cmds[] = {
    {"+GTPINCFG", kRead, nullptr},       {"+GTPINCFG=1", kPlain, nullptr},
    {"+GTPINCFG=2", kPlain | kSet, nullptr}, {"+GTPINCLEAR", kSet, nullptr},
    {"+GTPININFO", kSet, nullptr},       {"+GTFUNCINFO", kSet, nullptr},
    {"+GTSETALL", kSet, nullptr},
};

const vant_at_param_spec k_int1[] = {{VANT_DATA_INT32, 0}};
const vant_at_param_spec k_str1[] = {{VANT_DATA_STRING, 0}};
const vant_at_param_spec k_pin_func[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_STRING, 0}};

const vant_at_input_param_row k_inputs[] = {
    {"+GTPINCFG=1", k_int1, 1},  {"+GTPINCFG=2", k_pin_func, 2}, {"+GTPINCLEAR=", k_int1, 1},
    {"+GTPININFO=", k_int1, 1},  {"+GTFUNCINFO=", k_str1, 1},     {"+GTSETALL=", k_str1, 1},
};

#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
ITEMS(i_all, {A | 0x05, A | 0x03, 0, P0});
// Takes a pin number into element 0x00 and prints elements 0x01 and 0x02 at outputs 0 and 1. i_set
// and i_clear write that same element 0x00, so all three take the pin the same way.
ITEMS(i_get, {A | 0x01, A | 0x00, P0, 0}, {A | 0x01, A | 0x01, 0, P0}, {A | 0x01, A | 0x02, 0, P1});
ITEMS(i_set, {A | 0x00, A | 0x00, P0, 0}, {A | 0x00, A | 0x01, P1, 0});
ITEMS(i_clear, {A | 0x02, A | 0x00, P0, 0});
// Pin info looks up by the pin in element 0x00 and answers with element 0x04. Function info below
// looks up by the string in element 0x01 and answers with 0x05.
ITEMS(i_pin_info, {A | 0x03, A | 0x00, P0, 0}, {A | 0x03, A | 0x04, 0, P0});
ITEMS(i_func_info, {A | 0x04, A | 0x01, P0, 0}, {A | 0x04, A | 0x05, 0, P0});
ITEMS(i_set_all, {A | 0x06, A | 0x06, P0, 0});
#undef ITEMS

#define GROUP(items) const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
GROUP(i_all);
GROUP(i_get);
GROUP(i_set);
GROUP(i_clear);
GROUP(i_pin_info);
GROUP(i_func_info);
GROUP(i_set_all);
#undef GROUP

#define ROW(key, items) {key, g_##items, 1}
const vant_at_act_info_row k_acts[] = {
    ROW("+GTPINCFG?", i_all),        ROW("+GTPINCFG=1", i_get),     ROW("+GTPINCFG=2", i_set),
    ROW("+GTPINCLEAR=", i_clear),    ROW("+GTPININFO=", i_pin_info), ROW("+GTFUNCINFO=", i_func_info),
    ROW("+GTSETALL=", i_set_all),
};
#undef ROW

}  // namespace

// All three tables go to one call, and its result is not checked here.
void vant_ioconfig_at_info_init(void)
{
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs),
                         k_acts, vant_at_count_of(k_acts));
}
