// The misc module's AT tables. "+GTSET" has act rows only: no command row offers it, so the parser
// refuses it and its acts are reached by a front end alone.
#include "vant_misc_at_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_at_info.h"
#include "vant_at_table_reg.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_misc_ids.h"

namespace {

// The module id and every act and element id here come from vant_misc_ids.h, not from a shifted
// module number.
constexpr uint32_t M = VANT_MISC_MODULE_ID;
// Bits for parameter positions 0 to 4. The five +GTNAROPEN set parameters use all of them.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10;
constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN;
constexpr uint32_t kTest = VANT_AT_FLAG_TEST;
constexpr uint32_t kSet = VANT_AT_FLAG_SET;
constexpr uint32_t kRead = VANT_AT_FLAG_READ;

// +GPIO offers the test form with no text, and the '+GPIO=?' act row answers it through
// i_test_gpio. +MMAD and +GTCB both list read and plain forms, but only +MMAD has act rows for
// both.
const vant_at_cmd_row k_cmds[] = {
    {"+MMAD", kRead | kPlain, nullptr},
    {"+CBC", kPlain, nullptr},
    {"+MTSM", kTest | kSet | kRead, "(0-3,6-7),(1-255),(0-125),(0-125)"},
    {"+GPIO", kTest | kSet | kRead, nullptr},
    {"+GTFMODE", kTest | kSet | kRead, "(0,1)"},
    {"+GTCBWRITE", kPlain | kTest | kSet, "(0x01-0x0F),(0-2)"},
    {"+GTCB", kRead | kPlain, nullptr},
    {"+GTLADC", kPlain, nullptr},
    {"+GTFUSE", kRead, nullptr},
    {"+GTFWID", kTest | kSet | kRead, nullptr},
    {"+GTNAROPEN", kTest | kSet | kRead, "test"},
    {"+GTOPT", kTest | kSet | kRead, "(0,1)"},
    {"+GTDEBUGCONSOLE", kTest | kSet | kRead, "(0,1)"},
    {"+GTGETCHIPSN", kRead, nullptr},
};

const vant_at_param_spec k_int1[] = {{VANT_DATA_INT32, 0}};
const vant_at_param_spec k_str1[] = {{VANT_DATA_STRING, 0}};
const vant_at_param_spec k_mtsm[] = {
    {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 1}, {VANT_DATA_INT32, 1}, {VANT_DATA_INT32, 1}};
const vant_at_param_spec k_gpio[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 1}};
const vant_at_param_spec k_cbwrite[] = {{VANT_DATA_STRING, 0}, {VANT_DATA_INT32, 0}};
// Both address strings arrive quoted and are stored with the quotes stripped. The count and
// interval follow as integers.
const vant_at_param_spec k_naropen[] = {{VANT_DATA_INT32, 0},
                                        {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP},
                                        {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP},
                                        {VANT_DATA_INT32, 0},
                                        {VANT_DATA_INT32, 0}};
const vant_at_param_spec k_gtset[] = {
    {VANT_DATA_STRING, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};

// Each count matches its spec length, for example 5 for k_naropen and 4 for k_mtsm.
const vant_at_input_param_row k_inputs[] = {
    {"+MTSM=", k_mtsm, 4},         {"+GPIO=", k_gpio, 3},      {"+GTFMODE=", k_int1, 1},
    {"+GTCBWRITE=", k_cbwrite, 2}, {"+GTFWID=", k_str1, 1},    {"+GTNAROPEN=", k_naropen, 5},
    {"+GTSET=", k_gtset, 4},       {"+GTOPT=", k_int1, 1},     {"+GTDEBUGCONSOLE=", k_int1, 1},
};

#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
// Reached by both '+MMAD?' and '+MMAD'. Channel and voltage print at outputs 0 and 1.
ITEMS(i_mmad, {MISC_ACT_GET_ADC, E_MISC_PARAM_ADC_CHANNEL, 0, P0},
      {MISC_ACT_GET_ADC, E_MISC_PARAM_ADC_VOLTAGE, 0, P1});
ITEMS(i_cbc, {MISC_ACT_GET_CBC, E_MISC_PARAM_CBC_STATUS, 0, P0},
      {MISC_ACT_GET_CBC, E_MISC_PARAM_CBC_VOLTAGE, 0, P1});
// The set form stores four inputs and also answers with the temperature element at output 0.
ITEMS(i_set_mtsm, {MISC_ACT_SET_MTSM, E_MISC_PARAM_MTSM_MODE, P0, 0},
      {MISC_ACT_SET_MTSM, E_MISC_PARAM_MTSM_PERIOD, P1, 0},
      {MISC_ACT_SET_MTSM, E_MISC_PARAM_MTSM_LOW, P2, 0},
      {MISC_ACT_SET_MTSM, E_MISC_PARAM_MTSM_HIGH, P3, 0},
      {MISC_ACT_SET_MTSM, E_MISC_PARAM_MTSM_TEMP, 0, P0});
// Reads the same four elements back at the same positions the set form wrote them from.
ITEMS(i_get_mtsm, {MISC_ACT_GET_MTSM, E_MISC_PARAM_MTSM_MODE, 0, P0},
      {MISC_ACT_GET_MTSM, E_MISC_PARAM_MTSM_PERIOD, 0, P1},
      {MISC_ACT_GET_MTSM, E_MISC_PARAM_MTSM_LOW, 0, P2},
      {MISC_ACT_GET_MTSM, E_MISC_PARAM_MTSM_HIGH, 0, P3});
// Stores number, mode and value, and answers with the level element at output 0.
ITEMS(i_set_gpio, {MISC_ACT_SET_GPIO, E_MISC_PARAM_GPIO_NUM, P0, 0},
      {MISC_ACT_SET_GPIO, E_MISC_PARAM_GPIO_MODE, P1, 0},
      {MISC_ACT_SET_GPIO, E_MISC_PARAM_GPIO_VALUE, P2, 0},
      {MISC_ACT_SET_GPIO, E_MISC_PARAM_GPIO_LEVEL, 0, P0});
ITEMS(i_test_gpio, {MISC_ACT_TEST_GPIO, E_MISC_PARAM_GPIO_TEST, 0, P0});
ITEMS(i_set_fmode, {MISC_ACT_SET_FMODE, E_MISC_PARAM_FMODE, P0, 0});
ITEMS(i_get_fmode, {MISC_ACT_GET_FMODE, E_MISC_PARAM_FMODE, 0, P0});
// The channel is kept as a string, because the first k_cbwrite spec is a string, even though the
// test text shows a hex range.
ITEMS(i_cbwrite, {MISC_ACT_SET_GTCBWRITE, E_MISC_PARAM_CB_CHANNEL, P0, 0},
      {MISC_ACT_SET_GTCBWRITE, E_MISC_PARAM_CB_FLAG, P1, 0});
ITEMS(i_gtcb, {MISC_ACT_GET_GTCB, E_MISC_PARAM_CB_LIST, 0, P0});
ITEMS(i_gtladc, {MISC_ACT_GTLADC, E_MISC_PARAM_GTLADC, 0, P0});
ITEMS(i_efuse, {MISC_ACT_GET_EFUSE, E_MISC_PARAM_EFUSE, 0, P0});
ITEMS(i_set_fwid, {MISC_ACT_SET_FWID, E_MISC_PARAM_FWID, P0, 0});
ITEMS(i_get_fwid, {MISC_ACT_GET_FWID, E_MISC_PARAM_FWID, 0, P0});
// Each of the five parameters goes to its own element, using bits P0 to P4.
ITEMS(i_set_naropen, {MISC_ACT_SET_RECOVERY, E_MISC_PARAM_RECOVERY_EN, P0, 0},
      {MISC_ACT_SET_RECOVERY, E_MISC_PARAM_RECOVERY_PRI_IP, P1, 0},
      {MISC_ACT_SET_RECOVERY, E_MISC_PARAM_RECOVERY_SEC_IP, P2, 0},
      {MISC_ACT_SET_RECOVERY, E_MISC_PARAM_PING_COUNT, P3, 0},
      {MISC_ACT_SET_RECOVERY, E_MISC_PARAM_PING_INTERVAL, P4, 0});
// All five elements sit on output 0. param_gtnaropen_build, registered for '+GTNAROPEN?' at
// position 0, joins them into one text.
ITEMS(i_get_naropen, {MISC_ACT_GET_RECOVERY, E_MISC_PARAM_RECOVERY_EN, 0, P0},
      {MISC_ACT_GET_RECOVERY, E_MISC_PARAM_RECOVERY_PRI_IP, 0, P0},
      {MISC_ACT_GET_RECOVERY, E_MISC_PARAM_RECOVERY_SEC_IP, 0, P0},
      {MISC_ACT_GET_RECOVERY, E_MISC_PARAM_PING_COUNT, 0, P0},
      {MISC_ACT_GET_RECOVERY, E_MISC_PARAM_PING_INTERVAL, 0, P0});
// A name string plus three integers, matching the four-entry k_gtset spec in k_inputs.
ITEMS(i_set_gtset, {MISC_ACT_SET_GTSET, E_MISC_PARAM_GTSET_NAME, P0, 0},
      {MISC_ACT_SET_GTSET, E_MISC_PARAM_GTSET_VALUE1, P1, 0},
      {MISC_ACT_SET_GTSET, E_MISC_PARAM_GTSET_VALUE2, P2, 0},
      {MISC_ACT_SET_GTSET, E_MISC_PARAM_GTSET_VALUE3, P3, 0});
ITEMS(i_get_gtset, {MISC_ACT_GET_GTSET, E_MISC_PARAM_GTSET_TEXT, 0, P0});
ITEMS(i_set_opt, {MISC_ACT_SET_START_OPT, E_MISC_PARAM_START_OPT, P0, 0});
ITEMS(i_get_opt, {MISC_ACT_GET_START_OPT, E_MISC_PARAM_START_OPT, 0, P0});
ITEMS(i_set_console, {MISC_ACT_SET_DEBUGCONSOLE, E_MISC_PARAM_DEBUG_CONSOLE, P0, 0});
ITEMS(i_get_console, {MISC_ACT_GET_DEBUGCONSOLE, E_MISC_PARAM_DEBUG_CONSOLE, 0, P0});
ITEMS(i_chipsn, {MISC_ACT_GET_CHIPSN, E_MISC_PARAM_CHIPSN, 0, P0});
#undef ITEMS

#define GROUP(items) const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
GROUP(i_mmad);
GROUP(i_cbc);
GROUP(i_set_mtsm);
GROUP(i_get_mtsm);
GROUP(i_set_gpio);
GROUP(i_test_gpio);
GROUP(i_set_fmode);
GROUP(i_get_fmode);
GROUP(i_cbwrite);
GROUP(i_gtcb);
GROUP(i_gtladc);
GROUP(i_efuse);
GROUP(i_set_fwid);
GROUP(i_get_fwid);
GROUP(i_set_naropen);
GROUP(i_get_naropen);
GROUP(i_set_gtset);
GROUP(i_get_gtset);
GROUP(i_set_opt);
GROUP(i_get_opt);
GROUP(i_set_console);
GROUP(i_get_console);
GROUP(i_chipsn);
#undef GROUP

#define ROW(key, items) {key, g_##items, 1}
const vant_at_act_info_row k_acts[] = {
    ROW("+MMAD?", i_mmad),           ROW("+MMAD", i_mmad),
    ROW("+CBC", i_cbc),              ROW("+MTSM=", i_set_mtsm),
    ROW("+MTSM?", i_get_mtsm),       ROW("+GPIO=", i_set_gpio),
    ROW("+GPIO=?", i_test_gpio),     ROW("+GTFMODE=", i_set_fmode),
    ROW("+GTFMODE?", i_get_fmode),   ROW("+GTCBWRITE=", i_cbwrite),
    ROW("+GTCB?", i_gtcb),           ROW("+GTLADC", i_gtladc),
    ROW("+GTFUSE?", i_efuse),        ROW("+GTFWID=", i_set_fwid),
    ROW("+GTFWID?", i_get_fwid),     ROW("+GTNAROPEN=", i_set_naropen),
    ROW("+GTNAROPEN?", i_get_naropen), ROW("+GTSET=", i_set_gtset),
    ROW("+GTSET?", i_get_gtset),     ROW("+GTOPT=", i_set_opt),
    ROW("+GTOPT?", i_get_opt),       ROW("+GTDEBUGCONSOLE=", i_set_console),
    ROW("+GTDEBUGCONSOLE?", i_get_console), ROW("+GTGETCHIPSN?", i_chipsn),
};
#undef ROW

// Only '+GTNAROPEN?' has a builder in this module.
const vant_at_output_build_entry o_naropen[] = {{0, param_gtnaropen_build}};
const vant_at_output_build_row k_outputs[] = {{"+GTNAROPEN?", o_naropen, 1}};

// Strings printed bare. The answers' own elements are registered here once, with the tables,
// rather than by the acts on the module thread while the AT thread reads the registry.
const uint32_t k_unquoted[] = {E_MISC_PARAM_GPIO_TEST, E_MISC_PARAM_CB_LIST, E_MISC_PARAM_GTLADC,
                               E_MISC_PARAM_EFUSE,     E_MISC_PARAM_FWID,    E_MISC_PARAM_GTSET_TEXT,
                               E_MISC_PARAM_CHIPSN};

}  // namespace

// Returns null when the line or any needed element is missing. A failed allocation aborts instead,
// so null never means out of memory. State 0 yields '0' without reading the other elements. State
// 1 with strings a and b, count 4 and interval 10 yields '1,a,b,4,10'.
char *param_gtnaropen_build(vant_data_object *line, int32_t pos, const char *key, int32_t *status)
{
  (void)pos;
  (void)key;
  (void)status;
  if (!line)
    return nullptr;
  int32_t state = 0, count = 0, interval = 0;
  if (vant_data_object_get_item_int32_byid(line, E_MISC_PARAM_RECOVERY_EN, &state) != 0)
    return nullptr;
  std::string text;
  if (state == 0) {
    text = "0";
  } else {
    const char *pri = vant_data_object_get_item_str_byid(line, E_MISC_PARAM_RECOVERY_PRI_IP);
    const char *sec = vant_data_object_get_item_str_byid(line, E_MISC_PARAM_RECOVERY_SEC_IP);
    if (!pri || !sec || vant_data_object_get_item_int32_byid(line, E_MISC_PARAM_PING_COUNT, &count) != 0 ||
        vant_data_object_get_item_int32_byid(line, E_MISC_PARAM_PING_INTERVAL, &interval) != 0)
      return nullptr;
    // snprintf cuts the text at 1023 characters if the two strings are very long.
    char buf[1024];
    snprintf(buf, sizeof buf, "%d,%s,%s,%d,%d", state, pri, sec, count, interval);
    text = buf;
  }
  // The buffer is sized for the text plus its NUL and comes from malloc, so the caller releases it
  // with free.
  char *out = static_cast<char *>(malloc(text.size() + 1));
  if (!out) {
    fprintf(stderr, "%s, line: %d\n", "vant-app-msg/msg-at/at-modules/vant_misc_at_info.c", __LINE__);
    abort();
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

int vant_misc_at_info_init(void)
{
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs), k_acts,
                         vant_at_count_of(k_acts));
  int rc = 0;
  // Each call overwrites rc, so rc ends up holding the result for the last element,
  // E_MISC_PARAM_CHIPSN.
  for (uint32_t element : k_unquoted)
    rc = vant_at_reg_string_param_unquoted_output(M, static_cast<int32_t>(element));
  int out = vant_at_cmd_reg_output_build_func(k_outputs, vant_at_count_of(k_outputs));
  // An error from the builder registration takes precedence; otherwise the last unquoted
  // registration's result is returned. The result of the table registration is not part of the
  // return value.
  return out != 0 ? out : rc;
}
