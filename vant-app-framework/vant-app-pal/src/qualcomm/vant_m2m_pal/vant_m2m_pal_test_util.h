// Helpers of the m2m adapter's tests: a fixture with a ready client over the simulated modem and
// the log of the test, the simulator's record of requests and a listener that keeps the events
// it gets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "qmi_test_util.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"
#include "vant_test_log.h"

// Bytes of the last request of a message as the adapter sent it; empty when none was recorded.
inline std::vector<uint8_t> last_request(unsigned msg_id)
{
  std::vector<uint8_t> buf(1024);
  int n = vant_modem_sim_last_request("m2m", msg_id, buf.data(), buf.size());
  buf.resize(n < 0 ? 0 : size_t(n));
  return buf;
}

inline bool was_sent(unsigned msg_id)
{
  uint8_t b;
  return vant_modem_sim_last_request("m2m", msg_id, &b, 1) >= 0;
}

inline std::string hex_of(const void *data, size_t len)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < len; i++) {
    uint8_t b = static_cast<const uint8_t *>(data)[i];
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline bool in_sandbox()
{
  return access("/.sandbox", F_OK) == 0;
}

// Keeps every event a listener gets: its number, a copy of the data and the user value.
struct m2m_event_log {
  struct item {
    uint32_t event;
    std::vector<uint8_t> data;
    int32_t user;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::vector<item> items;

  bool wait(size_t n, int ms = 60000)
  {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return items.size() >= n; });
  }
  std::vector<uint32_t> events()
  {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<uint32_t> out;
    for (const item &i : items)
      out.push_back(i.event);
    return out;
  }
};

inline m2m_event_log &m2m_events()
{
  static m2m_event_log log;
  return log;
}

inline int m2m_record_event(uint32_t event, void *data, int32_t len, int32_t user)
{
  m2m_event_log &log = m2m_events();
  std::lock_guard<std::mutex> lock(log.mu);
  const uint8_t *p = static_cast<const uint8_t *>(data);
  log.items.push_back({event, std::vector<uint8_t>(p, p + (p ? len : 0)), user});
  log.cv.notify_all();
  return 0;
}

// Every test starts from the simulator's defaults with a ready client, the test listener
// registered (user value 77) and all log levels on.
//
// The listener stays registered: removing a node while the QMI thread may still be walking the
// list after a callback is not safe, so only drop_client() (after the client is released) empties
// the list.
class M2m : public ::testing::Test {
protected:
  void SetUp() override
  {
    sim_ctl(R"({"cmd":"reset"})");
    ASSERT_EQ(vant_m2m_pal_early_init(), 0);
    if (!listening()) {
      ASSERT_EQ(vant_m2m_pal_event_register(m2m_record_event, kUser), 0);
      listening() = true;
    }
    sim_ctl(R"({"cmd":"reset"})");  // forget the requests of the creation
    log_.clear();
    std::lock_guard<std::mutex> lock(m2m_events().mu);
    m2m_events().items.clear();
  }

  static constexpr int32_t kUser = 77;
  static bool &listening()
  {
    static bool on = false;
    return on;
  }
  // Releases the client; the event list goes with it.
  static int drop_client()
  {
    int rc = vant_m2m_pal_deinit();
    listening() = false;
    return rc;
  }

  vant_test_log log_;
};
