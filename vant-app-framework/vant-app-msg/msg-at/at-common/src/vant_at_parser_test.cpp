// Line parser: normalization and lookup keys, the parser's own answers, parameter checks, the
// requests it builds for the acts, and what it logs of secret commands.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_at_test_util.h"
#include "vant_test_log.h"

using at_test::Parsed;
using at_test::Request;

namespace {

// kMod owns the element table and the acts; kNoTable is never given an element table, so an act of
// that module must fail its command.
constexpr uint32_t kMod = 22;
constexpr uint32_t kNoTable = 27;

const vant_data_ele_info k_elements[] = {
    {0x160000, VANT_DATA_INT32, 0},  {0x160001, VANT_DATA_STRING, 0},
    {0x160002, VANT_DATA_INT32_ARRAY, 0}, {0x160003, VANT_DATA_INT32, 0},
    {0x160004, VANT_DATA_STRING, 0}, {0x160005, VANT_DATA_INT32, 0},
};

// Besides ordinary set rows: +TPR is refused in every form, +TPC=2 exists only as a count-key row,
// and +CPIN makes the secret checks meet a registered command.
const vant_at_cmd_row k_cmds[] = {
    {"+TPA", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
    {"+TPQ", VANT_AT_FLAG_SET, nullptr},
    {"+TPS", VANT_AT_FLAG_SET, nullptr},
    {"+TPR", VANT_AT_FLAG_FORMS | VANT_AT_FLAG_REFUSED, nullptr},
    {"+TPV", VANT_AT_FLAG_SET, nullptr},
    {"+TPM", VANT_AT_FLAG_SET, nullptr},
    {"+TPB", VANT_AT_FLAG_SET, nullptr},
    {"+TPX", VANT_AT_FLAG_SET, nullptr},
    {"+TPC=2", VANT_AT_FLAG_PLAIN, nullptr},
    {"+CPIN", VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
};
const vant_at_param_spec k_int_str[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
const vant_at_param_spec k_kept_quotes[] = {{VANT_DATA_STRING, VANT_AT_PARAM_QUOTED}};
const vant_at_param_spec k_plain_str[] = {{VANT_DATA_STRING, 0}};
// A first integer followed by a repeated integer spec, so +TPV= takes any number of integer
// parameters.
const vant_at_param_spec k_int_more[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, VANT_AT_PARAM_REPEAT}};
const vant_at_param_spec k_stripped[] = {{VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
const vant_at_param_spec k_int[] = {{VANT_DATA_INT32, 0}};
const vant_at_param_spec k_two_int[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
const vant_at_param_spec k_two_str[] = {{VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP},
                                        {VANT_DATA_STRING, VANT_AT_PARAM_QUOTED_STRIP}};
// +TPA= has two specs, so a third parameter is refused; +TPC=2 is keyed by its parameter count
// rather than by "=".
const vant_at_input_param_row k_inputs[] = {
    {"+TPA=", k_int_str, 2},     {"+TPQ=", k_kept_quotes, 1}, {"+TPS=", k_plain_str, 1},
    {"+TPV=", k_int_more, 2},    {"+TPM=", k_stripped, 1},    {"+TPB=", k_int, 1},
    {"+TPX=", k_int, 1},         {"+TPC=2", k_two_int, 2},    {"+CPIN=", k_two_str, 2},
};

// As the request test shows, each item names the act, the element and a bit mask of parameters:
// bit 0 is parameter 1, bit 1 parameter 2.
const vant_at_act_item k_tpa[] = {{0x160000, 0x160000, 0x1, 0}, {0x160000, 0x160001, 0x2, 0}};
const vant_at_act_item k_one_string[] = {{0x160001, 0x160001, 0x1, 0}};
const vant_at_act_item k_tpv[] = {
    {0x160002, 0x160002, 0x2 | 0x80000000u, 0},  // parameters 1, 2, 3 ... through the list builder
    {0x160002, 0x160003, 0x80000000u, 0},        // selects nothing
    {0x160002, 0x160004, 0x1, 0},                // an integer for a string element: dropped
    {0x160002, 0x160000, 0x1, 0},                // same type: taken as it is
};
const vant_at_act_item k_tpm[] = {{0x160003, 0x160005, 0x1, 0}};
const vant_at_act_item k_tpb[] = {{0x160004, 0x160003, 0x1, 0}};
// An element of a module that has no registered element table.
const vant_at_act_item k_tpx[] = {{0x1b0000, 0x1b0000, 0x1, 0}};
const vant_at_act_item k_pin[] = {{0x160001, 0x160001, 0x1, 0}, {0x160001, 0x160004, 0x2, 0}};
const vant_at_act_group k_tpa_g[] = {{kMod, k_tpa, 2}};
const vant_at_act_group k_one_string_g[] = {{kMod, k_one_string, 1}};
const vant_at_act_group k_tpv_g[] = {{kMod, k_tpv, 4}};
const vant_at_act_group k_tpm_g[] = {{kMod, k_tpm, 1}};
const vant_at_act_group k_tpb_g[] = {{kMod, k_tpb, 1}};
const vant_at_act_group k_tpx_g[] = {{kNoTable, k_tpx, 1}};
const vant_at_act_group k_pin_g[] = {{kMod, k_pin, 2}};
const vant_at_act_info_row k_acts[] = {
    {"+TPA=", k_tpa_g, 1}, {"+TPQ=", k_one_string_g, 1}, {"+TPS=", k_one_string_g, 1},
    {"+TPV=", k_tpv_g, 1}, {"+TPM=", k_tpm_g, 1},        {"+TPB=", k_tpb_g, 1},
    {"+TPX=", k_tpx_g, 1}, {"+CPIN=", k_pin_g, 1},
};

// Each entry holds a string pointer cast to intptr_t and the number it maps to: a parameter "ME"
// becomes 5.
const vant_at_param_cmp_entry k_storage[] = {{reinterpret_cast<intptr_t>("SM"), reinterpret_cast<const void *>(3)},
                                             {reinterpret_cast<intptr_t>("ME"), reinterpret_cast<const void *>(5)}};
// Only element 0x160005, the one +TPM fills, goes through this table.
const vant_at_param_cmp_row k_cmp[] = {{0x160005, k_storage, 2}};

// 1 fails the command, 2 declines, anything else gives ten times the value.
void *checked_builder(vant_data_object *obj, int32_t, const char *, int32_t *status)
{
  int32_t v = 0;
  // A request without a readable first item also gives null, with no status set.
  if (vant_data_object_get_item_int32(obj, 0, &v) != 0)
    return nullptr;
  if (v == 1 || v == 2) {
    *status = v;
    return nullptr;
  }
  // 4 becomes 40, as the builder test expects.
  auto *out = static_cast<int32_t *>(malloc(sizeof(int32_t)));
  *out = v * 10;
  return out;
}
const vant_at_param_build_row k_builders[] = {{0x160003, checked_builder}};

class AtParser : public ::testing::Test {
 protected:
  // Runs once before the first AtParser test; each registration must return 0, and the tests
  // outside the fixture do not depend on these tables.
  static void SetUpTestSuite()
  {
    ASSERT_EQ(0, vant_module_data_ele_info_register(kMod, k_elements, 6));
    ASSERT_EQ(0, vant_at_cmd_reg_cmd(k_cmds, sizeof k_cmds / sizeof k_cmds[0]));
    ASSERT_EQ(0, vant_at_cmd_reg_input_param(k_inputs, sizeof k_inputs / sizeof k_inputs[0]));
    ASSERT_EQ(0, vant_at_cmd_reg_act_info(k_acts, sizeof k_acts / sizeof k_acts[0]));
    ASSERT_EQ(0, vant_at_reg_int_list_input_param(kMod, 0x160002));
    ASSERT_EQ(0, vant_at_cmd_reg_param_cmp_table(VANT_AT_DIR_INPUT, kMod, k_cmp, 1));
    ASSERT_EQ(0, vant_at_cmd_reg_param_build_func(VANT_AT_DIR_INPUT, kMod, k_builders, 1));
  }
};

// count_key is the key with its parameter count appended, so "AT+COPS=1,2,\"46000\"" gives
// +COPS=3; commas inside quotes do not split, and a line feed ends the parameters.
TEST(AtParserKeys, NormalizationGivesTheLookupKeys)
{
  const struct {
    const char *line;
    int32_t rc;
    const char *key;
    const char *count_key;
    int params;
    int form;
  } cases[] = {
      {"at+cgmr\r", 0, "+CGMR", "", 0, VANT_AT_FORM_PLAIN},
      {"AT + C S Q\r", 0, "+CSQ", "", 0, VANT_AT_FORM_PLAIN},
      {"ATE0\r", 0, "E0", "", 0, VANT_AT_FORM_PLAIN},
      {"\r\nat+x\r\n", 0, "+X", "", 0, VANT_AT_FORM_PLAIN},
      {"AT+CPIN=\"Ab Cd\"\r", 0, "+CPIN=", "+CPIN=1", 1, VANT_AT_FORM_PLAIN},
      {"AT+COPS=1,2,\"46000\"\r", 0, "+COPS=", "+COPS=3", 3, VANT_AT_FORM_PLAIN},
      {"at+x=\"a,b\",1\r", 0, "+X=", "+X=2", 2, VANT_AT_FORM_PLAIN},
      {"AT+X=\r", 0, "+X=", "+X=0", 0, VANT_AT_FORM_PLAIN},
      {"AT+X=1\n,2\r", 0, "+X=", "+X=1", 1, VANT_AT_FORM_PLAIN},
      {"AT+X=?\r", 0, "+X=?", "", 0, VANT_AT_FORM_TEST},
      {"at+x?\r", 0, "+X?", "", 0, VANT_AT_FORM_READ},
      {"AT+X?1\r", 0, "", "", 0, VANT_AT_FORM_READ},  // no key: the modem gets the line
      {"AT+X=1?\r", 0, "+X=1?", "", 0, VANT_AT_FORM_BAD},
      {"AT+X=1", VANT_AT_ERR_NO_END, "", "", 0, VANT_AT_FORM_PLAIN},
      {"AT+X", VANT_AT_ERR_NO_END, "", "", 0, VANT_AT_FORM_PLAIN},
  };
  for (const auto &c : cases) {
    vant_at_cmd cmd = {};
    std::vector<char> line(strlen(c.line) + 1);
    vant_at_cmd_normalize(c.line, line.data(), &cmd);
    EXPECT_EQ(c.rc, vant_at_cmd_abstract_hash_key(line.data(), &cmd)) << c.line;
    EXPECT_STREQ(c.key, cmd.key) << c.line;
    EXPECT_STREQ(c.count_key, cmd.count_key) << c.line;
    // param_count counts what follows "=": "AT+X=" has 0 and "at+x=\"a,b\",1" has 2.
    EXPECT_EQ(c.params, cmd.param_count) << c.line;
    EXPECT_EQ(c.form, cmd.form) << c.line;
  }

  // Blanks and case after "=" stay; names that do not fit are not looked up.
  vant_at_cmd cmd = {};
  char out[64];
  // Before "=" the name is upper-cased and its blanks removed; after it the text keeps its blanks,
  // tabs and case, and the trailing carriage return is dropped.
  vant_at_cmd_normalize("at + x = a B\t\"c D\"\r", out, &cmd);
  EXPECT_STREQ("AT+X= a B\t\"c D\"", out);
  // A 70-character name is refused with VANT_AT_ERR_NOT_HANDLED and leaves the key empty.
  std::string long_name = "AT+" + std::string(70, 'N') + "=1\r";
  std::vector<char> buf(long_name.size() + 1);
  vant_at_cmd_normalize(long_name.c_str(), buf.data(), &cmd);
  EXPECT_EQ(VANT_AT_ERR_NOT_HANDLED, vant_at_cmd_abstract_hash_key(buf.data(), &cmd));
  EXPECT_STREQ("", cmd.key);
}

TEST_F(AtParser, LinesTheParserAnswersItself)
{
  // many is one parameter of 150 ones followed by 150 empty ones, 151 in all; huge carries 70000
  // characters in a single parameter.
  const std::string many = "AT+TPV=" + std::string(150, '1') + std::string(150, ',') + "\r";
  const std::string huge = "AT+TPS=" + std::string(70000, 'x') + "\r";
  const struct {
    std::string line;
    uint32_t verbose;
    const char *text;  // none: a context is built
    int16_t code;
  } cases[] = {
      {"AT\r", 1, "\r\nOK\r\n", 0},
      {"\r\nat", 1, "\r\nOK\r\n", 0},
      {"AT\r", 0, "0\r", 0},
      {"", 1, "\r\nERROR\r\n", 0},
      {"XYZ\r", 1, "\r\nERROR\r\n", 0},
      {"XYZ\r", 0, "4\r", 0},
      {"AT+FOO\r", 1, "\r\nERROR\r\n", 302},
      {"ATQ\r", 1, "\r\nERROR\r\n", 302},
      {"AT+X?1\r", 1, "\r\nERROR\r\n", 302},
      {"AT+TPA?1\r", 0, "4\r", 302},
      {"AT+TPA=1", 1, "\r\nERROR\r\n", 0},
      {"AT+TPA", 1, "\r\nERROR\r\n", 0},
      {"AT+TPR?\r", 1, "\r\nERROR\r\n", 312},
      {"AT+TPR=13\r", 1, "\r\nERROR\r\n", 312},
      {"at+tpr\r", 1, "\r\nERROR\r\n", 312},
      {"AT+TPA=1,\"a\",3\r", 1, "\r\nERROR\r\n", 0},  // three parameters, two specs
      {many, 1, "\r\nERROR\r\n", 0},                  // 151 parameters
      {huge, 1, "\r\nERROR\r\n", 0},                  // longer than 16-bit positions
      {"AT+TPC=1,2\r", 1, nullptr, 0},                // count key; no acts
      {"AT+TPV=1,2,3,4,5,6,7,8,9,10\r", 1, nullptr, 0},
      {"AT+TPA=-12,\"x\"\r", 1, nullptr, 0},
      {"AT+TPA=,\"x\"\r", 1, nullptr, 0},
      {"AT+TPA=1,\r", 1, nullptr, 0},
      {"AT+TPA=1\r", 1, nullptr, 0},
      {"AT+TPA=\r", 1, nullptr, 0},
  };
  for (const auto &c : cases) {
    // Parsed runs the whole line parse; a case without text expects a context, every other case
    // expects no context and the given answer.
    Parsed p(c.line.c_str(), c.verbose);
    if (!c.text) {
      ASSERT_NE(nullptr, p.ctx()) << c.line;
      EXPECT_EQ(0x55u, p.ctx()->cmd->value);
      // A freshly built context carries -1 as cme_code, meaning no CME code is set.
      EXPECT_EQ(-1, p.ctx()->cme_code);
      continue;
    }
    EXPECT_EQ(nullptr, p.ctx()) << c.line;
    // Only the first 40 characters of a line go into a failure message, since huge is 70000 long.
    EXPECT_STREQ(c.text, p.res.text) << c.line.substr(0, 40);
    EXPECT_EQ(c.code, p.res.code) << c.line.substr(0, 40);
  }
}

TEST_F(AtParser, ParameterChecks)
{
  // The registry rows supply the spec attributes that decide quoting; the type under test comes
  // from each case.
  const vant_at_cmd_reg *ints = vant_at_get_cmd_reg("+TPV=");
  const vant_at_cmd_reg *stripped = vant_at_get_cmd_reg("+TPM=");
  const vant_at_cmd_reg *kept = vant_at_get_cmd_reg("+TPQ=");
  const vant_at_cmd_reg *plain = vant_at_get_cmd_reg("+TPS=");
  ASSERT_TRUE(ints && stripped && kept && plain);
  const struct {
    const vant_at_cmd_reg *reg;
    int32_t type;
    const char *text;
    int32_t rc;
    const char *value;  // text form of the value; none for no value
  } cases[] = {
      {ints, VANT_DATA_INT32, "-12", 0, "-12"},
      {ints, VANT_DATA_INT32, "  7\t", 0, "7"},
      {ints, VANT_DATA_INT32, "", 0, nullptr},
      {ints, VANT_DATA_INT32, "2147483647", 0, "2147483647"},
      {ints, VANT_DATA_INT32, "-2147483648", 0, "-2147483648"},
      {ints, VANT_DATA_INT32, "1-2", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT32, "+5", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT32, "-", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT32, "2147483648", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT32, "-2147483649", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT32, "99999999999999999999", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT8, "128", VANT_AT_ERR_NOT_INT, nullptr},
      {ints, VANT_DATA_INT16, "-32768", 0, "-32768"},
      {stripped, VANT_DATA_STRING, " \"Ab Cd\" ", 0, "\"Ab Cd\""},
      {stripped, VANT_DATA_STRING, "\"\"", 0, "\"\""},
      {stripped, VANT_DATA_STRING, "Ab", VANT_AT_ERR_NOT_QUOTED, nullptr},
      {stripped, VANT_DATA_STRING, "\"", VANT_AT_ERR_NOT_QUOTED, nullptr},
      {kept, VANT_DATA_STRING, "\"x\"", 0, "\"\"x\"\""},
      {kept, VANT_DATA_STRING, "x", VANT_AT_ERR_NOT_QUOTED, nullptr},
      {plain, VANT_DATA_STRING, "a b", 0, "\"a b\""},
      {plain, VANT_DATA_STRING, "\"q\"", 0, "\"\"q\"\""},
  };
  for (const auto &c : cases) {
    // Each case starts from an empty value, so a failed check must leave it empty.
    vant_at_param param = {0, c.type, nullptr};
    EXPECT_EQ(c.rc, vant_at_check_input_param_val(0, c.text, &param, c.reg)) << c.text;
    if (c.value) {
      char *text = vant_data_value_to_string(c.type, param.value);
      EXPECT_STREQ(c.value, text) << c.text;
      free(text);
    } else {
      // Empty integer text is accepted but stores no value.
      EXPECT_EQ(nullptr, param.value) << c.text;
    }
    // Frees whatever the check stored before the next case.
    vant_at_free_params(&param, 1);
  }
}

TEST_F(AtParser, RequestsCarryTheSelectedParameters)
{
  // The blanks around the quoted second parameter are trimmed before its quotes are stripped, so
  // the string element gets Ab Cd.
  Parsed a("AT+TPA=-12, \"Ab Cd\" \r");
  ASSERT_NE(nullptr, a.ctx());
  // Both items name act 0x160000, so they fill one request instead of two.
  ASSERT_EQ(1, a.ctx()->total);
  EXPECT_EQ(kMod, a.ctx()->acts[0].m_id);
  EXPECT_EQ(0x160000u, a.ctx()->acts[0].act_id);
  Request ra(a.ctx(), 0);
  int32_t v = 0;
  EXPECT_EQ(0, vant_data_object_get_item_int32_byid(ra.obj, 0x160000, &v));
  EXPECT_EQ(-12, v);
  EXPECT_STREQ("Ab Cd", vant_data_object_get_item_str_byid(ra.obj, 0x160001));

  // Bits 1 and 31 feed parameters 1.. into one element through its builder; bit 31 alone selects
  // nothing; a parameter whose type differs from the element's is dropped without a builder.
  Parsed v1("AT+TPV=4,5,6,7\r");
  ASSERT_NE(nullptr, v1.ctx());
  Request rv(v1.ctx(), 0);
  ASSERT_EQ(2, rv.count());
  vant_data_int32_array *list = vant_data_object_get_item_int32_array_byid(rv.obj, 0x160002);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(3, list->count);
  EXPECT_EQ(5, list->values[0]);
  EXPECT_EQ(7, list->values[2]);
  EXPECT_EQ(0, vant_data_object_get_item_int32_byid(rv.obj, 0x160000, &v));
  EXPECT_EQ(4, v);

  // A compare table maps the parameter; no entry, no element.
  Parsed m("AT+TPM=\"ME\"\r");
  Request rm(m.ctx(), 0);
  EXPECT_EQ(0, vant_data_object_get_item_int32_byid(rm.obj, 0x160005, &v));
  EXPECT_EQ(5, v);
  // "XX" has no entry, so the act still exists but its request is empty.
  Parsed none("AT+TPM=\"XX\"\r");
  ASSERT_NE(nullptr, none.ctx());
  EXPECT_EQ(0u, none.ctx()->acts[0].req_len) << "an act without elements gets an empty request";
}

TEST_F(AtParser, InputBuilderDecidesOrDeclines)
{
  // The builder returns 40 for 4 and that value is stored.
  Parsed built("AT+TPB=4\r");
  Request rb(built.ctx(), 0);
  int32_t v = 0;
  EXPECT_EQ(0, vant_data_object_get_item_int32_byid(rb.obj, 0x160003, &v));
  EXPECT_EQ(40, v);

  // Status 2 with no value lets the plain conversion of the parameter stand.
  Parsed declined("AT+TPB=2\r");
  Request rd(declined.ctx(), 0);
  EXPECT_EQ(0, vant_data_object_get_item_int32_byid(rd.obj, 0x160003, &v));
  EXPECT_EQ(2, v) << "made as without a builder";

  // Status 1 fails the whole command: no context, plain ERROR text and frame code 0.
  Parsed failed("AT+TPB=1\r");
  EXPECT_EQ(nullptr, failed.ctx());
  EXPECT_STREQ("\r\nERROR\r\n", failed.res.text);
  EXPECT_EQ(0, failed.res.code);

  // Building this act gives -1 because kNoTable has no element table, and the parser answers ERROR
  // with code 0.
  Parsed no_table("AT+TPX=1\r");
  EXPECT_EQ(nullptr, no_table.ctx()) << "an act of a module without element table";
  EXPECT_EQ(0, no_table.res.code);
}

// The name is kept as sent and "=" plus *** replaces the parameters; read, test and bare forms and
// non-secret commands come back unchanged.
TEST(AtLogMask, SecretParametersAreHidden)
{
  const struct {
    const char *line;
    const char *logged;
  } cases[] = {
      {"AT+CPIN=\"1234\"\r", "AT+CPIN=***"},
      {"at + cpin = 1234", "at + cpin=***"},
      {"AT+CPIN1234\r", "AT+CPIN***"},
      // Quotes in the name: the same row once they are taken away, or a refused spelling of it.
      {"AT+\"CPIN\"=\"739146\"", "AT+\"CPIN\"=***"},
      {"AT+CP\"IN\"=\"739146\"", "AT+CP\"IN\"=***"},
      {"AT\"+CPIN\"=739146", "AT\"+CPIN\"=***"},
      {"AT+\"cp\"\"in\" = 739146", "AT+\"cp\"\"in\"=***"},
      {"AT+\"CPIN739146\"", "AT+\"CPIN***"},
      {"AT+\"CPIN\"R=\"SIM PIN\"", "AT+\"CPIN\"R=***"},
      {"AT+\"CPIN\"?", "AT+\"CPIN\"?"},
      {"AT+CPINR=\"SIM PIN\"", "AT+CPINR=***"},
      {"AT+CPWD=\"SC\",\"1\",\"2\"", "AT+CPWD=***"},
      {"AT+CLCK=\"SC\",1,\"1\"", "AT+CLCK=***"},
      {"AT+GTFTIDAUTH=\"abc\"", "AT+GTFTIDAUTH=***"},
      {"AT+gtsn=1,\"x\"", "AT+gtsn=***"},
      {"+CPIN=2", "+CPIN=***"},
      {"AT+CPIN?\r", "AT+CPIN?\r"},
      {"AT+CPIN=?", "AT+CPIN=?"},
      {"+CPIN=", "+CPIN="},
      {"AT+CSQ\r", "AT+CSQ\r"},
      {"AT+CMGS=\"1234\"", "AT+CMGS=\"1234\""},
  };
  for (const auto &c : cases) {
    char buf[64];
    EXPECT_STREQ(c.logged, vant_at_log_mask(c.line, buf, sizeof buf)) << c.line;
  }
}

// Every level is logged while a secret command goes through parser and formatter, and while
// malformed or unknown secret lines are refused: no PIN reaches the log.
TEST_F(AtParser, SecretsNeverReachTheLog)
{
  // vant_test_log collects the log lines written while it lives; the checks below read them.
  vant_test_log log;
  {
    Parsed pin("at+cpin=\"1357\",\"2468\"\r");
    ASSERT_NE(nullptr, pin.ctx());
    Request r(pin.ctx(), 0);
    EXPECT_STREQ("1357", vant_data_object_get_item_str_byid(r.obj, 0x160001));
    // An error on the secret command makes the formatter build an error answer in CMEE mode 2,
    // another place where the key and values could be logged.
    pin.ctx()->error = 16;
    vant_at_rsp rsp;
    vant_at_rsp_init(&rsp);
    vant_at_format_answer(pin.ctx(), &rsp, nullptr, nullptr, 1, 2);
    vant_at_rsp_free(&rsp);
  }
  // Each line must be refused, whether by a missing end, an unquoted parameter, a bad form, an
  // unknown name or a name spelled with quotes or blanks.
  for (const char *line : {"AT+CPIN=\"1357\"", "AT+CPIN=1357,\"2468\"\r", "AT+CPIN?1357\r",
                           "AT+CPWD=\"SC\",\"1357\",\"2468\"\r", "AT+CPIN1357\r",
                           "AT+CLCK=\"SC\",1,\"1357\"\r", "AT+\"CPIN\"=\"1357\"\r",
                           "AT+CP\"IN\"=\"1357\"\r", "at+\"cp in\"=1357\r"}) {
    Parsed p(line);
    EXPECT_EQ(nullptr, p.ctx()) << line;
  }
  const std::vector<std::string> logged = log.lines();
  // More than ten lines shows logging was on, so finding no PIN digits means something.
  ASSERT_GT(logged.size(), 10u);
  for (const std::string &l : logged) {
    EXPECT_EQ(std::string::npos, l.find("1357")) << l;
    EXPECT_EQ(std::string::npos, l.find("2468")) << l;
  }
}

}  // namespace
