// The terminal modes of standard input while a data entry is open: the terminal still edits and
// echoes each line, and Ctrl-Z and ESC end a line as Enter does, coming through as characters
// (Ctrl-Z no longer suspends the console). The previous modes come back when the entry ends, when
// the console ends, and on a signal that ends it.
#pragma once

class vant_at_tty_entry {
 public:
  vant_at_tty_entry() = default;
  ~vant_at_tty_entry() { leave(); }
  vant_at_tty_entry(const vant_at_tty_entry &) = delete;
  vant_at_tty_entry &operator=(const vant_at_tty_entry &) = delete;

  // False when standard input is no terminal or its modes cannot be set.
  bool enter();
  void leave();
};
