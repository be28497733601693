#include "vant_module_data_mode.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "vant_abort.h"
#include "vant_act.h"
#include "vant_ipc_server.h"
#include "vant_json_urc.h"
#include "vant_log.h"
#include "vant_tlv.h"

namespace {

// Marks a time-out node that ends a session because its owner has gone (no leave message).
constexpr uintptr_t kOwnerGone = 1;

// Who owns each module's session, for the IPC server's thread to find when a client goes.
struct session_owner {
  bool active;
  int32_t fd;
  uint64_t gen;
};
std::mutex g_owners_lock;
session_owner g_owners[VANT_MODULE_SLOTS];

void set_owner(const vant_module *m, bool active)
{
  std::lock_guard<std::mutex> lock(g_owners_lock);
  g_owners[m->info.m_id] = {active, m->dm_owner_fd, m->dm_owner_gen};
}

bool from_owner(const vant_module *m, const vant_cmd_q_data *node)
{
  return node->client_fd == m->dm_owner_fd && node->client_gen == m->dm_owner_gen;
}

vant_cmd_q_data *new_node(uint32_t type, int32_t src, uint32_t dest, void *payload)
{
  auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
  VANT_CHECK_ALLOC(node);
  node->type = type;
  node->src_m_id = src;
  node->dest_m_id = dest;
  node->payload = payload;
  return node;
}

void *new_payload(size_t size)
{
  void *p = calloc(1, size);
  VANT_CHECK_ALLOC(p);
  return p;
}

// On failure the node is still ours: release it with its payload.
int send_or_release(vant_cmd_q_data *node)
{
  int rc = vant_thread_send_cmd(node);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "send failed, module: AT\n");
    vant_free_cmd_q_data(node);
  }
  return rc;
}

void with_saved_client(vant_cmd_q_data *node, const vant_module *m)
{
  node->client_fd = m->dm_client_fd;
  node->client_gen = m->dm_client_gen;
  node->number_id = m->dm_number_id;
  node->value = m->dm_value;
}

// The callback sees the announced length: what has not arrived reads as zero bytes.
uint8_t *filled_buffer(vant_module *m)
{
  if (m->dm_buf && m->dm_recv_len < m->dm_expect_len)
    memset(m->dm_buf + m->dm_recv_len, 0, static_cast<size_t>(m->dm_expect_len - m->dm_recv_len));
  return m->dm_buf;
}

void timer_handler(void *arg)
{
  vant_module_at_data_timer_hander(static_cast<vant_module *>(arg));
}

int32_t on_answer(vant_module *m, vant_cmd_q_data *node)
{
  auto *answer = static_cast<vant_cmd_data_answer *>(node->payload);
  if (!answer)
    return 3;
  uint32_t value = answer->value;
  VANT_LOG(VANT_LOG_DEBUG, "%s:data mode rsp: %d.\n", m->name, value);
  // A stray answer must not readdress the leave message of a session that is under way, and only
  // the client whose command opened the session may answer its prompt.
  if (m->dm_state != VANT_DATA_MODE_PROMPT || !from_owner(m, node))
    return VANT_DATA_MODE_BAD_STATE;
  m->dm_client_fd = node->client_fd;
  m->dm_client_gen = node->client_gen;
  m->dm_number_id = node->number_id;
  m->dm_value = node->value;
  if (value == 0) {
    m->dm_state = VANT_DATA_MODE_RECV;
    return 0;
  }
  m->dm_cb(m->dm_user, static_cast<int32_t>(value), filled_buffer(m), m->dm_recv_len);
  vant_module_clear_at_data_mode(m);
  return 0;
}

int32_t on_data(vant_module *m, vant_cmd_q_data *node)
{
  auto *chunk = static_cast<vant_cmd_data *>(node->payload);
  if (!chunk)
    return 3;
  uint32_t len = chunk->len;
  VANT_LOG(VANT_LOG_DEBUG, "%s:recv at data : len=%d,%d,%d,%d.\n", m->name, len,
           m->dm_expect_len, m->dm_recv_len, m->dm_state);
  if (m->dm_state != VANT_DATA_MODE_RECV || !from_owner(m, node)) {
    VANT_LOG(VANT_LOG_ERR, "not in valid data state:%d\n", m->dm_state);
    return VANT_DATA_MODE_NOT_RECEIVING;
  }
  if (m->dm_timeout > 0 && vant_timer_is_already_start(&m->dm_timer)) {
    int rc = vant_timer_stop(&m->dm_timer);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_timer_stop err:%d\n", rc);
  }
  if (m->dm_expect_len < 0) {
    m->dm_cb(m->dm_user, 0, chunk->bytes, static_cast<int32_t>(len));
    return 0;
  }
  // A block that arrives whole in one chunk goes to the callback from the chunk itself.
  uint8_t *whole = nullptr;
  if (m->dm_expect_len > 0 && m->dm_recv_len == 0 && len >= static_cast<uint32_t>(m->dm_expect_len)) {
    whole = chunk->bytes;
    m->dm_recv_len = m->dm_expect_len;
  } else if (m->dm_recv_len < m->dm_expect_len) {
    uint32_t missing = static_cast<uint32_t>(m->dm_expect_len - m->dm_recv_len);
    uint32_t take = len < missing ? len : missing;  // bytes beyond the announced length are dropped
    if (take)
      memcpy(m->dm_buf + m->dm_recv_len, chunk->bytes, take);
    m->dm_recv_len += static_cast<int32_t>(take);
  }
  if (m->dm_recv_len < m->dm_expect_len) {
    if (node->context != 0)
      vant_module_report_at_data_status(&m->info, node, 0);
    if (m->dm_timeout > 0) {
      int rc = vant_timer_start(&m->dm_timer);
      if (rc != 0)
        VANT_LOG(VANT_LOG_ERR, "vant_timer_start err:%d\n", rc);
    }
    return 0;
  }
  uint8_t *block = whole ? whole : m->dm_buf;
  int32_t result = m->dm_cb ? m->dm_cb(m->dm_user, 0, block, m->dm_expect_len) : 0;
  if (node->context != 0)
    vant_module_report_at_data_status(&m->info, node, 1);
  // The leave message carries the callback's result: a client that asked for status reports
  // would otherwise never learn that its data was refused.
  vant_module_exit_at_data_mode(m, result);
  vant_module_clear_at_data_mode(m);
  return 0;
}

// The timer's time-out, or the owner's departure: the session ends as a time-out ends it, but
// with nobody left to tell, a gone owner's session sends no leave message.
int32_t on_timeout(vant_module *m, const vant_cmd_q_data *node)
{
  bool owner_gone = node->context == kOwnerGone;
  if (m->dm_state == VANT_DATA_MODE_IDLE || (owner_gone && !from_owner(m, node))) {
    VANT_LOG(VANT_LOG_ERR, "not in valid data state:%d\n", m->dm_state);
    return VANT_DATA_MODE_BAD_STATE;
  }
  m->dm_cb(m->dm_user, VANT_DATA_MODE_TIMED_OUT, filled_buffer(m), m->dm_expect_len);
  if (!owner_gone)
    vant_module_exit_at_data_mode(m, VANT_DATA_MODE_TIMED_OUT);
  vant_module_clear_at_data_mode(m);
  return 0;
}

}  // namespace

int vant_module_enter_at_data_mode(vant_act_ctx *ctx, int32_t expect_len, int32_t timeout,
                                   vant_data_mode_cb cb, void *user)
{
  if (!cb) {
    VANT_LOG(VANT_LOG_ERR, "NULL at recv func!\n");
    return -1;
  }
  if (!ctx || !ctx->module) {
    VANT_LOG(VANT_LOG_ERR, "invalid param\n");
    return 3;
  }
  vant_module *m = ctx->module;
  if (timeout == 0)
    timeout = VANT_DATA_MODE_TIMEOUT_DEFAULT;
  if (m->dm_state != VANT_DATA_MODE_IDLE) {
    VANT_LOG(VANT_LOG_ERR, "invaid data mode:%d \n", m->dm_state);
    return VANT_DATA_MODE_ALREADY;
  }
  vant_free_act_rsp_msg(ctx->rsp);
  ctx->rsp = vant_build_act_rsp_msg(1, 3);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "vant_build_act_rsp_msg error\n");
    return 1;
  }
  int rc = vant_add_act_data_ele_str(ctx->rsp, 0, VANT_DATA_MODE_ELE_PROMPT,
                                     VANT_DATA_MODE_PROMPT_TEXT);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "add data mode:%d\n", rc);
    return rc;
  }
  rc = vant_add_act_data_ele_int32(ctx->rsp, 0, VANT_DATA_MODE_ELE_LENGTH, expect_len);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "add data length:%d\n", rc);
    return rc;
  }
  rc = vant_add_act_data_ele_int32(ctx->rsp, 0, VANT_DATA_MODE_ELE_TIMEOUT, timeout);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "add data length:%d\n", rc);
    return rc;
  }
  uint8_t *buf = nullptr;
  if (expect_len > 0) {
    // Zeroed only where the callback could see bytes that never came (filled_buffer).
    buf = static_cast<uint8_t *>(malloc(static_cast<size_t>(expect_len)));
    if (!buf) {
      VANT_LOG(VANT_LOG_ERR, "VANT_MALLOC failed data length:%d\n", expect_len);
      return 1;
    }
  }
  memset(&m->dm_timer, 0, sizeof m->dm_timer);
  if (timeout > 0) {
    m->dm_timer.it_value.tv_sec = timeout;
    m->dm_timer.cb.handler = timer_handler;
    m->dm_timer.cb.arg = m;
    rc = vant_timer_create(&m->dm_timer);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "start timer  failed:%d\n", rc);
      free(buf);
      return VANT_DATA_MODE_TIMER_FAILED;
    }
    rc = vant_timer_start(&m->dm_timer);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "start timer  failed:%d\n", rc);
      free(buf);
      int drc = vant_timer_delete(&m->dm_timer);
      if (drc != 0)
        VANT_LOG(VANT_LOG_ERR, "delete timer  failed:%d\n", drc);
      return VANT_DATA_MODE_TIMER_FAILED;
    }
  }
  m->dm_cb = cb;
  m->dm_user = user;
  m->dm_buf = buf;
  m->dm_expect_len = expect_len;
  m->dm_recv_len = 0;
  m->dm_timeout = timeout;
  m->dm_owner_fd = ctx->client_fd;
  m->dm_owner_gen = ctx->client_gen;
  m->dm_state = VANT_DATA_MODE_PROMPT;
  // The owner is registered before its connection is asked about: a client that goes from now
  // on finds its session (vant_module_data_mode_client_gone), one that went before is seen here
  // (the server marks a connection closed before it tells the sessions, and no lookup finds a
  // closed one, although its record stays in the list until the receive thread removes it).
  // Otherwise a session could stay open for nobody, and refuse every other client. A connection
  // number of 0 is no connection: nothing can go.
  set_owner(m, true);
  if (ctx->client_gen != 0 && !vant_ipc_client_alive(ctx->client_fd, ctx->client_gen)) {
    VANT_LOG(VANT_LOG_ERR, "%s: client fd %d gone, data mode not entered\n", m->name, ctx->client_fd);
    vant_module_clear_at_data_mode(m);
    return VANT_DATA_MODE_CLIENT_GONE;
  }
  return 0;
}

int vant_module_exit_at_data_mode(vant_module *m, int32_t code)
{
  VANT_LOG(VANT_LOG_DEBUG, "error code:%d.\n", code);
  if (!m)
    return 0;
  auto *exit = static_cast<vant_cmd_data_exit *>(new_payload(sizeof(vant_cmd_data_exit)));
  exit->m_id = static_cast<uint32_t>(m->info.m_id);
  exit->code = code;
  vant_cmd_q_data *node = new_node(VANT_CMD_DATA_EXIT, m->info.m_id, VANT_AT_MODULE_ID, exit);
  with_saved_client(node, m);
  send_or_release(node);
  return 0;
}

int vant_module_clear_at_data_mode(vant_module *m)
{
  if (!m)
    return 0;
  if (m->dm_state != VANT_DATA_MODE_IDLE && m->dm_timeout > 0) {
    if (vant_timer_is_already_start(&m->dm_timer)) {
      int rc = vant_timer_stop(&m->dm_timer);
      if (rc != 0)
        VANT_LOG(VANT_LOG_ERR, "vant_timer_stop err:%d\n", rc);
    }
    int rc = vant_timer_delete(&m->dm_timer);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_timer_delete err:%d\n", rc);
  }
  m->dm_cb = nullptr;
  m->dm_user = nullptr;
  m->dm_expect_len = 0;
  m->dm_recv_len = 0;
  m->dm_timeout = 0;
  m->dm_state = VANT_DATA_MODE_IDLE;
  set_owner(m, false);
  free(m->dm_buf);
  m->dm_buf = nullptr;
  return 0;
}

int vant_module_finish_at_data_mode(vant_module *m, int32_t code)
{
  vant_module_exit_at_data_mode(m, code);
  vant_module_clear_at_data_mode(m);
  return 0;
}

void vant_module_report_at_data_status(const vant_thread_info *info, const vant_cmd_q_data *data,
                                       uint32_t status)
{
  if (!info || !data)
    return;
  auto *st = static_cast<vant_cmd_data_status *>(new_payload(sizeof(vant_cmd_data_status)));
  st->m_id = static_cast<uint32_t>(info->m_id);
  st->status = status;
  vant_cmd_q_data *node = new_node(VANT_CMD_DATA_STATUS, info->m_id, VANT_AT_MODULE_ID, st);
  node->context = data->context;
  node->client_fd = data->client_fd;
  node->client_gen = data->client_gen;
  node->number_id = data->number_id;
  node->value = data->value;
  send_or_release(node);
}

int vant_module_at_data_timer_hander(vant_module *m)
{
  if (!m)
    return 0;
  VANT_LOG(VANT_LOG_DEBUG, "in timer callback:%s \n", m->name);
  vant_cmd_q_data *node = new_node(VANT_CMD_DATA_TIMEOUT, m->info.m_id,
                                   static_cast<uint32_t>(m->info.m_id), nullptr);
  send_or_release(node);
  return 0;
}

int vant_module_send_data_to_at(int32_t m_id, uint32_t echo, const uint8_t *bytes, uint32_t len)
{
  vant_module *m = vant_module_get(m_id);
  if (!m || !bytes || len == 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid param\n");
    return 3;
  }
  if (m->dm_state != VANT_DATA_MODE_RECV) {
    VANT_LOG(VANT_LOG_ERR, "not in data mode\n");
    return 3;
  }
  auto *out = static_cast<vant_cmd_data_to_at *>(new_payload(sizeof(vant_cmd_data_to_at) + len));
  out->m_id = static_cast<uint32_t>(m_id);
  out->echo = echo;
  out->len = len;
  memcpy(out->bytes, bytes, len);
  vant_cmd_q_data *node = new_node(VANT_CMD_DATA_TO_AT, m_id, VANT_AT_MODULE_ID, out);
  with_saved_client(node, m);
  return send_or_release(node);
}

void vant_module_send_at_urc(const char *text, uint32_t value)
{
  vant_module_send_at_urc_bytes(text, text ? static_cast<uint32_t>(strlen(text)) : 0, value);
}

void vant_module_send_at_urc_bytes(const char *text, uint32_t len, uint32_t value)
{
  if (!text) {
    VANT_LOG(VANT_LOG_ERR, "null urc msg\n");
    return;
  }
  auto *urc = static_cast<vant_cmd_urc *>(new_payload(sizeof(vant_cmd_urc) + len + 1));
  urc->value = value;
  urc->len = len + 1;
  memcpy(urc->text, text, len);
  urc->text[len] = '\0';
  send_or_release(new_node(VANT_CMD_URC, -1, VANT_AT_MODULE_ID, urc));
}

int vant_module_send_json_urc(const json_urc_msg *msg)
{
  if (!msg || !msg->obj) {
    VANT_LOG(VANT_LOG_ERR, "null json_urc_msg_ptr\n");
    return 0;
  }
  vant_tlv_buf tlv = vant_serialize_data_object(msg->obj);
  if (!tlv.buf) {
    VANT_LOG(VANT_LOG_ERR, "json urc not encoded\n");
    return 0;
  }
  auto *urc = static_cast<vant_cmd_json_urc *>(new_payload(sizeof(vant_cmd_json_urc)));
  urc->buf = tlv.buf;
  urc->len = tlv.len;
  vant_cmd_q_data *node = new_node(VANT_CMD_JSON_URC, -1, VANT_JSON_URC_MODULE_ID, urc);
  int rc = vant_thread_send_cmd(node);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "send failed, module: %d, rc: %d\n", VANT_JSON_URC_MODULE_ID, rc);
    vant_free_cmd_q_data(node);
  }
  return 0;
}

int32_t vant_module_data_mode_proc(vant_module *m, vant_cmd_q_data *node)
{
  switch (node->type) {
    case VANT_CMD_DATA_ANSWER:
      return on_answer(m, node);
    case VANT_CMD_DATA:
      return on_data(m, node);
    case VANT_CMD_DATA_TIMEOUT:
      return on_timeout(m, node);
    default:
      return 0;
  }
}

void vant_module_data_mode_client_gone(int32_t fd, uint64_t gen)
{
  std::vector<int32_t> ended;
  {
    std::lock_guard<std::mutex> lock(g_owners_lock);
    for (int32_t id = 0; id < VANT_MODULE_SLOTS; id++)
      if (g_owners[id].active && g_owners[id].fd == fd && g_owners[id].gen == gen)
        ended.push_back(id);
  }
  // The module checks the owner again on its own thread: the session may have ended meanwhile.
  for (int32_t id : ended) {
    vant_cmd_q_data *node = new_node(VANT_CMD_DATA_TIMEOUT, -1, static_cast<uint32_t>(id), nullptr);
    node->context = kOwnerGone;
    node->client_fd = fd;
    node->client_gen = gen;
    send_or_release(node);
  }
}
