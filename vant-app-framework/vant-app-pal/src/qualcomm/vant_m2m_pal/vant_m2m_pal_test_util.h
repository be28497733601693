// Helpers of the m2m adapter's tests: a fixture with a ready client over the simulated modem,
// the log lines of the test with their levels, the simulator's record of requests and a
// listener that keeps the events it gets.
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
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"

struct m2m_log_line {
  int level;
  std::string text;
};

inline std::mutex &m2m_log_mu()
{
  static std::mutex mu;
  return mu;
}

inline std::vector<m2m_log_line> &m2m_log_lines()
{
  static std::vector<m2m_log_line> lines;
  return lines;
}

inline void m2m_log_sink(const diag_msg_const_type *desc, const char *text)
{
  int level = -1;
  for (int l = 0; l <= 4; l++)
    if (desc->ss_mask == (1u << l))
      level = l;
  std::lock_guard<std::mutex> lock(m2m_log_mu());
  m2m_log_lines().push_back({level, text});
}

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

// Value of a simulator state key, as the JSON text of the reply.
inline std::string sim_get(const std::string &key)
{
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"get","key":")" + key + R"("})"));
  return r.get("value") ? json_object_get_string(r.get("value")) : "";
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

  bool wait(size_t n, int ms = 5000)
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
    clear_log();
    vant_log_set_level(0);
    vant_log_set_diag_mode(1);
    diag_set_sink(m2m_log_sink);
    std::lock_guard<std::mutex> lock(m2m_events().mu);
    m2m_events().items.clear();
  }
  void TearDown() override
  {
    diag_set_sink(nullptr);
    vant_log_set_level(1);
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

  static void clear_log()
  {
    std::lock_guard<std::mutex> lock(m2m_log_mu());
    m2m_log_lines().clear();
  }
  // Level of the first line holding text; -2 when none does.
  static int level_of(const std::string &text)
  {
    std::lock_guard<std::mutex> lock(m2m_log_mu());
    for (const m2m_log_line &l : m2m_log_lines())
      if (l.text.find(text) != std::string::npos)
        return l.level;
    return -2;
  }
  static bool logged(const std::string &text) { return level_of(text) != -2; }
};
