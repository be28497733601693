// The AT module's dispatcher, its list of AT clients, and its start-up.
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_act_registry.h"
#include "vant_at_parser.h"
#include "vant_at_process_internal.h"
#include "vant_data.h"
#include "vant_ind.h"
#include "vant_ipc_server.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"

namespace {

// Payload of a data-answer frame must be exactly this long, a module id word then a value word;
// data_answer_frame drops any other length.
constexpr uint32_t kAnswerLen = 8;  // data-mode answer frame: {u32 module, u32 value}
// A data payload needs the 4-byte module id plus at least one data byte: a 4-byte payload is
// dropped, a 5-byte one forwards 1 byte.
constexpr uint32_t kMinDataLen = 5;  // data frame: u32 module and at least one byte

// Indication source registered under the AT module id by vant_at_thread_early_init.
ind_list_info g_ind_source = {nullptr, VANT_AT_MODULE_ID, 0};

// Data-manager default items, ended by VANT_DM_DEF_ITEM_END; registered at early init before the
// stored URC settings are read.
vant_dm_def_item g_def_items[] = {
    {static_cast<int32_t>(VANT_AT_DM_ITEM_URC), {"AT", "URC_NOT_REPORT", 0}, 0, VANT_DM_TYPE_NONE, -1},
    VANT_DM_DEF_ITEM_END,
};

// Element table of the AT module: four int32 settings and the string URC filter, registered with
// its entry count.
const vant_data_ele_info k_elements[] = {
    {VANT_AT_ELE_ECHO, VANT_DATA_INT32, 0},       {VANT_AT_ELE_URC_MODE, VANT_DATA_INT32, 0},
    {VANT_AT_ELE_URC_FILTER, VANT_DATA_STRING, 0}, {VANT_AT_ELE_VERBOSE, VANT_DATA_INT32, 0},
    {VANT_AT_ELE_CMEE, VANT_DATA_INT32, 0},
};

// Kept in the order of the act ids VANT_AT_ACT_GET_ECHO to VANT_AT_ACT_SET_CMEE listed in the
// header.
const vant_act_handler k_acts[] = {
    vant_at_act_get_echo,     vant_at_act_set_echo,    vant_at_set_urc_mode,
    vant_at_act_get_urc_mode, vant_at_act_set_verbose, vant_at_act_set_cmee,
};

// Adapts the timer callback signature to the URC timer handler; the argument and the handler's
// result are dropped.
void urc_timer_cb(void *)
{
  vant_at_urc_timer_hander();
}

// A node for module m_id carrying payload, with the client words of cause. The node takes over
// the client's request slot: the frame counts as in flight until the module has handled it.
void send_to_module(uint32_t type, uint32_t m_id, void *payload, uintptr_t context,
                    vant_cmd_q_data *cause)
{
  // calloc leaves every field not set below zeroed.
  auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
  VANT_CHECK_ALLOC(node);
  node->type = type;
  node->src_m_id = VANT_AT_MODULE_ID;
  node->dest_m_id = m_id;
  node->payload = payload;
  node->context = context;
  node->client_fd = cause->client_fd;
  node->client_gen = cause->client_gen;
  node->number_id = cause->number_id;
  node->value = cause->value;
  node->holds_slot = cause->holds_slot;
  // Clearing the flag on cause means only the new node still counts as holding the client's slot.
  cause->holds_slot = 0;
  int rc = vant_thread_send_cmd(node);
  // No module thread took the node, so it is released here.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "send failed, module: %d\n", static_cast<int>(m_id));
    vant_free_cmd_q_data(node);
  }
}

// Example: payload 02 00 00 00 01 00 00 00 gives module 2 and value 1, sent to module 2 as a data
// answer.
void data_answer_frame(const uint8_t *payload, uint32_t len, vant_cmd_q_data *node)
{
  if (len != kAnswerLen) {
    VANT_LOG(VANT_LOG_ERR, "recv at data rsp:invalid length: %d\n", static_cast<int>(len));
    return;
  }
  uint32_t m_id = vant_at_get_u32(payload);
  // Ids up to and including VANT_MODULE_ID_MAX are accepted.
  if (m_id > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "recv at data rsp:invalid module id: %d\n", static_cast<int>(m_id));
    return;
  }
  auto *answer = static_cast<vant_cmd_data_answer *>(calloc(1, sizeof(vant_cmd_data_answer)));
  VANT_CHECK_ALLOC(answer);
  answer->m_id = m_id;
  answer->value = vant_at_get_u32(payload + 4);
  send_to_module(VANT_CMD_DATA_ANSWER, m_id, answer, 0, node);
}

// frame_value rides as the node's context; data_status later sends it back as the value word of
// the status frame for this piece.
void data_frame(const uint8_t *payload, uint32_t len, uint32_t frame_value,
                vant_cmd_q_data *node)
{
  if (len < kMinDataLen) {
    VANT_LOG(VANT_LOG_ERR, "recv at data rsp:invalid length: %d\n", static_cast<int>(len));
    return;
  }
  uint32_t m_id = vant_at_get_u32(payload);
  if (m_id > VANT_MODULE_ID_MAX) {
    VANT_LOG(VANT_LOG_ERR, "recv at data:invalid module id: %d\n", static_cast<int>(m_id));
    return;
  }
  // Example: a 10-byte payload forwards the 6 bytes after the module id.
  uint32_t n = len - 4;
  // One allocation holds the vant_cmd_data header and its n trailing bytes.
  auto *data = static_cast<vant_cmd_data *>(malloc(sizeof(vant_cmd_data) + n));
  VANT_CHECK_ALLOC(data);
  data->len = n;
  memcpy(data->bytes, payload + 4, n);
  send_to_module(VANT_CMD_DATA, m_id, data, frame_value, node);
}

// Type 0: one frame from a client, checked before anything reads it.
void client_frame(vant_cmd_q_data *node)
{
  auto *req = static_cast<vant_client_req *>(node->payload);
  if (!req || !req->req_buf) {
    VANT_LOG(VANT_LOG_ERR, "No cmd data: %d.\n", req ? static_cast<int>(req->req_buf_len) : 0);
    return;
  }
  const uint8_t *f = req->req_buf;
  // The header must be complete before bytes 6 to 15 are read; the magic and code words are not
  // checked here.
  if (req->req_buf_len < VANT_AT_FRAME_HEADER_LEN) {
    VANT_LOG(VANT_LOG_DEBUG, "cmd data lenth err: %d,%d.\n", VANT_AT_FRAME_HEADER_LEN,
             static_cast<int>(req->req_buf_len));
    return;
  }
  uint16_t type = static_cast<uint16_t>(f[6] | f[7] << 8);
  uint32_t len = vant_at_get_u32(f + 8);
  uint32_t value = vant_at_get_u32(f + 12);
  // The sum is taken in 64 bits: in 32 bits a length of 0xFFFFFFF8 plus 16 would wrap to 8 and
  // could match an 8-byte buffer. Example: "AT" with its NUL has length 3 and needs a 19-byte
  // buffer.
  if (static_cast<uint64_t>(len) + VANT_AT_FRAME_HEADER_LEN != req->req_buf_len) {
    VANT_LOG(VANT_LOG_DEBUG, "cmd data lenth err: %u,%u.\n",
             static_cast<unsigned>(len + VANT_AT_FRAME_HEADER_LEN),
             static_cast<unsigned>(req->req_buf_len));
    return;
  }
  const uint8_t *payload = f + VANT_AT_FRAME_HEADER_LEN;
  switch (type) {
    case VANT_AT_FRAME_COMMAND:
      // The parser reads the payload as a C string, so it must be non-empty and end in NUL.
      if (len == 0 || payload[len - 1] != 0) {
        VANT_LOG(VANT_LOG_ERR, "cmd data err: %u\n", static_cast<unsigned>(len));
        return;
      }
      // Blocks while start-up holds commands, so this one is parsed after those held before it.
      vant_at_wait_commands_released();
      vant_at_cmd_parser(reinterpret_cast<const char *>(payload), value, node);
      return;
    case VANT_AT_FRAME_DATA_ANSWER:
      data_answer_frame(payload, len, node);
      return;
    case VANT_AT_FRAME_DATA:
      data_frame(payload, len, value, node);
      return;
    // The client is listed before its ack, so later open-ack resends and URCs can reach it.
    case VANT_AT_FRAME_OPEN:
      VANT_LOG(VANT_LOG_INFO, "recv at open cmd: %d\n", node->client_fd);
      vant_at_server_add(node->client_fd, node->client_gen, value);
      vant_at_send_open_ack(node);
      return;
    // Types the daemon only sends, such as results and prompts, are dropped silently.
    default:
      return;  // not a frame a client sends
  }
}

// Type 10: the module in data mode has left it.
void data_exit(const vant_cmd_q_data *node)
{
  auto *exit = static_cast<const vant_cmd_data_exit *>(node->payload);
  if (!exit)
    return;
  // The payload keeps the full exit code, the header only its low 16 bits: code 0x00010005 gives
  // header code 5.
  VANT_LOG(VANT_LOG_DEBUG, "error code:%d.\n", exit->code);
  uint8_t payload[8];
  vant_at_put_u32(payload, exit->m_id);
  vant_at_put_u32(payload + 4, static_cast<uint32_t>(exit->code));
  vant_at_send_frame(VANT_AT_FRAME_DATA_EXIT, static_cast<int16_t>(exit->code & 0xFFFF), 0, payload,
                     sizeof payload, node);
}

// Type 11: status of a data piece, answered with the value word of that piece's frame.
void data_status(const vant_cmd_q_data *node)
{
  auto *st = static_cast<const vant_cmd_data_status *>(node->payload);
  if (!st)
    return;
  uint8_t payload[8];
  vant_at_put_u32(payload, st->m_id);
  vant_at_put_u32(payload + 4, st->status);
  // The value word is the node's context, which data_frame set to the value word of the data frame
  // this status answers.
  vant_at_send_frame(VANT_AT_FRAME_DATA_STATUS, 0, static_cast<uint32_t>(node->context), payload,
                     sizeof payload, node);
}

// Lookup key: a list entry matches only when both its descriptor and its generation match.
struct connection {
  int32_t fd;
  uint64_t gen;
};

bool same_connection(vant_queue_node *n, const void *key)
{
  auto *s = queue_entry<vant_at_server>(n);
  auto *c = static_cast<const connection *>(key);
  return s->client_fd == c->fd && s->client_gen == c->gen;
}

void server_remove(int32_t fd, uint64_t gen)
{
  vant_at_state &st = vant_at_state_get();
  std::lock_guard<std::mutex> lock(st.mutex);
  connection key = {fd, gen};
  // Unlinks the first matching entry under the state mutex; the entry is freed after it is off the
  // list.
  vant_queue_node *n = queue_find_remove(&st.servers, same_connection, &key, nullptr, nullptr);
  if (n) {
    free(queue_entry<vant_at_server>(n));
    VANT_LOG(VANT_LOG_INFO, "remove at server:%d\n", fd);
  } else {
    VANT_LOG(VANT_LOG_ERR, "not exist corresponding at server: %d.\n", fd);
  }
}

// Type 13: a client came or went.
void client_change(const vant_cmd_q_data *node)
{
  auto *req = static_cast<const vant_client_req *>(node->payload);
  // The change report is copied into a local struct before any field is read.
  if (!req || !req->req_buf)
    return;
  vant_client_change_info info;
  memcpy(&info, req->req_buf, sizeof info);
  VANT_LOG(VANT_LOG_DEBUG, "p_change_info->client_fd: %d.\n", info.client_fd);
  VANT_LOG(VANT_LOG_DEBUG, "p_change_info->client_state: %d.\n", info.client_state);
  VANT_LOG(VANT_LOG_DEBUG, "p_change_info->client_type: %d.\n", info.client_type);
  // Only client type 0 is handled; other clients are ignored.
  if (info.client_type != 0)
    return;  // not an AT client
  // The generation comes from the node, not from the change report.
  if (info.client_state == VANT_CLIENT_ADDED)
    vant_at_server_add(info.client_fd, node->client_gen, info.value);
  else if (info.client_state == VANT_CLIENT_REMOVED)
    server_remove(info.client_fd, node->client_gen);
  else
    VANT_LOG(VANT_LOG_ERR, "invalid client_state: %d.\n", info.client_state);
}

void init_state_once(vant_at_state &st)
{
  static std::once_flag once;
  // call_once lets server_add, server_init and early init call this in any order while the lists
  // and timer are set up once. ready is set last, so server_count and resend_open_ack do nothing
  // before then, and it is set even when the timer could not be created.
  std::call_once(once, [&st] {
    queue_init(&st.servers);
    queue_init(&st.urc_cache);
    st.urc_timer = {};
    st.urc_timer.it_value = {VANT_AT_URC_TIMER_SEC, 0};
    st.urc_timer.cb = {urc_timer_cb, nullptr};
    int rc = vant_timer_create(&st.urc_timer);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "start at urc timer  failed:%d\n", rc);
    st.ready = true;
  });
}

}  // namespace

vant_at_state &vant_at_state_get(void)
{
  // Never destroyed: module threads and the timer thread may still use it while the process exits.
  static vant_at_state *st = new vant_at_state;
  return *st;
}

// The modes are atomics read without the state mutex.
uint32_t vant_at_get_echo_mode(void) { return vant_at_state_get().echo.load(); }
uint32_t vant_at_get_verbose_mode(void) { return vant_at_state_get().verbose.load(); }
uint32_t vant_at_get_cmee_mode(void) { return vant_at_state_get().cmee.load(); }

void vant_at_server_add(int32_t client_fd, uint64_t client_gen, uint32_t value)
{
  vant_at_state &st = vant_at_state_get();
  // A client may be added through an open frame or a change report, so the state is set up here
  // too.
  init_state_once(st);
  // The mutex covers both the timer restart and the list update, so two first clients cannot both
  // see an empty list.
  std::lock_guard<std::mutex> lock(st.mutex);
  if (queue_first(&st.servers) == nullptr) {
    // The first client: URCs wait 2 s more, so that it can get ready for them.
    if (vant_timer_is_already_start(&st.urc_timer))
      vant_timer_stop(&st.urc_timer);
    int rc = vant_timer_start(&st.urc_timer);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "start at urc timer failed:%d\n", rc);
  }
  connection key = {client_fd, client_gen};
  vant_queue_node *n = queue_find(&st.servers, same_connection, &key);
  if (!n) {
    auto *server = static_cast<vant_at_server *>(calloc(1, sizeof(vant_at_server)));
    VANT_CHECK_ALLOC(server);
    server->client_fd = client_fd;
    server->client_gen = client_gen;
    server->value = value;
    queue_put(&st.servers, &server->links);
    VANT_LOG(VANT_LOG_INFO, "add at server:%d\n", client_fd);
    return;
  }
  // An existing entry: a zero context takes the new word; a zero or equal new word keeps it; a
  // different one is logged and replaces it, e.g. 0x10 then 0x20 ends as 0x20.
  vant_at_server *server = queue_entry<vant_at_server>(n);
  if (server->value == 0) {
    server->value = value;
  } else if (value == 0 || value == server->value) {
    VANT_LOG(VANT_LOG_INFO, "at server already exist: %d,0x%x, 0x%x.\n", client_fd, value,
             server->value);
  } else {
    VANT_LOG(VANT_LOG_ERR, "context pointer error:%d\n", client_fd);
    server->value = value;
  }
}

// Returns 0 for the six node types handled here and VANT_CMD_HOOK_CONTINUE for any other.
int vant_at_proc(vant_cmd_q_data *node)
{
  VANT_LOG(VANT_LOG_DEBUG, "CMD type: %d.\n", node->type);
  switch (node->type) {
    case VANT_CMD_AT_REQ:
      client_frame(node);
      return 0;
    case VANT_CMD_DATA_EXIT:
      data_exit(node);
      return 0;
    case VANT_CMD_DATA_STATUS:
      data_status(node);
      return 0;
    case VANT_CMD_URC:
      vant_at_urc_arrived(node);
      return 0;
    case VANT_CMD_CLIENT_CHANGE:
      client_change(node);
      return 0;
    case VANT_CMD_DATA_TO_AT:
      vant_at_data_echo(node);
      return 0;
    default:
      // The module's own acts (type 6) and anything else take the module thread's default path.
      VANT_LOG(VANT_LOG_DEBUG, "Error, Iinvalid CMD type: %d.\n", node->type);
      return VANT_CMD_HOOK_CONTINUE;
  }
}

int32_t vant_at_server_count(void)
{
  vant_at_state &st = vant_at_state_get();
  // Before set-up there is no list to lock, so the count is 0.
  if (!st.ready)
    return 0;
  std::lock_guard<std::mutex> lock(st.mutex);
  int32_t n = 0;
  for (vant_queue_node *q = queue_first(&st.servers); q; q = queue_next(&st.servers, q))
    n++;
  return n;
}

int vant_at_server_init(void)
{
  init_state_once(vant_at_state_get());
  return 0;
}

// Order matters: the data-manager handle must exist before the stored URC settings are read, and
// the command hook is installed only once the module exists.
void vant_at_thread_early_init(void)
{
  VANT_LOG(VANT_LOG_DEBUG, "start %d!\n", VANT_AT_MODULE_ID);
  vant_at_state &st = vant_at_state_get();
  init_state_once(st);
  int rc = vant_oem_register_ind(&g_ind_source);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_oem_register_ind faild:ret=%d\n", rc);

  vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
  if (h) {
    // st.dm keeps a copy of the handle's contents; the allocated handle is then freed.
    st.dm = *h;
    st.dm_ready = true;
    vant_dm_ops_free(h);
  }
  rc = vant_dm_reg_def_items(g_def_items);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_dm_reg_def_items failed=%d\n", rc);
  // Does nothing without a data manager; the compiled-in settings then stay.
  vant_at_load_urc_settings(st);

  rc = vant_module_data_ele_info_register(VANT_AT_MODULE_ID, k_elements,
                                          sizeof k_elements / sizeof k_elements[0]);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "AT parameters info register failed:%d\n", rc);

  rc = vant_module_create(VANT_AT_MODULE_ID, "AT", 0x10000, k_acts,
                          sizeof k_acts / sizeof k_acts[0], nullptr, 0);
  // On failure the hook is never installed, so nothing routes to vant_at_proc.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "AT module create failed:%d\n", rc);
    return;
  }
  vant_module_set_cmd_hook(VANT_AT_MODULE_ID, vant_at_proc);
}
