// State of the AT module that its own files share: the AT mutex with the client list and the URC
// cache it guards, the URC timer, the settings and the data-manager handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "vant_app_dm.h"
#include "vant_at_process.h"
#include "vant_queue.h"
#include "vant_timer.h"

// One connected AT client.
struct vant_at_server {
  vant_queue_node links;
  int32_t client_fd;
  uint64_t client_gen;
  uint32_t value;  // the client's context word
};

// One cached URC; owns its message (the payload of the URC node, {value, length, text}).
struct vant_at_urc_cache {
  vant_queue_node links;
  vant_cmd_urc *msg;
};

struct vant_at_state {
  std::mutex mutex;       // the AT mutex: servers, urc_cache and the URC timer's state
  vant_queue servers;     // vant_at_server, in the order they were added
  vant_queue urc_cache;   // vant_at_urc_cache, oldest first
  vant_timer urc_timer;
  bool ready = false;     // the above are initialised

  // Written on the AT module's thread, read by any thread.
  std::atomic<uint32_t> echo{1};
  std::atomic<uint32_t> verbose{1};
  std::atomic<uint32_t> cmee{0};
  // Written and read on the AT module's thread (its acts, its dispatcher).
  vant_at_urc_settings urc = {1, 0, {}, 0};

  vant_dm_handle dm = {};
  bool dm_ready = false;
};

vant_at_state &vant_at_state_get(void);

// Little-endian fields of frames.
void vant_at_put_u16(uint8_t *p, uint16_t v);
void vant_at_put_u32(uint8_t *p, uint32_t v);
uint32_t vant_at_get_u32(const uint8_t *p);

// The frame writer's work: 0, or the first failing piece's code.
int32_t vant_at_send_frame(uint16_t type, int16_t code, uint32_t value, const void *payload,
                           uint32_t length, const vant_cmd_q_data *node);

// A client record that carries only the client's descriptor and context word.
vant_cmd_q_data vant_at_client_of(const vant_at_server *server);

// The open acknowledgement's 132 bytes from the current settings.
void vant_at_open_ack_fill(uint8_t out[VANT_AT_OPEN_ACK_LEN]);

// Command types 12 (URC) and 14 (data echo), on the AT module's thread.
void vant_at_urc_arrived(vant_cmd_q_data *node);
void vant_at_data_echo(const vant_cmd_q_data *node);

// Reads the stored URC settings into st.urc; a missing or malformed item leaves them as they are.
void vant_at_load_urc_settings(vant_at_state &st);

// On the AT module's thread, before a command frame is parsed: returns once start-up no longer
// holds commands.
void vant_at_wait_commands_released(void);

// For tests: entries of the client list and of the URC cache.
int32_t vant_at_server_count(void);
int32_t vant_at_urc_cache_count(void);
