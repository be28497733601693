// Stand-in for the module's diag log service: the daemon hands it one formatted message per call.
// Off the module the messages go to the file named by VANT_DIAG_LOG, or to standard error, through
// a buffer as on the module's channel: a line reaches the file within 100 ms, at exit, or before
// the process dies of a fatal signal (diag_log_buffer.h).
#pragma once

#include <cstdint>

// Constant per-call-site record that travels with every message.
struct diag_msg_const_type {
  uint16_t line;
  uint16_t ss_id;
  uint32_t ss_mask;
  const char *fmt;
  const char *fname;
};

// Prepares the service; true when messages can be delivered.
bool Diag_LSM_Init(uint8_t *unused);

// Formats desc->fmt with the arguments and delivers the text as one line.
void msg_sprintf(const diag_msg_const_type *desc, ...);

// Tests watch what reaches the service: the descriptor and the formatted text of every message.
using diag_sink_fn = void (*)(const diag_msg_const_type *desc, const char *text);
void diag_set_sink(diag_sink_fn sink);
