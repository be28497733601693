/*
 * Keeps a table of module records indexed by id and runs each module's command queue on a thread
 * of its own. vant_module_create fills a record, publishes it in the table and starts the thread,
 * which takes nodes one at a time and sleeps on the wake record while the queue is empty. Each
 * node is dropped if its client has gone, offered to the hook, dispatched by type to the
 * indication rows, the act handler or the data-mode code, then handed to its completion callback
 * and freed. Result codes map to messages through a sorted table.
 */
#include "vant_module.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_act.h"
#include "vant_ipc_server.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"

namespace {

// Written by the creating thread at start-up, read by any thread afterwards.
vant_module *g_modules[VANT_MODULE_SLOTS];
// The module whose thread this is, if any.
thread_local vant_module *t_module = nullptr;

struct result_code_row {
  int32_t code;
  const char *msg;
};

// Sorted by code.
const result_code_row k_result_codes[] = {
    {1, "Malloc memory failed"},
    {2, "Free memory failed"},
    {3, "Invalid parameter"},
    {4, "Open file failed"},
    {5, "Open file failed"},
    {6, "Read file failed"},
    {7, "Write file failed"},
    {100, "Invalid module ID"},
    {101, "Invalid act ID"},
    {102, "Unable to find act function"},
    {103, "Invalid parameter ID"},
    {104, "Invalid parameter type"},
    {105, "Invalid thread type"},
    {1000, "Get connection mode failed"},
    {1001, "Get roaming allow failed"},
    {1002, "Get PDP type failed"},
    {1003, "Set connection mode failed"},
    {1004, "Set roaming allow failed"},
    {1005, "Set PDP type failed"},
};

vant_cmd_hook hook_of(vant_module *m)
{
  // The acquire load pairs with the release store in vant_module_set_cmd_hook, so a hook set from
  // another thread is seen whole at the next node.
  return __atomic_load_n(&m->hook, __ATOMIC_ACQUIRE);
}

void run_indication(vant_module *m, vant_cmd_q_data *node)
{
  auto *ind = static_cast<ind_data *>(node->payload);
  VANT_LOG(VANT_LOG_DEBUG, "indication id is %d\n", ind ? ind->ind_id : -1);
  // A module without rows logs an error for every indication it receives; handle_node still frees
  // the node.
  if (!m->ind_rows) {
    VANT_LOG(VANT_LOG_ERR, "indication cb table is NULL\n");
    return;
  }
  if (!ind)
    return;
  // Every matching row with a callback is called, not just the first, so two rows for the same
  // source and id both see the indication.
  for (int32_t i = 0; i < m->ind_row_count; i++) {
    const vant_ind_cb_row &row = m->ind_rows[i];
    if (row.src_m_id == static_cast<uint32_t>(ind->m_id) &&
        row.ind_id == static_cast<uint32_t>(ind->ind_id) && row.cb)
      row.cb(ind);
  }
}

// Runs the act at the node's handler index. Gives the result code, the code's message and the
// handler's detail; the response, serialized, stays in the vant_act_req for the sender.
int32_t run_act(vant_module *m, vant_cmd_q_data *node, const char **msg, int32_t *detail)
{
  auto *req = static_cast<vant_act_req *>(node->payload);
  VANT_CHECK_ALLOC(req);
  // Only the low 16 bits index the handler table: act_id 0x100003 gives index 3, and the bench's
  // id << 16 gives index 0.
  uint32_t index = req->act_id & 0xFFFFu;
  // std::max turns a negative act_count into 0, so every index is then rejected with 101.
  if (index >= static_cast<uint32_t>(std::max(m->act_count, 0))) {
    VANT_LOG(VANT_LOG_ERR, "%s:Invalid act ID: %d.\n", m->name, index);
    return 101;
  }
  VANT_LOG(VANT_LOG_INFO, "Start process act ID: %d.\n", index);
  vant_act_handler handler = m->acts ? m->acts[index] : nullptr;
  if (!handler) {
    VANT_LOG(VANT_LOG_ERR, "%s:Act function not found act ID: %d.\n", m->name, index);
    return 102;
  }
  vant_act_ctx ctx = {};
  ctx.req = vant_act_req_decode(req->req, req->req_len);
  ctx.rsp = nullptr;
  ctx.module = m;
  // The callback receives -1 when the handler leaves detail unset.
  ctx.detail = -1;
  ctx.client_fd = node->client_fd;
  ctx.client_gen = node->client_gen;
  int32_t rc = handler(&ctx);
  req->result = rc;
  // A response is encoded only on success; on failure req->rsp is left untouched and the handler's
  // response is just freed below.
  if (rc == 0) {
    vant_tlv_buf out = vant_act_rsp_encode(ctx.rsp);
    req->rsp = out.buf;
    req->rsp_len = out.len;
    if (ctx.rsp && !out.buf)
      VANT_LOG(VANT_LOG_ERR, "%s:act %d response not encoded\n", m->name, index);
  }
  *detail = ctx.detail;
  *msg = vant_result_code_msg(rc);
  if (*msg)
    VANT_LOG(VANT_LOG_DEBUG, "ErrCode:%d,ErrMsg:%s\n", rc, *msg);
  // Both the decoded request and the handler's response are freed after every handler run, so a
  // handler must not keep either past its return.
  vant_free_act_req_data(ctx.req);
  vant_free_act_rsp_msg(ctx.rsp);
  return rc;
}

void handle_node(vant_module *m, vant_cmd_q_data *node)
{
  VANT_LOG(VANT_LOG_INFO, "%s's thread get a cmd queue node, cmd type: %d, %p\n", m->name,
           node->type, node->payload);
  // A request of a client that has gone since is not run.
  if (node->holds_slot && !vant_ipc_client_alive(node->client_fd, node->client_gen)) {
    VANT_LOG(VANT_LOG_DEBUG, "%s: request of gone client fd %d dropped\n", m->name, node->client_fd);
    vant_free_cmd_q_data(node);
    return;
  }
  vant_cmd_hook hook = hook_of(m);
  if (hook && hook(node) != VANT_CMD_HOOK_CONTINUE) {
    vant_free_cmd_q_data(node);
    return;
  }
  int32_t rc = 0;
  const char *msg = nullptr;
  int32_t detail = -1;
  // Unknown types leave rc at 0, so their callback still runs as a success.
  switch (node->type) {
    case CMD_IND:
      run_indication(m, node);
      break;
    case VANT_CMD_ACT:
      rc = run_act(m, node, &msg, &detail);
      break;
    case VANT_CMD_DATA_ANSWER:
    case VANT_CMD_DATA:
    case VANT_CMD_DATA_TIMEOUT:
      rc = vant_module_data_mode_proc(m, node);
      break;
    default:
      break;
  }
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "cmd_proc err:%d...\n", rc);
  // For non-act nodes msg stays none and detail stays -1; the callback runs on this module thread
  // before the node is freed.
  if (node->cb)
    node->cb(node, rc, msg, detail);
  vant_free_cmd_q_data(node);
}

}  // namespace

const char *vant_result_code_msg(int32_t code)
{
  // Binary search: code 103 finds its row, while code 200 lands between 105 and 1000 and gives
  // none.
  const result_code_row *end = k_result_codes + sizeof k_result_codes / sizeof k_result_codes[0];
  const result_code_row *it = std::lower_bound(
      k_result_codes, end, code, [](const result_code_row &r, int32_t c) { return r.code < c; });
  return (it != end && it->code == code) ? it->msg : nullptr;
}

int vant_module_create(int32_t m_id, const char *name, uint32_t stack_size,
                       const vant_act_handler *acts, int32_t act_count,
                       const vant_ind_cb_row *rows, int32_t row_count)
{
  // The cast makes a negative id huge, so -1 fails the same range test as an id above the maximum.
  if (!name || stack_size == 0 || static_cast<uint32_t>(m_id) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "invalid param\n");
    return 3;
  }
  if (__atomic_load_n(&g_modules[m_id], __ATOMIC_ACQUIRE)) {
    VANT_LOG(VANT_LOG_ERR, "module already exist:%d\n", m_id);
    return 3;
  }
  // calloc leaves the hook empty and the data-mode state at 0, which is idle.
  auto *m = static_cast<vant_module *>(calloc(1, sizeof(vant_module)));
  if (!m) {
    VANT_LOG(VANT_LOG_ERR, "mem alloc failed\n");
    return 1;
  }
  queue_init(&m->queue);
  vant_wake_record_init(&m->wake);
  // A longer name is truncated to 29 characters plus the terminator.
  snprintf(m->name, sizeof m->name, "%s", name);
  // The handler and row tables are kept by pointer, not copied, so they must outlive the module,
  // as static tables do.
  m->acts = acts;
  m->act_count = act_count;
  m->ind_rows = rows;
  m->ind_row_count = row_count;
  m->info.m_id = m_id;
  m->info.wake = &m->wake;
  m->info.queue = &m->queue;
  m->desc.stack_size = stack_size;
  m->desc.start = vant_module_thread;
  m->desc.arg = m;
  m->desc.info = &m->info;
  // In the table before the thread can receive anything, so that the module's own code finds it.
  __atomic_store_n(&g_modules[m_id], m, __ATOMIC_RELEASE);
  int rc = vant_thread_create(&m->desc);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "create thread failed\n");
    // Clearing the slot again lets the same id be created later.
    __atomic_store_n(&g_modules[m_id], static_cast<vant_module *>(nullptr), __ATOMIC_RELEASE);
    free(m);
    return rc;
  }
  return 0;
}

vant_module *vant_module_get(int32_t m_id)
{
  if (static_cast<uint32_t>(m_id) > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "invalid module id:%d\n", m_id);
    return nullptr;
  }
  return __atomic_load_n(&g_modules[m_id], __ATOMIC_ACQUIRE);
}

void vant_module_set_cmd_hook(int32_t m_id, vant_cmd_hook hook)
{
  vant_module *m = vant_module_get(m_id);
  if (m)
    __atomic_store_n(&m->hook, hook, __ATOMIC_RELEASE);
}

void vant_module_init(void) {}

bool vant_module_current_has_work(void)
{
  // t_module is set only in vant_module_thread, so any other thread gets false.
  return t_module && queue_count(&t_module->queue) > 0;
}

void *vant_module_thread(void *arg)
{
  VANT_LOG(VANT_LOG_DEBUG, "module thread start...\n");
  auto *m = static_cast<vant_module *>(arg);
  if (!m) {
    VANT_LOG(VANT_LOG_ERR, "module thread error:no arg\n");
    return nullptr;
  }
  vant_thread_set_name(m->name);
  // Set before the loop so that handlers on this thread find their module through
  // vant_module_current_has_work.
  t_module = m;
  for (;;) {
    auto *node = queue_entry<vant_cmd_q_data>(queue_get(&m->queue));
    // After waking, the loop tries the queue again; the wait's returned value is only logged.
    if (!node) {
      VANT_LOG(VANT_LOG_DEBUG, "%s's thread start wait...\n", m->name);
      uint32_t seen = vant_wake_record_wait(&m->wake);
      VANT_LOG(VANT_LOG_DEBUG, "%s's thread end wait:%d...\n", m->name, seen);
      continue;
    }
    handle_node(m, node);
  }
  return nullptr;
}
