// The daemon's door for local client processes: a Unix stream socket in the abstract namespace.
//
// One receive thread owns the listener and every connection: it waits for all of them at once,
// takes whatever bytes a ready client has (never blocking on one client), joins them into
// messages with a joiner per connection and hands each message to its module as a command node
// (type 0 to the AT module, type 4 to module 3). It also tells the module when a client comes and
// goes (type 13). A client with too many requests in flight is not read from until some are
// done, so the kernel's socket buffer holds it back.
//
// Every connection gets an identity (generation) never used again in the process; answers are
// addressed by descriptor and identity, so an answer for a gone client reaches nobody. Answers
// come back through vant_send_rsp_to_sock: the calling thread writes straight to the socket when
// nothing of that client is waiting and it has nothing else to do, otherwise it queues a copy for
// the send thread. What a slow
// reader cannot take yet waits in its own output buffer, written by the receive thread as the
// socket drains; a reader that falls too far behind is disconnected.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "vant_thread_cmd.h"

#define VANT_IPC_SOCKET_NAME "/dev/socket/socket_server"

enum {
  VANT_IPC_MAX_CLIENTS = 20,
  // Clients beyond the 20th are closed at once, but a burst of non-blocking connects must find
  // room in the queue rather than EAGAIN.
  VANT_IPC_LISTEN_BACKLOG = 64,
  VANT_IPC_THREAD_STACK = 0x10000,
  VANT_IPC_SEND_MODULE_ID = 1,  // the send thread's slot in the thread-info registry
  VANT_IPC_THREAD_CREATE_FAILED = 411,
  VANT_IPC_NOTIFY_FAILED = 201,
  // Answer bytes a client may leave unread before it is disconnected.
  VANT_IPC_MAX_PENDING_OUTPUT = 8 << 20,
  // Requests of one client in flight (handed to a module, not yet done) above which the server
  // stops reading from it.
  VANT_IPC_DEFAULT_MAX_IN_FLIGHT = 32,
};

enum vant_client_state {
  VANT_CLIENT_ADDED = 0,
  VANT_CLIENT_REMOVED = 1,
};

// Carried (16 bytes, host order) in req_buf of a type-13 node; the node's client_gen names the
// connection.
struct vant_client_change_info {
  int32_t client_state;  // vant_client_state
  int32_t client_type;   // vant_ipc_client_type
  uint32_t value;        // value word of the client's first package (added notices)
  int32_t client_fd;
};
static_assert(sizeof(vant_client_change_info) == 16, "change record layout");

// Opens the listener (retrying every second until it opens), then starts the receive and send
// threads. Returns once both run, or after a logged failure. Only the first call starts anything.
void vant_ipc_start_sock_server(const char *name);

// Makes a listening socket bound to the abstract name (close-on-exec, non-blocking). 0 with the
// descriptor in *fd; -1 or the failing call's negative result, *fd then -1.
int vant_ipc_server_open_listeners(const char *name, int *fd);

// Sends len bytes as the answer to the client of node (its fd and generation, tx_number_id and
// value), written at once when nothing of that client waits (and the calling module thread has
// no more work waiting), else queued for the send thread behind what waits. An
// answer for a connection that has gone is dropped. type 0 answers with message type 2, 3 with
// 5, 4 with 8; any other type is logged and sent with message type -1. 0 sent, queued or
// dropped; 1 no memory for the queue node; 3 no node, or no bytes.
int vant_send_rsp_to_sock(int type, const void *buf, uint32_t len, const vant_cmd_q_data *node);

// Queues an indication (type 2 gives message type 3) addressed to no client.
// 0, or 3 when bytes are missing.
int vant_send_ind_to_sock(const void *buf, uint32_t len, int type);

// Requests a client may have in flight before it is no longer read from; 0 restores the default.
void vant_ipc_set_max_in_flight(uint32_t n);
uint32_t vant_ipc_get_max_in_flight(void);
// Gives back one request slot of connection (fd, gen); nothing when it has gone.
void vant_ipc_request_done(int32_t fd, uint64_t gen);
// 1 while connection (fd, gen) is open, else 0.
int vant_ipc_client_alive(int32_t fd, uint64_t gen);
// The peer's user id of connection (fd, gen): 0 with *uid set, -1 when it has gone.
int vant_ipc_client_uid(int32_t fd, uint64_t gen, uid_t *uid);

// Who may connect. Root always; besides root, the members of one group (primary or
// supplementary), when a group is set. Refused peers are logged and disconnected at once.
struct vant_ipc_access {
  bool has_group;
  gid_t group;
};

// Names the group whose members may connect besides root; nullptr or "" means root only. An
// unknown name is logged and leaves root only. 0, or -1 for an unknown name.
int vant_ipc_set_client_group(const char *name);
vant_ipc_access vant_ipc_get_access(void);

// 1 when a peer with these credentials may connect under access, else 0.
int vant_ipc_peer_allowed(uid_t uid, gid_t gid, const gid_t *groups, int ngroups,
                          const vant_ipc_access *access);
