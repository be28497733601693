// Send side of the IPC server: the answer queue of module 1 and the thread that writes it out.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vant_abort.h"
#include "vant_ipc_server.h"
#include "vant_ipc_server_internal.h"
#include "vant_log.h"
#include "vant_module.h"

namespace {

// Tells our nodes from command nodes that someone might send to module 1 by mistake.
constexpr uint32_t kTxMagic = 0x54784E64;
// An output buffer this large or smaller is kept for the next answer.
constexpr size_t kKeptOutput = 64 * 1024;

struct vant_ipc_tx_node {
  vant_queue_node links;
  uint32_t magic;
  int32_t fd;
  uint64_t gen;
  uint32_t tx_number_id;
  uint32_t value;
  int32_t msg_type;
  uint8_t *data_buf;
  uint32_t req_length;
};

struct tx_state {
  vant_queue send_queue;
  vant_wake_record wake;
  vant_thread_info info;
  vant_thread_desc desc;  // registered for module 1; no thread is started from it
};

tx_state g_tx;
std::once_flag g_tx_once;

void setup_once()
{
  std::call_once(g_tx_once, [] {
    queue_init(&g_tx.send_queue);
    vant_wake_record_init(&g_tx.wake);
    g_tx.info = {VANT_IPC_SEND_MODULE_ID, &g_tx.wake, &g_tx.send_queue};
    g_tx.desc.stack_size = 0x20000;
    g_tx.desc.info = &g_tx.info;
    if (vant_thread_register_info(&g_tx.desc) != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_oem_sock_init register thread info failed\n");
  });
}

int32_t msg_type_of_rsp(int type)
{
  switch (type) {
    case 0:
      return VANT_IPC_MSG_RSP;
    case 3:
      return VANT_IPC_MSG_TYPE1_RSP;
    case 4:
      return VANT_IPC_MSG_TARGET2_RSP;
    default:
      VANT_LOG(VANT_LOG_ERR, "invalid cmd type: %d\n", type);
      return VANT_IPC_MSG_INVALID;
  }
}

void enqueue(vant_ipc_tx_node *node)
{
  setup_once();
  queue_node_init(&node->links);
  queue_put(&g_tx.send_queue, &node->links);
  vant_wake_record_signal(&g_tx.wake);
}

vant_ipc_tx_node *copy_node(const void *buf, uint32_t len)
{
  auto *node = static_cast<vant_ipc_tx_node *>(calloc(1, sizeof(vant_ipc_tx_node)));
  if (!node)
    return nullptr;
  node->magic = kTxMagic;
  node->data_buf = static_cast<uint8_t *>(malloc(len ? len : 1));
  VANT_CHECK_ALLOC(node->data_buf);
  if (len > 0)
    memcpy(node->data_buf, buf, len);
  node->req_length = len;
  return node;
}

// Appends bytes to the output buffer (out_lock held). false when the client would then hold more
// unread output than allowed.
bool append_output(vant_ipc_client *c, const uint8_t *p, size_t n)
{
  size_t pending = c->out_len - c->out_off;
  if (pending + n > VANT_IPC_MAX_PENDING_OUTPUT)
    return false;
  if (c->out_off > 0) {
    memmove(c->out_buf, c->out_buf + c->out_off, pending);
    c->out_off = 0;
    c->out_len = pending;
  }
  if (c->out_len + n > c->out_cap) {
    size_t cap = c->out_cap ? c->out_cap : size_t{VANT_IPC_MAX_PACKAGE};
    while (cap < c->out_len + n)
      cap *= 2;
    auto *b = static_cast<uint8_t *>(realloc(c->out_buf, cap));
    VANT_CHECK_ALLOC(b);
    c->out_buf = b;
    c->out_cap = cap;
  }
  memcpy(c->out_buf + c->out_len, p, n);
  c->out_len += n;
  return true;
}

// Marks the stream broken (out_lock held): a client that lost part of a package can no longer
// find its place in the stream, so it gets nothing more and is disconnected.
void fail_locked(vant_ipc_client *c)
{
  c->out_failed = true;
  c->out_off = c->out_len = 0;
  shutdown(c->fd, SHUT_RDWR);
}

// Publishes whether output waits (out_lock held).
void note_output(vant_ipc_client *c)
{
  __atomic_store_n(&c->out_waiting, c->out_off < c->out_len && !c->out_failed ? 1u : 0u, __ATOMIC_RELEASE);
}

// Non-blocking send of as much as the socket takes. The count sent, or -1 on a broken socket.
ssize_t send_some(int fd, const uint8_t *p, size_t n)
{
  for (;;) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w >= 0)
      return w;
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    VANT_LOG(VANT_LOG_ERR, "send_async_msg_to_client failed:%d\n", errno);
    return -1;
  }
}

// One answer as it is cut into packages.
struct answer {
  const void *data;
  uint32_t len;
  int32_t msg_type;
  uint32_t tx_number_id;
  uint32_t value;
};

// Writes every package of the answer to the client, or leaves what the socket cannot take yet in
// its output buffer (out_lock held). true when the receive thread must watch the socket drain.
bool write_locked(vant_ipc_client *c, const answer &a)
{
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  bool waiting = false;
  if (vant_ipc_client_closed(c) || c->out_failed) {
    VANT_LOG(VANT_LOG_ERR, "fd is abnoraml, not send response, fd: %d, sock_listener_fd: %d, sock_max_fd: %d\n",
             c->fd, vant_ipc_listener_fd(), -1);
    return false;
  }
  uint32_t count = vant_ipc_package_count(a.len);
  for (uint32_t k = 0; k < count; k++) {
    int n = vant_ipc_server_build_sock_data(a.data, a.len, a.msg_type, a.tx_number_id, a.value, k, pkg,
                                            sizeof pkg);
    if (n < 0) {
      VANT_LOG(VANT_LOG_ERR, "server_send_msg return failed\n");
      break;
    }
    size_t len = static_cast<size_t>(n), sent = 0;
    if (c->out_len == c->out_off) {
      ssize_t w = send_some(c->fd, pkg, len);
      if (w < 0) {
        VANT_LOG(VANT_LOG_ERR, "server_send_msg return failed\n");
        fail_locked(c);
        break;
      }
      sent = static_cast<size_t>(w);
    }
    if (sent == len)
      continue;
    if (!append_output(c, pkg + sent, len - sent)) {
      VANT_LOG(VANT_LOG_ERR, "client fd %d leaves too many answers unread, disconnecting it\n", c->fd);
      fail_locked(c);
      break;
    }
    waiting = true;
  }
  note_output(c);
  return waiting;
}

// A copy of the answer for the send thread. 0, or 1 without memory.
int queue_copy(const answer &a, const vant_cmd_q_data *node)
{
  vant_ipc_tx_node *tx = copy_node(a.data, a.len);
  if (!tx) {
    VANT_LOG(VANT_LOG_ERR, "VANT_MALLOC fail!\r\n");
    return 1;
  }
  tx->fd = node->client_fd;
  tx->gen = node->client_gen;
  tx->tx_number_id = a.tx_number_id;
  tx->value = a.value;
  tx->msg_type = a.msg_type;
  enqueue(tx);
  return 0;
}

// Takes back the count of an answer that could not be queued after all.
void vant_ipc_tx_unqueue(int32_t fd, uint64_t gen)
{
  vant_ipc_clients *cs = vant_ipc_clients_get();
  pthread_rwlock_rdlock(&cs->lock);
  if (vant_ipc_client *c = vant_ipc_client_find(cs, fd, gen)) {
    pthread_mutex_lock(&c->out_lock);
    c->tx_queued--;
    pthread_mutex_unlock(&c->out_lock);
  }
  pthread_rwlock_unlock(&cs->lock);
}

void log_dropped(int32_t fd, uint64_t gen)
{
  VANT_LOG(VANT_LOG_DEBUG, "answer for gone client fd %d (connection %llu) dropped\n", fd,
           static_cast<unsigned long long>(gen));
}

// Send thread: the queued answer, after whatever of the client's was queued before it.
void deliver(vant_ipc_tx_node *node)
{
  vant_ipc_clients *cs = vant_ipc_clients_get();
  bool waiting = false;
  pthread_rwlock_rdlock(&cs->lock);
  vant_ipc_client *c = vant_ipc_client_find(cs, node->fd, node->gen);
  if (c) {
    VANT_LOG(VANT_LOG_DEBUG, "vant_socket tx_data_len=:%d,fd :%d\n", node->req_length, node->fd);
    pthread_mutex_lock(&c->out_lock);
    waiting = write_locked(c, {node->data_buf, node->req_length, node->msg_type, node->tx_number_id, node->value});
    c->tx_queued--;
    pthread_mutex_unlock(&c->out_lock);
  } else {
    log_dropped(node->fd, node->gen);
  }
  pthread_rwlock_unlock(&cs->lock);
  if (waiting)
    vant_ipc_wake_rx(cs);
}

}  // namespace

void vant_ipc_tx_setup(void)
{
  setup_once();
}

void *vant_ipc_sock_server_tx_thread(void *arg)
{
  (void)arg;
  setup_once();
  vant_thread_set_name("vant_ipc_tx");
  for (;;) {
    if ((vant_wake_record_wait(&g_tx.wake) & 1u) == 0)
      continue;
    while (vant_queue_node *qn = queue_get(&g_tx.send_queue)) {
      auto *node = queue_entry<vant_ipc_tx_node>(qn);
      if (node->magic != kTxMagic) {
        VANT_LOG(VANT_LOG_ERR, "not an answer node in the send queue, dropped\n");
        vant_free_cmd_q_data(reinterpret_cast<vant_cmd_q_data *>(qn));
        continue;
      }
      deliver(node);
      free(node->data_buf);
      free(node);
    }
  }
  return nullptr;
}

void vant_ipc_client_flush(vant_ipc_client *c)
{
  pthread_mutex_lock(&c->out_lock);
  while (c->out_off < c->out_len && !c->out_failed) {
    ssize_t w = send_some(c->fd, c->out_buf + c->out_off, c->out_len - c->out_off);
    if (w < 0) {
      fail_locked(c);
      break;
    }
    if (w == 0)
      break;
    c->out_off += static_cast<size_t>(w);
  }
  note_output(c);
  if (c->out_off == c->out_len) {
    c->out_off = c->out_len = 0;
    if (c->out_cap > kKeptOutput) {
      free(c->out_buf);
      c->out_buf = nullptr;
      c->out_cap = 0;
    }
  }
  pthread_mutex_unlock(&c->out_lock);
}

int vant_ipc_client_has_output(vant_ipc_client *c)
{
  return __atomic_load_n(&c->out_waiting, __ATOMIC_ACQUIRE) != 0;
}

int vant_send_rsp_to_sock(int type, const void *buf, uint32_t len, const vant_cmd_q_data *node)
{
  if (!node || (!buf && len > 0)) {
    VANT_LOG(VANT_LOG_ERR, "vant_send_rsp_to_sock: invalid parameters\n");
    return 3;
  }
  const answer a = {buf, len, msg_type_of_rsp(type), node->number_id, node->value};
  vant_ipc_clients *cs = vant_ipc_clients_get();
  if (!vant_ipc_server_started())
    return queue_copy(a, node);
  pthread_rwlock_rdlock(&cs->lock);
  vant_ipc_client *c = vant_ipc_client_find(cs, node->client_fd, node->client_gen);
  if (!c) {
    pthread_rwlock_unlock(&cs->lock);
    log_dropped(node->client_fd, node->client_gen);
    return 0;
  }
  // Written here, saving a thread hand-off, unless older output of the client still waits. A
  // module thread with more work waiting leaves the writing to the send thread: the writes
  // would hold up every client behind it.
  pthread_mutex_lock(&c->out_lock);
  if (c->tx_queued == 0 && c->out_off == c->out_len && !vant_module_current_has_work()) {
    bool waiting = write_locked(c, a);
    pthread_mutex_unlock(&c->out_lock);
    pthread_rwlock_unlock(&cs->lock);
    if (waiting)
      vant_ipc_wake_rx(cs);
    return 0;
  }
  // Counted before it is queued, so that nothing newer overtakes it.
  c->tx_queued++;
  pthread_mutex_unlock(&c->out_lock);
  pthread_rwlock_unlock(&cs->lock);
  int rc = queue_copy(a, node);
  if (rc != 0)
    vant_ipc_tx_unqueue(node->client_fd, node->client_gen);
  return rc;
}

int vant_send_ind_to_sock(const void *buf, uint32_t len, int type)
{
  if (!buf && len > 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_send_ind_to_sock: invalid parameters\n");
    return 3;
  }
  vant_ipc_tx_node *tx = copy_node(buf, len);
  VANT_CHECK_ALLOC(tx);
  // Addressed to no client. Descriptor 0 would be the one a client gets when the daemon was
  // started without standard input, and that client would receive every indication.
  tx->fd = -1;
  if (type == 2) {
    tx->msg_type = VANT_IPC_MSG_IND;
  } else {
    VANT_LOG(VANT_LOG_ERR, "invalid cmd type: %d\n", type);
    tx->msg_type = VANT_IPC_MSG_INVALID;
  }
  enqueue(tx);
  return 0;
}
