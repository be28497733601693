/*
 * Checks insertion order for each mode and tie rule, lazy initialisation of a zero-filled list,
 * pops, removal, positional inserts, split and find. Items go in through insert_all and are
 * checked with order(), which prints "key:id" pairs and adds "!" for a broken prev link, a wrong
 * tail or a wrong count.
 */
#include "vant_olist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// link must be the first member, because order() casts a node pointer straight to its Item.
struct Item {
  vant_olist_node link;
  int id;
};

// "key:id" from head to tail; "!" marks links, ends or a count that disagree.
std::string order(vant_olist *l)
{
  std::string s;
  vant_olist_node *prev = nullptr;
  int n = 0;
  // The cap of 17 nodes stops the walk on a cycle. A list cut short this way also fails the count
  // check below.
  for (vant_olist_node *p = l->head; p && n <= 16; p = p->next, n++) {
    if (p->prev != prev)
      s += "!";
    s += (s.empty() ? "" : " ") + std::to_string(p->key) + ":" +
         std::to_string(reinterpret_cast<Item *>(p)->id);
    prev = p;
  }
  if (l->tail != prev || l->count != n)
    s += "!";
  return s;
}

std::string insert_all(vant_olist *l, std::vector<Item> &items, const std::vector<uint32_t> &keys)
{
  // The vector is sized before any address is taken, so growing it cannot move linked Items. Each
  // id is the item's index, which is its order of insertion.
  items.resize(keys.size());
  for (size_t i = 0; i < keys.size(); i++) {
    items[i].id = static_cast<int>(i);
    vant_olist_insert(l, &items[i].link, keys[i]);
  }
  return order(l);
}

TEST(OlistOrder, ModesAndTies)
{
  // Trace of {1, 9, 5, 5, 3}, ascending with ties before: 9 is appended, the first 5 stops at 9,
  // the second 5 (id 3) stops at the first 5 (id 2), and 3 stops at 5:3. The result is "1:0 3:4
  // 5:3 5:2 9:1".
  struct Case {
    int order, tie;
    std::vector<uint32_t> keys;
    // In the unsigned case, 0 passes the front test because 4294967295 >= 0. With the invalid mode
    // 0x2003 only 5:0 remains, and its count of 1 still agrees.
    const char *want;
  } cases[] = {
      {VANT_OLIST_ASCENDING, VANT_OLIST_TIE_BEFORE, {5, 3, 5}, "3:1 5:2 5:0"},
      {VANT_OLIST_ASCENDING, VANT_OLIST_TIE_AFTER, {5, 3, 5}, "3:1 5:0 5:2"},
      {VANT_OLIST_DESCENDING, VANT_OLIST_TIE_BEFORE, {5, 3, 5}, "5:2 5:0 3:1"},
      {VANT_OLIST_DESCENDING, VANT_OLIST_TIE_AFTER, {1, 9, 4}, "9:1 4:2 1:0"},
      // ties and new keys in the middle of the list
      {VANT_OLIST_ASCENDING, VANT_OLIST_TIE_BEFORE, {1, 9, 5, 5, 3}, "1:0 3:4 5:3 5:2 9:1"},
      {VANT_OLIST_ASCENDING, VANT_OLIST_TIE_AFTER, {1, 9, 5, 5, 3}, "1:0 3:4 5:2 5:3 9:1"},
      {VANT_OLIST_DESCENDING, VANT_OLIST_TIE_BEFORE, {1, 9, 5, 5, 3}, "9:1 5:3 5:2 3:4 1:0"},
      {VANT_OLIST_DESCENDING, VANT_OLIST_TIE_AFTER, {1, 9, 5, 5, 3}, "9:1 5:2 5:3 3:4 1:0"},
      // keys compare as unsigned
      {VANT_OLIST_ASCENDING, VANT_OLIST_TIE_BEFORE, {0xFFFFFFFFu, 0}, "0:1 4294967295:0"},
      // a mode outside the four links only the first node
      {VANT_OLIST_ASCENDING | VANT_OLIST_DESCENDING, VANT_OLIST_TIE_AFTER, {5, 3}, "5:0"},
  };
  for (const Case &c : cases) {
    vant_olist l{};
    EXPECT_EQ(vant_olist_init(&l, c.order, c.tie), 1);
    std::vector<Item> items;
    // The mode is printed in hex on failure to tell the cases apart.
    EXPECT_EQ(insert_all(&l, items, c.keys), c.want) << std::hex << (c.order | c.tie);
    vant_olist_destroy(&l);
  }
}

TEST(OlistOrder, ZeroFilledListIsAscendingTiesBefore)
{
  // There is no init call: the first insert's lock initialises the list. Destroy then returns the
  // mutex's result and clears inited.
  vant_olist l{};
  std::vector<Item> items;
  EXPECT_EQ(insert_all(&l, items, {5, 3, 5}), "3:1 5:2 5:0");
  EXPECT_EQ(l.mode, VANT_OLIST_ASCENDING | VANT_OLIST_TIE_BEFORE);
  EXPECT_EQ(vant_olist_destroy(&l), 0);
  EXPECT_EQ(l.inited, 0);
}

class OlistTest : public ::testing::Test {
 protected:
  // The first insert initialises list. Keys 1, 2 and 3 get ids 0, 1 and 2, so node(i) holds key i
  // + 1.
  void SetUp() override { insert_all(&list, items, {1, 2, 3}); }
  void TearDown() override
  {
    vant_olist_destroy(&list);
    // other may never have been used, and destroy leaves an uninitialised list as it is and
    // returns 0.
    vant_olist_destroy(&other);
  }
  vant_olist_node *node(int id) { return &items[static_cast<size_t>(id)].link; }
  vant_olist list{};
  vant_olist other{};
  std::vector<Item> items;
};

TEST_F(OlistTest, PopsClearTheNewEnds)
{
  EXPECT_EQ(vant_olist_pop_head(&list), node(0));
  EXPECT_EQ(vant_olist_pop_tail(&list), node(2));
  EXPECT_EQ(order(&list), "2:1");
  // After the two pops the middle node is the only one left, and both of its links are null.
  EXPECT_EQ(node(1)->prev, nullptr);
  EXPECT_EQ(node(1)->next, nullptr);
  EXPECT_EQ(vant_olist_pop_tail(&list), node(1));
  EXPECT_EQ(order(&list), "");
  // Popping an empty list returns null and leaves the count at 0.
  EXPECT_EQ(vant_olist_pop_head(&list), nullptr);
  EXPECT_EQ(vant_olist_pop_tail(&list), nullptr);
  EXPECT_EQ(vant_olist_count(&list), 0);
}

TEST_F(OlistTest, RemoveAndPositionalInserts)
{
  vant_olist_remove(&list, node(1));
  EXPECT_EQ(order(&list), "1:0 3:2");
  // node(1) has both links cleared and is neither head nor tail, so is_member rejects it.
  vant_olist_remove(&list, node(1));  // no longer a member
  EXPECT_EQ(order(&list), "1:0 3:2");
  vant_olist_remove(&list, node(2));
  EXPECT_EQ(order(&list), "1:0");

  // Positional inserts store no key, so the keys are set by hand for order() to print.
  Item extra[2]{};
  extra[0].id = 7;
  extra[0].link.key = 70;
  extra[1].id = 8;
  extra[1].link.key = 80;
  EXPECT_EQ(vant_olist_insert_after(&list, &extra[0].link, node(0)), &list);
  EXPECT_EQ(vant_olist_insert_before(&list, &extra[1].link, node(0)), &list);
  EXPECT_EQ(order(&list), "80:8 1:0 70:7") << "positional inserts ignore the order";
  EXPECT_EQ(vant_olist_first(&list), &extra[1].link);
  EXPECT_EQ(vant_olist_last(&list), &extra[0].link);
  EXPECT_EQ(vant_olist_next(&list, node(0)), &extra[0].link);
  EXPECT_EQ(vant_olist_prev(&list, node(0)), &extra[1].link);

  vant_olist_remove(&list, &extra[1].link);
  vant_olist_remove(&list, &extra[0].link);
  vant_olist_remove(&list, node(0));
  EXPECT_EQ(order(&list), "");
  EXPECT_EQ(list.head, nullptr);
}

TEST_F(OlistTest, SplitAndFind)
{
  vant_olist_split(&list, node(1), &other);
  EXPECT_EQ(order(&list), "1:0");
  EXPECT_EQ(order(&other), "2:1 3:2");
  EXPECT_EQ(node(1)->prev, nullptr);

  // A lambda with no captures converts to the vant_olist_pred function pointer.
  auto key_is = [](vant_olist_node *n, void *user) {
    return n->key == *static_cast<uint32_t *>(user) ? 1 : 0;
  };
  uint32_t want = 3;
  EXPECT_EQ(vant_olist_find(&other, key_is, &want), node(2));
  EXPECT_EQ(vant_olist_find(&list, key_is, &want), nullptr);

  vant_olist split_all{};
  // Splitting at the head moves the whole list and leaves the source empty.
  vant_olist_split(&list, node(0), &split_all);
  EXPECT_EQ(order(&list), "");
  EXPECT_EQ(order(&split_all), "1:0");
  // split_all is not part of the fixture, so it is destroyed here.
  vant_olist_destroy(&split_all);
}

}  // namespace
