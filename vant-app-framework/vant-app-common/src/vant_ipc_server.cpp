#include "vant_ipc_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "vant_abort.h"
#include "vant_ipc_server_internal.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"

namespace {

struct server_state {
  std::atomic<int> sock_listener_fd{-1};
  int sock_max_fd = -1;  // highest and lowest descriptors seen, for log lines
  int sock_min_fd = 0;
  int retry_count = 0;   // listener open failures over the thread's life
  char name[108] = {};
  vant_ipc_clients clients = {};
  vant_thread_desc rx_desc = {};
  vant_thread_desc tx_desc = {};
  uint64_t next_gen = 0;  // receive thread only
  std::atomic<bool> started{false};  // the client list is set up
  std::atomic<uint32_t> max_in_flight{VANT_IPC_DEFAULT_MAX_IN_FLIGHT};
};

// The daemon ends with exit() while the receive thread still runs: nothing here may be torn
// down by a destructor under it.
static_assert(std::is_trivially_destructible<server_state>::value, "server state outlives exit");

server_state g_server;

// The client list changes only under the write lock of the clients' rwlock, so under either lock
// its links are read as they stand: the queue's own mutex, taken for every step, would be taken
// by three threads for every command.
vant_queue_node *first_client(vant_ipc_clients *cs)
{
  vant_queue_node *n = cs->list.head.next;
  return n == &cs->list.head ? nullptr : n;
}

vant_queue_node *next_client(vant_ipc_clients *cs, vant_queue_node *n)
{
  n = n->next;
  return n == &cs->list.head ? nullptr : n;
}

// One notice per connection event; the record is copied into the node.
int client_connection_state_notify(const vant_client_change_info *info, uint64_t gen)
{
  bool at = info->client_type == VANT_IPC_CLIENT_AT;
  vant_cmd_q_data *node = vant_malloc_cmd_q_data(at ? VANT_CMD_AT_REQ : VANT_CMD_CLIENT_REQ);
  node->type = VANT_CMD_CLIENT_CHANGE;
  node->src_m_id = VANT_IPC_SEND_MODULE_ID;
  node->dest_m_id = at ? 2 : 3;
  node->client_fd = info->client_fd;
  node->client_gen = gen;
  node->value = info->value;
  auto *req = static_cast<vant_client_req *>(node->payload);
  req->req_buf = static_cast<uint8_t *>(malloc(sizeof *info));
  VANT_CHECK_ALLOC(req->req_buf);
  memcpy(req->req_buf, info, sizeof *info);
  req->req_buf_len = 0;
  if (vant_thread_send_cmd(node) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "vant_thread_send_cmd failed\n");
    vant_free_cmd_q_data(node);
    return VANT_IPC_NOTIFY_FAILED;
  }
  return 0;
}

void notify(const vant_ipc_client *c, int32_t state, uint32_t value)
{
  if (c->client_type != VANT_IPC_CLIENT_AT && c->client_type != VANT_IPC_CLIENT_TARGET2)
    return;
  vant_client_change_info info = {state, c->client_type, value, c->fd};
  client_connection_state_notify(&info, c->gen);
}

// Hands one complete message to its module. 0, or -1 when it was not handed on.
int sock_send_cmd(vant_ipc_client *c, const vant_ipc_msg_package *hdr, const uint8_t *data,
                  uint32_t len)
{
  int cmd_type = 0, dest = 0;
  if (vant_get_thread_cmd_info(hdr->msg_type, &cmd_type, &dest) != 0) {
    VANT_LOG(VANT_LOG_ERR, "invalid sock dest_id\n");
    VANT_LOG(VANT_LOG_ERR, "vant_sock_send_cmd fail!\n");
    return -1;
  }
  vant_cmd_q_data *node = vant_malloc_cmd_q_data(static_cast<uint32_t>(cmd_type));
  node->type = static_cast<uint32_t>(cmd_type);
  node->src_m_id = VANT_IPC_SEND_MODULE_ID;
  node->dest_m_id = static_cast<uint32_t>(dest);
  node->client_fd = c->fd;
  node->client_gen = c->gen;
  node->number_id = hdr->tx_number_id;
  node->value = hdr->value;
  auto *req = static_cast<vant_client_req *>(node->payload);
  // As long as the message with its header, the data at the start, the rest zero.
  req->req_buf = static_cast<uint8_t *>(calloc(1, static_cast<size_t>(len) + VANT_IPC_MSG_HEADER_LEN));
  VANT_CHECK_ALLOC(req->req_buf);
  if (len > 0)
    memcpy(req->req_buf, data, len);
  req->req_buf_len = len;
  // Counted before the node leaves: the module may be done with it at once.
  __atomic_add_fetch(&c->in_flight, 1, __ATOMIC_ACQ_REL);
  node->holds_slot = 1;
  if (vant_thread_send_cmd(node) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "vant_thread_send_cmd failed\n");
    node->holds_slot = 0;
    __atomic_sub_fetch(&c->in_flight, 1, __ATOMIC_ACQ_REL);
    vant_free_cmd_q_data(node);
    VANT_LOG(VANT_LOG_ERR, "vant_sock_send_cmd fail!\n");
    return -1;
  }
  return 0;
}

bool over_limit(const vant_ipc_client *c)
{
  return __atomic_load_n(&c->in_flight, __ATOMIC_ACQUIRE) > g_server.max_in_flight.load(std::memory_order_relaxed);
}

void on_package(void *user, const vant_ipc_sock_package *pkg)
{
  auto *c = static_cast<vant_ipc_client *>(user);
  if (c->client_type != VANT_IPC_CLIENT_UNKNOWN)
    return;
  c->client_type = vant_ipc_client_type_from_msg_type(pkg->msg_header.msg_type);
  notify(c, VANT_CLIENT_ADDED, pkg->value);
}

void on_message(void *user, const vant_ipc_msg_package *hdr, const uint8_t *data, uint32_t len)
{
  sock_send_cmd(static_cast<vant_ipc_client *>(user), hdr, data, len);
}

const vant_ipc_join_ops k_join_ops = {on_package, on_message};

void close_client(vant_ipc_client *c)
{
  pthread_mutex_lock(&c->out_lock);
  __atomic_or_fetch(&c->flags, VANT_IPC_CLIENT_CLOSED, __ATOMIC_RELEASE);
  pthread_mutex_unlock(&c->out_lock);
  // The descriptor stays open until the record is removed, so that it cannot be reused by a new
  // connection while the send thread may still look this client up.
  shutdown(c->fd, SHUT_RDWR);
  vant_ipc_joiner_release(&c->joiner);
  notify(c, VANT_CLIENT_REMOVED, 0);
  vant_module_data_mode_client_gone(c->fd, c->gen);
}

// One receive from a ready client, and more while a message it has begun is still arriving, so
// that a long message does not wait a poll cycle for each package; with drain, more until the
// end of its stream. Returns true when the client was closed.
bool serve_client(vant_ipc_client *c, bool drain = false)
{
  uint8_t buf[VANT_IPC_MAX_PACKAGE];
  for (;;) {
    ssize_t n = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return false;
    if (n <= 0) {
      int err = n < 0 ? errno : 0;
      VANT_LOG(VANT_LOG_ERR, "server_recv_msg: RX on fd=%d returned error=%d errno[%d:%s]\n", c->fd,
               static_cast<int>(n), err, strerror(err));
      if (n == 0)
        VANT_LOG(VANT_LOG_ERR, "server_recv_msg: after closing fd=%d, sock_max_fd is now = %d\n", c->fd,
                 g_server.sock_max_fd);
      VANT_LOG(VANT_LOG_DEBUG, "set b_client_error true.\n");
      close_client(c);
      return true;
    }
    // A refused stream is logged by the joiner; the client stays connected and starts afresh.
    vant_ipc_joiner_feed(&c->joiner, buf, static_cast<size_t>(n), &k_join_ops, c);
    if ((!drain && !vant_ipc_joiner_pending(&c->joiner)) || over_limit(c))
      return false;
  }
}

// The descriptor may be handed to a new client at once: answers still on their way to this one
// carry its generation and no longer find a client.
void free_client(vant_ipc_client *c)
{
  close(c->fd);
  vant_ipc_joiner_release(&c->joiner);
  free(c->out_buf);
  pthread_mutex_destroy(&c->out_lock);
  free(c);
}

void remove_closed_clients()
{
  vant_ipc_clients *cs = &g_server.clients;
  std::vector<vant_ipc_client *> gone;
  pthread_rwlock_wrlock(&cs->lock);
  for (vant_queue_node *n = first_client(cs); n;) {
    vant_queue_node *next = next_client(cs, n);
    auto *c = queue_entry<vant_ipc_client>(n);
    if (vant_ipc_client_closed(c)) {
      queue_remove(&cs->list, n);
      gone.push_back(c);
    }
    n = next;
  }
  pthread_rwlock_unlock(&cs->lock);
  for (vant_ipc_client *c : gone)
    free_client(c);
}

// Clients whose peer has already hung up, found without waiting: the messages they completed are
// handed on as in any cycle, an unfinished one is dropped, and their places are free at once.
void reap_hung_up_clients()
{
  vant_ipc_clients *cs = &g_server.clients;
  std::vector<pollfd> pfds;
  std::vector<vant_ipc_client *> who;
  bool closed = false;
  pthread_rwlock_rdlock(&cs->lock);
  for (vant_queue_node *n = first_client(cs); n; n = next_client(cs, n)) {
    auto *c = queue_entry<vant_ipc_client>(n);
    if (!vant_ipc_client_closed(c)) {
      pfds.push_back({c->fd, 0, 0});  // a hang-up is reported whatever is asked for
      who.push_back(c);
    }
  }
  if (!pfds.empty() && poll(pfds.data(), pfds.size(), 0) > 0) {
    for (size_t i = 0; i < who.size(); i++) {
      if (!(pfds[i].revents & (POLLHUP | POLLERR)))
        continue;
      // Held back with requests in flight: the rest is not read, as for any client gone then.
      if (over_limit(who[i]) || !serve_client(who[i], true))
        close_client(who[i]);
      closed = true;
    }
  }
  pthread_rwlock_unlock(&cs->lock);
  if (closed)
    remove_closed_clients();
}

void open_listener_until_done()
{
  int fd = -1;
  while (vant_ipc_server_open_listeners(g_server.name, &fd) != 0) {
    g_server.retry_count++;
    VANT_LOG(VANT_LOG_ERR, "open_listeners: failed, retry again, retry count: %d\n", g_server.retry_count);
    sleep(1);
  }
  g_server.sock_listener_fd.store(fd);
  if (fd > g_server.sock_max_fd)
    g_server.sock_max_fd = fd;
  if (g_server.sock_min_fd == 0 || fd < g_server.sock_min_fd)
    g_server.sock_min_fd = fd;
}

// Only a listener that failed is reopened; clients stay connected and their answers keep flowing.
void restart_listener()
{
  VANT_LOG(VANT_LOG_ERR, "server_recv_msg, returned error, restart server now\n");
  int old = g_server.sock_listener_fd.exchange(-1);
  if (old >= 0)
    close(old);
  open_listener_until_done();
  VANT_LOG(VANT_LOG_DEBUG, "open_listeners successfully, listener fd: %d\n", g_server.sock_listener_fd.load());
}

bool peer_allowed(int fd, uid_t *uid)
{
  ucred cred = {};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    VANT_LOG(VANT_LOG_ERR, "init_new_client: no peer credentials, errno=[%d:%s]\n", errno, strerror(errno));
    return false;
  }
  vant_ipc_access access = vant_ipc_get_access();
  std::vector<gid_t> groups;
  if (cred.uid != 0 && access.has_group && cred.gid != access.group) {
    // The peer's supplementary groups as they were when it connected.
    groups.resize(64);
    for (;;) {
      socklen_t glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
      if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) == 0) {
        groups.resize(glen / sizeof(gid_t));
        break;
      }
      if (errno != ERANGE || glen / sizeof(gid_t) <= groups.size()) {
        groups.clear();
        break;
      }
      groups.resize(glen / sizeof(gid_t));
    }
  }
  *uid = cred.uid;
  if (vant_ipc_peer_allowed(cred.uid, cred.gid, groups.data(), static_cast<int>(groups.size()), &access))
    return true;
  VANT_LOG(VANT_LOG_ERR, "init_new_client: refused peer pid=%d uid=%u gid=%u: not allowed\n",
           static_cast<int>(cred.pid), static_cast<unsigned>(cred.uid), static_cast<unsigned>(cred.gid));
  return false;
}

// One pending connection. false when none was left (or the listener failed).
bool sock_server_accept_one()
{
  int listener = g_server.sock_listener_fd.load();
  if (listener < 0) {
    VANT_LOG(VANT_LOG_ERR, "init_new_client: unable to accept on invalid listener socket\n");
    VANT_LOG(VANT_LOG_ERR, "sock_server_accept return error\n");
    restart_listener();
    return false;
  }
  // The peer's address is not read: its bound name, if any, is none of our business.
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    if (err == EINTR || err == ECONNABORTED)
      return true;
    if (err == EAGAIN || err == EWOULDBLOCK)
      return false;
    VANT_LOG(VANT_LOG_ERR, "init_new_client: unable to accept on listener socket, rc=%d, errno=[%d:%s]\n",
             fd, err, strerror(err));
    VANT_LOG(VANT_LOG_ERR, "sock_server_accept return error\n");
    // Out of descriptors or memory: the listener is fine, the next cycle tries again.
    if (err != EMFILE && err != ENFILE && err != ENOBUFS && err != ENOMEM)
      restart_listener();
    return false;
  }
  uid_t uid = 0;
  if (!peer_allowed(fd, &uid)) {
    close(fd);
    return true;
  }

  vant_ipc_clients *cs = &g_server.clients;
  pthread_rwlock_wrlock(&cs->lock);
  int32_t count = queue_count(&cs->list);
  if (count >= VANT_IPC_MAX_CLIENTS) {
    // Places of clients that have gone but were not read to their end yet count as free.
    pthread_rwlock_unlock(&cs->lock);
    reap_hung_up_clients();
    pthread_rwlock_wrlock(&cs->lock);
    count = queue_count(&cs->list);
  }
  if (count >= VANT_IPC_MAX_CLIENTS) {
    pthread_rwlock_unlock(&cs->lock);
    VANT_LOG(VANT_LOG_ERR, "init_new_client: client FD out of range = %d\n", count);
    close(fd);
    VANT_LOG(VANT_LOG_ERR, "sock_server_accept return error\n");
    return true;
  }
  auto *c = static_cast<vant_ipc_client *>(calloc(1, sizeof(vant_ipc_client)));
  VANT_CHECK_ALLOC(c);
  c->fd = fd;
  c->gen = ++g_server.next_gen;
  c->uid = uid;
  c->client_type = VANT_IPC_CLIENT_UNKNOWN;
  vant_ipc_joiner_init(&c->joiner, vant_ipc_get_max_total_length());
  pthread_mutex_init(&c->out_lock, nullptr);
  queue_node_init(&c->links);
  queue_put(&cs->list, &c->links);
  if (fd > g_server.sock_max_fd)
    g_server.sock_max_fd = fd;
  if (fd < g_server.sock_min_fd)
    g_server.sock_min_fd = fd;
  pthread_rwlock_unlock(&cs->lock);
  VANT_LOG(VANT_LOG_DEBUG, "init_new_client: added new client, fd=%d, listener fd=%d,max_fd=%d,min_fd=%d\n",
           fd, listener, g_server.sock_max_fd, g_server.sock_min_fd);
  return true;
}

// Every pending connection: a burst must not wait one cycle per connection in the listener's
// queue, where further connects would find it full.
void sock_server_accept()
{
  while (sock_server_accept_one()) {
  }
}

// One cycle: wait for the listener, the wake-up and every client at once; give each ready client
// one receive (and a write of its waiting output), then take the new connections. A client with
// too many requests in flight is not read from; the wake-up comes when it may be again.
void server_recv_msg(std::vector<pollfd> &pfds, std::vector<vant_ipc_client *> &who)
{
  vant_ipc_clients *cs = &g_server.clients;
  pfds.clear();
  who.clear();
  pfds.push_back({g_server.sock_listener_fd.load(), POLLIN, 0});
  pfds.push_back({cs->wake_fd, POLLIN, 0});
  pthread_rwlock_rdlock(&cs->lock);
  for (vant_queue_node *n = first_client(cs); n; n = next_client(cs, n)) {
    auto *c = queue_entry<vant_ipc_client>(n);
    if (vant_ipc_client_closed(c))
      continue;
    short events = over_limit(c) ? 0 : POLLIN;
    if (vant_ipc_client_has_output(c))
      events |= POLLOUT;
    pfds.push_back({c->fd, events, 0});
    who.push_back(c);
  }
  pthread_rwlock_unlock(&cs->lock);

  int rc = poll(pfds.data(), pfds.size(), -1);
  if (rc < 0) {
    if (errno == EINTR)
      return;
    VANT_LOG(VANT_LOG_ERR, "server_recv_msg: select returns err %d, continuing\n", rc);
    VANT_LOG(VANT_LOG_ERR, "select err: errno=[%d:%s]\n", errno, strerror(errno));
    sleep(1);
    return;
  }
  if (pfds[1].revents & POLLIN) {
    uint64_t v;
    ssize_t ignored = read(cs->wake_fd, &v, sizeof v);
    (void)ignored;
  }

  bool closed = false;
  // Only this thread removes clients, so the records stay valid between the two read locks.
  pthread_rwlock_rdlock(&cs->lock);
  for (size_t i = 0; i < who.size(); i++) {
    short re = pfds[i + 2].revents;
    vant_ipc_client *c = who[i];
    if (re & POLLOUT)
      vant_ipc_client_flush(c);
    if (!(re & (POLLIN | POLLHUP | POLLERR)))
      continue;
    if (!over_limit(c)) {
      closed |= serve_client(c);
    } else if (re & (POLLHUP | POLLERR)) {
      // Gone while held back: what it still sent is not read, its queued requests not run.
      close_client(c);
      closed = true;
    }
  }
  pthread_rwlock_unlock(&cs->lock);
  if (closed)
    remove_closed_clients();

  short lre = pfds[0].revents;
  if (lre & POLLIN)
    sock_server_accept();
  else if (lre & (POLLERR | POLLHUP | POLLNVAL))
    restart_listener();
}

void *sock_server_rx_thread(void *arg)
{
  if (!arg) {
    VANT_LOG(VANT_LOG_ERR, "invalid thread parameter pointer, should hang up program\n");
    return nullptr;
  }
  vant_thread_set_name("vant_ipc_rx");
  std::vector<pollfd> pfds;
  std::vector<vant_ipc_client *> who;
  pfds.reserve(VANT_IPC_MAX_CLIENTS + 2);
  who.reserve(VANT_IPC_MAX_CLIENTS);
  for (;;)
    server_recv_msg(pfds, who);
  return nullptr;
}

int ipc_thread_create(vant_thread_desc *desc, vant_thread_start start)
{
  desc->stack_size = VANT_IPC_THREAD_STACK;
  desc->start = start;
  desc->arg = &g_server;
  desc->info = nullptr;
  if (vant_thread_create(desc) != 0) {
    int fd = g_server.sock_listener_fd.exchange(-1);
    if (fd >= 0)
      close(fd);
    VANT_LOG(VANT_LOG_ERR, "thread create failed\n");
    return VANT_IPC_THREAD_CREATE_FAILED;
  }
  return 0;
}

}  // namespace

vant_ipc_clients *vant_ipc_clients_get(void)
{
  return &g_server.clients;
}

vant_ipc_client *vant_ipc_client_find(vant_ipc_clients *cs, int32_t fd, uint64_t gen)
{
  for (vant_queue_node *n = first_client(cs); n; n = next_client(cs, n)) {
    auto *c = queue_entry<vant_ipc_client>(n);
    if (c->fd == fd && c->gen == gen)
      return vant_ipc_client_closed(c) ? nullptr : c;
  }
  return nullptr;
}

bool vant_ipc_server_started(void)
{
  return g_server.started.load(std::memory_order_acquire);
}

void vant_ipc_wake_rx(vant_ipc_clients *cs)
{
  if (cs->wake_fd < 0)
    return;
  uint64_t one = 1;
  ssize_t ignored = write(cs->wake_fd, &one, sizeof one);
  (void)ignored;
}

void vant_ipc_set_max_in_flight(uint32_t n)
{
  g_server.max_in_flight.store(n ? n : uint32_t{VANT_IPC_DEFAULT_MAX_IN_FLIGHT});
}

uint32_t vant_ipc_get_max_in_flight(void)
{
  return g_server.max_in_flight.load();
}

void vant_ipc_request_done(int32_t fd, uint64_t gen)
{
  vant_ipc_clients *cs = &g_server.clients;
  if (gen == 0 || !vant_ipc_server_started())
    return;
  pthread_rwlock_rdlock(&cs->lock);
  vant_ipc_client *c = vant_ipc_client_find(cs, fd, gen);
  // Back at the limit: the receive thread may read from this client again.
  if (c && __atomic_sub_fetch(&c->in_flight, 1, __ATOMIC_ACQ_REL) == g_server.max_in_flight.load())
    vant_ipc_wake_rx(cs);
  pthread_rwlock_unlock(&cs->lock);
}

int vant_ipc_client_alive(int32_t fd, uint64_t gen)
{
  uid_t uid;
  return vant_ipc_client_uid(fd, gen, &uid) == 0;
}

int vant_ipc_client_uid(int32_t fd, uint64_t gen, uid_t *uid)
{
  vant_ipc_clients *cs = &g_server.clients;
  if (gen == 0 || !vant_ipc_server_started())
    return -1;
  pthread_rwlock_rdlock(&cs->lock);
  vant_ipc_client *c = vant_ipc_client_find(cs, fd, gen);
  if (c && uid)
    *uid = c->uid;
  pthread_rwlock_unlock(&cs->lock);
  return c ? 0 : -1;
}

int vant_ipc_listener_fd(void)
{
  return g_server.sock_listener_fd.load();
}

int vant_ipc_server_open_listeners(const char *name, int *fd)
{
  if (fd)
    *fd = -1;
  if (!name || !fd) {
    VANT_LOG(VANT_LOG_ERR, "open_listeners: no path\n");
    return -1;
  }
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) {
    VANT_LOG(VANT_LOG_ERR, "open_listeners: unable to open listener socket, rc=%d, errno=[%d:%s]\n", s,
             errno, strerror(errno));
    return -1;
  }
  // A file left at that path by an older, path-bound server would only mislead clients.
  unlink(name);

  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  size_t n = strnlen(name, sizeof addr.sun_path - 1);
  memcpy(addr.sun_path + 1, name, n);
  auto addr_len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  int rc = bind(s, reinterpret_cast<sockaddr *>(&addr), addr_len);
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "open_listeners: unable to bind to listener socket, rc=%d, errno=[%d:%s]\n", rc,
             errno, strerror(errno));
    close(s);
    return rc;
  }
  rc = listen(s, VANT_IPC_LISTEN_BACKLOG);
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "open_listeners: unable to listen with listener socket, rc=%d, errno=[%d:%s]\n",
             rc, errno, strerror(errno));
    close(s);
    return rc;
  }
  *fd = s;
  return 0;
}

void vant_ipc_start_sock_server(const char *name)
{
  static std::once_flag once;
  std::call_once(once, [name] {
    vant_ipc_tx_setup();
    if (!name) {
      VANT_LOG(VANT_LOG_ERR, "start_sock_server: invalid parameters\n");
      return;
    }
    if (!*name) {
      VANT_LOG(VANT_LOG_ERR, "start_sock_server: invalid path\n");
      return;
    }
    snprintf(g_server.name, sizeof g_server.name, "%s", name);
    open_listener_until_done();

    vant_ipc_clients *cs = &g_server.clients;
    queue_init(&cs->list);
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    // The receive thread must get its write lock while the send thread keeps taking read locks.
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&cs->lock, &attr);
    pthread_rwlockattr_destroy(&attr);
    cs->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cs->wake_fd < 0)
      VANT_LOG(VANT_LOG_ERR, "start_sock_server: eventfd failed, errno=[%d:%s]\n", errno, strerror(errno));
    g_server.started.store(true, std::memory_order_release);

    if (ipc_thread_create(&g_server.rx_desc, sock_server_rx_thread) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_sock_server_rx_thread create failed\n");
      return;
    }
    if (ipc_thread_create(&g_server.tx_desc, vant_ipc_sock_server_tx_thread) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_ipc_sock_server_tx_thread create failed\n");
      return;
    }
  });
}
