// Registry: keys and records from command rows, specs, acts with their inputs and output
// positions, per-command and element builders, compare tables and the checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_act_registry.h"
#include "vant_at_info.h"
#include "vant_at_parser.h"
#include "vant_data_find.h"

namespace {

// The registry lives as long as the process: every test uses keys of its own.
constexpr uint32_t kMod = 26;     // has an element table of 6
// No element table is ever registered for this module, so builder and compare registrations naming
// it fail with VANT_AT_REG_BAD_TABLE and act checks skip it.
constexpr uint32_t kNoTable = 29; // never registers one

// Module 26 is 0x1a, so these ids have indices 0 to 5. Index 6 or 9 is out of range for this
// table.
const vant_data_ele_info k_elements[] = {
    {0x1a0000, VANT_DATA_INT32, 0},  {0x1a0001, VANT_DATA_INT32, 0},
    {0x1a0002, VANT_DATA_STRING, 0}, {0x1a0003, VANT_DATA_INT32, 0},
    {0x1a0004, VANT_DATA_STRING, 0}, {0x1a0005, VANT_DATA_INT32_ARRAY, 0},
};

class AtRegistry : public ::testing::Test {
 protected:
  // This registers the element table once, before any test in the suite, because element builders,
  // compare tables and the checks all need it.
  static void SetUpTestSuite() { ASSERT_EQ(0, vant_module_data_ele_info_register(kMod, k_elements, 6)); }
};

// These builders return none; the tests only compare their addresses.
char *text_builder(vant_data_object *, int32_t, const char *, int32_t *) { return nullptr; }
char *other_builder(vant_data_object *, int32_t, const char *, int32_t *) { return nullptr; }
void *elem_builder(vant_data_object *, int32_t, const char *, int32_t *) { return nullptr; }
void *other_elem_builder(vant_data_object *, int32_t, const char *, int32_t *) { return nullptr; }

TEST_F(AtRegistry, CommandRowMakesOneRecordPerFormBit)
{
  // The rows cover a mixed-case name with all four forms, test text on a row without the test
  // form, and a name that already carries a parameter count.
  static const vant_at_cmd_row rows[] = {
      {"+tRga", VANT_AT_FLAG_FORMS | VANT_AT_FLAG_NO_PREFIX, "(0,1)"},
      {"i8q", VANT_AT_FLAG_PLAIN, "not kept"},
      {"+RGPKG=1", VANT_AT_FLAG_PLAIN | VANT_AT_FLAG_SET, nullptr},
  };
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(rows, 3));
  const struct {
    const char *key;
    uint32_t form;
  } forms[] = {{"+TRGA", 0x1}, {"+TRGA=?", 0x2}, {"+TRGA=", 0x4}, {"+TRGA?", 0x8}};
  for (const auto &f : forms) {
    const vant_at_cmd_reg *r = vant_at_get_cmd_reg(f.key);
    ASSERT_NE(nullptr, r) << f.key;
    EXPECT_STREQ(f.key, r->key);
    EXPECT_EQ(f.form, r->form);
    // Stripping the four form bits leaves only the no-prefix flag.
    EXPECT_EQ(static_cast<uint32_t>(VANT_AT_FLAG_NO_PREFIX), r->flags);
    EXPECT_STREQ("(0,1)", r->test_text) << "every record of a row with the test form";
    EXPECT_EQ(0, r->param_count);
    EXPECT_EQ(0, r->output_count);
    EXPECT_EQ(0, r->act_count);
  }
  EXPECT_EQ(vant_at_get_cmd_reg("+TRGA?"), vant_at_get_cmd_reg("+trga?")) << "keys in any case";
  ASSERT_NE(nullptr, vant_at_get_cmd_reg("I8Q"));
  // The "i8q" row has only the plain form, so its test text is dropped.
  EXPECT_EQ(nullptr, vant_at_get_cmd_reg("I8Q")->test_text);
  EXPECT_NE(nullptr, vant_at_get_cmd_reg("+RGPKG=1"));
  // The set form's suffix is appended to the whole name, even though the name already ends in
  // "=1".
  EXPECT_NE(nullptr, vant_at_get_cmd_reg("+RGPKG=1=")) << "a key the parser never builds";

  // The parser's count key finds the count-specific record when no generic set record exists.
  vant_at_cmd cmd = {};
  strcpy(cmd.key, "+RGPKG=");
  // The lookup tries the primary key "+RGPKG=", which has no record, and then falls back to the
  // count key.
  strcpy(cmd.count_key, "+RGPKG=1");
  EXPECT_EQ(vant_at_get_cmd_reg("+RGPKG=1"), vant_at_get_cmd_info(&cmd));
  strcpy(cmd.count_key, "+RGPKG=2");
  // Neither "+RGPKG=" nor "+RGPKG=2" is registered, so the lookup returns none.
  EXPECT_EQ(nullptr, vant_at_get_cmd_info(&cmd));
}

TEST_F(AtRegistry, FailingRowsAndDuplicateKeysFailAlone)
{
  static const vant_at_cmd_row first[] = {{"+RGB", VANT_AT_FLAG_SET, nullptr}};
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(first, 1));
  // This pointer is kept to prove that the later duplicate does not replace the record.
  const vant_at_cmd_reg *original = vant_at_get_cmd_reg("+RGB=");

  // The null name and the zero-flag row fail. The "+RGB" row creates its plain form, then stops at
  // the already-registered set form. The overall result is 311, while later rows still register.
  static const vant_at_cmd_row second[] = {
      {"+RGC", VANT_AT_FLAG_PLAIN, nullptr},
      {nullptr, VANT_AT_FLAG_PLAIN, nullptr},
      {"+RGZERO", 0, nullptr},
      {"+RGB", VANT_AT_FLAG_PLAIN | VANT_AT_FLAG_SET | VANT_AT_FLAG_READ, nullptr},
      {"+RGE", VANT_AT_FLAG_READ, nullptr},
  };
  EXPECT_EQ(VANT_AT_REG_ROWS_FAILED, vant_at_cmd_reg_cmd(second, 5));
  EXPECT_NE(nullptr, vant_at_get_cmd_reg("+RGC"));
  EXPECT_NE(nullptr, vant_at_get_cmd_reg("+RGB")) << "the form before the duplicate stays";
  EXPECT_EQ(original, vant_at_get_cmd_reg("+RGB="));
  EXPECT_EQ(nullptr, vant_at_get_cmd_reg("+RGB?")) << "forms after the duplicate are not made";
  EXPECT_NE(nullptr, vant_at_get_cmd_reg("+RGE?")) << "later rows still register";
  // A null table is refused as a whole with 3.
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_cmd(nullptr, 1));
}

TEST_F(AtRegistry, InputRowsAttachOnceToKnownKeys)
{
  static const vant_at_cmd_row rows[] = {{"+RGIN", VANT_AT_FLAG_SET, nullptr}};
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(rows, 1));
  // Attribute 0x8 is VANT_AT_PARAM_QUOTED_STRIP.
  static const vant_at_param_spec specs[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_STRING, 0x8}};
  static const vant_at_param_spec other[] = {{VANT_DATA_STRING, 0}};
  // The key is given in lower case and still finds the upper-case record.
  static const vant_at_input_param_row ok[] = {{"+rgin=", specs, 2}};
  ASSERT_EQ(0, vant_at_cmd_reg_input_param(ok, 1));

  static const vant_at_input_param_row bad[] = {
      {"+RGIN=", other, 1},     // already has specs
      {"+RGNONE=", other, 1},   // not registered
  };
  // Input rows that fail one by one give -1, not the 311 that command rows give.
  EXPECT_EQ(-1, vant_at_cmd_reg_input_param(bad, 2));
  static const vant_at_input_param_row malformed[] = {{"+RGIN=", nullptr, 1}};
  // Null specs are refused before anything is applied, so the record keeps the first specs.
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_input_param(malformed, 1));
  const vant_at_cmd_reg *r = vant_at_get_cmd_reg("+RGIN=");
  EXPECT_EQ(2, r->param_count);
  EXPECT_EQ(specs, r->param_specs);
}

TEST_F(AtRegistry, ActRowsMakeNodesInputsAndPositions)
{
  static const vant_at_cmd_row rows[] = {{"+RGACT", VANT_AT_FLAG_SET, nullptr},
                                         {"+RGGAP", VANT_AT_FLAG_READ, nullptr}};
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(rows, 2));
  // Act 0x1a0000 gets two inputs from its first two items. Mask 0x80000008 means parameter 3 and
  // every later one. The third item has only output mask 0x2, which is position 1.
  static const vant_at_act_item items[] = {
      {0x1a0000, 0x1a0000, 0x1, 0x1},
      {0x1a0000, 0x1a0001, 0x80000008, 0},
      {0x1a0001, 0x1a0002, 0, 0x2},
  };
  static const vant_at_act_item gap[] = {{0x1a0002, 0x1a0003, 0, 0x5}};
  static const vant_at_act_group groups[] = {{kMod, items, 3}};
  static const vant_at_act_group gap_group[] = {{kMod, gap, 1}};
  static const vant_at_act_info_row acts[] = {{"+RGACT=", groups, 1}, {"+RGGAP?", gap_group, 1}};
  ASSERT_EQ(0, vant_at_cmd_reg_act_info(acts, 2));

  const vant_at_cmd_reg *r = vant_at_get_cmd_reg("+RGACT=");
  // Acts are listed in first-registration order: 0x1a0000, then 0x1a0001.
  ASSERT_EQ(2, r->act_count);
  EXPECT_EQ(0x1a0000u, r->acts[0].act_id);
  ASSERT_EQ(2, r->acts[0].input_count);
  EXPECT_EQ(0x1a0001u, r->acts[0].inputs[1].element_id);
  EXPECT_EQ(0x80000008u, r->acts[0].inputs[1].input_mask);
  EXPECT_EQ(0, r->acts[1].input_count) << "an output-only act is still sent";
  // The output masks 0x1 and 0x2 have highest bit 1, so there are 2 positions.
  ASSERT_EQ(2, r->output_count);
  ASSERT_EQ(1, r->outputs[1].source_count);
  EXPECT_EQ(0x1a0001u, r->outputs[1].sources[0].act_id);
  EXPECT_EQ(0x1a0002u, r->outputs[1].sources[0].element_id);

  const vant_at_cmd_reg *g = vant_at_get_cmd_reg("+RGGAP?");
  // Mask 0x5 sets bits 0 and 2, giving 3 positions with nothing at position 1.
  ASSERT_EQ(3, g->output_count);
  EXPECT_EQ(0, g->outputs[1].source_count) << "position 1 has no source";
  EXPECT_EQ(1, g->outputs[2].source_count);

  // A repeated source is ignored; an act that already has inputs, an item with both masks 0 and
  // an unknown key fail their rows; the other rows still register.
  static const vant_at_act_item again[] = {{0x1a0002, 0x1a0003, 0, 0x4}, {0x1a0003, 0x1a0000, 0, 0x8}};
  static const vant_at_act_item held[] = {{0x1a0000, 0x1a0003, 0x1, 0}};
  static const vant_at_act_item empty[] = {{0x1a0004, 0x1a0003, 0, 0}};
  static const vant_at_act_group again_g[] = {{kMod, again, 2}};
  static const vant_at_act_group held_g[] = {{kMod, held, 1}};
  static const vant_at_act_group empty_g[] = {{kMod, empty, 1}};
  static const vant_at_act_info_row more[] = {
      {"+RGACT=", held_g, 1},
      {"+RGNONE?", again_g, 1},
      {"+RGGAP?", empty_g, 1},
      {"+RGGAP?", again_g, 1},
  };
  // Some rows fail (the act with inputs, the unknown key, the all-zero item), so the call reports
  // -1 even though the last row registered.
  EXPECT_EQ(-1, vant_at_cmd_reg_act_info(more, 4));
  EXPECT_EQ(2, r->act_count);
  EXPECT_EQ(2, r->acts[0].input_count);
  EXPECT_EQ(1, g->outputs[2].source_count);
  EXPECT_EQ(4, g->output_count) << "the last row grew the positions";
  EXPECT_EQ(2, g->act_count);
}

TEST_F(AtRegistry, OutputBuilderRowsNeedAnExistingPosition)
{
  static const vant_at_cmd_row rows[] = {{"+RGOUT", VANT_AT_FLAG_READ, nullptr}};
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(rows, 1));
  // Mask 0x3 gives positions 0 and 1, so the output count is 2.
  static const vant_at_act_item items[] = {{0x1a0000, 0x1a0000, 0, 0x3}};
  static const vant_at_act_group groups[] = {{kMod, items, 1}};
  static const vant_at_act_info_row acts[] = {{"+RGOUT?", groups, 1}};
  ASSERT_EQ(0, vant_at_cmd_reg_act_info(acts, 1));

  // Position 2 is past the end, so the whole row is refused and entry 0 is not applied either.
  static const vant_at_output_build_entry past_end[] = {{0, text_builder}, {2, text_builder}};
  static const vant_at_output_build_entry negative[] = {{-1, text_builder}};
  static const vant_at_output_build_row bad[] = {{"+RGOUT?", past_end, 2}};
  static const vant_at_output_build_row bad_neg[] = {{"+RGOUT?", negative, 1}};
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_output_build_func(bad, 1));
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_output_build_func(bad_neg, 1));
  const vant_at_cmd_reg *r = vant_at_get_cmd_reg("+RGOUT?");
  EXPECT_EQ(nullptr, r->outputs[0].fn) << "no entry of a refused row is applied";

  // Both entries target position 1, and the later one is kept.
  static const vant_at_output_build_entry ok[] = {{1, text_builder}, {1, other_builder}};
  static const vant_at_output_build_row good[] = {{"+RGOUT?", ok, 2}};
  EXPECT_EQ(0, vant_at_cmd_reg_output_build_func(good, 1));
  EXPECT_EQ(other_builder, r->outputs[1].fn) << "a later entry for the slot replaces";
}

TEST_F(AtRegistry, ElementBuildersAndCompareTablesKeepTheFirstRegistration)
{
  static const vant_at_param_build_row rows[] = {{0x1a0001, elem_builder}};
  static const vant_at_param_build_row second[] = {{0x1a0001, other_elem_builder}};
  // Element 0x1a0006 has index 6, which is not below 6. That rejects the row and also the valid
  // 0x1a0003 with it.
  static const vant_at_param_build_row beyond[] = {{0x1a0003, elem_builder}, {0x1a0006, elem_builder}};
  EXPECT_EQ(0, vant_at_cmd_reg_param_build_func(VANT_AT_DIR_INPUT, kMod, rows, 1));
  EXPECT_EQ(0, vant_at_cmd_reg_param_build_func(VANT_AT_DIR_INPUT, kMod, second, 1));
  EXPECT_EQ(elem_builder, vant_at_get_param_build_func(0, kMod, 0x1a0001)->fn);
  EXPECT_EQ(nullptr, vant_at_get_param_build_func(1, kMod, 0x1a0001)) << "per direction";
  EXPECT_EQ(nullptr, vant_at_get_param_build_func(2, kMod, 0x1a0001));
  // 0x1b0001 reaches slot 1, but its full id differs from the stored row's.
  EXPECT_EQ(nullptr, vant_at_get_param_build_func(0, kMod, 0x1b0001)) << "the full id counts";

  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_param_build_func(0, kMod, beyond, 2));
  EXPECT_EQ(nullptr, vant_at_get_param_build_func(0, kMod, 0x1a0003)) << "rows are tested first";
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_param_build_func(0, kNoTable, rows, 1));
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_reg_param_build_funcs(2, kMod, rows, 1));
  // The unknown module is refused inside reg_single, which then frees its heap row.
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_reg_string_param_unquoted_output(kNoTable, 0x1d0000));

  EXPECT_EQ(0, vant_at_reg_string_param_unquoted_output(kMod, 0x1a0004));
  // The second call succeeds, but the first row stays in the slot and the new heap row is freed.
  EXPECT_EQ(0, vant_at_reg_string_param_unquoted_output(kMod, 0x1a0004));
  EXPECT_EQ(vant_at_param_string_unquoted_output, vant_at_get_param_build_func(1, kMod, 0x1a0004)->fn);

  // In the output direction, value 0 prints "OFF" and value 1 prints "ON".
  static const vant_at_param_cmp_entry map[] = {{0, "OFF"}, {1, "ON"}};
  static const vant_at_param_cmp_row cmp[] = {{0x1a0003, map, 2}};
  // A row without entries is refused even though its count is positive.
  static const vant_at_param_cmp_row no_entries[] = {{0x1a0000, nullptr, 2}};
  EXPECT_EQ(0, vant_at_cmd_reg_param_cmp_table(VANT_AT_DIR_OUTPUT, kMod, cmp, 1));
  EXPECT_EQ(cmp, vant_at_get_param_cmp_table(1, kMod, 0x1a0003));
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_param_cmp_table(1, kMod, no_entries, 1));
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_param_cmp_table(2, kMod, cmp, 1));
  EXPECT_EQ(VANT_AT_REG_BAD_TABLE, vant_at_cmd_reg_param_cmp_table(1, kNoTable, cmp, 1));
}

TEST_F(AtRegistry, CheckFindsElementsAndParametersOutOfRange)
{
  static const vant_at_cmd_row rows[] = {{"+RGCHK", VANT_AT_FLAG_SET, nullptr},
                                         {"+RGCHE", VANT_AT_FLAG_READ, nullptr},
                                         {"+RGCHN", VANT_AT_FLAG_READ, nullptr}};
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(rows, 3));
  static const vant_at_param_spec one[] = {{VANT_DATA_INT32, 0}};
  static const vant_at_input_param_row inputs[] = {{"+RGCHK=", one, 1}};
  ASSERT_EQ(0, vant_at_cmd_reg_input_param(inputs, 1));
  // Below, ok_item uses parameter 0 of the single spec. bit_item's mask 0x2 names parameter 1,
  // which does not exist. ele_item names element index 9 of 6. no_table names a module without a
  // table.
  static const vant_at_act_item ok_item[] = {{0x1a0000, 0x1a0000, 0x1, 0x1}};
  static const vant_at_act_item bit_item[] = {{0x1a0001, 0x1a0001, 0x2, 0}};
  static const vant_at_act_item ele_item[] = {{0x1a0000, 0x1a0009, 0, 0x1}};
  static const vant_at_act_item no_table[] = {{0x1d0000, 0x1d0009, 0x7, 0x1}};
  static const vant_at_act_group ok_g[] = {{kMod, ok_item, 1}};
  static const vant_at_act_group bit_g[] = {{kMod, bit_item, 1}};
  static const vant_at_act_group ele_g[] = {{kMod, ele_item, 1}};
  static const vant_at_act_group none_g[] = {{kNoTable, no_table, 1}};
  static const vant_at_act_info_row acts[] = {{"+RGCHK=", ok_g, 1}, {"+RGCHE?", ele_g, 1},
                                              {"+RGCHN?", none_g, 1}};
  ASSERT_EQ(0, vant_at_cmd_reg_act_info(acts, 3));
  EXPECT_EQ(0, vant_at_cmd_check_reg(vant_at_get_cmd_reg("+RGCHK=")));
  EXPECT_EQ(-1, vant_at_cmd_check_reg(vant_at_get_cmd_reg("+RGCHE?"))) << "element 9 of 6";
  // Acts of a module without an element table are not checked.
  EXPECT_EQ(0, vant_at_cmd_check_reg(vant_at_get_cmd_reg("+RGCHN?"))) << "module without table skipped";

  static const vant_at_act_info_row more[] = {{"+RGCHK=", bit_g, 1}};
  // Registration accepts the out-of-range parameter bit; only the check reports it.
  ASSERT_EQ(0, vant_at_cmd_reg_act_info(more, 1));
  EXPECT_EQ(-1, vant_at_cmd_check_reg(vant_at_get_cmd_reg("+RGCHK="))) << "parameter 1 of 1";
  // The check over all records fails once any record fails.
  EXPECT_EQ(-1, vant_at_cmd_check_all_reg());
}

// The ready-made builders read the parameter or line object by slot and by id.
TEST_F(AtRegistry, ReadyMadeBuilders)
{
  // The slots fill in add order: integer 7, string "a", integer -3, then string "b c" under id
  // 0x1a0004.
  vant_data_object *obj = vant_new_data_object(4, nullptr);
  vant_data_object_add_item_int32(obj, 0, 7);
  vant_data_object_add_item_str(obj, 0, "a");
  vant_data_object_add_item_int32(obj, 0, -3);
  vant_data_object_add_item_str(obj, 0x1a0004, "b c");

  // The strings are skipped, so the integers come out in slot order: 7, then -3.
  auto *ints = static_cast<vant_data_int32_array *>(vant_at_param_int_list_build(obj, 0, "", nullptr));
  ASSERT_NE(nullptr, ints);
  ASSERT_EQ(2, ints->count);
  EXPECT_EQ(7, ints->values[0]);
  EXPECT_EQ(-3, ints->values[1]);
  // The cloned array is released through the value-ops table for its type.
  vant_data_value_ops[VANT_DATA_INT32_ARRAY].release(ints);

  auto *strs = static_cast<vant_data_str_array *>(vant_at_param_string_list_build(obj, 0, "", nullptr));
  ASSERT_NE(nullptr, strs);
  ASSERT_EQ(2, strs->count);
  EXPECT_STREQ("a", strs->strs[0]);
  EXPECT_STREQ("b c", strs->strs[1]);
  vant_data_value_ops[VANT_DATA_STR_ARRAY].release(strs);

  // The item is found by its id, not by slot.
  auto *text = static_cast<char *>(vant_at_param_string_unquoted_output(obj, 0x1a0004, "", nullptr));
  EXPECT_STREQ("b c", text);
  free(text);
  // No item carries id 0x1a0001, so the builder returns none.
  EXPECT_EQ(nullptr, vant_at_param_string_unquoted_output(obj, 0x1a0001, "", nullptr));
  vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);

  vant_data_object *none = vant_new_data_object(1, nullptr);
  vant_data_object_add_item_str(none, 0, "x");
  // An object holding only a string, and a null object, both yield none.
  EXPECT_EQ(nullptr, vant_at_param_int_list_build(none, 0, "", nullptr));
  EXPECT_EQ(nullptr, vant_at_param_int_list_build(nullptr, 0, "", nullptr));
  vant_data_destroy(VANT_DATA_KIND_OBJECT, none);
}

}  // namespace
