// Test helper: collects every log message of the process while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "vant_log.h"

// Storage, lock and sink are static, so every instance sees all messages of the process.
// Construction sets level 0, diag mode and a fresh record; destruction removes the sink and sets
// level 1.
class vant_osal_test_log {
 public:
  vant_osal_test_log()
  {
    vant_log_set_level(0);
    vant_log_set_diag_mode(1);
    clear();
    diag_set_sink(record);
  }
  ~vant_osal_test_log()
  {
    diag_set_sink(nullptr);
    vant_log_set_level(1);
  }

  // True when some message contains text.
  bool has(const std::string &text) const
  {
    std::lock_guard<std::mutex> lock(mutex());
    for (const std::string &m : lines())
      if (m.find(text) != std::string::npos)
        return true;
    return false;
  }
  std::string all() const
  {
    std::lock_guard<std::mutex> lock(mutex());
    std::string out;
    for (const std::string &m : lines())
      out += m;
    return out;
  }
  void clear()
  {
    std::lock_guard<std::mutex> lock(mutex());
    lines().clear();
  }

 private:
  // Function-local statics are created on first use and shared by all instances.
  static std::mutex &mutex()
  {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string> &lines()
  {
    static std::vector<std::string> v;
    return v;
  }
  // The sink the log calls with each message's text; the lock is held because messages may arrive
  // from any thread.
  static void record(const diag_msg_const_type *, const char *text)
  {
    std::lock_guard<std::mutex> lock(mutex());
    lines().push_back(text);
  }
};
