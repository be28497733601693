// How the console shows what the daemon sends.
#pragma once

#include <string>

#include "vant_client.h"

// Answer texts carry CR LF line ends; the terminal wants LF.
std::string vant_at_for_terminal(const std::string &text);

// The text shown for a frame outside a data entry: answers and URCs as they read, a note for frames
// a console has no use for, nothing for the open acknowledgement.
std::string vant_at_frame_display(const vant_client_frame &f);

// Whether a result frame is a success.
bool vant_at_answer_ok(const vant_client_frame &f);
