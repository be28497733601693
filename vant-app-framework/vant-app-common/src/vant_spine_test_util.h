// Test helpers for module threads, acts and indications (used by the *_test.cpp files only).
//
// Module records and registry slots live as long as the process, so the tests of one binary share
// a fixed set of test modules, created once:
//   2  "AT"     stands in for the AT module: its hook keeps a copy of every node of type 10 to 15
//               in the AT inbox and releases the node; everything else takes the default path
//   6  "acts"   act table of 4 slots; slot 1 is empty, the others run g_act_handler
//   8  "hooked" hook keeps acts from the default path (returns 0 for type 6)
//   9, 12       indication listeners of test source 20
//   24 "dm"     AT data-mode module
// Module 3 is never created: JSON URCs have no receiver in this system.
#pragma once

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_ind.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"
#include "vant_thread_cmd.h"
#include "vant_timer.h"

namespace spine {

enum {
  AT_ID = 2,
  ACTS_ID = 6,
  HOOKED_ID = 8,
  LISTENER_A = 9,
  LISTENER_B = 12,
  SOURCE_ID = 20,
  SOURCE_IND_COUNT = 3,
  DM_ID = 24,
};

// Waits for a condition another thread makes true; the limit only keeps a broken test from
// hanging, it measures nothing.
class Waiter {
 public:
  template <typename F>
  void update(F &&f)
  {
    std::lock_guard<std::mutex> lock(mu_);
    f();
    cv_.notify_all();
  }
  template <typename P>
  bool wait(P &&pred)
  {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), pred);
  }
  std::mutex &mutex() { return mu_; }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
};

// A node of type 10 to 15 as the AT stand-in received it.
struct AtMsg {
  uint32_t type;
  int32_t src;
  int32_t client_fd;
  uint32_t number_id;
  uint32_t value;
  uintptr_t context;
  std::vector<uint8_t> payload;  // flat payload bytes (types 10 to 14)
};

struct Shared {
  Waiter at_waiter;
  std::vector<AtMsg> at_inbox;  // guarded by at_waiter
  std::function<int(vant_act_ctx *)> act_handler;
  std::function<void(uint32_t m_id, ind_data *)> ind_handler;
  std::function<int32_t(int32_t code, uint8_t *data, int32_t len)> dm_callback;
  std::function<int(vant_act_ctx *)> dm_act;
  std::vector<uint32_t> hooked_seen;  // guarded by at_waiter
};

inline Shared &shared()
{
  static Shared s;
  return s;
}

inline size_t flat_payload_size(const vant_cmd_q_data *node)
{
  switch (node->type) {
    case VANT_CMD_DATA_EXIT:
      return sizeof(vant_cmd_data_exit);
    case VANT_CMD_DATA_STATUS:
      return sizeof(vant_cmd_data_status);
    case VANT_CMD_URC:
      return sizeof(vant_cmd_urc) + static_cast<const vant_cmd_urc *>(node->payload)->len;
    case VANT_CMD_DATA_TO_AT:
      return sizeof(vant_cmd_data_to_at) +
             static_cast<const vant_cmd_data_to_at *>(node->payload)->len;
    default:
      return 0;
  }
}

inline int at_hook(vant_cmd_q_data *node)
{
  if (node->type < VANT_CMD_DATA_EXIT)
    return VANT_CMD_HOOK_CONTINUE;
  AtMsg msg{node->type,      node->src_m_id, node->client_fd, node->number_id,
            node->value,     node->context,  {}};
  if (node->payload) {
    auto *p = static_cast<const uint8_t *>(node->payload);
    msg.payload.assign(p, p + flat_payload_size(node));
  }
  shared().at_waiter.update([&] { shared().at_inbox.push_back(msg); });
  return 0;  // the module thread releases the node
}

inline int hooked_hook(vant_cmd_q_data *node)
{
  shared().at_waiter.update([&] { shared().hooked_seen.push_back(node->type); });
  return node->type == VANT_CMD_ACT ? 0 : VANT_CMD_HOOK_CONTINUE;
}

inline int run_act_handler(vant_act_ctx *ctx)
{
  return shared().act_handler ? shared().act_handler(ctx) : 0;
}

inline int run_dm_act(vant_act_ctx *ctx)
{
  return shared().dm_act ? shared().dm_act(ctx) : 0;
}

inline void ind_a(ind_data *ind)
{
  if (shared().ind_handler)
    shared().ind_handler(LISTENER_A, ind);
}
inline void ind_b(ind_data *ind)
{
  if (shared().ind_handler)
    shared().ind_handler(LISTENER_B, ind);
}
inline void ind_b_second(ind_data *ind)
{
  if (shared().ind_handler)
    shared().ind_handler(LISTENER_B + 100, ind);
}

// The timer service must start on the main thread before any other thread exists (it blocks
// SIGUSR1 there for every thread created afterwards): a global environment does it first.
class TimerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { vant_timer_init(); }
};
inline ::testing::Environment *const g_timer_env =
    ::testing::AddGlobalTestEnvironment(new TimerEnvironment);

// Creates the shared modules and the test source once. Indication 0 of source 20 reaches module
// 12 through three rows (callback, none, callback); indication 1 reaches modules 9 and 12.
inline void setup_modules()
{
  static std::once_flag once;
  std::call_once(once, [] {
    static const vant_act_handler acts[] = {run_act_handler, nullptr, run_act_handler,
                                            run_act_handler};
    static const vant_act_handler dm_acts[] = {run_dm_act};
    static const vant_ind_cb_row rows_a[] = {{SOURCE_ID, 1, ind_a}};
    static const vant_ind_cb_row rows_b[] = {
        {SOURCE_ID, 0, ind_b}, {SOURCE_ID, 0, nullptr}, {SOURCE_ID, 0, ind_b_second},
        {SOURCE_ID, 1, ind_b}};
    static vant_ind_listener *heads[SOURCE_IND_COUNT];
    static ind_list_info source = {heads, SOURCE_ID, SOURCE_IND_COUNT};

    ASSERT_EQ(vant_module_create(AT_ID, "AT", 0x10000, nullptr, 0, nullptr, 0), 0);
    vant_module_set_cmd_hook(AT_ID, at_hook);
    ASSERT_EQ(vant_module_create(ACTS_ID, "acts", 0x10000, acts, 4, nullptr, 0), 0);
    ASSERT_EQ(vant_module_create(HOOKED_ID, "hooked", 0x10000, acts, 4, rows_a, 1), 0);
    vant_module_set_cmd_hook(HOOKED_ID, hooked_hook);
    ASSERT_EQ(vant_module_create(LISTENER_A, "listener-a", 0x10000, nullptr, 0, rows_a, 1), 0);
    ASSERT_EQ(vant_module_create(LISTENER_B, "listener-b", 0x10000, nullptr, 0, rows_b, 4), 0);
    ASSERT_EQ(vant_module_create(DM_ID, "dm", 0x10000, dm_acts, 1, nullptr, 0), 0);
    ASSERT_EQ(vant_oem_register_ind(&source), 0);
    vant_ind_cb_row r1 = {SOURCE_ID, 1, nullptr};
    ASSERT_EQ(vant_oem_register_ind_cb(&r1, LISTENER_A), 0);
    ASSERT_EQ(vant_oem_register_ind_cb(&r1, LISTENER_B), 0);
    vant_ind_cb_row r0 = {SOURCE_ID, 0, nullptr};
    ASSERT_EQ(vant_oem_register_ind_cb(&r0, LISTENER_B), 0);
  });
}

// What a completion callback was given.
struct Completion {
  bool done = false;
  int32_t result = 0;
  std::string msg;
  bool has_msg = false;
  int32_t detail = 0;
  std::string thread_name;
};

struct ActCall {
  Waiter waiter;
  Completion c;
};

inline int record_completion(vant_cmd_q_data *node, int32_t result, const char *msg,
                             int32_t detail)
{
  auto *call = reinterpret_cast<ActCall *>(node->context);
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  call->waiter.update([&] {
    call->c.done = true;
    call->c.result = result;
    call->c.has_msg = msg != nullptr;
    call->c.msg = msg ? msg : "";
    call->c.detail = detail;
    call->c.thread_name = name;
  });
  return 0;
}

// TLV of an object holding the given int32 elements.
inline vant_tlv_buf encode_ints(const std::vector<std::pair<uint32_t, int32_t>> &elements)
{
  vant_data_object *obj = vant_new_data_object(static_cast<int32_t>(elements.size()), nullptr);
  for (const auto &e : elements)
    vant_data_object_add_item_int32(obj, e.first, e.second);
  vant_tlv_buf tlv = vant_serialize_data_object(obj);
  vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  return tlv;
}

// Sends one act as the AT engine does and waits for its completion. req keeps the request and
// the response buffers; the caller frees them with vant_free_act_req_buffers.
inline Completion send_act(vant_act_req *req, uint32_t m_id, uint32_t act_id, vant_tlv_buf request,
                           int *send_rc = nullptr)
{
  *req = {};
  req->m_id = m_id;
  req->act_id = act_id;
  req->req = request.buf;
  req->req_len = request.len;
  ActCall call;
  vant_cmd_q_data cause = {};
  cause.client_fd = 7;
  cause.number_id = 8;
  cause.value = 9;
  vant_cmd_q_data *node = vant_build_cmd_q_data(VANT_CMD_ACT, req,
                                                reinterpret_cast<uintptr_t>(&call),
                                                record_completion, &cause, AT_ID);
  int rc = vant_thread_send_cmd(node);
  if (send_rc)
    *send_rc = rc;
  if (rc != 0) {
    vant_free_cmd_q_data(node);
    return call.c;
  }
  EXPECT_TRUE(call.waiter.wait([&] { return call.c.done; }));
  std::lock_guard<std::mutex> lock(call.waiter.mutex());
  return call.c;
}

// Waits until the AT stand-in holds at least n messages and returns them all, emptying the inbox.
inline std::vector<AtMsg> take_at_inbox(size_t n)
{
  Waiter &w = shared().at_waiter;
  EXPECT_TRUE(w.wait([&] { return shared().at_inbox.size() >= n; })) << "AT inbox below " << n;
  std::lock_guard<std::mutex> lock(w.mutex());
  std::vector<AtMsg> out;
  out.swap(shared().at_inbox);
  return out;
}

// Waits until every node queued to m_id before this call has been handled: a marker act with an
// invalid index (no handler runs) comes back after them.
inline void drain(uint32_t m_id)
{
  vant_act_req req;
  send_act(&req, m_id, 0xFFFF, {nullptr, 0});
}

template <typename T>
inline T read_payload(const AtMsg &m)
{
  T out{};
  if (m.payload.size() >= sizeof(T))
    memcpy(&out, m.payload.data(), sizeof(T));
  return out;
}

}  // namespace spine
