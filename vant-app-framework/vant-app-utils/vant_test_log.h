// Test helper: keeps every log message of the process while it lives. Messages may come from any
// thread. The capture turns every level on in diag mode and puts back the level and mode it found.
//
//   vant_test_log log;
//   run_the_unit();
//   EXPECT_TRUE(log.has("open /x failed\n")) << log.all();
//
// The diag service takes a plain function, so the messages go to one store for the process.
// Captures may nest: they share that store, and only the outermost starts it empty.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vant_log.h"

struct vant_test_log_line {
  int level;         // VANT_LOG_DEBUG .. VANT_LOG_CRIT, or VANT_LOG_ALWAYS
  std::string func;  // the function that logged
  std::string text;  // the message as the caller formatted it
  std::string line;  // what the diag service got: "VANT-WA[pid] func(): text"
};

class vant_test_log {
 public:
  vant_test_log() : saved_level_(vant_log_get_level()), saved_mode_(vant_log_get_diag_mode())
  {
    store &s = shared();
    {
      std::lock_guard<std::mutex> lock(s.mu);
      if (s.depth++ == 0)
        s.lines.clear();
    }
    vant_log_set_level(0);
    vant_log_set_diag_mode(1);
    diag_set_sink(record);
  }
  ~vant_test_log()
  {
    store &s = shared();
    {
      std::lock_guard<std::mutex> lock(s.mu);
      if (--s.depth == 0)
        diag_set_sink(nullptr);
    }
    vant_log_set_level(static_cast<unsigned>(saved_level_));
    vant_log_set_diag_mode(saved_mode_);
  }
  vant_test_log(const vant_test_log &) = delete;
  vant_test_log &operator=(const vant_test_log &) = delete;

  // True when some whole line contains part.
  bool has(const std::string &part) const
  {
    return any([&](const vant_test_log_line &l) { return l.line.find(part) != std::string::npos; });
  }
  // True when some whole line ends with end.
  bool has_suffix(const std::string &end) const
  {
    return any([&](const vant_test_log_line &l) {
      return l.line.size() >= end.size() &&
             l.line.compare(l.line.size() - end.size(), end.size(), end) == 0;
    });
  }
  // How many messages had exactly this text.
  int count(const std::string &text) const
  {
    int n = 0;
    for (const vant_test_log_line &l : entries())
      n += l.text == text;
    return n;
  }
  // Level of the first line holding part; -2 when none does.
  int level_of(const std::string &part) const
  {
    int level = -2;
    any([&](const vant_test_log_line &l) {
      if (l.line.find(part) == std::string::npos)
        return false;
      level = l.level;
      return true;
    });
    return level;
  }

  std::vector<vant_test_log_line> entries() const
  {
    store &s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.lines;
  }
  // The whole lines, one after the other.
  std::string all() const
  {
    std::string out;
    for (const vant_test_log_line &l : entries())
      out += l.line;
    return out;
  }
  std::vector<std::string> lines() const
  {
    std::vector<std::string> out;
    for (const vant_test_log_line &l : entries())
      out.push_back(l.line);
    return out;
  }
  // The messages without the "VANT-WA[pid] func(): " in front.
  std::vector<std::string> texts() const
  {
    std::vector<std::string> out;
    for (const vant_test_log_line &l : entries())
      out.push_back(l.text);
    return out;
  }
  void clear()
  {
    store &s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    s.lines.clear();
  }

 private:
  struct store {
    std::mutex mu;
    std::vector<vant_test_log_line> lines;
    int depth = 0;
  };
  // Never destroyed: a thread may still log while the process exits.
  static store &shared()
  {
    static store *s = new store;
    return *s;
  }

  template <typename P>
  bool any(P &&pred) const
  {
    store &s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    for (const vant_test_log_line &l : s.lines)
      if (pred(l))
        return true;
    return false;
  }

  static void record(const diag_msg_const_type *desc, const char *text)
  {
    vant_test_log_line l{VANT_LOG_ALWAYS, "", text, text};
    for (int level = VANT_LOG_DEBUG; level <= VANT_LOG_CRIT; level++)
      if (desc->ss_mask == vant_log_mask(level))
        l.level = level;
    const char *open = strstr(text, "] ");
    const char *close = strstr(text, "(): ");
    if (open && close && open < close) {
      l.func.assign(open + 2, close);
      l.text = close + 4;
    }
    store &s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.depth > 0)  // a message that raced the end of the last capture is dropped
      s.lines.push_back(std::move(l));
  }

  int saved_level_;
  int saved_mode_;
};
