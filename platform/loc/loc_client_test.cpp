// The location-API client library and the simulated engine's keys.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "loc_api.h"
#include "qmi_test_util.h"

namespace {

// Collects the ids the event callback saw, together with the thread each event arrived on, for the
// test thread to wait on.
struct seen {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<uint32_t> events;
  std::vector<std::thread::id> threads;
};

// Event callback; the cookie given at open is the seen record to fill.
void on_event(locClientHandleType, uint32_t id, const void *, void *cookie)
{
  auto *s = static_cast<seen *>(cookie);
  std::lock_guard<std::mutex> l(s->mu);
  s->events.push_back(id);
  s->threads.push_back(std::this_thread::get_id());
  s->cv.notify_all();
}

// Response callback that hands every answer to the sync layer, which is what lets
// loc_sync_send_req return.
void on_resp(locClientHandleType h, uint32_t id, const void *p, uint32_t n, void *)
{
  loc_sync_process_ind(h, id, p, n);
}

// Sized as the library requires; the last callback is left null.
const locClientCallbacksType k_cb = {sizeof(locClientCallbacksType), on_event, on_resp, nullptr};

class LocClientTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Resets the simulated modem so that failures and delays from earlier tests do not carry over.
    sim_ctl(R"({"cmd":"reset"})");
    loc_sync_req_init();
  }
};

TEST_F(LocClientTest, EventsFollowEachClientsMaskOnTheLibraryThread)
{
  seen nmea_only, both;
  locClientHandleType a = nullptr, b = nullptr;
  // Client a asks for NMEA only; client b asks for NMEA and position reports.
  ASSERT_EQ(locClientOpen(VANT_LOC_EVENT_MASK_NMEA, &k_cb, &a, &nmea_only), 0u);
  ASSERT_EQ(locClientOpen(VANT_LOC_EVENT_MASK_NMEA | VANT_LOC_EVENT_MASK_POSITION_REPORT, &k_cb, &b, &both),
            0u);
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"indicate","service":"loc","msg":"position"})"));
  // Only b's mask includes position reports, and the simulator reports one queued copy.
  EXPECT_EQ(json_object_get_int(r.get("queued")), 1);
  sim_ctl(R"({"cmd":"indicate","service":"loc","msg":"nmea","text":"$GPGSA,A*1E"})");
  {
    std::unique_lock<std::mutex> l(both.mu);
    ASSERT_TRUE(both.cv.wait_for(l, std::chrono::seconds(20), [&] { return both.events.size() == 2; }));
    // Both events arrive in the order they were sent, because the library thread runs jobs first
    // in, first out.
    EXPECT_EQ(both.events, (std::vector<uint32_t>{VANT_LOC_EVENT_POSITION_REPORT_IND_V02,
                                                  VANT_LOC_EVENT_NMEA_IND_V02}));
    // Callbacks run on the library thread, not on the caller's thread.
    EXPECT_NE(both.threads[0], std::this_thread::get_id());
  }
  {
    std::unique_lock<std::mutex> l(nmea_only.mu);
    ASSERT_TRUE(nmea_only.cv.wait_for(l, std::chrono::seconds(20), [&] { return !nmea_only.events.empty(); }));
    EXPECT_EQ(nmea_only.events, (std::vector<uint32_t>{VANT_LOC_EVENT_NMEA_IND_V02}));
  }
  // Close clears the handle, so closing it again or sending on it is refused as an invalid
  // parameter.
  EXPECT_EQ(locClientClose(&a), 0u);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(locClientClose(&a), uint32_t(VANT_LOC_INVALID_PARAMETER));
  EXPECT_EQ(locClientSendReq(a, VANT_LOC_STOP_V02, nullptr), uint32_t(VANT_LOC_INVALID_PARAMETER));
  locClientClose(&b);
}

TEST_F(LocClientTest, SyncRequestsAndTheirFailures)
{
  seen s;
  locClientHandleType h = nullptr;
  ASSERT_EQ(locClientOpen(VANT_LOC_EVENT_MASK_NMEA, &k_cb, &h, &s), 0u);
  vant_loc_set_engine_lock_req req{3};
  vant_loc_status_ind ind{};
  // The request succeeds with status 0, and the simulator's state shows the lock value that was
  // sent.
  EXPECT_EQ(loc_sync_send_req(h, VANT_LOC_SET_ENGINE_LOCK_V02, &req, 5000, VANT_LOC_SET_ENGINE_LOCK_V02, &ind), 0);
  EXPECT_EQ(ind.status, 0u);
  EXPECT_EQ(sim_get("loc_lock"), "3");

  const struct {
    const char *how;
    int rc;
    uint32_t status;
  } cases[] = {
      {R"("result":4)", 0, 4},     // the answer's status word
      {R"("transport":2)", 2, 0},  // the call's own status
      {R"("transport":6)", 6, 0},
  };
  // Each case injects a failure for the next request. A modem result comes back inside the answer
  // while the call itself succeeds. A transport code for this service is returned by the call
  // itself and leaves ind at zero.
  for (const auto &c : cases) {
    sim_ctl(std::string(R"({"cmd":"fail","service":"loc","msg_id":58,)") + c.how + "}");
    // Cleared so that a status left from the previous case cannot make this one pass.
    ind = {};
    EXPECT_EQ(loc_sync_send_req(h, VANT_LOC_SET_ENGINE_LOCK_V02, &req, 5000, VANT_LOC_SET_ENGINE_LOCK_V02, &ind),
              c.rc)
        << c.how;
    EXPECT_EQ(ind.status, c.status) << c.how;
  }
  // The answer is held back 2000 ms while the call waits only 100 ms, so the call times out; the
  // late answer then finds no waiter and is dropped.
  sim_ctl(R"({"cmd":"delay","service":"loc","msg_id":58,"ms":2000})");
  EXPECT_EQ(loc_sync_send_req(h, VANT_LOC_SET_ENGINE_LOCK_V02, &req, 100, VANT_LOC_SET_ENGINE_LOCK_V02, &ind),
            int(VANT_LOC_TIMEOUT));
  // A delay of 0 removes the delay again.
  sim_ctl(R"({"cmd":"delay","service":"loc","msg_id":58,"ms":0})");
  locClientClose(&h);
}

TEST_F(LocClientTest, EngineKeys)
{
  // The values present right after reset.
  EXPECT_EQ(sim_get("loc_supl_version"), "2");
  EXPECT_EQ(sim_get("loc_server"), "");
  EXPECT_EQ(sim_get("loc_fix"), "{ }");
  const char *refused[] = {
      R"({"cmd":"set","key":"loc_session","value":1})",
      R"({"cmd":"set","key":"loc_interval_ms","value":5})",
      R"({"cmd":"set","key":"loc_supl_version","value":5})",
      R"({"cmd":"set","key":"loc_lock","value":0})",
      R"({"cmd":"set","key":"loc_fix","value":{"lat":91,"lon":0}})",
      R"({"cmd":"set","key":"loc_nmea","value":[""]})",
      R"({"cmd":"indicate","service":"loc","msg":"nmea"})",
  };
  // The simulator is expected to refuse each of the requests above.
  for (const char *req : refused) {
    ctl_reply r(vant_modem_sim_control(req));
    EXPECT_FALSE(r.ok()) << req;
  }
  sim_set("loc_fix", R"({"lat":1.5,"lon":-2})");
  // The fix reads back with the missing alt filled in as 0.0.
  EXPECT_EQ(sim_get("loc_fix"), R"({ "lat": 1.5, "lon": -2.0, "alt": 0.0 })");
  sim_set("loc_fix", "null");
  EXPECT_EQ(sim_get("loc_fix"), "{ }");
  sim_set("loc_certs", "[3,1]");
  // The certificates read back in ascending order.
  EXPECT_EQ(sim_get("loc_certs"), "[ 1, 3 ]");
}

}  // namespace
