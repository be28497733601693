/*
 * Google Test checks of the data model: creating objects, placing items into slots, destroying
 * them, and copying and comparing values. Each fixture test owns a vant_test_log that captures log
 * lines, so cases assert exact messages and counts as well as return codes, and log_.clear()
 * resets it before the part being counted. Objects and arrays are freed through vant_data_destroy.
 * Items that a container refused stay with the test, which frees them itself. The DataValue test
 * uses no fixture and builds its values on the stack.
 */
#include "vant_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "vant_data_find.h"
#include "vant_data_ops.h"
#include "vant_test_log.h"

namespace {

// Every level is logged while a test runs.
class DataModelTest : public ::testing::Test {
 protected:
  // count() matches an exact message, and entries() gives each line with the function that logged
  // it.
  vant_test_log log_;
};

// The value goes on the heap because the element takes it over; the tests later free such elements
// through vant_data_destroy.
vant_data_ele *new_int32_ele(uint32_t id, int32_t v)
{
  int32_t *p = static_cast<int32_t *>(malloc(sizeof v));
  *p = v;
  return vant_data_new_ele(id, VANT_DATA_INT32, p);
}

TEST_F(DataModelTest, CreationRefusesBadSizesAndKinds)
{
  // Kind -1 is the free marker, which a creation kinds list may not contain. Creation refuses
  // silently, as the empty log then shows.
  const int32_t bad_kinds[] = {0, -1};
  EXPECT_EQ(vant_new_data_object(0, nullptr), nullptr);
  EXPECT_EQ(vant_new_data_object(-3, nullptr), nullptr);
  EXPECT_EQ(vant_new_data_object(2, bad_kinds), nullptr);
  EXPECT_TRUE(log_.entries().empty());

  // The array constructor, by contrast, logs once per refusal: kind 3 is past the array kind, and
  // capacity 0 is too small.
  EXPECT_EQ(new_vant_data_array(3, 2), nullptr);
  EXPECT_EQ(new_vant_data_array(0, 0), nullptr);
  EXPECT_EQ(log_.count("invalid paramter \n"), 2);

  const int32_t kinds[] = {1, 0, 2};
  vant_data_object *o = vant_new_data_object(3, kinds);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->capacity, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(o->kinds[i], kinds[i]);
    EXPECT_EQ(o->items[i], nullptr);
  }
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST_F(DataModelTest, ElementAddersUseOnlyFreeOrElementSlots)
{
  // Slot 0 is reserved for objects, so the element adder skips it and fills slot 1. The second add
  // then finds no fitting slot.
  const int32_t kinds[] = {1, 0};
  vant_data_object *o = vant_new_data_object(2, kinds);
  EXPECT_EQ(vant_data_object_add_item_int32(o, 0x40001, 5), 0);
  EXPECT_EQ(o->items[0], nullptr);
  ASSERT_NE(o->items[1], nullptr);
  EXPECT_EQ(*static_cast<int32_t *>(static_cast<vant_data_ele *>(o->items[1])->value), 5);

  EXPECT_EQ(vant_data_object_add_item_int32(o, 0x40002, 6), -1);
  // The message prints 0x40002 as decimal 262146 and INT32 as type 2.
  EXPECT_EQ(log_.count("full data object:cnt=2,id=262146,type=2 \n"), 1);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);

  // Without kinds every slot is free: elements fill them in order and type them 0.
  o = vant_new_data_object(2, nullptr);
  int8_t i8 = -3;
  EXPECT_EQ(vant_data_object_add_item_common(o, 1, VANT_DATA_INT8, &i8), 0);
  EXPECT_EQ(vant_data_object_add_item_str(o, 2, "hi"), 0);
  EXPECT_EQ(o->kinds[0], 0);
  EXPECT_EQ(o->kinds[1], 0);
  EXPECT_STREQ(static_cast<char *>(static_cast<vant_data_ele *>(o->items[1])->value), "hi");
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST_F(DataModelTest, ParameterErrors)
{
  vant_data_object *o = vant_new_data_object(2, nullptr);
  vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_OBJECT, 1);
  vant_data_ele *e = new_int32_ele(1, 1);
  // Clears the lines from setup so that only the twelve cases below are counted.
  log_.clear();
  struct {
    const char *what;
    int rc;
    int want;
  } cases[] = {
      {"add str without text", vant_data_object_add_item_str(o, 1, nullptr), 3},
      {"add to no object", vant_data_object_add_item_int32(nullptr, 1, 1), 3},
      {"value type out of range", vant_data_object_add_item_common(o, 1, 7, "x"), 3},
      {"set item kind out of range", vant_data_object_set_item(o, 0, 7, e), 3},
      {"add item kind -1", vant_data_object_add_item(o, -1, e), 3},
      {"set item index out of range", vant_data_object_set_item(o, 2, 0, e), 3},
      {"set common into free slot", vant_data_object_set_item_int32(o, 0, 1, 1), 3},
      {"str array count 0", vant_data_object_add_item_str_array(o, 1, nullptr, 0), -1},
      {"int32 array without table", vant_data_object_add_item_int32_array(o, 1, nullptr, 2), -1},
      {"array element adder on object array", vant_data_array_add_item_int32(a, 1, 1), 3},
      {"array set common on object array", vant_data_array_set_item_int32(a, 0, 1, 1), 3},
      {"array set index out of range", vant_data_array_set_item(a, 1, e), 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.rc, c.want) << c.what;
  // Each case logs "invalid paramter" exactly once, including the object's two array adders that
  // return -1 instead of 3.
  EXPECT_EQ(log_.count("invalid paramter \n"), 12);
  // Nothing was placed anywhere.
  EXPECT_EQ(o->items[0], nullptr);
  EXPECT_EQ(o->items[1], nullptr);
  // -1 is the free marker: no failed call retyped the slot.
  EXPECT_EQ(o->kinds[0], -1);
  EXPECT_EQ(a->members[0], nullptr);
  // e was never placed, so the test still owns it and frees it.
  vant_data_destroy(VANT_DATA_KIND_ELE, e);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
  vant_data_destroy(VANT_DATA_KIND_ARRAY, a);
}

TEST_F(DataModelTest, SetItemKeepsTheItemWithTheCallerOnFailure)
{
  const int32_t kinds[] = {1, 0};
  vant_data_object *o = vant_new_data_object(2, kinds);
  vant_data_ele *e = new_int32_ele(1, 1);
  // Slot 0 is reserved for objects (kind 1), so placing an element (kind 0) fails with "type
  // inconsistent:1,0".
  EXPECT_EQ(vant_data_object_set_item(o, 0, VANT_DATA_KIND_ELE, e), -1);
  EXPECT_EQ(log_.count("type inconsistent:1,0 \n"), 1);

  EXPECT_EQ(vant_data_object_set_item(o, 1, VANT_DATA_KIND_ELE, e), 0);
  vant_data_ele *other = new_int32_ele(2, 2);
  EXPECT_EQ(vant_data_object_set_item(o, 1, VANT_DATA_KIND_ELE, other), -1);
  EXPECT_EQ(log_.count("item already exist \n"), 1);
  // The value setter also finds slot 1 taken and logs the same message.
  EXPECT_EQ(vant_data_object_set_item_int32(o, 1, 3, 3), -1);
  EXPECT_EQ(log_.count("item already exist \n"), 2);
  EXPECT_EQ(o->items[1], e);
  // The object took e and not other: freeing both once each must be clean.
  vant_data_destroy(VANT_DATA_KIND_ELE, other);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST_F(DataModelTest, WholeItemsAndArrays)
{
  vant_data_object *o = vant_new_data_object(3, nullptr);
  vant_data_array *a = new_vant_data_array(VANT_DATA_KIND_ELE, 2);
  // The array holds elements and has capacity 2, so one add and one set fill it and every later
  // placement fails.
  EXPECT_EQ(vant_data_array_add_item_int16(a, 7, 300), 0);
  EXPECT_EQ(vant_data_array_set_item_str(a, 1, 8, "z"), 0);
  log_.clear();
  vant_data_ele *spare = new_int32_ele(9, 9);
  // The full array refuses the element without logging, and spare stays with the test until it is
  // placed into o below.
  EXPECT_EQ(vant_data_array_add_item(a, spare), -1);
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_EQ(vant_data_array_add_item_int8(a, 1, 1), -1);
  EXPECT_EQ(vant_data_array_set_item(a, 0, spare), -1);
  EXPECT_EQ(log_.count("already register \n"), 1);
  EXPECT_EQ(vant_data_array_set_item_int32(a, 0, 1, 1), -1);
  EXPECT_EQ(log_.count("item already exist:0 \n"), 1);

  // All of o's slots are free, so the array takes slot 0 and retypes it, and spare takes slot 1.
  EXPECT_EQ(vant_data_object_add_item(o, VANT_DATA_KIND_ARRAY, a), 0);
  EXPECT_EQ(vant_data_object_add_item(o, VANT_DATA_KIND_ELE, spare), 0);
  EXPECT_EQ(o->kinds[0], VANT_DATA_KIND_ARRAY);
  EXPECT_EQ(o->kinds[1], VANT_DATA_KIND_ELE);
  // A slot typed for arrays is passed over by the element adders.
  EXPECT_EQ(vant_data_object_add_item_double(o, 3, 1.5), 0);
  EXPECT_EQ(o->kinds[2], VANT_DATA_KIND_ELE);
  vant_data_object *inner = vant_new_data_object(1, nullptr);
  // Every slot now holds an item, so inner is refused with the shorter "full data object" message
  // of vant_data_object_add_item and stays with the test.
  EXPECT_EQ(vant_data_object_add_item(o, VANT_DATA_KIND_OBJECT, inner), -1);
  EXPECT_EQ(log_.count("full data object \n"), 1);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, inner);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST_F(DataModelTest, DestroyingFreeSlotsLogsOncePerSlot)
{
  vant_data_object *o = vant_new_data_object(3, nullptr);
  vant_data_object_add_item_int32(o, 1, 1);
  log_.clear();
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
  // Two of the three slots are still free, so each of them logs bad kind -1 under the dispatcher's
  // name.
  EXPECT_EQ(log_.count("invalid data type error:-1\n"), 2);
  for (const vant_test_log_line &l : log_.entries())
    EXPECT_EQ(l.func, "vant_data_destroy");
  // A null object returns before any dispatch, so only the kind 5 call below logs.
  vant_data_destroy(VANT_DATA_KIND_OBJECT, nullptr);
  vant_data_destroy(5, nullptr);
  EXPECT_EQ(log_.count("invalid data type error:5\n"), 1);
}

TEST_F(DataModelTest, CopiedArraysAndMissingEntries)
{
  // The null entry checks that a missing string is kept as null rather than copied.
  const char *texts[] = {"a", nullptr};
  const int32_t values[] = {4, -5, 6};
  vant_data_object *o = vant_new_data_object(2, nullptr);
  ASSERT_EQ(vant_data_object_add_item_str_array(o, 1, texts, 2), 0);
  ASSERT_EQ(vant_data_object_add_item_int32_array(o, 2, values, 3), 0);
  auto *sa = vant_data_object_get_item_str_array_byid(o, 1);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->count, 2);
  EXPECT_STREQ(sa->strs[0], "a");
  // The string was copied, not shared with the caller's table.
  EXPECT_NE(sa->strs[0], texts[0]);
  EXPECT_EQ(sa->strs[1], nullptr);
  // The test expects cloning a string array that holds a null entry to give nullptr.
  EXPECT_EQ(vant_data_value_clone(VANT_DATA_STR_ARRAY, sa), nullptr);

  auto *ia = vant_data_object_get_item_int32_array_byid(o, 2);
  auto *copy = static_cast<vant_data_int32_array *>(vant_data_value_clone(VANT_DATA_INT32_ARRAY, ia));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->values, ia->values);
  EXPECT_EQ(vant_data_value_compare(VANT_DATA_INT32_ARRAY, copy, ia), 0);
  copy->values[2] = 7;
  // Changing any one value makes the compare return 1.
  EXPECT_EQ(vant_data_value_compare(VANT_DATA_INT32_ARRAY, copy, ia), 1);
  vant_data_int32_array_release(copy);

  // A full object: the array copy and its element go back.
  EXPECT_EQ(vant_data_object_add_item_str_array(o, 3, texts, 1), -1);

  // e lives on the stack, so only its value is released below, not the record itself.
  vant_data_ele e{};
  vant_data_ele_clone(&e, static_cast<vant_data_ele *>(o->items[1]));
  EXPECT_EQ(e.id, 2u);
  EXPECT_EQ(e.type, VANT_DATA_INT32_ARRAY);
  EXPECT_EQ(vant_data_value_compare(e.type, e.value, ia), 0);
  vant_data_int32_array_release(e.value);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, o);
}

TEST(DataValue, Compare)
{
  // Doubles compare by integer parts: 2.9 and 2.1 match, -1.5 and -1.2 match, and 2.9 and 3.0
  // differ. 1e300 matches 2147483647.0, so an out-of-range value is saturated rather than left
  // undefined, while 1e300 and -1e300 still differ.
  double d[] = {2.9, 2.1, -1.5, -1.2, 3.0, NAN, 1e300, -1e300, 2147483647.0};
  const char *ab[] = {"a", "b"};
  const char *ab2[] = {"a", "b"};
  const char *ac[] = {"a", "c"};
  const char *an[] = {"a", nullptr};
  const char *an2[] = {"a", nullptr};
  // s_a shares ab but has count 1, so it differs from s_ab only in length. s_none and s_none2 have
  // no table at all.
  vant_data_str_array s_ab{2, const_cast<char **>(ab)}, s_ab2{2, const_cast<char **>(ab2)},
      s_ac{2, const_cast<char **>(ac)}, s_a{1, const_cast<char **>(ab)},
      s_an{2, const_cast<char **>(an)}, s_an2{2, const_cast<char **>(an2)}, s_none{2, nullptr},
      s_none2{2, nullptr};
  int32_t v1[] = {1, 2}, v2[] = {1, 2}, v3[] = {1, 3};
  vant_data_int32_array i1{2, v1}, i2{2, v2}, i3{2, v3}, i_none{2, nullptr};
  int32_t x = 1, y = 1, z = 2;
  struct {
    int type;
    const void *a, *b;
    int want;
  } cases[] = {
      {VANT_DATA_DOUBLE, &d[0], &d[1], 0},  // integer parts decide
      {VANT_DATA_DOUBLE, &d[2], &d[3], 0},
      {VANT_DATA_DOUBLE, &d[0], &d[4], 1},
      {VANT_DATA_DOUBLE, &d[5], &d[5], 0},  // out of range: saturated, never undefined
      {VANT_DATA_DOUBLE, &d[6], &d[8], 0},
      {VANT_DATA_DOUBLE, &d[6], &d[7], 1},
      {VANT_DATA_INT32, &x, &y, 0},
      {VANT_DATA_INT32, &x, &z, 1},
      {VANT_DATA_INT32, nullptr, nullptr, 0},
      {VANT_DATA_INT32, &x, nullptr, 1},
      {9, &x, &y, 1},
      {VANT_DATA_STR_ARRAY, &s_ab, &s_ab2, 0},
      {VANT_DATA_STR_ARRAY, &s_ab, &s_ac, 1},
      {VANT_DATA_STR_ARRAY, &s_ab, &s_a, 1},
      {VANT_DATA_STR_ARRAY, &s_an, &s_an2, 0},  // two missing entries match
      {VANT_DATA_STR_ARRAY, &s_an, &s_ab, 1},
      {VANT_DATA_STR_ARRAY, &s_none, &s_none2, 0},
      {VANT_DATA_STR_ARRAY, &s_ab, &s_none, 1},
      {VANT_DATA_INT32_ARRAY, &i1, &i2, 0},
      {VANT_DATA_INT32_ARRAY, &i1, &i3, 1},
      {VANT_DATA_INT32_ARRAY, &i_none, &i1, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(vant_data_value_compare(c.type, c.a, c.b), c.want)
        << "type " << c.type << " case " << (&c - cases);
  // Strings return an ordered sign, so only the sign is checked here.
  EXPECT_LT(vant_data_value_compare(VANT_DATA_STRING, "a", "b"), 0);
  EXPECT_GT(vant_data_value_compare(VANT_DATA_STRING, "b", "a"), 0);
  EXPECT_EQ(vant_data_value_compare(VANT_DATA_STRING, "ab", "ab"), 0);
}

}  // namespace
