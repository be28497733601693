// Records the receive side and the send side of the IPC server share (not for other users).
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "vant_ipc_package.h"
#include "vant_queue.h"

enum { VANT_IPC_CLIENT_CLOSED = 1u };

// One per accepted connection; owned by the receive thread, which alone adds and removes them
// (under the write lock of the client list) and closes their sockets.
struct vant_ipc_client {
  vant_queue_node links;
  int fd;
  uint64_t gen;         // this connection's identity, never reused
  uid_t uid;            // the peer's user id when it connected
  int32_t client_type;  // vant_ipc_client_type
  uint32_t in_flight;   // requests handed on and not done yet (atomic access)
  uint32_t flags;       // VANT_IPC_CLIENT_CLOSED once the connection ended, until removal;
                        // read by the send thread: use vant_ipc_client_closed
  vant_ipc_joiner joiner;

  // Answer bytes the socket could not take yet, written in order before anything newer.
  pthread_mutex_t out_lock;
  uint8_t *out_buf;
  size_t out_off;  // first unsent byte
  size_t out_len;  // end of the unsent bytes
  size_t out_cap;
  uint32_t tx_queued;  // answers for this client waiting in the send thread's queue
  bool out_failed;
  // Unsent bytes wait (set under out_lock, read without it by the receive thread's poll set-up).
  uint32_t out_waiting;  // the stream can no longer be kept whole: nothing more is written
};

struct vant_ipc_clients {
  vant_queue list;         // of vant_ipc_client
  pthread_rwlock_t lock;   // read: look-ups and serving; write: adding and removing
  int wake_fd;             // eventfd: a client has output waiting for the socket to drain
};

vant_ipc_clients *vant_ipc_clients_get(void);
// The open client of connection (fd, gen), or none; the client list's read lock held.
vant_ipc_client *vant_ipc_client_find(vant_ipc_clients *cs, int32_t fd, uint64_t gen);
// true once the server's client list is set up.
bool vant_ipc_server_started(void);
// Wakes the receive thread (output waits, or a client may be read from again).
void vant_ipc_wake_rx(vant_ipc_clients *cs);

inline bool vant_ipc_client_closed(const vant_ipc_client *c)
{
  return (__atomic_load_n(&c->flags, __ATOMIC_ACQUIRE) & VANT_IPC_CLIENT_CLOSED) != 0;
}

// Send side (vant_ipc_server_tx.cpp).
void vant_ipc_tx_setup(void);
void *vant_ipc_sock_server_tx_thread(void *arg);
// Writes what waits in the client's output buffer as far as the socket takes it (receive thread).
void vant_ipc_client_flush(vant_ipc_client *c);
// 1 when the client has output waiting.
int vant_ipc_client_has_output(vant_ipc_client *c);
// The current listener, for log lines only.
int vant_ipc_listener_fd(void);
