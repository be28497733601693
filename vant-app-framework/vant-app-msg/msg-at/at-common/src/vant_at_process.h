// The AT module (module 2): the AT frame between AT clients and the daemon, the command hook that
// handles what reaches module 2 (client frames, data-mode traffic, URCs, connection reports), the
// list of connected AT clients, URC delivery with its cache, the AT settings with their six acts,
// and the module's start-up.
//
// Every frame is a 16-byte little-endian header {u32 magic, s16 code, u16 type, u32 payload
// length, u32 value} and its payload, carried in IPC messages of at most 4096 bytes each.
#pragma once

#include <cstdint>

#include "vant_thread_cmd.h"

struct vant_act_ctx;

enum {
  VANT_AT_FRAME_MAGIC = 0x432EAEF8,
  VANT_AT_FRAME_HEADER_LEN = 16,
  VANT_AT_FRAME_PIECE = 4096,  // bytes of a frame per IPC message
  VANT_AT_OPEN_ACK_LEN = 132,
  VANT_AT_URC_CACHE_MAX = 51,  // URCs kept while no client can take them
  VANT_AT_URC_TIMER_SEC = 2,   // URCs are held this long after the first client connects
  VANT_AT_URC_FILTER_MAX = 10,
  VANT_AT_URC_FILTER_LEN = 10,  // characters of one filter
};

enum vant_at_frame_type {
  VANT_AT_FRAME_COMMAND = 0,      // client: command line and its NUL
  VANT_AT_FRAME_RESULT = 1,       // answer text and its NUL; code is the result code
  VANT_AT_FRAME_DATA_PROMPT = 2,  // {u32 module, u32 time-out, prompt, NUL}
  VANT_AT_FRAME_DATA_ANSWER = 3,  // client: {u32 module, u32 value}
  VANT_AT_FRAME_DATA = 4,         // client: {u32 module, bytes}
  VANT_AT_FRAME_DATA_STATUS = 5,  // {u32 module, u32 status}; value: the data frame's value
  VANT_AT_FRAME_DATA_EXIT = 6,    // {u32 module, s32 exit code}; code: its low 16 bits
  VANT_AT_FRAME_URC = 7,          // {u32 value, u32 text length with NUL, text, NUL}
  VANT_AT_FRAME_OPEN = 8,         // client: value is its context word
  VANT_AT_FRAME_OPEN_ACK = 9,     // the settings, VANT_AT_OPEN_ACK_LEN bytes
  VANT_AT_FRAME_DATA_ECHO = 10,   // {u32 module, u32 force, u32 n, n bytes}
};

// Data elements and acts of the AT module.
enum : uint32_t {
  VANT_AT_ELE_ECHO = 0x20000,
  VANT_AT_ELE_URC_MODE = 0x20001,
  VANT_AT_ELE_URC_FILTER = 0x20002,  // string
  VANT_AT_ELE_VERBOSE = 0x20003,
  VANT_AT_ELE_CMEE = 0x20004,

  VANT_AT_ACT_GET_ECHO = 0x20000,
  VANT_AT_ACT_SET_ECHO = 0x20001,
  VANT_AT_ACT_SET_URC_MODE = 0x20002,
  VANT_AT_ACT_GET_URC_MODE = 0x20003,
  VANT_AT_ACT_SET_VERBOSE = 0x20004,
  VANT_AT_ACT_SET_CMEE = 0x20005,

  VANT_AT_DM_ITEM_URC = 0x150001,  // the persisted URC settings block
};

// URC mode and filter list, stored as data-manager item 0x150001 in exactly this layout.
struct vant_at_urc_settings {
  uint32_t urc_mode;     // 1 report every URC; 0 the filter list applies (clients filter)
  uint8_t filter_count;  // 0 to 10
  char filters[VANT_AT_URC_FILTER_MAX][VANT_AT_URC_FILTER_LEN + 1];
  uint8_t reserved;
};
static_assert(sizeof(vant_at_urc_settings) == 116, "stored URC settings layout");

// Frame writer: one frame {magic, code, type, length, value} + payload to the client of node
// (its fd, number id and value), in pieces of VANT_AT_FRAME_PIECE bytes. Failing pieces are
// logged; always 0.
int32_t vant_at_cmd_sent_rsp(uint16_t type, int16_t code, uint32_t value, const void *payload,
                             int32_t length, const vant_cmd_q_data *node);

// Command hook of module 2: 0 for the node types it handles (the module thread then releases the
// node), 202 for the others (acts of module 2 take the default path).
int vant_at_proc(vant_cmd_q_data *node);

// Adds the client connection (descriptor and generation) to the AT server list, or updates the
// context word of its entry. Adding to an empty list (re)starts the 2-second URC timer.
void vant_at_server_add(int32_t client_fd, uint64_t client_gen, uint32_t value);
// Open acknowledgement (frame 9) with the current settings to the client of node.
void vant_at_send_open_ack(const vant_cmd_q_data *node);
// Open acknowledgement to every AT server.
void vant_at_resend_open_ack(void);

// Settings; any thread may read them.
uint32_t vant_at_get_echo_mode(void);
uint32_t vant_at_get_verbose_mode(void);
uint32_t vant_at_get_cmee_mode(void);

// URC timer handler (timer thread): sends the cached URCs, oldest first, when a client is there.
int vant_at_urc_timer_hander(void);

// Acts of module 2, in act-table order (act ids 0x20000 to 0x20005).
int vant_at_act_get_echo(vant_act_ctx *ctx);
int vant_at_act_set_echo(vant_act_ctx *ctx);
int vant_at_set_urc_mode(vant_act_ctx *ctx);
int vant_at_act_get_urc_mode(vant_act_ctx *ctx);
int vant_at_act_set_verbose(vant_act_ctx *ctx);
int vant_at_act_set_cmee(vant_act_ctx *ctx);

// Start-up: after the IPC server is started. Creates the client list, the URC cache and the URC
// timer. 0.
int vant_at_server_init(void);
// Start-up, first of the core early inits: element table, stored URC settings, module 2 and its
// command hook. Failures are logged and start-up goes on.
void vant_at_thread_early_init(void);

// Start-up holds command frames from before the first client can connect until every AT table
// is registered: the AT module thread waits with the first command that comes meanwhile, and the
// commands are then parsed in the order they came. Nothing is held unless start-up asks.
void vant_at_hold_commands(void);
void vant_at_release_commands(void);

// AT tables of network, usim and device (after their inits), and of pm, sms, gnss, misc, the AT
// module itself and IOCONFIG (after the second init group). They live with the tables in
// at-modules (library vant_at_modules).
void vant_core_at_info_init(void);
void vant_module_at_info_init(void);
