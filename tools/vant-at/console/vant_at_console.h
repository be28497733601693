// The interactive console: command lines from standard input, one at a time (the next is read once
// the answer is in), every answer and URC printed as it comes, and the data entry a command opens
// (the text of +CMGS, +CMGW or +CNMA) served as at a modem's terminal:
// - the prompt is shown and the typed text goes to the module, Enter as CR; Ctrl-Z ends the entry
//   (the message is sent or written), ESC cancels it; then how the data mode ended and the final
//   result are shown and command mode is back;
// - from a terminal, the terminal edits and echoes each line;
// - from other input, the lines after the prompt are the entry's text up to Ctrl-Z or ESC; the rest
//   of that line is dropped. Input that ends inside an entry cancels it.
// "exit", "quit" or the end of input leave once the answers due are in.
#pragma once

#include "vant_client.h"

// limit_ms bounds the wait for each answer. Returns the exit status: 0, or 2 when the daemon was lost.
int vant_at_console(vant_client &c, int limit_ms);
