// Modules: one record per service module (id 0..30) with its act handlers, indication rows and a
// thread of its own that handles every command node sent to the module, one at a time, in queue
// order. Modules are created at start-up and live as long as the process.
#pragma once

#include <cstdint>

#include "vant_ind.h"
#include "vant_thread_cmd.h"
#include "vant_timer.h"

struct vant_act_ctx;

// Runs one act on the module thread; returns the act's result code (0 success).
typedef int (*vant_act_handler)(vant_act_ctx *ctx);
// Sees every node first; 202 means "go on with the default handling". Any other result releases
// the node without default handling and without its completion callback. A hook that keeps the
// payload takes it out of the node (payload set to none) before returning.
typedef int (*vant_cmd_hook)(vant_cmd_q_data *node);
// Receives the listener's own copy of an indication, valid during the call only.
typedef void (*vant_ind_cb)(ind_data *ind);
// AT data mode: (user value, code, bytes, length) -> result code.
typedef int32_t (*vant_data_mode_cb)(void *user, int32_t code, uint8_t *data, int32_t len);

enum {
  VANT_CMD_HOOK_CONTINUE = 202,
  VANT_MODULE_NAME_SIZE = 30,
};

struct vant_ind_cb_row {
  uint32_t src_m_id;
  uint32_t ind_id;
  vant_ind_cb cb;  // none: the row is skipped
};

enum vant_data_mode_state {
  VANT_DATA_MODE_IDLE = 0,
  VANT_DATA_MODE_PROMPT = 1,  // prompt given, waiting for the client's answer
  VANT_DATA_MODE_RECV = 2,
};

struct vant_module {
  char name[VANT_MODULE_NAME_SIZE];
  vant_wake_record wake;
  vant_thread_info info;
  vant_thread_desc desc;
  vant_queue queue;
  const vant_act_handler *acts;  // the module's static table; a slot may be empty
  int32_t act_count;
  vant_cmd_hook hook;            // read and written through vant_module_set_cmd_hook
  const vant_ind_cb_row *ind_rows;
  int32_t ind_row_count;

  // AT data mode, touched only on the module's own thread.
  vant_data_mode_cb dm_cb;
  void *dm_user;
  vant_timer dm_timer;
  int32_t dm_owner_fd;   // the connection whose command opened the session: only it takes part
  uint64_t dm_owner_gen;
  int32_t dm_client_fd;  // client words of the answer to the prompt
  uint64_t dm_client_gen;
  uint32_t dm_number_id;
  uint32_t dm_value;
  uint8_t *dm_buf;
  int32_t dm_expect_len;  // negative: unbuffered
  int32_t dm_recv_len;
  int32_t dm_timeout;     // seconds; not positive: no timer
  int32_t dm_state;       // vant_data_mode_state
};

// 0 created and running; 3 invalid argument or id in use; 1 no memory; otherwise the code of
// vant_thread_create.
int vant_module_create(int32_t m_id, const char *name, uint32_t stack_size,
                       const vant_act_handler *acts, int32_t act_count,
                       const vant_ind_cb_row *rows, int32_t row_count);
vant_module *vant_module_get(int32_t m_id);
void vant_module_set_cmd_hook(int32_t m_id, vant_cmd_hook hook);
void vant_module_init(void);
// Thread body of every module; arg is the module record.
void *vant_module_thread(void *arg);

// true when the calling thread is a module's thread with more nodes waiting in its queue.
bool vant_module_current_has_work(void);

// Message of a framework result code, or none (0, 200, 502, 701..703, negative codes and the
// modules' own codes have none).
const char *vant_result_code_msg(int32_t code);
