// The daemon's door for local client processes: a Unix stream socket in the abstract namespace.
//
// One receive thread owns the listener and every connection: it waits for all of them at once,
// takes whatever bytes a ready client has (never blocking on one client), joins them into
// messages with a joiner per connection and hands each message to its module as a command node
// (type 0 to the AT module, type 4 to module 3). It also tells the module when a client comes and
// goes (type 13). Answers come back through vant_send_rsp_to_sock, which queues a copy for the
// send thread; that thread cuts it into packages and writes them without blocking. What a slow
// reader cannot take yet waits in its own output buffer, written by the receive thread as the
// socket drains; a reader that falls too far behind is disconnected.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "vant_thread_cmd.h"

#define VANT_IPC_SOCKET_NAME "/dev/socket/socket_server"

enum {
  VANT_IPC_MAX_CLIENTS = 20,
  VANT_IPC_LISTEN_BACKLOG = 5,
  VANT_IPC_THREAD_STACK = 0x10000,
  VANT_IPC_SEND_MODULE_ID = 1,  // the send thread's slot in the thread-info registry
  VANT_IPC_THREAD_CREATE_FAILED = 411,
  VANT_IPC_NOTIFY_FAILED = 201,
  // Answer bytes a client may leave unread before it is disconnected.
  VANT_IPC_MAX_PENDING_OUTPUT = 8 << 20,
  // A gone client's descriptor number is not handed to a new client for this long (longer than
  // any act takes), so that late answers to the old one are dropped rather than misdelivered;
  // at most this many wait at once.
  VANT_IPC_FD_REST_SECONDS = 60,
  VANT_IPC_MAX_RESTING_FDS = 64,
};

enum vant_client_state {
  VANT_CLIENT_ADDED = 0,
  VANT_CLIENT_REMOVED = 1,
};

// Carried (16 bytes, host order) in req_buf of a type-13 node.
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

// Queues a copy of len bytes as the answer to the client of node (its fd, tx_number_id and
// value). type 0 answers with message type 2, 3 with 5, 4 with 8; any other type is logged and
// sent with message type -1. 0 queued; 1 no memory for the queue node; 3 no node, or no bytes.
int vant_send_rsp_to_sock(int type, const void *buf, uint32_t len, const vant_cmd_q_data *node);

// Queues an indication (type 2 gives message type 3) for descriptor 0 with number id and value 0.
// 0, or 3 when bytes are missing.
int vant_send_ind_to_sock(const void *buf, uint32_t len, int type);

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
