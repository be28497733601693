// Test helper: one act sent through a module's thread, as the AT engine would send it, waited for
// with a generous ceiling (used by the *_test.cpp files only).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "vant_act.h"
#include "vant_thread_cmd.h"

struct vant_test_act_done {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  int32_t result = 0;
};

inline int vant_test_act_on_done(vant_cmd_q_data *node, int32_t result, const char *, int32_t)
{
  auto *box = reinterpret_cast<vant_test_act_done *>(node->context);
  std::lock_guard<std::mutex> lock(box->mu);
  box->done = true;
  box->result = result;
  box->cv.notify_all();
  return 0;
}

// Sends the act without request to the module's thread and returns its result; req holds the
// response afterwards (the caller frees req->rsp).
inline int32_t vant_test_run_act(uint32_t m_id, uint32_t act_id, vant_act_req *req)
{
  *req = {m_id, act_id, nullptr, 0, nullptr, 0, 0};
  vant_test_act_done box;
  vant_cmd_q_data cause = {};
  vant_cmd_q_data *node = vant_build_cmd_q_data(VANT_CMD_ACT, req, reinterpret_cast<uintptr_t>(&box),
                                                vant_test_act_on_done, &cause, -1);
  EXPECT_NE(node, nullptr);
  EXPECT_EQ(vant_thread_send_cmd(node), 0);
  std::unique_lock<std::mutex> lock(box.mu);
  EXPECT_TRUE(box.cv.wait_for(lock, std::chrono::seconds(20), [&] { return box.done; }));
  return box.result;
}
