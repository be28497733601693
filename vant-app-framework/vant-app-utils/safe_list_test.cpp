/*
 * Tests the safe_list operations on five named items, mostly on zero-filled headers so that
 * self-initialisation runs. Each result is checked with order(), which compares the links against
 * tail and count. Table-driven cases rebuild A,B,C before each change and then append E to show
 * the tail is still right. Further tests cover navigation and find, concat, split, and several
 * producers racing one consumer.
 */
#include "safe_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Item {
  // First field, so the item's address is the node address the list links.
  safe_list_node link;
  char name;
};

// Names from head to tail; "!" marks a tail or count that disagrees with the links.
std::string order(safe_list *l)
{
  std::string s;
  void *last = nullptr;
  // Stops after 17 names, so a link cycle ends the walk instead of hanging; the extra length also
  // trips the count check.
  for (void *n = l->head; n && s.size() <= 16; n = static_cast<Item *>(n)->link.next) {
    s += static_cast<Item *>(n)->name;
    last = n;
  }
  // A wrong tail or count adds "!", so the expected strings fail on any such mismatch.
  if (l->tail != last || l->count != static_cast<int>(s.size()))
    s += "!";
  return s;
}

class SafeListTest : public ::testing::Test {
 public:
  void SetUp() override
  {
    for (int i = 0; i < 5; i++)
      item[i].name = static_cast<char>('A' + i);
  }
  // A zero-filled list holding the first n items.
  void fill(safe_list *l, int n)
  {
    // Appends in order, so fill(l, 3) gives A,B,C.
    for (int i = 0; i < n; i++)
      safe_list_push_tail(l, &item[i]);
  }
  void TearDown() override
  {
    // Destroying a zero-filled list that was never used skips its mutex, because inited is still
    // 0.
    safe_list_destroy(&list);
    safe_list_destroy(&other);
  }
  Item item[5]{};
  Item &A = item[0], &B = item[1], &C = item[2], &D = item[3], &E = item[4];
  safe_list list{};
  safe_list other{};
};

TEST_F(SafeListTest, ZeroFilledListIsEmpty)
{
  // This first call initialises the zero-filled list, so inited is 1 afterwards.
  EXPECT_EQ(safe_list_count(&list), 0);
  EXPECT_EQ(safe_list_pop_head(&list), nullptr);
  EXPECT_EQ(safe_list_pop_tail(&list), nullptr);
  EXPECT_EQ(list.inited, 1);
  EXPECT_EQ(order(&list), "");

  safe_list_push_head(&list, &A);
  EXPECT_EQ(order(&list), "A");
  safe_list_remove(&list, &A);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(order(&list), "");

  safe_list_destroy(&list);
  EXPECT_EQ(list.inited, 0);
  safe_list_push_tail(&list, &B);  // initialises itself again
  EXPECT_EQ(order(&list), "B");
}

TEST_F(SafeListTest, ChangesOfThreeNodes)
{
  using T = SafeListTest;
  // D goes next to the member.
  static void *(*const before)(T &, Item &) = [](T &t, Item &m) -> void * {
    safe_list_insert_before(&t.list, &t.D, &m);
    return nullptr;
  };
  static void *(*const after)(T &, Item &) = [](T &t, Item &m) -> void * {
    safe_list_insert_after(&t.list, &t.D, &m);
    return nullptr;
  };
  struct Case {
    const char *what;
    std::function<void *(T &)> op;
    const char *want;
    char result;  // name of the node returned, 0 for none
  } cases[] = {
      {"pop head", [](T &t) { return safe_list_pop_head(&t.list); }, "BC", 'A'},
      {"pop tail", [](T &t) { return safe_list_pop_tail(&t.list); }, "AB", 'C'},
      {"push head", [](T &t) { return safe_list_push_head(&t.list, &t.D), nullptr; }, "DABC", 0},
      {"remove head", [](T &t) { return safe_list_remove(&t.list, &t.A), nullptr; }, "BC", 0},
      {"remove middle", [](T &t) { return safe_list_remove(&t.list, &t.B), nullptr; }, "AC", 0},
      {"remove tail", [](T &t) { return safe_list_remove(&t.list, &t.C), nullptr; }, "AB", 0},
      {"remove foreign", [](T &t) { return safe_list_remove(&t.list, &t.D), nullptr; }, "ABC", 0},
      {"before head", [](T &t) { return before(t, t.A); }, "DABC", 0},
      {"before tail", [](T &t) { return before(t, t.C); }, "ABDC", 0},
      {"before foreign", [](T &t) { return before(t, t.E); }, "ABC", 0},
      {"after head", [](T &t) { return after(t, t.A); }, "ADBC", 0},
      {"after tail", [](T &t) { return after(t, t.C); }, "ABCD", 0},
  };
  for (const Case &c : cases) {
    // Each case starts from A,B,C: destroy resets the header and fill relinks the same items.
    safe_list_destroy(&list);
    fill(&list, 3);
    void *got = c.op(*this);
    EXPECT_EQ(order(&list), c.want) << c.what;
    // result 0 stands for no node and matches the 0 used for a null return.
    EXPECT_EQ(got ? static_cast<Item *>(got)->name : 0, c.result) << c.what;
    safe_list_push_tail(&list, &E);  // the tail is still right for appending
    EXPECT_EQ(order(&list), std::string(c.want) + "E") << c.what;
  }
}

TEST_F(SafeListTest, NavigationAndFind)
{
  fill(&list, 3);
  EXPECT_EQ(safe_list_first(&list), &A);
  EXPECT_EQ(safe_list_last(&list), &C);
  EXPECT_EQ(safe_list_next(&list, &A), &B);
  EXPECT_EQ(safe_list_prev(&list, &C), &B);
  EXPECT_EQ(safe_list_prev(&list, &A), nullptr);
  // Both give null: A because it is the head, D because it is not a member.
  EXPECT_EQ(safe_list_prev(&list, &D), nullptr);

  auto by_name = [](void *n, void *user) {
    return static_cast<Item *>(n)->name == *static_cast<char *>(user) ? 1 : 0;
  };
  char want = 'B';
  EXPECT_EQ(safe_list_find(&list, by_name, &want), &B);
  want = 'Z';
  EXPECT_EQ(safe_list_find(&list, by_name, &want), nullptr);
}

TEST_F(SafeListTest, Concat)
{
  struct Case {
    int in_list, in_other;  // list holds items [0, in_list), other the next in_other
    const char *want;
  } cases[] = {{2, 0, "AB"}, {0, 2, "AB"}, {2, 2, "ABCD"}, {0, 0, ""}};
  for (const Case &c : cases) {
    safe_list_destroy(&list);
    safe_list_destroy(&other);
    // Items are spread over the two lists in name order, so the joined list always reads
    // alphabetically.
    for (int i = 0; i < c.in_list + c.in_other; i++)
      safe_list_push_tail(i < c.in_list ? &list : &other, &item[i]);
    safe_list_concat(&list, &other);
    EXPECT_EQ(order(&list), c.want) << c.in_list << "+" << c.in_other;
    EXPECT_EQ(order(&other), "");
    safe_list_push_tail(&list, &E);
    EXPECT_EQ(order(&list), std::string(c.want) + "E");
  }
  safe_list_concat(&list, &list);  // onto itself: no change, no deadlock
  // After the last case, list holds only E, and the early return leaves it so.
  EXPECT_EQ(order(&list), "E");
}

TEST_F(SafeListTest, Split)
{
  fill(&list, 3);
  // Split at B: A stays, B and C move, and other's count is set by walking the moved nodes.
  safe_list_split(&list, &B, &other);
  EXPECT_EQ(order(&list), "A");
  EXPECT_EQ(order(&other), "BC");
  EXPECT_EQ(other.count, 2);

  ASSERT_EQ(safe_list_pop_head(&list), &A);
  safe_list_split(&other, &B, &list);  // at the head: everything moves
  EXPECT_EQ(order(&other), "");
  EXPECT_EQ(order(&list), "BC");

  safe_list_split(&list, &C, &other);  // at the tail
  EXPECT_EQ(order(&list), "B");
  EXPECT_EQ(order(&other), "C");
}

TEST(SafeListThreads, ProducersAndConsumerKeepCount)
{
  constexpr int kThreads = 4, kEach = 2000;
  static safe_list list;  // zero-filled; first use below happens before the threads start
  // This first call initialises the list before any thread uses it, as the header requires.
  EXPECT_EQ(safe_list_count(&list), 0);
  std::vector<Item> items(kThreads * kEach);
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; t++)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; i++)
        safe_list_push_tail(&list, &items[t * kEach + i]);
    });
  std::set<void *> popped;
  // The consumer polls without sleeping until it has popped every item. A failed set insert would
  // mean one node came out twice.
  while (popped.size() < items.size()) {
    if (void *n = safe_list_pop_head(&list)) {
      EXPECT_TRUE(popped.insert(n).second);
    }
  }
  for (std::thread &p : producers)
    p.join();
  // With all 8000 nodes popped, the list must be empty at both ends.
  EXPECT_EQ(safe_list_count(&list), 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  safe_list_destroy(&list);
}

}  // namespace
