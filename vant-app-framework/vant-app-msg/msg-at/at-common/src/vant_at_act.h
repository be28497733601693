// Act fan-out and completion of one AT command.
//
// vant_at_act_cmd_send (declared in vant_at_parser.h) takes over a built command context: it
// queues every act to its module as a type-6 node, and the completion callback of those nodes
// counts them; whoever sees the last act finish formats the answer, sends it (a result frame, or
// the prompt frame of data mode) and frees the context. Acts that cannot be queued count as
// finished with the queueing error, so every command gets exactly one answer and its context is
// freed once, after the last act that was queued has reported.
#pragma once

#include <cstdint>

#include "vant_thread_cmd.h"

// Completion callback of every act node (run on the act's module thread). 0, or the answer's
// send result when it answered the command. A node without act or context stops the process.
int vant_act_process_cb(vant_cmd_q_data *node, int32_t result, const char *msg, int32_t detail);
