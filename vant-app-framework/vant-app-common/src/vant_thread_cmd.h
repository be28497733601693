// Command nodes and how threads hand them to each other.
//
// A sender allocates a node, sends it to a module id; the receiver's thread (found in the
// thread-info registry) pops it from its queue, handles it and releases it with its payload.
// After a successful send the sender must not touch the node again; after a failed send the node
// and its payload are still the sender's.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "vant_queue.h"

enum {
  VANT_MODULE_ID_MAX = 30,  // module ids are 0..30
  VANT_MODULE_SLOTS = 31,
  VANT_CMD_TYPE_MAX = 15,
  VANT_DEFAULT_STACK_SIZE = 0x20000,
};

// Command types and their payloads. Who releases what is in vant_free_cmd_q_data.
enum vant_cmd_type {
  VANT_CMD_AT_REQ = 0,         // vant_client_req holding an AT frame (IPC server -> AT module)
  VANT_CMD_CLIENT_REQ = 4,     // vant_client_req (IPC server -> module 3)
  CMD_IND = 5,                 // ind_data with its private data copy
  VANT_CMD_ACT = 6,            // vant_act_req, owned by the sender's command context
  VANT_CMD_DATA_ANSWER = 7,    // vant_cmd_data_answer
  VANT_CMD_DATA = 8,           // vant_cmd_data
  VANT_CMD_DATA_TIMEOUT = 9,   // no payload
  VANT_CMD_DATA_EXIT = 10,     // vant_cmd_data_exit
  VANT_CMD_DATA_STATUS = 11,   // vant_cmd_data_status
  VANT_CMD_URC = 12,           // vant_cmd_urc
  VANT_CMD_CLIENT_CHANGE = 13, // vant_client_req holding a vant_client_change_info copy
  VANT_CMD_DATA_TO_AT = 14,    // vant_cmd_data_to_at
  VANT_CMD_JSON_URC = 15,      // vant_cmd_json_urc
};

struct vant_cmd_q_data;

// Called by the receiving module thread after it handled the node; the result is ignored.
typedef int (*vant_cmd_done_cb)(vant_cmd_q_data *node, int32_t result, const char *msg,
                                int32_t detail);

struct vant_cmd_q_data {
  vant_queue_node links;  // first: the queue links
  uint32_t type;          // vant_cmd_type
  int32_t client_fd;      // the three client words travel unchanged to every answer
  uint32_t number_id;
  uint32_t value;
  int32_t src_m_id;       // -1 when the sender is not a module
  uint32_t dest_m_id;
  void *payload;
  vant_cmd_done_cb cb;
  uintptr_t context;      // the sender's own word (the AT command context, a frame's value word)
  uint64_t client_gen;    // the connection client_fd belonged to (never reused); 0: no client
  // Set on a client's request node while it counts against the client's requests in flight;
  // releasing the node (or whoever took the flag over, such as the node carrying its data on to
  // a module) gives the slot back.
  uint32_t holds_slot;
};

// Payload of command types 0, 4 and 13; req_buf belongs to the record.
struct vant_client_req {
  uint8_t *req_buf;
  uint32_t req_buf_len;
};

// Payloads of the AT data-mode and URC command types.
struct vant_cmd_data_answer {  // 7: the client's answer to a data-mode prompt
  uint32_t m_id;
  uint32_t value;  // 0 accept, anything else refuse
};
struct vant_cmd_data {  // 8: data for a module in data mode
  uint32_t len;
  uint8_t bytes[];
};
struct vant_cmd_data_exit {  // 10: leave data mode
  uint32_t m_id;
  int32_t code;
};
struct vant_cmd_data_status {  // 11: 0 partial, 1 complete
  uint32_t m_id;
  uint32_t status;
};
struct vant_cmd_urc {  // 12: text URC; len counts the terminating zero
  uint32_t value;
  uint32_t len;
  char text[];
};
struct vant_cmd_data_to_at {  // 14: data for the AT client during data mode
  uint32_t m_id;
  uint32_t echo;
  uint32_t len;
  uint8_t bytes[];
};
struct vant_cmd_json_urc {  // 15: TLV buffer of a data object
  uint8_t *buf;
  uint32_t len;
};

// Wakes a receiving thread. The flag says "something was queued since you last looked"; it is a
// flag, not a count, so a receiver drains its whole queue on each wake.
struct vant_wake_record {
  uint32_t flag;
  pthread_cond_t cond;
  pthread_mutex_t mutex;
};

// What a sender needs of a receiver.
struct vant_thread_info {
  int32_t m_id;
  vant_wake_record *wake;
  vant_queue *queue;
};

typedef void *(*vant_thread_start)(void *arg);

// Must outlive the thread when it carries thread info: the registry keeps a pointer to it.
struct vant_thread_desc {
  pthread_t thread;
  uint32_t stack_size;  // 0 means VANT_DEFAULT_STACK_SIZE
  vant_thread_start start;
  void *arg;
  vant_thread_info *info;  // none for threads that receive no commands
};

// Node with a zeroed payload of the type's record (vant_client_req for 0 and 4, ind_data for 5).
// Any other type stops the process.
vant_cmd_q_data *vant_malloc_cmd_q_data(uint32_t type);
// Node carrying payload, context and callback, with the client words of cause (required).
// Types 0 and 6 require a payload whose first word is the destination module. None for a type
// above 15.
vant_cmd_q_data *vant_build_cmd_q_data(uint32_t type, void *payload, uintptr_t context,
                                       vant_cmd_done_cb cb, const vant_cmd_q_data *cause,
                                       int32_t src_m_id);
// 0 queued; 3 no node; 200 type above 15; 100 destination above 30 or without a thread.
int vant_thread_send_cmd(vant_cmd_q_data *node);
// Releases the node and, by type, its payload. Always 0.
int vant_free_cmd_q_data(vant_cmd_q_data *node);
int vant_thread_cmd_init(void);

// Thread-info registry: one slot per module id, filled at start-up and never emptied.
void vant_thread_info_init(void);
// 0 registered (or nothing to register); 3 bad descriptor; 100 id above 30; -1 slot taken.
int vant_thread_register_info(vant_thread_desc *desc);
vant_thread_info *vant_thread_get_thread_info(int32_t m_id);

// Starts a detached thread (SIGUSR1 blocked in it: the timer service takes that signal on its
// own thread) and registers its thread info. 0 running; -1 attribute set-up failed; 3 no
// descriptor; otherwise the failing thread call's error number.
int vant_thread_create(vant_thread_desc *desc);
// Names the calling thread (the kernel keeps 15 characters).
void vant_thread_set_name(const char *name);

// Wake protocol shared by every receiving thread.
void vant_wake_record_init(vant_wake_record *wake);
// Sets the flag under the mutex and signals; called after the node is in the queue.
void vant_wake_record_signal(vant_wake_record *wake);
// Waits while the flag is 0, then clears it; returns the flag value seen.
uint32_t vant_wake_record_wait(vant_wake_record *wake);
