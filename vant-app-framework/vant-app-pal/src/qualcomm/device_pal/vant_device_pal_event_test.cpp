// The modem's operating-mode reports as device event 1, and the adapter's life cycle.
#include <cstring>

#include "qmi_dms_v01.h"
#include "vant_device_pal_test_util.h"

namespace {

struct event_seen {
  uint32_t event;
  bool has_data;
  int32_t mode;
  int32_t len;
  int32_t user;
};

std::mutex g_mu;
std::condition_variable g_cv;
std::vector<event_seen> g_seen;

int record_event(uint32_t event, void *data, int32_t len, int32_t user)
{
  std::lock_guard<std::mutex> lock(g_mu);
  int32_t mode = -1;
  if (data && len == 4)
    memcpy(&mode, data, 4);
  g_seen.push_back({event, data != nullptr, mode, len, user});
  g_cv.notify_all();
  return 0;
}

class EventTest : public DevicePalTest {
 protected:
  // A fresh client and list: the release waits for a report still being delivered, so no
  // callback node is freed under a walk of the list.
  void SetUp() override
  {
    DevicePalTest::SetUp();
    vant_device_pal_deinit();
    ASSERT_EQ(vant_device_pal_init(), 0);
    ASSERT_EQ(vant_device_pal_event_register(record_event, 7), 0);
    std::lock_guard<std::mutex> lock(g_mu);
    g_seen.clear();
  }

  // The events seen once n have arrived (bounded wait).
  std::vector<event_seen> wait_events(size_t n)
  {
    std::unique_lock<std::mutex> lock(g_mu);
    g_cv.wait_for(lock, std::chrono::seconds(60), [&] { return g_seen.size() >= n; });
    return g_seen;
  }
};

TEST_F(EventTest, ReportsBecomeEventOneInOrder)
{
  // Only the event report is recognised; the unknown indication before it posts nothing.
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg_id":6,"hex":"0102"})");
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report","operating_mode":1})");
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report"})");
  auto seen = wait_events(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].event, 1u);
  EXPECT_TRUE(seen[0].has_data);
  EXPECT_EQ(seen[0].len, 4);
  EXPECT_EQ(seen[0].mode, 1);
  EXPECT_EQ(seen[0].user, 7);
  // A report without a mode still posts the event, without data.
  EXPECT_FALSE(seen[1].has_data);
  EXPECT_EQ(seen[1].len, 0);
}

TEST_F(EventTest, ModeSetThroughTheAdapterIsReportedBack)
{
  ASSERT_EQ(vant_device_pal_set_operating_mode(DMS_OP_MODE_LOW_POWER_V01), 0);
  auto seen = wait_events(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mode, 1);
}

// Each test starts after an exit and a new start (SetUp); one more start must not make the
// adapter deliver every report twice.
TEST_F(EventTest, InitAgainDeliversEachReportOnce)
{
  ASSERT_EQ(vant_device_pal_init(), 0);

  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report","operating_mode":3})");
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report","operating_mode":0})");
  auto seen = wait_events(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].mode, 3);
  EXPECT_EQ(seen[1].mode, 0);
}

// A client made while DMS is not up yet waits for it, then works and gets the reports.
TEST_F(EventTest, ClientMadeBeforeTheServiceIsUpWaitsForIt)
{
  vant_device_pal_deinit();
  sim_ctl(R"({"cmd":"service","service":"dms","present":false})");
  sim_ctl(R"({"cmd":"service","service":"dms","present":true,"after_ms":300})");
  ASSERT_EQ(vant_device_pal_init(), 0);
  ASSERT_EQ(vant_device_pal_event_register(record_event, 7), 0);
  int32_t mode = -1;
  EXPECT_EQ(vant_device_pal_get_operating_mode(&mode), 0);
  sim_ctl(R"({"cmd":"indicate","service":"dms","msg":"event_report","operating_mode":4})");
  auto seen = wait_events(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mode, 4);
}

TEST_F(EventTest, RegisterAndUnregisterArguments)
{
  EXPECT_EQ(vant_device_pal_event_register(nullptr, 0), -1);
  EXPECT_EQ(vant_device_pal_event_unregister(nullptr), -1);
  auto other = [](uint32_t, void *, int32_t, int32_t) { return 0; };
  EXPECT_EQ(vant_device_pal_event_unregister(other), 0);  // not registered: nothing to do
}

}  // namespace
