/*
 * Exercises the indication routing end to end. IndTest runs spine::setup_modules and points
 * spine's shared ind_handler at a lambda that records each delivery under waiter_, so a test can
 * block in wait_for until enough deliveries arrive. One test instead registers two listener ids on
 * a single queue that no thread drains, then pops the queued CMD_IND nodes itself to check their
 * order and contents. The other tests check refusals and their exact log texts, the dropped copy
 * when a listener has no thread, and which nodes vant_free_cmd_indication_q_data releases.
 */
#include "vant_ind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_spine_test_util.h"
#include "vant_test_log.h"

namespace {

using spine::shared;

// bytes is the payload as seen inside the callback. data keeps only the pointer, for comparing
// identities after the copy is gone.
struct Delivery {
  uint32_t listener;
  int32_t m_id;
  int32_t ind_id;
  const void *data;
  std::vector<uint8_t> bytes;
  int32_t size;
};

class IndTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    spine::setup_modules();
    // The lambda captures this, so TearDown clears the handler before the fixture goes away.
    shared().ind_handler = [this](uint32_t listener, ind_data *ind) {
      Delivery d{listener, ind->m_id, ind->ind_id, ind->data, {}, ind->size};
      // data is valid only while the callback runs, so it is copied here. A null buffer or a size
      // of zero or less leaves bytes empty.
      if (ind->data && ind->size > 0) {
        auto *p = static_cast<const uint8_t *>(ind->data);
        d.bytes.assign(p, p + ind->size);
      }
      // seen_ changes only inside waiter_.update, and wait_for reads it under the same mutex.
      waiter_.update([&] { seen_.push_back(d); });
    };
  }
  void TearDown() override { shared().ind_handler = nullptr; }

  std::vector<Delivery> wait_for(size_t n)
  {
    // A failed wait is reported, but the test goes on with whatever arrived, so the size asserts
    // that follow show how many came.
    EXPECT_TRUE(waiter_.wait([&] { return seen_.size() >= n; }));
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return seen_;
  }

  spine::Waiter waiter_;
  std::vector<Delivery> seen_;
};

// A receiver without a thread, to see nodes exactly as they were queued. Two listener ids share
// one queue so that the order of the sends shows.
struct SharedQueueListeners {
  vant_queue queue;
  vant_wake_record wake;
  vant_thread_info info[2];
  vant_thread_desc desc[2];
};

SharedQueueListeners *shared_queue_listeners()
{
  // Built once on first use and never freed: the thread registrations keep pointers into it, so it
  // must outlive every test.
  static SharedQueueListeners *l = [] {
    auto *r = new SharedQueueListeners{};
    queue_init(&r->queue);
    vant_wake_record_init(&r->wake);
    int32_t ids[2] = {26, 25};
    for (int i = 0; i < 2; i++) {
      // Both infos point at the same wake record and the same queue.
      r->info[i] = {ids[i], &r->wake, &r->queue};
      r->desc[i].info = &r->info[i];
      EXPECT_EQ(vant_thread_register_info(&r->desc[i]), 0);
    }
    return r;
  }();
  return l;
}

TEST_F(IndTest, ListenersGetPrivateCopiesInRegistrationOrder)
{
  SharedQueueListeners *l = shared_queue_listeners();
  // Static, because the source slot keeps pointing at this record after the test returns.
  static vant_ind_listener *heads[2];
  static ind_list_info source = {heads, 21, 2};
  ASSERT_EQ(vant_oem_register_ind(&source), 0);
  vant_ind_cb_row row = {21, 1, nullptr};
  ASSERT_EQ(vant_oem_register_ind_cb(&row, 26), 0);  // registered before 25
  ASSERT_EQ(vant_oem_register_ind_cb(&row, 25), 0);

  auto *data = static_cast<uint8_t *>(malloc(8));
  memcpy(data, "12345678", 8);
  ind_data ind = {21, 1, data, 8};
  // Both nodes are built during this call, so the raiser can free its buffer right after.
  ASSERT_EQ(vant_oem_ind(&ind), 0);
  free(data);  // the raiser may drop its buffer at once

  // Registration order, not id order: 26 was attached first.
  int32_t want_order[] = {26, 25};
  void *copies[2] = {};
  for (int i = 0; i < 2; i++) {
    // No thread drains this queue, so each node is exactly as vant_oem_ind_notify built it.
    vant_cmd_q_data *node = queue_entry<vant_cmd_q_data>(queue_get(&l->queue));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, static_cast<uint32_t>(CMD_IND));
    EXPECT_EQ(node->src_m_id, 21);
    EXPECT_EQ(node->dest_m_id, static_cast<uint32_t>(want_order[i]));
    auto *copy = static_cast<ind_data *>(node->payload);
    EXPECT_EQ(copy->m_id, 21);
    EXPECT_EQ(copy->ind_id, 1);
    EXPECT_EQ(copy->size, 8);
    ASSERT_NE(copy->data, nullptr);
    EXPECT_EQ(memcmp(copy->data, "12345678", 8), 0);
    copies[i] = copy->data;
    vant_free_cmd_q_data(node);
  }
  // Each listener got its own buffer.
  EXPECT_NE(copies[0], copies[1]);
  // Exactly one node per listener was queued.
  EXPECT_EQ(queue_get(&l->queue), nullptr);
}

TEST_F(IndTest, ModulesHandTheirCopyToEveryMatchingRow)
{
  const char text[] = "abcd";
  ind_data ind = {spine::SOURCE_ID, 1, const_cast<char *>(text), 4};
  ASSERT_EQ(vant_oem_ind(&ind), 0);
  // Deliveries run on the listeners' threads in no fixed order, so the ids are sorted before
  // comparing.
  std::vector<Delivery> got = wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  std::vector<uint32_t> listeners;
  for (const Delivery &d : got) {
    listeners.push_back(d.listener);
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    // The delivered pointer is never the raiser's array.
    EXPECT_NE(d.data, text);
  }
  EXPECT_NE(got[0].data, got[1].data);
  std::sort(listeners.begin(), listeners.end());
  EXPECT_EQ(listeners, (std::vector<uint32_t>{spine::LISTENER_A, spine::LISTENER_B}));
}

// Module 12 has three rows for (20, 0): a callback, an empty row and a second callback.
TEST_F(IndTest, RowsForOneIndicationRunInTableOrderSkippingEmptyOnes)
{
  // Null data with size 5: no copy is made and the size passes through unchanged.
  ind_data ind = {spine::SOURCE_ID, 0, nullptr, 5};
  ASSERT_EQ(vant_oem_ind(&ind), 0);
  std::vector<Delivery> got = wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].listener, static_cast<uint32_t>(spine::LISTENER_B));
  EXPECT_EQ(got[1].listener, static_cast<uint32_t>(spine::LISTENER_B + 100));
  for (const Delivery &d : got) {
    EXPECT_EQ(d.data, nullptr);  // nothing to copy
    EXPECT_EQ(d.size, 5);
  }
}

TEST_F(IndTest, RefusalsOfRegistrationAndRaising)
{
  static vant_ind_listener *heads[1];
  // SOURCE_ID's slot is already taken, as the expected log shows, so this record is refused.
  static ind_list_info twice = {heads, spine::SOURCE_ID, 1};
  // Module id 31 is one past the highest id that has a slot.
  static ind_list_info bad_id = {heads, 31, 1};
  {
    vant_test_log log;
    EXPECT_EQ(vant_oem_register_ind(&twice), -1);
    EXPECT_TRUE(log.has("Module has been register, module ID: 20"));
  }
  EXPECT_EQ(vant_oem_register_ind(&bad_id), -1);
  EXPECT_EQ(vant_oem_register_ind(nullptr), -1);

  // Each case breaks one check in vant_oem_register_ind_cb. Source 20 accepts indication ids 0 to
  // 2, and 0xFFFFFFFF is printed as -1.
  struct RegCase {
    uint32_t src;
    uint32_t ind;
    int32_t listener;
    int want;
    const char *log;
  } regs[] = {
      {spine::SOURCE_ID, 3, 9, 3, "No this indication (3) exist  in this module (20)"},
      {spine::SOURCE_ID, 0xFFFFFFFFu, 9, 3, "No this indication (-1) exist  in this module (20)"},
      {19, 0, 9, 3, "No indication info for this module ID: 19"},
      {31, 0, 9, 3, "Invalid module ID: 31"},
      {spine::SOURCE_ID, 0, 31, 3, "Invalid register module ID: 31"},
  };
  for (const RegCase &c : regs) {
    vant_test_log log;
    vant_ind_cb_row row = {c.src, c.ind, nullptr};
    EXPECT_EQ(vant_oem_register_ind_cb(&row, c.listener), c.want) << c.log;
    EXPECT_TRUE(log.has(c.log)) << c.log;
  }

  // Raising from an undeclared or out-of-range source gives the same "list is NULL" log.
  // Indication 2 is declared but has no listener, so that raise succeeds with an empty list, which
  // %p prints as (nil).
  struct RaiseCase {
    int32_t src;
    int32_t ind;
    int want;
    const char *log;
  } raises[] = {
      {19, 0, -1, "enter vant_oem_ind,module_id 19 list is NULL"},
      {31, 0, -1, "enter vant_oem_ind,module_id 31 list is NULL"},
      {spine::SOURCE_ID, 3, -1, "No this indication (3) exist  in this module (20)"},
      {spine::SOURCE_ID, -1, -1, "No this indication (-1) exist  in this module (20)"},
      {spine::SOURCE_ID, 2, 0, "enter vant_oem_ind,p_ind_list=(nil)"},  // no listener
  };
  for (const RaiseCase &c : raises) {
    vant_test_log log;
    ind_data ind = {c.src, c.ind, nullptr, 0};
    EXPECT_EQ(vant_oem_ind(&ind), c.want) << c.log;
    EXPECT_TRUE(log.has(c.log)) << c.log;
  }
  EXPECT_EQ(vant_oem_ind(nullptr), -1);
  EXPECT_EQ(vant_oem_ind_notify(nullptr, 9), -1);
  ind_data bad_src = {31, 0, nullptr, 0};
  EXPECT_EQ(vant_oem_ind_notify(&bad_src, 9), -1);
}

TEST_F(IndTest, NotifyToAModuleWithoutThreadDropsTheCopy)
{
  vant_test_log log;
  // Module 17 has no registered thread, so the send fails after the node has been built.
  char data[4] = "xyz";
  ind_data ind = {spine::SOURCE_ID, 1, data, 4};
  EXPECT_EQ(vant_oem_ind_notify(&ind, 17), 0);  // freed after the failed send (LeakSanitizer)
  EXPECT_TRUE(log.has("can not get dst module thread m_id: 17"));
}

TEST(IndRelease, OnlyIndicationNodesAreReleased)
{
  vant_act_req req = {};
  vant_cmd_q_data cause = {};
  // An action node, type 6, shows that other node types are refused.
  vant_cmd_q_data *act = vant_build_cmd_q_data(VANT_CMD_ACT, &req, 0, nullptr, &cause, 2);
  {
    vant_test_log log;
    EXPECT_EQ(vant_free_cmd_indication_q_data(act), 0);
    EXPECT_TRUE(log.has("The CMD type 6 is not CMD_IND(5)"));
  }
  // The general release frees the node that the indication release refused.
  vant_free_cmd_q_data(act);
  EXPECT_EQ(vant_free_cmd_indication_q_data(nullptr), 0);

  vant_cmd_q_data *ind = vant_malloc_indication_cmd_q_data();
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(ind->type, static_cast<uint32_t>(CMD_IND));
  // Gives the payload its own data buffer, so the release must free three blocks.
  static_cast<ind_data *>(ind->payload)->data = malloc(3);
  EXPECT_EQ(vant_free_cmd_indication_q_data(ind), 1);
}

}  // namespace
