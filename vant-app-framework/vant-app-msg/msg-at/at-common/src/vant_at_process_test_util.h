// The AT module in this test process, as the daemon runs it: the IPC server on a socket of its
// own, module 2 with its own tables, and test modules that clients reach over AT.
//
// Test modules (created once per process; their acts are driven by the command's parameters):
//   14 "alpha"  acts 0 and 1: "behave" (act k reads code 4k, detail 4k+1, delay in ms 4k+2 and
//               answers element 4k+3 = 1400 + k; a delay of -n waits until the other module of
//               the two has finished n behaving acts in all); act 2 enters data mode (length 8, time-out 9),
//               its data is refused with 9 when it starts with 'F'; act 3 enters unbuffered data
//               mode and echoes every chunk ("!..." forced), "END" leaves with 0
//   15 "beta"   acts 0 and 1 as alpha's (answers 1500 + k)
//   16 "ghost"  an element table but no thread: its acts can never be queued
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_at_at_info.h"
#include "vant_at_info.h"
#include "vant_at_process.h"
#include "vant_at_process_internal.h"
#include "vant_client_test_util.h"
#include "vant_ipc_server.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"
#include "vant_timer.h"

namespace atm {

constexpr char kSocket[] = "/vant/at-module-test";
constexpr int kLimitMs = 20000;  // only keeps a broken test from hanging

enum : uint32_t { ALPHA = 14, BETA = 15, GHOST = 16 };  // ids the other tests here leave alone

constexpr uint32_t ele(uint32_t m, uint32_t n) { return m << 16 | n; }
constexpr uint32_t act(uint32_t m, uint32_t k) { return m << 16 | k; }

// Behaving acts finished so far by alpha and beta, so that one act can wait for the other's.
struct finished_acts {
  std::mutex mutex;
  std::condition_variable changed;
  int count[2] = {};
};
inline finished_acts &finished()
{
  static finished_acts *f = new finished_acts;  // module threads outlive the test's statics
  return *f;
}
inline int finished_count(uint32_t m)
{
  std::lock_guard<std::mutex> lock(finished().mutex);
  return finished().count[m == BETA];
}

inline int behave(vant_act_ctx *ctx, uint32_t m, uint32_t k)
{
  int32_t code = 0, detail = -1, delay = 0;
  vant_get_act_data_ele_int32(ctx->req, ele(m, 4 * k), &code);
  vant_get_act_data_ele_int32(ctx->req, ele(m, 4 * k + 1), &detail);
  vant_get_act_data_ele_int32(ctx->req, ele(m, 4 * k + 2), &delay);
  finished_acts &f = finished();
  if (delay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  } else if (delay < 0) {
    std::unique_lock<std::mutex> lock(f.mutex);
    f.changed.wait_for(lock, std::chrono::milliseconds(kLimitMs), [&] { return f.count[m != BETA] >= -delay; });
  }
  {
    std::lock_guard<std::mutex> lock(f.mutex);
    f.count[m == BETA]++;
  }
  f.changed.notify_all();
  ctx->detail = detail;
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  vant_add_act_data_ele_int32(ctx->rsp, 0, ele(m, 4 * k + 3), static_cast<int32_t>(m * 100 + k));
  return code;
}

inline int alpha0(vant_act_ctx *c) { return behave(c, ALPHA, 0); }
inline int alpha1(vant_act_ctx *c) { return behave(c, ALPHA, 1); }
inline int beta0(vant_act_ctx *c) { return behave(c, BETA, 0); }
inline int beta1(vant_act_ctx *c) { return behave(c, BETA, 1); }

inline int32_t refuse_f(void *, int32_t code, uint8_t *data, int32_t len)
{
  if (code != 0)
    return code;
  return len > 0 && data[0] == 'F' ? 9 : 0;
}

inline int alpha_data_mode(vant_act_ctx *ctx)
{
  int32_t len = 0, timeout = 0;
  vant_get_act_data_ele_int32(ctx->req, ele(ALPHA, 8), &len);
  vant_get_act_data_ele_int32(ctx->req, ele(ALPHA, 9), &timeout);
  return vant_module_enter_at_data_mode(ctx, len, timeout, refuse_f, nullptr);
}

inline int32_t echo_back(void *, int32_t code, uint8_t *data, int32_t len)
{
  if (code != 0)
    return code;
  std::string s(reinterpret_cast<char *>(data), static_cast<size_t>(len));
  if (s == "END")
    return vant_module_finish_at_data_mode(vant_module_get(ALPHA), 0);
  vant_module_send_data_to_at(ALPHA, s[0] == '!' ? 1 : 0, data, static_cast<uint32_t>(len));
  return 0;
}

inline int alpha_echo(vant_act_ctx *ctx)
{
  return vant_module_enter_at_data_mode(ctx, -1, 20, echo_back, nullptr);
}

// Test commands: +TFAN= one act in alpha and one in beta; +TSEQ= two acts of alpha (queued to one
// thread, so they finish in table order); +TPART acts in alpha, ghost and beta; +TGHOST only in
// ghost; +TBADACT an act index alpha does not have; +TDM= / +TDMTWO= data mode alone or beside a
// beta act; +TECHO unbuffered data mode with echo.
inline void register_tables()
{
  static const vant_at_cmd_row cmds[] = {
      {"+TFAN", VANT_AT_FLAG_SET | VANT_AT_FLAG_TEST, "(0-9)"},
      {"+TSEQ", VANT_AT_FLAG_SET, nullptr},
      {"+TPART", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TGHOST", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TBADACT", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TDM", VANT_AT_FLAG_SET, nullptr},
      {"+TDMTWO", VANT_AT_FLAG_SET, nullptr},
      {"+TECHO", VANT_AT_FLAG_PLAIN, nullptr},
  };
  static const vant_at_param_spec ints[] = {{VANT_DATA_INT32, VANT_AT_PARAM_REPEAT}};
  static const vant_at_input_param_row inputs[] = {
      {"+TFAN=", ints, 1}, {"+TSEQ=", ints, 1}, {"+TDM=", ints, 1}, {"+TDMTWO=", ints, 1}};

  static const vant_at_act_item fan_a[] = {{act(ALPHA, 0), ele(ALPHA, 0), 0x1, 0},
                                           {act(ALPHA, 0), ele(ALPHA, 1), 0x2, 0},
                                           {act(ALPHA, 0), ele(ALPHA, 2), 0x4, 0},
                                           {act(ALPHA, 0), ele(ALPHA, 3), 0, 0x1}};
  static const vant_at_act_item fan_b[] = {{act(BETA, 0), ele(BETA, 0), 0x8, 0},
                                           {act(BETA, 0), ele(BETA, 1), 0x10, 0},
                                           {act(BETA, 0), ele(BETA, 2), 0x20, 0},
                                           {act(BETA, 0), ele(BETA, 3), 0, 0x2}};
  static const vant_at_act_group fan[] = {{ALPHA, fan_a, 4}, {BETA, fan_b, 4}};
  static const vant_at_act_item seq_a[] = {
      {act(ALPHA, 0), ele(ALPHA, 0), 0x1, 0}, {act(ALPHA, 0), ele(ALPHA, 1), 0x2, 0},
      {act(ALPHA, 0), ele(ALPHA, 3), 0, 0x1}, {act(ALPHA, 1), ele(ALPHA, 4), 0x4, 0},
      {act(ALPHA, 1), ele(ALPHA, 5), 0x8, 0}, {act(ALPHA, 1), ele(ALPHA, 7), 0, 0x2}};
  static const vant_at_act_group seq[] = {{ALPHA, seq_a, 6}};
  static const vant_at_act_item part_a[] = {{act(ALPHA, 0), ele(ALPHA, 3), 0, 0x1}};
  static const vant_at_act_item part_g[] = {{act(GHOST, 0), ele(GHOST, 3), 0, 0x2}};
  static const vant_at_act_item part_b[] = {{act(BETA, 0), ele(BETA, 3), 0, 0x4}};
  static const vant_at_act_group part[] = {{ALPHA, part_a, 1}, {GHOST, part_g, 1}, {BETA, part_b, 1}};
  static const vant_at_act_group ghost[] = {{GHOST, part_g, 1}};
  static const vant_at_act_item bad_a[] = {{act(ALPHA, 9), ele(ALPHA, 3), 0, 0x1}};
  static const vant_at_act_group bad[] = {{ALPHA, bad_a, 1}};
  static const vant_at_act_item dm_a[] = {{act(ALPHA, 2), ele(ALPHA, 8), 0x1, 0},
                                          {act(ALPHA, 2), ele(ALPHA, 9), 0x2, 0}};
  static const vant_at_act_group dm[] = {{ALPHA, dm_a, 2}};
  static const vant_at_act_group dm_two[] = {{ALPHA, dm_a, 2}, {BETA, part_b, 1}};
  static const vant_at_act_item echo_a[] = {{act(ALPHA, 3), ele(ALPHA, 10), 0, 0x1}};
  static const vant_at_act_group echo[] = {{ALPHA, echo_a, 1}};
  static const vant_at_act_info_row acts[] = {
      {"+TFAN=", fan, 2},       {"+TSEQ=", seq, 1},   {"+TPART", part, 3},
      {"+TGHOST", ghost, 1},    {"+TBADACT", bad, 1}, {"+TDM=", dm, 1},
      {"+TDMTWO=", dm_two, 2},  {"+TECHO", echo, 1},
  };
  ASSERT_EQ(0, vant_at_cmd_reg_cmd(cmds, sizeof cmds / sizeof cmds[0]));
  ASSERT_EQ(0, vant_at_cmd_reg_input_param(inputs, sizeof inputs / sizeof inputs[0]));
  ASSERT_EQ(0, vant_at_cmd_reg_act_info(acts, sizeof acts / sizeof acts[0]));
}

inline void register_elements(uint32_t m)
{
  static vant_data_ele_info rows[3][12];
  vant_data_ele_info *t = rows[m - ALPHA];
  for (uint32_t n = 0; n < 12; n++)
    t[n] = {ele(m, n), VANT_DATA_INT32, 0};
  ASSERT_EQ(0, vant_module_data_ele_info_register(m, t, 12));
}

// The timer service must start on the main thread before any other thread exists.
class TimerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { vant_timer_init(); }
};
inline ::testing::Environment *const g_timer_env =
    ::testing::AddGlobalTestEnvironment(new TimerEnvironment);

inline void setup()
{
  static std::once_flag once;
  std::call_once(once, [] {
    static const vant_act_handler alpha[] = {alpha0, alpha1, alpha_data_mode, alpha_echo};
    static const vant_act_handler beta[] = {beta0, beta1};
    vant_ipc_start_sock_server(kSocket);
    vant_at_server_init();
    vant_at_thread_early_init();
    for (uint32_t m : {ALPHA, BETA, GHOST})
      register_elements(m);
    ASSERT_EQ(0, vant_module_create(ALPHA, "alpha", 0x10000, alpha, 4, nullptr, 0));
    ASSERT_EQ(0, vant_module_create(BETA, "beta", 0x10000, beta, 2, nullptr, 0));
    vant_at_at_info_init();
    register_tables();
  });
}

template <typename P>
bool wait_until(P &&pred)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A client process's view: commands and their answers, and every other frame kept in order.
struct Client : vant_test_client {
  Client() : vant_test_client(kSocket, kLimitMs) {}
};

}  // namespace atm
