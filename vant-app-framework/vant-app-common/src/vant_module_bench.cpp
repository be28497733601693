// One act round trip: request TLV, type-6 node, handler on the module thread, TLV response,
// completion callback that decodes the response. Logging is limited to critical messages.
// Run by hand:
//   build/vant-app-framework/vant-app-common/src/vant_common_bench --benchmark_filter=Act
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "vant_act.h"
#include "vant_data_find.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_thread_cmd.h"
#include "vant_tlv.h"

namespace {

enum { SENDER_ID = 15, TARGET_ID = 16 };

struct Signal {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  int32_t answer = 0;

  void post(int32_t value)
  {
    std::lock_guard<std::mutex> lock(mu);
    answer = value;
    done = true;
    cv.notify_one();
  }
  int32_t wait()
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [this] { return done; });
    done = false;
    return answer;
  }
};

Signal g_signal;
Signal g_kick_signal;
vant_act_req g_target_req;  // one act in flight at a time

int target_act(vant_act_ctx *ctx)
{
  int32_t in = 0;
  if (vant_get_act_data_ele_int32(ctx->req, 0xF0000, &in) != 0)
    return 502;
  ctx->rsp = vant_build_act_rsp_msg(1, 2);
  vant_add_act_data_ele_int32(ctx->rsp, 0, 0xF0001, in + 1);
  vant_add_act_data_ele_str(ctx->rsp, 0, 0xF0002, "OK");
  return 0;
}

// Runs on the target's thread, as the AT engine's completion does.
int target_done(vant_cmd_q_data *node, int32_t result, const char *, int32_t)
{
  auto *req = static_cast<vant_act_req *>(node->payload);
  int32_t answer = -1;
  if (result == 0) {
    void *obj = vant_deserialize_tlv_data(req->rsp, req->rsp_len, nullptr);
    vant_data_get_item_int32_byid(VANT_DATA_KIND_OBJECT, obj, 0xF0001, &answer);
    vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  }
  vant_free_act_req_buffers(req);
  g_signal.post(answer);
  return 0;
}

void send_act_to_target(int32_t value, int32_t src)
{
  vant_data_object *obj = vant_new_data_object(1, nullptr);
  vant_data_object_add_item_int32(obj, 0xF0000, value);
  vant_tlv_buf tlv = vant_serialize_data_object(obj);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  g_target_req = {};
  g_target_req.m_id = TARGET_ID;
  g_target_req.act_id = TARGET_ID << 16;
  g_target_req.req = tlv.buf;
  g_target_req.req_len = tlv.len;
  vant_cmd_q_data cause = {};
  vant_cmd_q_data *node =
      vant_build_cmd_q_data(VANT_CMD_ACT, &g_target_req, 0, target_done, &cause, src);
  if (vant_thread_send_cmd(node) != 0)
    abort();
}

// The sender module's act: sends the act to the target from the sender's own thread.
int sender_act(vant_act_ctx *ctx)
{
  int32_t in = 0;
  vant_get_act_data_ele_int32(ctx->req, 0xF0000, &in);
  send_act_to_target(in, SENDER_ID);
  return 0;
}

int kick_done(vant_cmd_q_data *, int32_t result, const char *, int32_t)
{
  g_kick_signal.post(result);
  return 0;
}

void setup()
{
  static std::once_flag once;
  std::call_once(once, [] {
    // The spine alone: the module thread's per-node info lines would measure the log sink.
    vant_log_set_level(4);
    static const vant_act_handler target_acts[] = {target_act};
    static const vant_act_handler sender_acts[] = {sender_act};
    if (vant_module_create(TARGET_ID, "bench-target", 0x10000, target_acts, 1, nullptr, 0) != 0 ||
        vant_module_create(SENDER_ID, "bench-sender", 0x10000, sender_acts, 1, nullptr, 0) != 0)
      abort();
  });
}

// The benchmark thread sends, the target module's thread answers.
void BM_ActRoundTrip(benchmark::State &state)
{
  setup();
  int32_t i = 0;
  for (auto _ : state) {
    send_act_to_target(i, 2);
    if (g_signal.wait() != i + 1)
      abort();
    i++;
  }
}
BENCHMARK(BM_ActRoundTrip)->UseRealTime();

// Between two module threads: the sender module's thread sends the act, the target module's
// thread runs it and completes it. The benchmark thread only starts each trip and waits for its
// completion, so one extra wake-up is included.
void BM_ActRoundTripBetweenModules(benchmark::State &state)
{
  setup();
  static vant_act_req kick;
  int32_t i = 0;
  for (auto _ : state) {
    vant_data_object *obj = vant_new_data_object(1, nullptr);
    vant_data_object_add_item_int32(obj, 0xF0000, i);
    vant_tlv_buf tlv = vant_serialize_data_object(obj);
    vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
    kick = {};
    kick.m_id = SENDER_ID;
    kick.act_id = SENDER_ID << 16;
    kick.req = tlv.buf;
    kick.req_len = tlv.len;
    vant_cmd_q_data cause = {};
    if (vant_thread_send_cmd(vant_build_cmd_q_data(VANT_CMD_ACT, &kick, 0, kick_done, &cause, 2)) !=
        0)
      abort();
    if (g_signal.wait() != i + 1 || g_kick_signal.wait() != 0)
      abort();
    vant_free_act_req_buffers(&kick);
    i++;
  }
}
BENCHMARK(BM_ActRoundTripBetweenModules)->UseRealTime();

}  // namespace
