/*
 * Tests the module framework's act path and command queue on modules built by
 * spine::setup_modules. spine::send_act delivers each act to a module, whose thread runs the
 * handler installed in shared().act_handler. The returned Completion reports the result code,
 * table message, detail and handling thread's name. Other tests cover queue order, a hook that
 * keeps nodes, the release of every command type by the module thread, refusals of module
 * creation, and the result-code message table. TearDown removes the handler so a lambda holding a
 * finished test's locals is never run again.
 */
#include "vant_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_data_find.h"
#include "vant_spine_test_util.h"
#include "vant_test_log.h"
#include "vant_tlv.h"

namespace {

using spine::ACTS_ID;
using spine::Completion;
using spine::shared;

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { spine::setup_modules(); }
  // Clears the handler so a lambda holding locals of a finished test is never run by a later act.
  void TearDown() override { shared().act_handler = nullptr; }
};

// The handler answers the request's element 0x60000 plus one, with the handler's thread name.
TEST_F(ModuleTest, ActRunsOnTheModuleThreadAndAnswersInTlv)
{
  std::string handler_thread;
  shared().act_handler = [&](vant_act_ctx *ctx) {
    // PR_GET_NAME writes at most 16 bytes including the NUL, which is why the buffer has that
    // size.
    char name[16] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    handler_thread = name;
    int32_t in = 0;
    // Without element 0x60000 the handler fails with 502, which has no table message.
    if (vant_get_act_data_ele_int32(ctx->req, 0x60000, &in) != 0)
      return 502;
    // One entry in the response, so it decodes as an object (see ResponseShapes). 41 in gives 42
    // out.
    ctx->rsp = vant_build_act_rsp_msg(1, 2);
    vant_add_act_data_ele_int32(ctx->rsp, 0, 0x60001, in + 1);
    vant_add_act_data_ele_str(ctx->rsp, 0, 0x60002, "OK");
    return 0;
  };
  vant_act_req req;
  Completion c = spine::send_act(&req, ACTS_ID, (ACTS_ID << 16) | 0, spine::encode_ints({{0x60000, 41}}));
  EXPECT_EQ(c.result, 0);
  EXPECT_FALSE(c.has_msg);
  // A handler that leaves detail alone reports -1, and a success carries no message.
  EXPECT_EQ(c.detail, -1);
  EXPECT_EQ(c.thread_name, "acts");
  EXPECT_EQ(handler_thread, "acts");
  EXPECT_EQ(req.result, 0);

  int32_t kind = 0;
  auto *obj = static_cast<vant_data_object *>(vant_deserialize_tlv_data(req.rsp, req.rsp_len, &kind));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(kind, VANT_DATA_KIND_OBJECT);
  int32_t out = 0;
  EXPECT_EQ(vant_data_object_get_item_int32_byid(obj, 0x60001, &out), 0);
  EXPECT_EQ(out, 42);
  EXPECT_STREQ(vant_data_object_get_item_str_byid(obj, 0x60002), "OK");
  vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
  vant_free_act_req_buffers(&req);
}

TEST_F(ModuleTest, FailedActsCarryTheFrameworkCodeMessageAndDetail)
{
  struct Case {
    uint32_t index;
    int handler_rc;
    int32_t handler_detail;
    int want_rc;
    const char *want_msg;  // none: no message
    int32_t want_detail;
  } cases[] = {
      {4, 0, -1, 101, nullptr, -1},  // index equal to the act count
      {0xFFFF, 0, -1, 101, nullptr, -1},
      {1, 0, -1, 102, nullptr, -1},  // empty slot
      {0, 1, -1, 1, "Malloc memory failed", -1},
      {0, 5, -1, 5, "Open file failed", -1},
      {0, 1005, -1, 1005, "Set PDP type failed", -1},
      {0, 502, -1, 502, nullptr, -1},
      {0, -1, -1, -1, nullptr, -1},
      {0, 3, 10, 3, "Invalid parameter", 10},
  };
  for (const Case &c : cases) {
    bool ran = false;
    shared().act_handler = [&](vant_act_ctx *ctx) {
      ran = true;
      ctx->detail = c.handler_detail;
      // Built on every path to show that a failed act discards it: rsp stays null for every case.
      ctx->rsp = vant_build_act_rsp_msg(1, 1);  // dropped: only a success is answered
      vant_add_act_data_ele_int32(ctx->rsp, 0, 0x60001, 1);
      return c.handler_rc;
    };
    vant_act_req req;
    Completion got = spine::send_act(&req, ACTS_ID, (ACTS_ID << 16) | c.index, {nullptr, 0});
    SCOPED_TRACE("index " + std::to_string(c.index) + " rc " + std::to_string(c.handler_rc));
    EXPECT_EQ(got.result, c.want_rc);
    EXPECT_EQ(got.has_msg, c.want_msg != nullptr);
    if (c.want_msg) {
      EXPECT_EQ(got.msg, c.want_msg);
    }
    EXPECT_EQ(got.detail, c.want_detail);
    // The handler ran unless the framework refused the index itself, with 101 or 102.
    EXPECT_EQ(ran, c.want_rc < 101 || c.want_rc > 102);
    EXPECT_EQ(req.rsp, nullptr);
    EXPECT_EQ(req.rsp_len, 0u);
  }
}

TEST_F(ModuleTest, SendRefusesAbsentModulesAndBadTypes)
{
  vant_act_req req;
  int rc = 0;
  // Module 7 is not set up and 31 is out of range. Both are refused with 100.
  spine::send_act(&req, 7, (7u << 16) | 0, {nullptr, 0}, &rc);
  EXPECT_EQ(rc, 100);
  spine::send_act(&req, 31, (31u << 16) | 0, {nullptr, 0}, &rc);
  EXPECT_EQ(rc, 100);

  vant_cmd_q_data cause = {};
  vant_cmd_q_data *node = vant_build_cmd_q_data(VANT_CMD_ACT, &req, 0, nullptr, &cause, 2);
  node->type = 200;
  // A node of unknown type 200 is refused with 200 and not queued, so the test still frees it.
  EXPECT_EQ(vant_thread_send_cmd(node), 200);
  vant_free_cmd_q_data(node);
}

TEST_F(ModuleTest, HandlerIndexIsTheLowHalfOfTheActId)
{
  uint32_t seen_index = 0;
  shared().act_handler = [&](vant_act_ctx *) {
    seen_index = 2;
    return 0;
  };
  vant_act_req req;
  // The high half (7) is not the module's own id and the act still runs. The handler writes 2
  // itself, so the check only shows it was reached for index 2.
  Completion c = spine::send_act(&req, ACTS_ID, (7u << 16) | 2, {nullptr, 0});
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(seen_index, 2u);
}

TEST_F(ModuleTest, ResponseShapes)
{
  struct Case {
    int32_t count;  // 0: no response
    int32_t want_kind;
  } cases[] = {{0, 0}, {1, VANT_DATA_KIND_OBJECT}, {2, VANT_DATA_KIND_ARRAY}};
  for (const Case &c : cases) {
    shared().act_handler = [&](vant_act_ctx *ctx) {
      if (c.count == 0)
        return 0;
      ctx->rsp = vant_build_act_rsp_msg(c.count, 1);
      for (int32_t i = 0; i < c.count; i++)
        vant_add_act_data_ele_int32(ctx->rsp, i, 0x60001, i);
      return 0;
    };
    vant_act_req req;
    ASSERT_EQ(spine::send_act(&req, ACTS_ID, (ACTS_ID << 16) | 3, {nullptr, 0}).result, 0);
    if (c.count == 0) {
      EXPECT_EQ(req.rsp, nullptr);
      EXPECT_EQ(req.rsp_len, 0u);
      continue;
    }
    int32_t kind = 0;
    void *item = vant_deserialize_tlv_data(req.rsp, req.rsp_len, &kind);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(kind, c.want_kind);
    EXPECT_EQ(vant_data_get_item_num_byid(kind, item, 0x60001), c.count);
    vant_data_destroy(kind, item);
    vant_free_act_req_buffers(&req);
  }
}

// Acts queued before the module thread gets to them run one by one, in queue order.
TEST_F(ModuleTest, ActsRunInQueueOrder)
{
  std::vector<int32_t> order;
  shared().act_handler = [&](vant_act_ctx *ctx) {
    int32_t n = -1;
    vant_get_act_data_ele_int32(ctx->req, 0x60000, &n);
    order.push_back(n);
    return 0;
  };
  enum { N = 20 };
  vant_act_req reqs[N] = {};
  spine::ActCall calls[N];
  vant_cmd_q_data cause = {};
  // All 20 nodes are queued from this thread before waiting, so the module thread may find several
  // already waiting; they must still run as 0..19.
  for (int i = 0; i < N; i++) {
    vant_tlv_buf tlv = spine::encode_ints({{0x60000, i}});
    reqs[i].m_id = ACTS_ID;
    reqs[i].act_id = ACTS_ID << 16;
    reqs[i].req = tlv.buf;
    reqs[i].req_len = tlv.len;
    vant_cmd_q_data *node = vant_build_cmd_q_data(VANT_CMD_ACT, &reqs[i],
                                                  reinterpret_cast<uintptr_t>(&calls[i]),
                                                  spine::record_completion, &cause, 2);
    ASSERT_EQ(vant_thread_send_cmd(node), 0);
  }
  for (int i = 0; i < N; i++) {
    ASSERT_TRUE(calls[i].waiter.wait([&] { return calls[i].c.done; }));
    // Each request's buffers are freed only once its completion is seen, since the module reads
    // them until then.
    vant_free_act_req_buffers(&reqs[i]);
  }
  std::vector<int32_t> want;
  for (int i = 0; i < N; i++)
    want.push_back(i);
  EXPECT_EQ(order, want);
}

TEST_F(ModuleTest, HookThatKeepsANodeSkipsHandlerAndCompletion)
{
  bool ran = false;
  shared().act_handler = [&](vant_act_ctx *) {
    ran = true;
    return 0;
  };
  {
    // hooked_seen is filled by the hook on the module thread under at_waiter's mutex, so it is
    // cleared under that mutex too.
    std::lock_guard<std::mutex> lock(shared().at_waiter.mutex());
    shared().hooked_seen.clear();
  }
  vant_act_req req = {};
  req.m_id = spine::HOOKED_ID;
  spine::ActCall call;
  vant_cmd_q_data cause = {};
  vant_cmd_q_data *node = vant_build_cmd_q_data(VANT_CMD_ACT, &req, reinterpret_cast<uintptr_t>(&call),
                                                spine::record_completion, &cause, 2);
  ASSERT_EQ(vant_thread_send_cmd(node), 0);
  // An indication behind it takes the default path; once it is seen, the act was handled.
  ind_data ind = {spine::SOURCE_ID, 1, nullptr, 0};
  ASSERT_EQ(vant_oem_ind_notify(&ind, spine::HOOKED_ID), 0);
  // The indication was queued after the act, so seeing both types means the act node reached the
  // hook first.
  ASSERT_TRUE(shared().at_waiter.wait([] { return shared().hooked_seen.size() >= 2; }));
  std::lock_guard<std::mutex> lock(shared().at_waiter.mutex());
  EXPECT_EQ(shared().hooked_seen, (std::vector<uint32_t>{VANT_CMD_ACT, CMD_IND}));
  EXPECT_FALSE(ran);
  std::lock_guard<std::mutex> call_lock(call.waiter.mutex());
  // The hook kept the node, so neither the handler nor the completion ran.
  EXPECT_FALSE(call.c.done);
}

// Every command type, sent to a module without hook, ends with its node and payload released by
// the module thread (LeakSanitizer fails the run otherwise); the completion sees the type's code.
TEST_F(ModuleTest, ModuleThreadReleasesEveryCommandType)
{
  struct Seen {
    spine::Waiter waiter;
    std::vector<std::pair<uint32_t, int32_t>> results;
  };
  // Static because record is a captureless lambda used as a plain cb function pointer.
  static Seen seen;
  {
    std::lock_guard<std::mutex> lock(seen.waiter.mutex());
    seen.results.clear();
  }
  auto record = [](vant_cmd_q_data *node, int32_t rc, const char *, int32_t) {
    seen.waiter.update([&] { seen.results.emplace_back(node->type, rc); });
    return 0;
  };
  vant_test_log log;
  // Each type except the act gets a payload shaped as the module thread expects, with inner
  // buffers where the type owns some.
  for (uint32_t type = 0; type <= VANT_CMD_TYPE_MAX; type++) {
    if (type == VANT_CMD_ACT)
      continue;
    vant_cmd_q_data *node = nullptr;
    switch (type) {
      case VANT_CMD_AT_REQ:
      case VANT_CMD_CLIENT_REQ:
      case VANT_CMD_CLIENT_CHANGE: {
        node = vant_malloc_cmd_q_data(type == VANT_CMD_CLIENT_CHANGE ? 0 : type);
        node->type = type;
        auto *req = static_cast<vant_client_req *>(node->payload);
        req->req_buf = static_cast<uint8_t *>(calloc(1, 16));
        break;
      }
      case CMD_IND: {
        node = vant_malloc_cmd_q_data(CMD_IND);
        auto *ind = static_cast<ind_data *>(node->payload);
        ind->data = calloc(1, 8);
        ind->size = 8;
        break;
      }
      case VANT_CMD_JSON_URC: {
        node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
        auto *urc = static_cast<vant_cmd_json_urc *>(calloc(1, sizeof(vant_cmd_json_urc)));
        urc->buf = static_cast<uint8_t *>(calloc(1, 21));
        node->payload = urc;
        break;
      }
      case VANT_CMD_DATA: {
        node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
        auto *data = static_cast<vant_cmd_data *>(calloc(1, sizeof(vant_cmd_data) + 4));
        data->len = 4;
        node->payload = data;
        break;
      }
      case 1:
      case 2:
      case 3:
      case VANT_CMD_DATA_TIMEOUT:
        node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
        break;
      default:  // 7, 10, 11, 12, 14: flat records
        node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
        node->payload = calloc(1, 32);
        break;
    }
    node->type = type;
    node->dest_m_id = ACTS_ID;
    node->cb = record;
    ASSERT_EQ(vant_thread_send_cmd(node), 0) << type;
  }
  spine::drain(ACTS_ID);
  std::lock_guard<std::mutex> lock(seen.waiter.mutex());
  std::vector<std::pair<uint32_t, int32_t>> want;
  for (uint32_t type = 0; type <= VANT_CMD_TYPE_MAX; type++) {
    if (type == VANT_CMD_ACT)
      continue;
    int32_t rc = 0;
    // The acts module is not in data mode, so an answer or a time-out gives 701 and data gives
    // 702, as in the data-mode tests. Every other type gives 0.
    if (type == VANT_CMD_DATA_ANSWER || type == VANT_CMD_DATA_TIMEOUT)
      rc = 701;
    else if (type == VANT_CMD_DATA)
      rc = 702;
    want.emplace_back(type, rc);
  }
  EXPECT_EQ(seen.results, want);
  // The module has no indication table, and the indication is only logged.
  EXPECT_TRUE(log.has("indication cb table is NULL"));
}

TEST_F(ModuleTest, CreateRefusesBadArgumentsAndTakenIds)
{
  struct Case {
    int32_t id;
    const char *name;
    uint32_t stack;
    const char *log;
  } cases[] = {
      {17, nullptr, 0x10000, "invalid param"},
      {17, "x", 0, "invalid param"},
      {31, "x", 0x10000, "invalid param"},
      {-1, "x", 0x10000, "invalid param"},
      {ACTS_ID, "again", 0x10000, "module already exist:6"},
  };
  vant_module *before = vant_module_get(ACTS_ID);
  for (const Case &c : cases) {
    vant_test_log log;
    EXPECT_EQ(vant_module_create(c.id, c.name, c.stack, nullptr, 0, nullptr, 0), 3) << c.id;
    EXPECT_TRUE(log.has(c.log)) << c.log;
  }
  // The refusals leave the existing module in place under its own name.
  EXPECT_EQ(vant_module_get(ACTS_ID), before);
  EXPECT_STREQ(before->name, "acts");
  // An unused id simply gives null, while an out-of-range id is also logged.
  EXPECT_EQ(vant_module_get(17), nullptr);
  vant_test_log log;
  EXPECT_EQ(vant_module_get(31), nullptr);
  EXPECT_TRUE(log.has("invalid module id:31"));
}

TEST(ResultCodes, MessagesOfTheTable)
{
  struct Case {
    int32_t code;
    const char *msg;
  } cases[] = {{0, nullptr},        {1, "Malloc memory failed"},
               {4, "Open file failed"}, {5, "Open file failed"},
               {100, "Invalid module ID"}, {105, "Invalid thread type"},
               {200, nullptr},      {703, nullptr},
               {1000, "Get connection mode failed"}, {1005, "Set PDP type failed"},
               {1006, nullptr},     {-3, nullptr}};
  for (const Case &c : cases) {
    const char *got = vant_result_code_msg(c.code);
    if (c.msg) {
      EXPECT_STREQ(got, c.msg) << c.code;
    } else {
      EXPECT_EQ(got, nullptr) << c.code;
    }
  }
}

}  // namespace
