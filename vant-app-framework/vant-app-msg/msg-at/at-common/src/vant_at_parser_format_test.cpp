// Formatter and response buffer: information lines from act responses, builders and compare
// tables, final and error result texts in every mode, data mode, the length limit and the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_at_test_util.h"

using at_test::Ele;
using at_test::num;
using at_test::Parsed;
using at_test::respond;
using at_test::str;
using at_test::text_of;

namespace {

constexpr uint32_t kMod = 23;
// Six elements of module kMod; the low 16 bits of each id index this table.
const vant_data_ele_info k_elements[] = {
    {0x170000, VANT_DATA_INT32, 0}, {0x170001, VANT_DATA_INT32, 0}, {0x170002, VANT_DATA_STRING, 0},
    {0x170003, VANT_DATA_INT32, 0}, {0x170004, VANT_DATA_STRING, 0}, {0x170005, VANT_DATA_INT32, 0},
};

// +TFN prints its lines without the "+TFN: " prefix, and "(0,1)" is what the test form of +TFT
// answers.
const vant_at_cmd_row k_cmds[] = {
    {"+TFL", VANT_AT_FLAG_READ, nullptr},
    {"+TFG", VANT_AT_FLAG_READ, nullptr},
    {"+TFN", VANT_AT_FLAG_READ | VANT_AT_FLAG_NO_PREFIX, nullptr},
    {"+TFT", VANT_AT_FLAG_PLAIN | VANT_AT_FLAG_TEST, "(0,1)"},
    {"+TFB", VANT_AT_FLAG_READ | VANT_AT_FLAG_SET, nullptr},
    {"+TFC", VANT_AT_FLAG_READ, nullptr},
};
const vant_at_param_spec k_int[] = {{VANT_DATA_INT32, 0}};
const vant_at_input_param_row k_inputs[] = {{"+TFB=", k_int, 1}};
// +TFL: two positions; +TFG: three; +TFN: one, no prefix; +TFB: builders; +TFC: compare, unquoted.
const vant_at_act_item k_tfl[] = {{0x170000, 0x170000, 0, 0x1}, {0x170000, 0x170001, 0, 0x2}};
const vant_at_act_item k_tfg[] = {
    {0x170000, 0x170000, 0, 0x1}, {0x170000, 0x170001, 0, 0x2}, {0x170000, 0x170005, 0, 0x4}};
const vant_at_act_item k_tfn[] = {{0x170000, 0x170000, 0, 0x1}};
const vant_at_act_item k_tfb[] = {{0x170001, 0x170000, 0x1, 0x1}, {0x170001, 0x170002, 0, 0x2}};
const vant_at_act_item k_tfc[] = {
    {0x170002, 0x170003, 0, 0x1}, {0x170002, 0x170004, 0, 0x2}, {0x170002, 0x170002, 0, 0x4}};
const vant_at_act_group k_tfl_g[] = {{kMod, k_tfl, 2}};
const vant_at_act_group k_tfg_g[] = {{kMod, k_tfg, 3}};
const vant_at_act_group k_tfn_g[] = {{kMod, k_tfn, 1}};
const vant_at_act_group k_tfb_g[] = {{kMod, k_tfb, 2}};
const vant_at_act_group k_tfc_g[] = {{kMod, k_tfc, 3}};
const vant_at_act_info_row k_acts[] = {
    {"+TFL?", k_tfl_g, 1}, {"+TFG?", k_tfg_g, 1}, {"+TFN?", k_tfn_g, 1},
    {"+TFB?", k_tfb_g, 1}, {"+TFB=", k_tfb_g, 1}, {"+TFC?", k_tfc_g, 1},
};

// Position 0 of +TFB: the raw form with an embedded NUL, or a failure, by the value it is given.
char *raw_builder(vant_data_object *line, int32_t, const char *, int32_t *status)
{
  // Driven by element 0x170000. 9 fails with status 1, making the answer rc=305. 8 returns 25000
  // characters to overflow the buffer. Any other value returns raw text whose 0xE6 byte the
  // formatter turns into NUL.
  int32_t v = 0;
  vant_data_object_get_item_int32_byid(line, 0x170000, &v);
  if (v == 9) {
    *status = 1;
    return nullptr;
  }
  if (v == 8)
    return strdup(std::string(25000, 'x').c_str());
  *status = 3;
  return strdup("A\xE6" "B");
}
// Entry 0 puts raw_builder on position 0 of both +TFB forms.
const vant_at_output_build_entry k_raw[] = {{0, raw_builder}};
const vant_at_output_build_row k_out_rows[] = {{"+TFB?", k_raw, 1}, {"+TFB=", k_raw, 1}};

// Output element builder of 0x170002: fails for "bad".
void *string_builder(vant_data_object *line, int32_t id, const char *, int32_t *status)
{
  // Any nonzero status, here 5, makes the formatter fail with 307; otherwise the value is wrapped
  // in angle brackets.
  const char *s = vant_data_object_get_item_str_byid(line, static_cast<uint32_t>(id));
  if (s && strcmp(s, "bad") == 0)
    *status = 5;
  return s ? strdup((std::string("<") + s + ">").c_str()) : nullptr;
}
const vant_at_param_build_row k_elem_builders[] = {{0x170002, string_builder}};
// Element 0x170003 prints 0 as SLEEP_MEM and 1 as SLEEP_OFF; any other value prints nothing.
const vant_at_param_cmp_entry k_states[] = {{0, "SLEEP_MEM"}, {1, "SLEEP_OFF"}};
const vant_at_param_cmp_row k_cmp[] = {{0x170003, k_states, 2}};

class AtFormat : public ::testing::Test {
 protected:
  // Registrations are made once for the suite and stay in place for every test below.
  static void SetUpTestSuite()
  {
    ASSERT_EQ(0, vant_module_data_ele_info_register(kMod, k_elements, 6));
    ASSERT_EQ(0, vant_at_cmd_reg_cmd(k_cmds, sizeof k_cmds / sizeof k_cmds[0]));
    ASSERT_EQ(0, vant_at_cmd_reg_input_param(k_inputs, 1));
    ASSERT_EQ(0, vant_at_cmd_reg_act_info(k_acts, sizeof k_acts / sizeof k_acts[0]));
    ASSERT_EQ(0, vant_at_cmd_reg_output_build_func(k_out_rows, 2));
    ASSERT_EQ(0, vant_at_cmd_reg_param_build_func(VANT_AT_DIR_OUTPUT, kMod, k_elem_builders, 1));
    ASSERT_EQ(0, vant_at_cmd_reg_param_cmp_table(VANT_AT_DIR_OUTPUT, kMod, k_cmp, 1));
    // 0x170004 strings are printed without quotes, as "abc" is in the +TFC answers.
    ASSERT_EQ(0, vant_at_reg_string_param_unquoted_output(kMod, 0x170004));
  }

  // Formats the line's command with act 0 answering rows; the answer text, or "rc=N".
  static std::string answer(const char *line, const std::vector<std::vector<Ele>> &rows,
                            uint32_t verbose = 1, uint32_t cmee = 0, int32_t error = 0,
                            int32_t cme = -1)
  {
    // Parses the line into a context; rows become act 0's response, and no rows means no act
    // answered.
    Parsed p(line);
    EXPECT_NE(nullptr, p.ctx()) << line;
    if (!p.ctx())
      return "";
    if (!rows.empty())
      respond(p.ctx(), 0, rows);
    // Set after the response, so each case controls the result and the CME code directly.
    p.ctx()->error = error;
    p.ctx()->cme_code = cme;
    vant_at_rsp rsp;
    vant_at_rsp_init(&rsp);
    // Passing no prompt_out keeps data mode off.
    int32_t rc = vant_at_format_answer(p.ctx(), &rsp, nullptr, nullptr, verbose, cmee);
    EXPECT_EQ(nullptr, p.ctx()->cmd) << "the formatter frees the parsed command";
    std::string out = rc == 0 ? text_of(rsp) : "rc=" + std::to_string(rc);
    vant_at_rsp_free(&rsp);
    return out;
  }
};

TEST_F(AtFormat, LinesFromResponseInstances)
{
  // Three response rows give three lines; rows without 0x170001 end after their first value, with
  // no trailing comma.
  EXPECT_EQ("\r\n+TFL: 1,9\r\n+TFL: 2\r\n+TFL: 3\r\n\r\nOK\r\n",
            answer("AT+TFL?\r", {{num(0x170000, 1), num(0x170001, 9)},
                                 {num(0x170000, 2)},
                                 {num(0x170000, 3)}}));
  // Non-verbose: no CRLF before the first line, and the final result is "0\r".
  EXPECT_EQ("+TFL: 1,9\r\n+TFL: 2\r\n0\r",
            answer("AT+TFL?\r", {{num(0x170000, 1), num(0x170001, 9)}, {num(0x170000, 2)}}, 0));
  // An empty middle position keeps its comma; an empty first position leaves the line starting
  // with a comma.
  EXPECT_EQ("\r\n+TFG: 1,,3\r\n\r\nOK\r\n", answer("AT+TFG?\r", {{num(0x170000, 1), num(0x170005, 3)}}));
  EXPECT_EQ("\r\n+TFG: ,2\r\n\r\nOK\r\n", answer("AT+TFG?\r", {{num(0x170001, 2)}}));
  EXPECT_EQ("\r\n+TFG: 1,2\r\n\r\nOK\r\n", answer("AT+TFG?\r", {{num(0x170000, 1), num(0x170001, 2)}}));
  EXPECT_EQ("\r\n1\r\n\r\nOK\r\n", answer("AT+TFN?\r", {{num(0x170000, 1)}}));
  EXPECT_EQ("\r\nOK\r\n", answer("AT+TFL?\r", {})) << "no response, no lines";

  // 150 rows with verbose 1: 100 CRLFs before the lines, one after them and two in "\r\nOK\r\n"
  // make 103. Rows past the hundredth are dropped, so the last line is 99.
  std::vector<std::vector<Ele>> many;
  for (int i = 0; i < 150; i++)
    many.push_back({num(0x170000, i)});
  std::string out = answer("AT+TFN?\r", many);
  size_t lines = 0;
  for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2))
    lines++;
  EXPECT_EQ(100u + 3u, lines) << "100 lines, their end and the final result";
  EXPECT_NE(std::string::npos, out.find("\r\n99\r\n\r\nOK\r\n"));
}

TEST_F(AtFormat, TestTextAndPlainSuccess)
{
  // +TFT has no output positions, so its test form prints the test text, and its plain form only
  // OK.
  EXPECT_EQ("\r\n+TFT: (0,1)\r\n\r\nOK\r\n", answer("AT+TFT=?\r", {}));
  EXPECT_EQ("+TFT: (0,1)\r\n0\r", answer("AT+TFT=?\r", {}, 0));
  EXPECT_EQ("\r\nOK\r\n", answer("AT+TFT\r", {}));
  EXPECT_EQ("0\r", answer("AT+TFT\r", {}, 0));
}

TEST_F(AtFormat, ErrorAnswersInEveryMode)
{
  // Cases cover cmee 0 in both verbose modes, numeric and text CME answers, a CME code of 0, and
  // code -1 with a result the table does not map. They also cover the end row 324 and an absent
  // 999; the last three fall back to the plain text.
  const struct {
    uint32_t verbose, cmee;
    int32_t error, cme;
    const char *text;
  } cases[] = {
      {1, 0, 302, 10, "\r\nERROR\r\n"},
      {0, 0, 302, 10, "4\r"},
      {1, 1, 302, 10, "\r\n+CME ERROR: 10\r\n"},
      {0, 1, 302, 10, "\r\n+CME ERROR: 10\r\n"},
      {1, 2, 302, 10, "\r\n+CME ERROR: SIM not inserted\r\n"},
      {1, 2, 3, 323, "\r\n+CME ERROR: Parameters error\r\n"},
      {1, 1, 3, 0, "\r\n+CME ERROR: 0\r\n"},
      {1, 2, 3, -1, "\r\nERROR\r\n"},
      {0, 1, 3, -1, "4\r"},
      {1, 1, 3, 324, "\r\nERROR\r\n"},
      {1, 1, 3, 999, "\r\nERROR\r\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.text, answer("AT+TFL?\r", {{num(0x170000, 1)}}, c.verbose, c.cmee, c.error, c.cme))
        << c.verbose << " " << c.cmee << " " << c.cme;
}

TEST_F(AtFormat, BuildersAndCompareTables)
{
  // Position 0 comes from raw_builder and position 1 from the element builder. The 23 bytes are 2
  // + 6 for "\r\n+TFB: ", 3 for A, NUL, B, 1 for the comma, 3 for "<s>", 2 for the CRLF and 6 for
  // the final result.
  const std::string raw = answer("AT+TFB?\r", {{num(0x170000, 1), str(0x170002, "s")}});
  EXPECT_EQ(std::string("\r\n+TFB: A\0B,<s>\r\n\r\nOK\r\n", 23), raw) << "0xE6 becomes NUL";
  EXPECT_EQ("rc=305", answer("AT+TFB?\r", {{num(0x170000, 9)}}));
  EXPECT_EQ("rc=307", answer("AT+TFB?\r", {{num(0x170000, 1), str(0x170002, "bad")}}));

  // 1 maps to SLEEP_OFF, "abc" is unquoted and "q" goes through the element builder; in the second
  // case the value 7 has no entry.
  EXPECT_EQ("\r\n+TFC: SLEEP_OFF,abc,<q>\r\n\r\nOK\r\n",
            answer("AT+TFC?\r", {{num(0x170003, 1), str(0x170004, "abc"), str(0x170002, "q")}}));
  EXPECT_EQ("\r\n+TFC: ,abc\r\n\r\nOK\r\n",
            answer("AT+TFC?\r", {{num(0x170003, 7), str(0x170004, "abc")}}))
      << "no equal entry prints nothing, not even the comma";
}

TEST_F(AtFormat, DataModePromptReplacesTheAnswer)
{
  Parsed p("AT+TFL?\r");
  ASSERT_NE(nullptr, p.ctx());
  // The prompt and its timeout sit in the response next to an unrelated element. The answer buffer
  // stays empty, and the prompt is a copy the caller frees.
  respond(p.ctx(), 0, {{str(VANT_AT_ELE_PROMPT, "\r\n> "), num(0x20001, 100), num(VANT_AT_ELE_TIMEOUT, 5)}});
  vant_at_rsp rsp;
  vant_at_rsp_init(&rsp);
  char *prompt = nullptr;
  int32_t timeout = -1;
  EXPECT_EQ(0, vant_at_format_answer(p.ctx(), &rsp, &prompt, &timeout, 1, 0));
  EXPECT_STREQ("\r\n> ", prompt);
  EXPECT_EQ(5, timeout);
  EXPECT_EQ(0, vant_at_rsp_length(&rsp));
  free(prompt);
  vant_at_rsp_free(&rsp);
}

// An answer past the buffer's 20480 characters is cut but still ends with its result code.
TEST_F(AtFormat, CutAnswerKeepsItsFinalResult)
{
  // In both modes the 25000-character line is cut so that its closing CRLF and the final result
  // still fit within VANT_AT_RSP_MAX.
  for (uint32_t verbose : {1u, 0u}) {
    std::string out = answer("AT+TFB?\r", {{num(0x170000, 8)}}, verbose);
    const std::string ok = verbose ? "\r\nOK\r\n" : "0\r";
    EXPECT_EQ(static_cast<size_t>(VANT_AT_RSP_MAX), out.size());
    EXPECT_EQ("xx\r\n" + ok, out.substr(out.size() - 4 - ok.size()));
  }
}

TEST(AtRsp, ChunksLimitAndFrame)
{
  vant_at_rsp rsp;
  vant_at_rsp_init(&rsp);
  // 1000 + 100 characters fill the first chunk to 1024 and spill 76 into a second. With the three
  // bytes of "c\0d" the total is 1103, and vant_at_rsp_add_len keeps the NUL.
  vant_at_rsp_add(&rsp, std::string(1000, 'a').c_str());
  vant_at_rsp_add(&rsp, std::string(100, 'b').c_str());
  vant_at_rsp_add_len(&rsp, "c\0d", 3);
  EXPECT_EQ(2, rsp.count);
  EXPECT_EQ(1024, rsp.lengths[0]);
  EXPECT_EQ(1103, vant_at_rsp_length(&rsp));
  EXPECT_EQ(std::string(1000, 'a') + std::string(100, 'b') + std::string("c\0d", 3), text_of(rsp));

  // The 30000 characters are cut at the limit; the final result still ends the text while the
  // length stays at VANT_AT_RSP_MAX.
  vant_at_rsp_add(&rsp, std::string(30000, 'z').c_str());
  EXPECT_EQ(VANT_AT_RSP_MAX, vant_at_rsp_length(&rsp)) << "the rest is dropped";
  vant_at_rsp_add_final(&rsp, "\r\nOK\r\n");
  EXPECT_EQ(VANT_AT_RSP_MAX, vant_at_rsp_length(&rsp));
  EXPECT_EQ("zz\r\n\r\nOK\r\n", text_of(rsp).substr(VANT_AT_RSP_MAX - 10));
  vant_at_rsp_free(&rsp);
  EXPECT_EQ(0, rsp.count);

  vant_at_rsp_init(&rsp);
  vant_at_rsp_add(&rsp, "\r\nERROR\r\n");
  uint32_t len = 0;
  // 26 bytes: a 16-byte header followed by the 9 text characters and their NUL.
  uint8_t *frame = vant_at_rsp_frame(1, 302, 0x01020304, &rsp, &len);
  const uint8_t header[] = {0xF8, 0xAE, 0x2E, 0x43, 0x2E, 0x01, 1, 0, 10, 0, 0, 0, 4, 3, 2, 1};
  ASSERT_EQ(26u, len);
  EXPECT_EQ(0, memcmp(header, frame, sizeof header));
  EXPECT_EQ(0, memcmp("\r\nERROR\r\n", frame + 16, 10)) << "text and its NUL";
  free(frame);
  vant_at_rsp_free(&rsp);
}

// 275 is found even though its row comes before 273's. 324 is the end row and 8 is absent, so both
// give nullptr. Internal error 0 maps to 0, and 3 maps to no code.
TEST(AtCme, TableLookups)
{
  EXPECT_STREQ("SIM not inserted", vant_get_cme_string(10));
  EXPECT_STREQ("invalid parameter combination", vant_get_cme_string(275));
  EXPECT_STREQ("Parameters error", vant_get_cme_string(323));
  EXPECT_EQ(nullptr, vant_get_cme_string(324));
  EXPECT_EQ(nullptr, vant_get_cme_string(8));
  EXPECT_EQ(0, vant_get_cme_code_by_index(0));
  EXPECT_EQ(-1, vant_get_cme_code_by_index(3));
}

}  // namespace
