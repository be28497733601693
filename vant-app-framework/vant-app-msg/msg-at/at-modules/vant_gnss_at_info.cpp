// The positioning module's AT tables.
#include "vant_gnss_at_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_abort.h"
#include "vant_at_info.h"
#include "vant_at_table_reg.h"
#include "vant_data_find.h"
#include "vant_log.h"

namespace {

// Module 24 fills the first field of every act group here and the unquoted-output registration. A
// moves it into the upper 16 bits, so A | 0x15 is 0x180015.
constexpr uint32_t M = 24;
// These are single-bit masks for parameter positions 0 to 2. Item rows put them in the third field
// for set forms and in the fourth for read forms.
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4;
constexpr uint32_t A = M << 16;  // act and element ids: A | n

// Each command row ORs these flags to list the forms it accepts. In this file kBare appears only
// on +GTGPSCERT.
constexpr uint32_t kPlain = VANT_AT_FLAG_PLAIN;
constexpr uint32_t kTest = VANT_AT_FLAG_TEST;
constexpr uint32_t kSet = VANT_AT_FLAG_SET;
constexpr uint32_t kRead = VANT_AT_FLAG_READ;
constexpr uint32_t kBare = VANT_AT_FLAG_NO_PREFIX;

// Each row holds the bare command name, its forms and the test-form text. The +GTGPSCFG text
// embeds CRLF and its own '+GTGPSCFG: ' prefix, so one string gives three test lines.
const vant_at_cmd_row k_cmds[] = {
    {"+GTGPSPOWER", kTest | kSet | kRead, "(0,1)"},
    {"+GTGPS", kPlain | kTest | kSet | kRead, "\"RMC\",\"GGA\",\"GSA\",\"GSV\""},
    {"+GTGPSEPO", kTest | kSet | kRead, "(0-2)"},
    {"+GTAGPSSERV", kTest | kSet | kRead, "(<IP/URL>),(1-65535)"},
    {"+GTGPSCFG", kTest | kSet | kRead, "0,(0-2)\r\n+GTGPSCFG: 2,(0-15)\r\n+GTGPSCFG: 3,(0,1)"},
    {"+GTGPSDELAID", kTest | kSet, "(0-1)"},
    {"+GTGPSCERT", kTest | kSet | kRead | kBare, "(0-1),(1-9)[,(1-2000)]"},
    {"+GTGPSCLN", kTest | kSet | kRead, "(1-3)"},
};

const vant_at_param_spec k_int1[] = {{VANT_DATA_INT32, 0}};
const vant_at_param_spec k_quoted1[] = {{VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
const vant_at_param_spec k_serv[] = {{VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP},
                                     {VANT_DATA_INT32, 0}};
const vant_at_param_spec k_int2[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
const vant_at_param_spec k_cert[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 1}};

// Keys include the '=' of the set form. Each count must equal the length of its spec array, for
// example 2 for k_serv (a quoted string, then an integer).
const vant_at_input_param_row k_inputs[] = {
    {"+GTGPSPOWER=", k_int1, 1}, {"+GTGPS=", k_quoted1, 1},    {"+GTGPSEPO=", k_int1, 1},
    {"+GTAGPSSERV=", k_serv, 2}, {"+GTGPSCFG=", k_int2, 2},    {"+GTGPSDELAID=", k_int1, 1},
    {"+GTGPSCERT=", k_cert, 3},  {"+GTGPSCLN=", k_int1, 1},
};

// Each item names an act, an element, the input-parameter mask and the output-parameter mask.
#define ITEMS(name, ...) const vant_at_act_item name[] = {__VA_ARGS__}
ITEMS(i_power_set, {A | 0x00, A | 0x00, P0, 0});
ITEMS(i_power_get, {A | 0x01, A | 0x00, 0, P0});
// The set form stores parameter 0 in element 0x01. It also answers with element 0x02 at output 0,
// which is the same element the read form prints.
ITEMS(i_gps_set, {A | 0x02, A | 0x01, P0, 0}, {A | 0x02, A | 0x02, 0, P0});
// Both '+GTGPS?' and the plain '+GTGPS' use this group in k_acts. Element 0x02 is registered
// unquoted in init, so its string prints bare.
ITEMS(i_gps_get, {A | 0x02, A | 0x02, 0, P0});
ITEMS(i_epo_set, {A | 0x03, A | 0x03, P0, 0});
ITEMS(i_epo_get, {A | 0x04, A | 0x03, 0, P0});
ITEMS(i_serv_set, {A | 0x05, A | 0x04, P0, 0}, {A | 0x05, A | 0x05, P1, 0});
ITEMS(i_serv_get, {A | 0x06, A | 0x04, 0, P0}, {A | 0x06, A | 0x05, 0, P1});
// Set writes two integers to elements 0x06 and 0x07. The read instead prints string element 0x15,
// which param_gtgpscfg_response_build reformats.
ITEMS(i_cfg_set, {A | 0x07, A | 0x06, P0, 0}, {A | 0x07, A | 0x07, P1, 0});
ITEMS(i_cfg_get, {A | 0x08, A | 0x15, 0, P0});
ITEMS(i_delaid, {A | 0x09, A | 0x0b, P0, 0});
ITEMS(i_cert_set, {A | 0x0a, A | 0x0c, P0, 0}, {A | 0x0a, A | 0x0d, P1, 0},
      {A | 0x0a, A | 0x0e, P2, 0});
// Element 0x0f holds the bit mask that param_gtgpscert_response_build expands into lines.
ITEMS(i_cert_get, {A | 0x0b, A | 0x0f, 0, P0});
ITEMS(i_cln, {A | 0x0e, A | 0x16, P0, 0});
#undef ITEMS

// Each group ties module M to one item array and to its length, computed with sizeof.
#define GROUP(items) const vant_at_act_group g_##items[] = {{M, items, sizeof items / sizeof items[0]}}
GROUP(i_power_set);
GROUP(i_power_get);
GROUP(i_gps_set);
GROUP(i_gps_get);
GROUP(i_epo_set);
GROUP(i_epo_get);
GROUP(i_serv_set);
GROUP(i_serv_get);
GROUP(i_cfg_set);
GROUP(i_cfg_get);
GROUP(i_delaid);
GROUP(i_cert_set);
GROUP(i_cert_get);
GROUP(i_cln);
#undef GROUP

// Each key maps to exactly one group. Unlike k_cmds, these keys carry the form suffix.
#define ROW(key, items) {key, g_##items, 1}
const vant_at_act_info_row k_acts[] = {
    ROW("+GTGPSPOWER=", i_power_set), ROW("+GTGPSPOWER?", i_power_get),
    ROW("+GTGPS=", i_gps_set),        ROW("+GTGPS?", i_gps_get),
    ROW("+GTGPS", i_gps_get),         ROW("+GTGPSEPO=", i_epo_set),
    ROW("+GTGPSEPO?", i_epo_get),     ROW("+GTAGPSSERV=", i_serv_set),
    ROW("+GTAGPSSERV?", i_serv_get),  ROW("+GTGPSCFG=", i_cfg_set),
    ROW("+GTGPSCFG?", i_cfg_get),     ROW("+GTGPSDELAID=", i_delaid),
    ROW("+GTGPSCERT=", i_cert_set),   ROW("+GTGPSCERT?", i_cert_get),
    ROW("+GTGPSCLN=", i_cln),
};
#undef ROW

const vant_at_output_build_entry o_cfg[] = {{0, param_gtgpscfg_response_build}};
const vant_at_output_build_entry o_cert[] = {{0, param_gtgpscert_response_build}};
// Only the two read forms listed here get answers built in code.
const vant_at_output_build_row k_outputs[] = {
    {"+GTGPSCFG?", o_cfg, 1},
    {"+GTGPSCERT?", o_cert, 1},
};

// Copies text and its terminating NUL into a malloc buffer, which the caller releases with free.
// VANT_CHECK_ALLOC handles a failed allocation before the copy.
char *heap_copy(const std::string &text)
{
  auto *out = static_cast<char *>(malloc(text.size() + 1));
  VANT_CHECK_ALLOC(out);
  memcpy(out, text.c_str(), text.size() + 1);
  VANT_LOG(VANT_LOG_DEBUG, "output_str: %s\n", out);
  return out;
}

}  // namespace

// Reads string element A | 0x15 and takes fields 1, 3 and 4, skipping a numeric second field; any
// field not parsed stays 255. For example, '1,0,5,1' gives '\r\n0,1\r\n2,5\r\n3,1', and '1' alone
// gives '\r\n0,1\r\n2,255\r\n3,255'. An empty second field, as in '1,,5,1', ends the scan after
// the first value. pos and key are only logged.
char *param_gtgpscfg_response_build(vant_data_object *line, int32_t pos, const char *key, int32_t *)
{
  VANT_LOG(VANT_LOG_DEBUG, "param_id_or_out_item_index: %d, at_cmd_key:%s\n", pos, key ? key : "");
  const char *text = line ? vant_data_object_get_item_str_byid(line, A | 0x15) : nullptr;
  if (!text) {
    VANT_LOG(VANT_LOG_ERR, "Get CONFIG_VAL_STR from act failed.\n");
    return nullptr;
  }
  // Caps the copy at 63 characters plus NUL, so the scan works on a fixed buffer.
  char copy[64] = {};
  strncpy(copy, text, sizeof copy - 1);
  int a = 255, b = 255, c = 255;
  sscanf(copy, "%d%*[,]%*[0-9]%*[,]%d%*[,]%d", &a, &b, &c);
  char out[96];
  // 96 bytes hold three integers of at most 11 characters each plus the fixed text.
  snprintf(out, sizeof out, "\r\n%d,%d\r\n%d,%d\r\n%d,%d", 0, a, 2, b, 3, c);
  return heap_copy(out);
}

// Reads element A | 0x0f as a mask and emits one line for each set bit from 1 to 9; bit 0 and bits
// above 9 are ignored. Mask 0x0A gives '+GTGPSCERT: 1\r\n+GTGPSCERT: 3'. A mask with none of those
// bits gives an empty but still allocated string. Null means the element was missing.
char *param_gtgpscert_response_build(vant_data_object *line, int32_t, const char *, int32_t *)
{
  int32_t mask = 0;
  if (!line || vant_data_object_get_item_int32_byid(line, A | 0x0f, &mask) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get supl_ver from act failed.\n");
    return nullptr;
  }
  std::string out;
  for (int i = 1; i <= 9; i++)
    if (uint32_t(mask) & (1u << i))
      out += "+GTGPSCERT: " + std::to_string(i) + "\r\n";
  // Drops the CRLF after the last line. The size check skips this for an empty string.
  if (out.size() >= 2)
    out.resize(out.size() - 2);
  return heap_copy(out);
}

void vant_gnss_at_info_init(void)
{
  vant_at_reg_cmd_tables(k_cmds, vant_at_count_of(k_cmds), k_inputs, vant_at_count_of(k_inputs),
                         k_acts, vant_at_count_of(k_acts));
  // Element A | 0x02 (0x180002) is the string printed by both the +GTGPS read and set answers.
  int32_t rc = vant_at_reg_string_param_unquoted_output(M, int32_t(A | 0x02));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "reg_string_param_unquoted_output err: %d\n", rc);
  rc = vant_at_cmd_reg_output_build_func(k_outputs, vant_at_count_of(k_outputs));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "reg_output_build_func err: %d\n", rc);
}
