// What the console takes from its input: command lines, and the typed text of a data entry (the
// text of +CMGS, +CMGW or +CNMA) as the module expects it.
#pragma once

#include <string>

enum {
  VANT_AT_CTRL_Z = 0x1A,  // ends an entry: the text is sent or written
  VANT_AT_ESC = 0x1B,     // ends an entry: nothing is sent
};

// Takes the first whole line (up to LF) from the front of input, without its line end and trailing
// blanks. False, leaving input as it is, while input holds no whole line.
bool vant_at_take_line(std::string &input, std::string *line);

// Takes the next piece of entry text from the front of input: the text up to the first line end,
// Ctrl-Z or ESC, and that end apart (a line end, LF or CR LF, becomes the CR of Enter). ends_entry
// tells whether the end was Ctrl-Z or ESC. False, leaving input as it is, while input holds no
// whole piece.
bool vant_at_take_entry_piece(std::string &input, std::string *text, char *end, bool *ends_entry);

// Drops the front of input up to and including its first LF. True when the LF was there; else all
// of input is dropped.
bool vant_at_drop_line(std::string &input);
