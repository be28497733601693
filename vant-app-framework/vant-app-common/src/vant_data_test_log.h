// Test helper: records every log message of the typed data code while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vant_log.h"

struct VantLogLine {
  std::string func;  // the function that logged
  std::string text;  // the message as formatted by the caller
};

inline std::vector<VantLogLine> &vant_test_log_lines()
{
  static std::vector<VantLogLine> lines;
  return lines;
}

// Diag output carries "VANT-WA[pid] func(): text".
inline void vant_test_log_sink(const diag_msg_const_type *, const char *text)
{
  const char *close = strstr(text, "(): ");
  const char *open = strstr(text, "] ");
  if (!close || !open || open > close) {
    vant_test_log_lines().push_back({"", text});
    return;
  }
  vant_test_log_lines().push_back({std::string(open + 2, close), close + 4});
}

// Every level passes while the fixture lives.
class VantLogTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vant_test_log_lines().clear();
    vant_log_set_level(0);
    vant_log_set_diag_mode(1);
    diag_set_sink(vant_test_log_sink);
  }
  void TearDown() override
  {
    diag_set_sink(nullptr);
    vant_log_set_level(1);
  }

  static const std::vector<VantLogLine> &logged() { return vant_test_log_lines(); }
  static void clear_log() { vant_test_log_lines().clear(); }
  // How many messages had exactly this text.
  static int count(const std::string &text)
  {
    int n = 0;
    for (const VantLogLine &l : vant_test_log_lines())
      n += l.text == text;
    return n;
  }
  static std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const VantLogLine &l : vant_test_log_lines())
      out.push_back(l.text);
    return out;
  }
};
