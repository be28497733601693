/*
 * Checks the search and getter rules on small trees built with the library's add and set calls:
 * the first match decides, by-index counting runs across nesting, collection stops at max, element
 * counts, positional getters, and the exact log lines each path writes. The fixture captures every
 * log call in log_, and each test clears it after building so only the lookups' lines are counted.
 * The DataText tests drive the value text conversions and object_to_string directly, and the test
 * frees every returned text or value with free.
 */
#include "vant_data_find.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vant_data_ops.h"
#include "vant_test_log.h"

namespace {

// Every level is logged while a test runs.
class DataFindTest : public ::testing::Test {
 protected:
  vant_test_log log_;
};

// Two ids used throughout; kA appears as 589825 in the decimal miss messages.
constexpr uint32_t kA = 0x90001;
constexpr uint32_t kB = 0x90002;

// Turns a returned text into a string and frees it; a null text becomes "(none)" so the case
// tables can expect it.
std::string take(char *text)
{
  std::string s = text ? text : "(none)";
  free(text);
  return s;
}

TEST_F(DataFindTest, FirstMatchDecidesAndIndexCountsMatches)
{
  vant_data_object *o = vant_new_data_object(2, nullptr);
  vant_data_object_add_item_str(o, kA, "text");
  vant_data_object_add_item_int32(o, kA, 7);
  log_.clear();

  int32_t v = 0;
  // The first kA element is the string, so the int32 lookup misses even though an int32 kA
  // follows.
  EXPECT_EQ(vant_data_object_get_item_int32_byid(o, kA, &v), -1);
  EXPECT_EQ(log_.count("no find iterm:589825\n"), 1);
  EXPECT_EQ(vant_data_get_item_int32_byid(VANT_DATA_KIND_OBJECT, o, kA, &v), -1);
  // Index 1 is the second kA match, the int32 7; index 0 is the string and misses.
  EXPECT_EQ(vant_data_object_get_item_int32_byidindex(o, kA, 1, &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(vant_data_object_get_item_int32_byidindex(o, kA, 0, &v), -1);
  EXPECT_EQ(log_.count("no find iterm:589825,0 \n"), 1);
  // Both kA elements count, whatever their types.
  EXPECT_EQ(vant_data_get_item_num_byid(VANT_DATA_KIND_OBJECT, o, kA), 2);
  EXPECT_STREQ(vant_data_object_get_item_str_byid(o, kA), "text");
  EXPECT_EQ(vant_data_object_get_item_str_byidindex(o, kA, 1), nullptr);
  EXPECT_EQ(vant_data_object_get_item_str_byid(o, kB), nullptr);
  // A null output gives 3 and writes no log.
  EXPECT_EQ(vant_data_object_get_item_int32_byid(o, kA, nullptr), 3);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);

  // A null object has no positions, so the lookup misses with -1.
  EXPECT_EQ(vant_data_object_get_item_int32_byid(nullptr, kA, &v), -1);
}

// Object {array {A=1, A=2}, A=3, object {B=4.5, A=5}} searched depth first.
class NestedTree : public DataFindTest {
 protected:
  void SetUp() override
  {
    DataFindTest::SetUp();
    // The element array becomes root's first slot, so its kA=1 and kA=2 come before root's own
    // kA=3 in search order.
    vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_ELE, 2);
    vant_data_array_add_item_int32(a, kA, 1);
    vant_data_array_add_item_int32(a, kA, 2);
    vant_data_object *inner = vant_new_data_object(2, nullptr);
    vant_data_object_add_item_double(inner, kB, 4.5);
    vant_data_object_add_item_int32(inner, kA, 5);
    root = vant_new_data_object(3, nullptr);
    vant_data_object_add_item(root, VANT_DATA_KIND_ARRAY, a);
    vant_data_object_add_item_int32(root, kA, 3);
    vant_data_object_add_item(root, VANT_DATA_KIND_OBJECT, inner);
    log_.clear();
  }
  void TearDown() override
  {
    vant_data_destroy(VANT_DATA_KIND_OBJECT, root);
    DataFindTest::TearDown();
  }
  int32_t at(int index)
  {
    // -100 marks a getter that failed without writing.
    int32_t v = -100;
    EXPECT_EQ(vant_data_object_get_item_int32_byidindex(root, kA, index, &v), 0) << index;
    return v;
  }
  vant_data_object *root = nullptr;
};

TEST_F(NestedTree, SearchesInPlaceInPositionOrder)
{
  // Matches are numbered through the array, then root, then the inner object: 1, 2, 3, 5.
  EXPECT_EQ(at(0), 1);
  EXPECT_EQ(at(1), 2);
  EXPECT_EQ(at(2), 3);
  EXPECT_EQ(at(3), 5);
  int32_t v;
  // Only four kA matches exist, so index 4 misses.
  EXPECT_EQ(vant_data_object_get_item_int32_byidindex(root, kA, 4, &v), -1);
  EXPECT_EQ(vant_data_get_item_num_byid(VANT_DATA_KIND_OBJECT, root, kA), 4);

  double d = 0;
  // kB is found only by descending into the inner object.
  EXPECT_EQ(vant_data_object_get_item_double_byid(root, kB, &d), 0);
  EXPECT_EQ(d, 4.5);
  EXPECT_EQ(vant_data_get_item_double_byid(VANT_DATA_KIND_OBJECT, root, kB, &d), 0);

  int index = 1;
  // With index 1, kA=1 uses up the count and the next match, kA=2, is returned.
  void *second = vant_data_get_item_byidindex(VANT_DATA_KIND_OBJECT, root, kA, &index);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*static_cast<int32_t *>(static_cast<vant_data_ele *>(second)->value), 2);
  EXPECT_EQ(index, 0);  // the shared count-down reached the match

  log_.clear();
  vant_data_array *a = static_cast<vant_data_array *>(root->items[0]);
  // root->items[0] is the element array; searched alone, its first kA is 1.
  EXPECT_EQ(vant_data_array_get_item_int32_byid(a, kA, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(vant_data_array_get_item_int32_byidindex(a, kA, 1, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(vant_data_array_get_item_int32_byid(a, kB, &v), -1);
  EXPECT_TRUE(log_.entries().empty());  // array forms do not log a miss
}

TEST_F(NestedTree, CollectsUpToMax)
{
  void *table[4] = {};
  // Without a table, max is ignored and all 4 matches are counted.
  EXPECT_EQ(vant_data_get_all_items_byid(VANT_DATA_KIND_OBJECT, root, kA, nullptr, 1), 4);
  // Max 1 stops after the first match, kA=1 inside the nested array; table[1] keeps its initial
  // null.
  EXPECT_EQ(vant_data_get_all_items_byid(VANT_DATA_KIND_OBJECT, root, kA, table, 1), 1);
  EXPECT_EQ(*static_cast<int32_t *>(static_cast<vant_data_ele *>(table[0])->value), 1);
  EXPECT_EQ(table[1], nullptr);

  // Max 3 takes both array matches and then root's kA=3, and stops before the inner object's 5.
  EXPECT_EQ(vant_data_get_all_items_byid(VANT_DATA_KIND_OBJECT, root, kA, table, 3), 3);
  int32_t want[] = {1, 2, 3};
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(*static_cast<int32_t *>(static_cast<vant_data_ele *>(table[i])->value), want[i]);
  EXPECT_EQ(table[3], nullptr);
  // No room: nothing is stored and 0 is returned.
  EXPECT_EQ(vant_data_get_all_items_byid(VANT_DATA_KIND_OBJECT, root, kA, table, 0), 0);
}

TEST_F(DataFindTest, CountsElementsHoldingValues)
{
  vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_ELE, 5);
  vant_data_array_add_item_int32(a, kA, 1);
  vant_data_array_add_item_int32(a, kA, 2);
  // An element array counts all 5 positions although only two hold values.
  EXPECT_EQ(vant_data_get_ele_items_num(VANT_DATA_KIND_ARRAY, a), 5);

  vant_data_object *o = vant_new_data_object(5, nullptr);
  vant_data_object_add_item_int32(o, kA, 1);
  vant_data_object_add_item_int32(o, kA, 2);
  log_.clear();
  EXPECT_EQ(vant_data_get_ele_items_num(VANT_DATA_KIND_OBJECT, o), 2);
  // The object also visits its three empty slots, each logging kind -1 and counting 0.
  EXPECT_EQ(log_.count("invalid data type error:-1\n"), 3);

  vant_data_array *objects = new_vant_data_array(VANT_DATA_KIND_OBJECT, 3);
  vant_data_array_add_item(objects, o);
  // An object array sums its members: the one object gives 2 and the empty positions give 0.
  EXPECT_EQ(vant_data_get_ele_items_num(VANT_DATA_KIND_ARRAY, objects), 2);
  // Kind 7 is outside the dispatcher's range and gives 0.
  EXPECT_EQ(vant_data_get_ele_items_num(7, objects), 0);

  vant_data_destroy(VANT_DATA_KIND_ARRAY, a);
  vant_data_destroy(VANT_DATA_KIND_ARRAY, objects);
}

TEST_F(DataFindTest, GettersByPosition)
{
  // Slots 0 and 1 hold elements and slot 2 another kind; each set call places its element at the
  // given slot.
  const int32_t kinds[] = {0, 0, 1};
  vant_data_object *o = vant_new_data_object(3, kinds);
  vant_data_object_set_item_int32(o, 0, kA, 11);
  vant_data_object_set_item_str(o, 1, kB, "s");
  log_.clear();

  int32_t v = 0;
  EXPECT_EQ(vant_data_object_get_item_int32(o, 0, &v), 0);
  EXPECT_EQ(v, 11);
  EXPECT_STREQ(vant_data_object_get_item_str(o, 1), "s");
  // Slot 0 holds an int32, so the string getter gives null without logging.
  EXPECT_EQ(vant_data_object_get_item_str(o, 0), nullptr);
  EXPECT_TRUE(log_.entries().empty());

  // Slot 2 is typed for objects: a bad request first, then the miss.
  EXPECT_EQ(vant_data_object_get_item_int32(o, 2, &v), -1);
  ASSERT_EQ(log_.entries().size(), 2u);
  EXPECT_EQ(log_.entries()[0].func, "vant_data_object_get_item_common");
  EXPECT_EQ(log_.entries()[0].text, "invalid paramter \n");
  EXPECT_EQ(log_.entries()[1].text, "no find iterm:2\n");
  // Index 3 is past the capacity of 3.
  EXPECT_EQ(vant_data_object_get_item(o, 3), nullptr);
  EXPECT_EQ(vant_data_object_get_item(o, 1), o->items[1]);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);

  vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_ELE, 3);
  vant_data_array_set_item_int16(a, 0, kA, -2);
  vant_data_array_set_item_int8(a, 1, kB, 9);
  log_.clear();
  int16_t s16 = 0;
  int8_t s8 = 0;
  EXPECT_EQ(vant_data_array_get_item_int16(a, 0, &s16), 0);
  EXPECT_EQ(s16, -2);
  EXPECT_EQ(vant_data_array_get_item_int8(a, 1, &s8), 0);
  EXPECT_EQ(s8, 9);
  EXPECT_EQ(vant_data_array_get_item_int32(a, 0, &v), -1);  // wrong type
  EXPECT_EQ(vant_data_array_get_item_int32(a, 2, &v), -1);  // empty
  EXPECT_TRUE(log_.entries().empty());
  // Index 3 is past count; only the helper logs, and the array getter adds no miss line.
  EXPECT_EQ(vant_data_array_get_item_int32(a, 3, &v), -1);
  ASSERT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.entries()[0].func, "vant_data_array_get_item_common");

  log_.clear();
  // Position 0 holds kA as int16 and matches; asking for kB there fails on the id.
  EXPECT_EQ(vant_data_array_get_item_int16_by_id_index(a, 0, kA, &s16), 0);
  EXPECT_EQ(vant_data_array_get_item_int16_by_id_index(a, 0, kB, &s16), -1);
  EXPECT_EQ(vant_data_array_get_item_int8_by_id_index(a, 1, kB, &s8), 0);
  EXPECT_EQ(vant_data_array_get_item_str_by_id_index(a, 1, kB), nullptr);
  // The id mismatch writes the helper's line and then the int16 wrapper's line; the string request
  // at position 1 fails on type and writes only the helper's line.
  EXPECT_EQ((std::vector<std::string>{"value type id not consistent \n", "no ele value\n",
                                      "value type id not consistent \n"}),
            log_.texts());
  vant_data_destroy(VANT_DATA_KIND_ARRAY, a);
}

TEST(DataText, ValueTextForms)
{
  int8_t i8 = -128;
  int32_t i32 = -5;
  double dbl = 2.5;
  const char *ab[] = {"a", "b"};
  const char *missing[] = {"a", nullptr};
  vant_data_str_array sa{2, const_cast<char **>(ab)}, sa_missing{2, const_cast<char **>(missing)};
  int32_t values[] = {1, -2, 3};
  vant_data_int32_array ia{3, values}, ia_empty{0, nullptr};
  struct {
    int type;
    const void *value;
    const char *text;
    int len;
  } cases[] = {
      {VANT_DATA_INT8, &i8, "-128", 4},
      {VANT_DATA_INT32, &i32, "-5", 2},
      {VANT_DATA_DOUBLE, &dbl, "2.50", 4},
      {VANT_DATA_DOUBLE, nullptr, "NULL dec int", 12},
      {VANT_DATA_INT16, nullptr, "NULL dec int", 12},
      {VANT_DATA_STRING, "ab", "\"ab\"", 7},
      {VANT_DATA_STRING, nullptr, "\"NULL string\"", 14},
      {VANT_DATA_STR_ARRAY, &sa, "a,b", 4},
      {VANT_DATA_STR_ARRAY, &sa_missing, "(none)", 0},
      {VANT_DATA_STR_ARRAY, nullptr, "NULL string array", 0},
      {VANT_DATA_INT32_ARRAY, &ia, "1,-2,3", 7},
      {VANT_DATA_INT32_ARRAY, &ia_empty, "(none)", 0},
      {VANT_DATA_INT32_ARRAY, nullptr, "NULL int32 array", 0},
      {9, &i32, "(none)", -1},
  };
  // Each case checks the printed text and, where len is not -1, the type's text_len; type 9 has no
  // table entry, so only its missing text is checked.
  for (const auto &c : cases) {
    EXPECT_EQ(take(vant_data_value_to_string(c.type, c.value)), c.text) << c.text;
    if (c.len >= 0) {
      // text_len need not equal the printed length: "ab" prints as 4 characters but reports 7.
      EXPECT_EQ(vant_data_value_ops[c.type].text_len(c.value), c.len) << c.text;
    }
  }

  double big = 1e300;
  std::string s = take(vant_data_value_to_string(VANT_DATA_DOUBLE, &big));
  // A 1e300 double still yields a text of 31 characters.
  EXPECT_EQ(s.size(), 31u);
}

TEST(DataText, FromString)
{
  struct {
    int type;
    const char *text;
    bool present;
    long long want;
  } cases[] = {
      {VANT_DATA_INT8, "300", true, 44},  {VANT_DATA_INT16, "  -7x", true, -7},
      {VANT_DATA_INT16, "70000", true, 4464}, {VANT_DATA_INT32, "12abc", true, 12},
      {VANT_DATA_INT32, "abc", false, 0}, {VANT_DATA_INT32, "-", false, 0},
      {VANT_DATA_INT32, "", false, 0},    {VANT_DATA_STR_ARRAY, "a", false, 0},
      {VANT_DATA_INT32, nullptr, false, 0},
  };
  // The cases expect leading spaces to be skipped, digits read up to the first other character,
  // and the result stored at the type's width: 300 as int8 becomes 300-256=44, and 70000 as int16
  // becomes 70000-65536=4464.
  for (const auto &c : cases) {
    void *v = vant_data_value_from_string(c.type, c.text);
    EXPECT_EQ(v != nullptr, c.present) << c.text;
    if (v) {
      // The value is read back at the width of its type.
      long long got = c.type == VANT_DATA_INT8    ? *static_cast<int8_t *>(v)
                      : c.type == VANT_DATA_INT16 ? *static_cast<int16_t *>(v)
                                                  : *static_cast<int32_t *>(v);
      EXPECT_EQ(got, c.want) << c.text;
    }
    // Returned values are released with free; free of null is harmless when no value came back.
    free(v);
  }
  void *d = vant_data_value_from_string(VANT_DATA_DOUBLE, " 2.25");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(*static_cast<double *>(d), 2.25);
  free(d);
  void *s = vant_data_value_from_string(VANT_DATA_STRING, "x y");
  EXPECT_STREQ(static_cast<char *>(s), "x y");
  free(s);
  // An empty string gives no value.
  EXPECT_EQ(vant_data_value_from_string(VANT_DATA_STRING, ""), nullptr);
}

TEST(DataText, ObjectToString)
{
  vant_data_object *o = vant_new_data_object(3, nullptr);
  for (int32_t i = 1; i <= 3; i++)
    vant_data_object_add_item_int32(o, kA, i);
  // Three int32 elements print joined by commas, with no spaces.
  EXPECT_EQ(take(vant_data_object_to_string(o)), "1,2,3");
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);

  // Empty slots, nested items and an empty array value: skipped or printed, and the text
  // longer than the array's text_len still fits.
  o = vant_new_data_object(5, nullptr);
  vant_data_object_add_item_int32(o, kA, 1);
  vant_data_object_add_item(o, VANT_DATA_KIND_OBJECT, vant_new_data_object(1, nullptr));
  vant_data_object_add_item(o, VANT_DATA_KIND_ELE,
                            vant_data_new_ele(kB, VANT_DATA_STR_ARRAY, nullptr));
  vant_data_object_add_item_str(o, kB, "x");
  // The nested object contributes nothing, the element with no string array value prints as NULL
  // string array, the string is quoted, and the empty fifth slot is skipped.
  EXPECT_EQ(take(vant_data_object_to_string(o)), "1,NULL string array,\"x\"");
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

}  // namespace
