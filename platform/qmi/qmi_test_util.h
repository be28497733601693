// Helpers of the simulator's tests: control requests with their replies, state keys, and a
// recorder for indications and asynchronous answers.
#pragma once

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qmi_client.h"
#include "vant_m2m_v01.h"
#include "vant_modem_sim.h"

// Reply of one control request, parsed; fails the test when it is not JSON.
struct ctl_reply {
  json_object *obj = nullptr;
  explicit ctl_reply(const std::string &text) : obj(json_tokener_parse(text.c_str()))
  {
    EXPECT_NE(obj, nullptr) << text;
  }
  ~ctl_reply() { json_object_put(obj); }
  ctl_reply(const ctl_reply &) = delete;
  ctl_reply &operator=(const ctl_reply &) = delete;
  json_object *get(const char *key) const
  {
    json_object *x = nullptr;
    return obj && json_object_object_get_ex(obj, key, &x) ? x : nullptr;
  }
  bool ok() const { return get("ok") && json_object_get_boolean(get("ok")); }
  std::string str(const char *key) const { return get(key) ? json_object_get_string(get(key)) : ""; }
};

// Sends a control request in-process and expects it to succeed.
inline void sim_ctl(const std::string &req)
{
  ctl_reply r(vant_modem_sim_control(req));
  ASSERT_TRUE(r.ok()) << req << " -> " << json_object_get_string(r.obj);
}

// A state key of the simulator, as text ("" when there is none).
inline std::string sim_get(const std::string &key)
{
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"get","key":")" + key + "\"}"));
  return r.str("value");
}

// Sets a state key; json_value is JSON text.
inline void sim_set(const std::string &key, const std::string &json_value)
{
  sim_ctl(R"({"cmd":"set","key":")" + key + R"(","value":)" + json_value + "}");
}

// Collects what callbacks deliver, with the thread each ran on.
struct recorder {
  struct item {
    unsigned msg_id;
    std::vector<uint8_t> data;
    std::thread::id thread;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::vector<item> items;

  void add(unsigned msg_id, const void *data, size_t len)
  {
    std::lock_guard<std::mutex> lock(mu);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    items.push_back({msg_id, std::vector<uint8_t>(p, p + len), std::this_thread::get_id()});
    cv.notify_all();
  }
  // Waits until n items are there (a bounded wait, not a timing assertion).
  bool wait(size_t n, int ms = 60000)
  {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return items.size() >= n; });
  }
  size_t count()
  {
    std::lock_guard<std::mutex> lock(mu);
    return items.size();
  }
};

// Indication callback: decodes with the client library into a record as large as the largest
// indication (the NV configuration report) and keeps it.
inline void decode_into_recorder(qmi_client_type h, unsigned msg_id, void *buf, unsigned len,
                                 void *data)
{
  std::vector<uint8_t> rec(sizeof(vant_m2m_nv_cfg_report));
  int rc = qmi_client_message_decode(h, QMI_IDL_INDICATION, msg_id, buf, len, rec.data(),
                                     unsigned(rec.size()));
  EXPECT_EQ(rc, QMI_NO_ERR);
  static_cast<recorder *>(data)->add(msg_id, rec.data(), rec.size());
}
