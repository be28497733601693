/*
 * Tests of the thread command layer: refusals by vant_thread_send_cmd, the module registry,
 * queueing and wake flags, building and releasing command nodes of each type, and the attributes
 * of threads that vant_thread_create starts. The registry is process-wide and the tests never
 * unregister, so each test that registers uses its own module id (28 or 29) and keeps its receiver
 * alive for the rest of the run. A node that send refuses stays with the test, which frees it. A
 * node that is sent is popped from the receiver's queue before the test frees it.
 */
#include "vant_thread_cmd.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "vant_act.h"
#include "vant_ind.h"
#include "vant_spine_test_util.h"
#include "vant_test_log.h"

namespace {

using spine::Waiter;

// A receiver without a thread: tests pop its queue themselves. Registered once, for good.
struct RawReceiver {
  // info points at wake and queue, desc points at info, and a registry lookup hands back &info, so
  // none of the four may move or be freed once registered.
  vant_queue queue;
  vant_wake_record wake;
  vant_thread_info info;
  vant_thread_desc desc;
};

// Allocates the receiver on the heap and never frees it, because the registry keeps pointing into
// it. Registration is expected to succeed, so calling this twice with one m_id fails the test: a
// repeat registration returns -1.
RawReceiver *raw_receiver(int32_t m_id)
{
  auto *r = new RawReceiver{};
  queue_init(&r->queue);
  vant_wake_record_init(&r->wake);
  r->info = {m_id, &r->wake, &r->queue};
  r->desc.info = &r->info;
  EXPECT_EQ(vant_thread_register_info(&r->desc), 0);
  return r;
}

// calloc zeroes every other field, so the payload is null; the caller releases the node with
// free().
vant_cmd_q_data *bare_node(uint32_t type, uint32_t dest)
{
  auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
  node->type = type;
  node->dest_m_id = dest;
  return node;
}

// The return codes tell the checks apart. A type outside the command range gives 200 before the
// destination is looked at. A destination that is out of range, or has no registered thread, gives
// 100. A null node gives 3.
TEST(ThreadCmd, SendRefusalsLeaveTheNodeWithTheSender)
{
  spine::setup_modules();
  struct Case {
    uint32_t type;
    uint32_t dest;
    int want;
    const char *log;
  } cases[] = {
      {16, spine::ACTS_ID, 200, "Invalid CMD type: 16"},
      {0xFFFFFFFFu, spine::ACTS_ID, 200, "Invalid CMD type: -1"},
      {CMD_IND, 31, 100, "Invalid CMD dest_m_id: 31"},
      {CMD_IND, 3, 100, "can not get dst module thread m_id: 3"},
      {CMD_IND, 0, 100, "can not get dst module thread m_id: 0"},
  };
  for (const Case &c : cases) {
    vant_test_log log;
    vant_cmd_q_data *node = bare_node(c.type, c.dest);
    EXPECT_EQ(vant_thread_send_cmd(node), c.want) << c.type << " to " << c.dest;
    EXPECT_TRUE(log.has(c.log)) << c.log;
    free(node);  // still ours: a queued node would now be a use after free
  }
  vant_test_log log;
  EXPECT_EQ(vant_thread_send_cmd(nullptr), 3);
  EXPECT_TRUE(log.has("Invalid CMD queue data"));
}

TEST(ThreadCmd, RegistryKeepsTheFirstRegistration)
{
  RawReceiver *first = raw_receiver(29);
  RawReceiver second{};
  queue_init(&second.queue);
  vant_wake_record_init(&second.wake);
  second.info = {29, &second.wake, &second.queue};
  second.desc.info = &second.info;
  {
    vant_test_log log;
    // A second registration of module 29 is refused with -1 and logged, and the lookup below still
    // returns the first receiver's info.
    EXPECT_EQ(vant_thread_register_info(&second.desc), -1);
    EXPECT_TRUE(log.has("Module has been register, module ID: 29"));
  }
  EXPECT_EQ(vant_thread_get_thread_info(29), &first->info);
  // 31 is out of range, while 3 is in range but was never registered; both, like -1, give no info.
  EXPECT_EQ(vant_thread_get_thread_info(31), nullptr);
  EXPECT_EQ(vant_thread_get_thread_info(-1), nullptr);
  EXPECT_EQ(vant_thread_get_thread_info(3), nullptr);

  vant_thread_desc no_info = {};
  // A descriptor without info is accepted with 0.
  EXPECT_EQ(vant_thread_register_info(&no_info), 0);
  EXPECT_EQ(vant_thread_register_info(nullptr), 3);
  vant_thread_info bad_id = {31, &second.wake, &second.queue};
  vant_thread_desc bad_id_desc = {};
  bad_id_desc.info = &bad_id;
  // An out-of-range id is refused with 100, the same code send gives for a bad destination; a null
  // queue is refused with 3, and module 27 stays unregistered.
  EXPECT_EQ(vant_thread_register_info(&bad_id_desc), 100);
  vant_thread_info no_queue = {27, &second.wake, nullptr};
  vant_thread_desc no_queue_desc = {};
  no_queue_desc.info = &no_queue;
  EXPECT_EQ(vant_thread_register_info(&no_queue_desc), 3);
  EXPECT_EQ(vant_thread_get_thread_info(27), nullptr);
}

// Two sends before the receiver wakes leave one raised flag, not two: the queue holds the count,
// while the flag only says there is work.
TEST(ThreadCmd, TwoSendsQueueInOrderBehindOneWakeFlag)
{
  RawReceiver *r = raw_receiver(28);
  vant_cmd_q_data *a = bare_node(CMD_IND, 28);
  vant_cmd_q_data *b = bare_node(CMD_IND, 28);
  ASSERT_EQ(vant_thread_send_cmd(a), 0);
  ASSERT_EQ(vant_thread_send_cmd(b), 0);
  EXPECT_EQ(r->wake.flag, 1u);  // a flag, not a count
  // queue_get pops in send order, a then b, and returns null once the queue is empty.
  EXPECT_EQ(queue_entry<vant_cmd_q_data>(queue_get(&r->queue)), a);
  EXPECT_EQ(queue_entry<vant_cmd_q_data>(queue_get(&r->queue)), b);
  EXPECT_EQ(queue_get(&r->queue), nullptr);
  // Waiting on a raised flag returns its value 1 and lowers it to 0.
  EXPECT_EQ(vant_wake_record_wait(&r->wake), 1u);
  EXPECT_EQ(r->wake.flag, 0u);
  // The test plays the receiver, so the popped nodes are its own to free.
  free(a);
  free(b);
}

TEST(ThreadCmd, BuildCopiesClientWordsAndTakesTheActDestination)
{
  vant_act_req req = {};
  req.m_id = 6;
  req.act_id = (6u << 16) | 2;
  vant_cmd_q_data cause = {};
  cause.client_fd = 11;
  cause.number_id = 12;
  cause.value = 13;
  int ctx = 0;
  // The node takes its destination from req.m_id, its source from the last argument, and
  // client_fd, number_id and value from the cause node; payload points at req itself, not at a
  // copy.
  vant_cmd_q_data *node = vant_build_cmd_q_data(VANT_CMD_ACT, &req, reinterpret_cast<uintptr_t>(&ctx),
                                                spine::record_completion, &cause, 2);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->type, 6u);
  EXPECT_EQ(node->dest_m_id, 6u);
  EXPECT_EQ(node->src_m_id, 2);
  EXPECT_EQ(node->client_fd, 11);
  EXPECT_EQ(node->number_id, 12u);
  EXPECT_EQ(node->value, 13u);
  EXPECT_EQ(node->payload, &req);
  EXPECT_EQ(node->context, reinterpret_cast<uintptr_t>(&ctx));
  EXPECT_EQ(node->cb, spine::record_completion);
  // req lives on the stack, so releasing an act node must leave its payload alone; the check below
  // confirms req is untouched.
  vant_free_cmd_q_data(node);
  EXPECT_EQ(req.m_id, 6u);  // the act request is the sender's

  vant_test_log log;
  // An unknown command id builds nothing and returns null.
  EXPECT_EQ(vant_build_cmd_q_data(16, &req, 0, nullptr, &cause, 2), nullptr);
  EXPECT_TRUE(log.has("Invalid CMD ID: 16"));
}

// Fills a node of the type with a heap payload as its senders do.
vant_cmd_q_data *node_with_payload(uint32_t type)
{
  vant_cmd_q_data *node = nullptr;
  switch (type) {
    case VANT_CMD_AT_REQ:
    case VANT_CMD_CLIENT_REQ:
    case VANT_CMD_CLIENT_CHANGE: {
      // A client change is allocated with 0 and given its type on the next line. Its buffer gets
      // length 0 although 16 bytes are allocated, so the release must free req_buf whatever its
      // length.
      node = vant_malloc_cmd_q_data(type == VANT_CMD_CLIENT_CHANGE ? 0 : type);
      node->type = type;
      auto *req = static_cast<vant_client_req *>(node->payload);
      req->req_buf = static_cast<uint8_t *>(calloc(1, 16));
      req->req_buf_len = type == VANT_CMD_CLIENT_CHANGE ? 0 : 16;
      break;
    }
    // For an indication the allocator supplies the ind_data payload, and only its data buffer is
    // added here.
    case CMD_IND: {
      node = vant_malloc_cmd_q_data(CMD_IND);
      auto *ind = static_cast<ind_data *>(node->payload);
      ind->data = calloc(1, 8);
      ind->size = 8;
      break;
    }
    // A JSON URC is two allocations, the struct and its separate 21-byte buffer, so releasing only
    // the struct would leak.
    case VANT_CMD_JSON_URC: {
      node = bare_node(type, 0);
      auto *urc = static_cast<vant_cmd_json_urc *>(calloc(1, sizeof(vant_cmd_json_urc)));
      urc->buf = static_cast<uint8_t *>(calloc(1, 21));
      urc->len = 21;
      node->payload = urc;
      break;
    }
    // These types carry one flat 8-byte block.
    case VANT_CMD_DATA_ANSWER:
    case VANT_CMD_DATA_EXIT:
    case VANT_CMD_DATA_STATUS:
      node = bare_node(type, 0);
      node->payload = calloc(1, 8);
      break;
    // DATA, URC and DATA_TO_AT keep their bytes after the struct in the same allocation, so a
    // single free releases them.
    case VANT_CMD_DATA: {
      node = bare_node(type, 0);
      auto *data = static_cast<vant_cmd_data *>(calloc(1, sizeof(vant_cmd_data) + 4));
      data->len = 4;
      node->payload = data;
      break;
    }
    case VANT_CMD_URC: {
      node = bare_node(type, 0);
      auto *urc = static_cast<vant_cmd_urc *>(calloc(1, sizeof(vant_cmd_urc) + 4));
      urc->len = 4;
      // The 4 bytes copy the three characters and their NUL.
      memcpy(urc->text, "+X:", 4);
      node->payload = urc;
      break;
    }
    case VANT_CMD_DATA_TO_AT: {
      node = bare_node(type, 0);
      auto *data = static_cast<vant_cmd_data_to_at *>(calloc(1, sizeof(vant_cmd_data_to_at) + 3));
      data->len = 3;
      node->payload = data;
      break;
    }
    default:  // 1 to 3 and 9 carry nothing
      node = bare_node(type, 0);
      break;
  }
  return node;
}

// Under LeakSanitizer a payload the release forgets fails the run; one it frees twice fails too.
TEST(ThreadCmd, FreeReleasesEachTypeByItsOwnershipRule)
{
  // Every type from 0 to VANT_CMD_TYPE_MAX is built and released. The release returns 0 for all of
  // them, including types 1 to 3, which it logs as invalid.
  for (uint32_t type = 0; type <= VANT_CMD_TYPE_MAX; type++) {
    // An act node's payload must be an act request made by vant_build_cmd_q_data, which the block
    // below covers.
    if (type == VANT_CMD_ACT)
      continue;
    vant_test_log log;
    EXPECT_EQ(vant_free_cmd_q_data(node_with_payload(type)), 0) << type;
    if (type >= 1 && type <= 3) {
      EXPECT_TRUE(log.has("Invalid CMD type: " + std::to_string(type)));
    }
  }

  // An act request, and its buffers, stay with the sender's command context.
  vant_act_req req = {};
  req.m_id = 6;
  req.req = static_cast<uint8_t *>(malloc(4));
  memcpy(req.req, "req", 4);
  req.req_len = 4;
  req.rsp = static_cast<uint8_t *>(malloc(4));
  memcpy(req.rsp, "rsp", 4);
  req.rsp_len = 4;
  vant_cmd_q_data cause = {};
  EXPECT_EQ(vant_free_cmd_q_data(vant_build_cmd_q_data(VANT_CMD_ACT, &req, 0, nullptr, &cause, 2)),
            0);
  // The act request and its buffers survive the node's release. Only vant_free_act_req_buffers
  // frees them, and it nulls both pointers.
  EXPECT_STREQ(reinterpret_cast<char *>(req.req), "req");
  EXPECT_STREQ(reinterpret_cast<char *>(req.rsp), "rsp");
  EXPECT_EQ(vant_free_act_req_buffers(&req), 0);
  EXPECT_EQ(req.req, nullptr);
  EXPECT_EQ(req.rsp, nullptr);

  vant_test_log log;
  // Releasing a null node is not an error: it logs and returns 0.
  EXPECT_EQ(vant_free_cmd_q_data(nullptr), 0);
  EXPECT_TRUE(log.has("vant_free_cmd_q_data invalid queue data"));
}

// Filled by the probe thread inside waiter.update; done tells the test that stack and usr1_blocked
// have been set.
struct ThreadProbe {
  Waiter waiter;
  bool done = false;
  size_t stack = 0;
  bool usr1_blocked = false;
};

// Records the thread's own stack size and whether SIGUSR1 is blocked in its mask. If
// pthread_getattr_np fails, stack stays 0 and the size check fails. pthread_sigmask with a null
// new set only reads the mask.
void *probe_thread(void *arg)
{
  auto *p = static_cast<ThreadProbe *>(arg);
  pthread_attr_t attr;
  size_t stack = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  p->waiter.update([&] {
    p->stack = stack;
    p->usr1_blocked = sigismember(&mask, SIGUSR1) == 1;
    p->done = true;
  });
  return nullptr;
}

TEST(ThreadCmd, CreatedThreadsGetTheDefaultStackAndBlockTimerSignals)
{
  // The creator's own mask must not matter.
  sigset_t usr1, old;
  // A new thread inherits its creator's signal mask, so SIGUSR1 is unblocked here first. If the
  // new thread still has it blocked, vant_thread_create blocked it.
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_UNBLOCK, &usr1, &old);

  // Static because the capture-less lambda below reads it, and so it outlives this scope if the
  // thread runs late.
  static ThreadProbe probe;
  vant_thread_desc desc = {};
  desc.start = probe_thread;
  desc.arg = &probe;
  EXPECT_EQ(vant_thread_create(&desc), 0);
  // The old mask is restored right after creation, so later tests run with the mask they started
  // with.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(probe.waiter.wait([] { return probe.done; }));
  // 0x20000 is 131072 bytes, 128 KiB.
  EXPECT_EQ(probe.stack, static_cast<size_t>(0x20000));
  EXPECT_TRUE(probe.usr1_blocked);

  vant_test_log log;
  // A null descriptor is refused with 3 and logged.
  EXPECT_EQ(vant_thread_create(nullptr), 3);
  EXPECT_TRUE(log.has("Error, param pointer is NULL."));
}

}  // namespace
