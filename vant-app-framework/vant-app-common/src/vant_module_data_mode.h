// AT data mode, module side, and the URCs a module sends.
//
// An act handler enters data mode; its response carries the prompt, the expected length and the
// time-out, which the AT module turns into a prompt for the client. The client's answer (type 7),
// its data (type 8) and the time-out (type 9) then arrive as nodes on the module's own thread.
// The module reports progress (type 11) and leaves data mode (type 10) through the AT module.
#pragma once

#include <cstdint>

#include "vant_module.h"

struct vant_act_ctx;
struct json_urc_msg;

enum {
  VANT_AT_MODULE_ID = 2,
  VANT_JSON_URC_MODULE_ID = 3,
  VANT_DATA_MODE_TIMEOUT_DEFAULT = 30,  // seconds, for a time-out of 0

  // Elements of the act response that announce data mode (AT module's element space).
  VANT_DATA_MODE_ELE_PROMPT = 0x20000,   // string "\r\n> "
  VANT_DATA_MODE_ELE_LENGTH = 0x20001,   // int32 expected length
  VANT_DATA_MODE_ELE_TIMEOUT = 0x20002,  // int32 time-out in seconds

  VANT_DATA_MODE_ALREADY = 700,
  VANT_DATA_MODE_BAD_STATE = 701,  // an answer outside state 1, a time-out in state 0
  VANT_DATA_MODE_NOT_RECEIVING = 702,
  VANT_DATA_MODE_TIMED_OUT = 703,
  // Entry for a client whose connection has gone: not entered, as if it had timed out at once.
  VANT_DATA_MODE_CLIENT_GONE = VANT_DATA_MODE_TIMED_OUT,
  VANT_DATA_MODE_TIMER_FAILED = 8,
};

#define VANT_DATA_MODE_PROMPT_TEXT "\r\n> "

// Called by an act handler on its module's thread; the handler returns this result as its own.
// expect_len negative: every chunk goes to cb at once. timeout 0 means 30 s; negative: no timer.
// 0 entered; -1 no callback; 700 already in data mode; 1 no memory; 8 timer failed; 703 the
// requesting client has gone (the callback is not called); or the code of a failed element add.
int vant_module_enter_at_data_mode(vant_act_ctx *ctx, int32_t expect_len, int32_t timeout,
                                   vant_data_mode_cb cb, void *user);
// Sends the leave message (type 10) with code to the AT module. 0.
int vant_module_exit_at_data_mode(vant_module *m, int32_t code);
// Releases the data-mode resources and returns to idle. 0.
int vant_module_clear_at_data_mode(vant_module *m);
// Leave message, then clear. 0.
int vant_module_finish_at_data_mode(vant_module *m, int32_t code);
// Sends a status message (type 11) carrying the data node's context and client words.
void vant_module_report_at_data_status(const vant_thread_info *info, const vant_cmd_q_data *data,
                                       uint32_t status);
// Timer handler (timer thread): sends the module its time-out node. 0.
int vant_module_at_data_timer_hander(vant_module *m);
// Bytes for the AT client while receiving. 0 sent; 3 invalid argument or not receiving;
// otherwise the send's code.
int vant_module_send_data_to_at(int32_t m_id, uint32_t echo, const uint8_t *bytes, uint32_t len);
// Text URC to the AT module.
void vant_module_send_at_urc(const char *text, uint32_t value);
// The same for len bytes of text, which may hold NUL bytes (GSM text carries '@' as NUL).
void vant_module_send_at_urc_bytes(const char *text, uint32_t len, uint32_t value);
// JSON URC to module 3; the holder stays with the caller. 0.
int vant_module_send_json_urc(const json_urc_msg *msg);

// A client connection has gone: each session it owns ends at once as a time-out would end it
// (the callback gets 703), without a leave message. Any thread.
void vant_module_data_mode_client_gone(int32_t fd, uint64_t gen);

// Module thread: handles a node of type 7, 8 or 9. Gives the node's result code.
int32_t vant_module_data_mode_proc(vant_module *m, vant_cmd_q_data *node);
