#include "vant_pal_event.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_spine_test_util.h"
#include "vant_test_log.h"

namespace {

struct Call {
  int which;
  uint32_t event;
  std::string data;
  int32_t len;
  int32_t user;
};
std::vector<Call> g_calls;

template <int N>
int cb(uint32_t event, void *data, int32_t len, int32_t user)
{
  g_calls.push_back({N, event, data ? std::string(static_cast<char *>(data), len) : "", len, user});
  return 0;
}

class PalEventTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  void TearDown() override { vant_pal_event_list_clear(&list_); }
  std::vector<int> order()
  {
    std::vector<int> out;
    for (const Call &c : g_calls)
      out.push_back(c.which);
    return out;
  }
  safe_list list_ = {};  // zero-filled: initialises itself
};

TEST_F(PalEventTest, PostCallsEveryCallbackInOrderThenFreesTheData)
{
  ASSERT_EQ(vant_pal_event_register(&list_, cb<1>, 10), 0);
  ASSERT_EQ(vant_pal_event_register(&list_, cb<2>, 20), 0);
  auto *data = static_cast<char *>(malloc(4));
  memcpy(data, "mode", 4);
  vant_pal_post_event(&list_, 1, data, 4);  // freed by the post (LeakSanitizer)
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(order(), (std::vector<int>{1, 2}));
  EXPECT_EQ(g_calls[0].event, 1u);
  EXPECT_EQ(g_calls[0].data, "mode");
  EXPECT_EQ(g_calls[0].user, 10);
  EXPECT_EQ(g_calls[1].user, 20);

  // A negative event calls nothing and leaves the data with the poster.
  char keep[4] = "abc";
  vant_pal_post_event(&list_, -1, keep, 4);
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_STREQ(keep, "abc");
}

TEST_F(PalEventTest, PostToAnEmptyListStillFreesTheData)
{
  vant_test_log log;
  vant_pal_post_event(&list_, 3, malloc(16), 16);
  EXPECT_TRUE(log.has("get list_node_link from event_list failed."));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PalEventTest, UnregisterRemovesTheFirstMatchOnly)
{
  vant_pal_event_register(&list_, cb<1>, 0);
  vant_pal_event_register(&list_, cb<2>, 0);
  vant_pal_event_register(&list_, cb<3>, 0);
  EXPECT_EQ(vant_pal_event_unregister(&list_, cb<2>), 0);
  EXPECT_EQ(vant_pal_event_unregister(&list_, cb<4>), 0);  // not there: nothing changes
  EXPECT_EQ(safe_list_count(&list_), 2);
  vant_pal_post_event(&list_, 0, nullptr, 0);
  EXPECT_EQ(order(), (std::vector<int>{1, 3}));

  EXPECT_EQ(vant_pal_event_register(nullptr, cb<1>, 0), 3);
  EXPECT_EQ(vant_pal_event_register(&list_, nullptr, 0), 3);
  EXPECT_EQ(vant_pal_event_unregister(&list_, nullptr), 3);

  vant_pal_event_list_clear(&list_);
  EXPECT_EQ(safe_list_count(&list_), 0);
  EXPECT_EQ(safe_list_first(&list_), nullptr);
  EXPECT_EQ(safe_list_last(&list_), nullptr);
}

safe_list *g_list;

// Takes itself and the next listener off the list while the post is walking it.
int unregistering_cb(uint32_t event, void *data, int32_t len, int32_t user)
{
  cb<5>(event, data, len, user);
  vant_pal_event_unregister(g_list, unregistering_cb);
  vant_pal_event_unregister(g_list, cb<2>);
  return 0;
}

TEST_F(PalEventTest, CallbacksMayUnregisterDuringAPost)
{
  g_list = &list_;
  vant_pal_event_register(&list_, unregistering_cb, 0);
  vant_pal_event_register(&list_, cb<2>, 0);
  vant_pal_event_register(&list_, cb<3>, 0);
  vant_pal_post_event(&list_, 0, nullptr, 0);  // AddressSanitizer: no node is used after its free
  EXPECT_EQ(order(), (std::vector<int>{5, 2, 3})) << "a post calls whoever was registered when it began";
  g_calls.clear();
  vant_pal_post_event(&list_, 0, nullptr, 0);
  EXPECT_EQ(order(), (std::vector<int>{3}));
}

}  // namespace
