// The diag channel's buffer: callers only copy a line in; a background thread writes the lines out
// in order, at least every 100 ms, as soon as the buffer is half full, and the rest at exit. A
// process that dies of a fatal signal writes what is left first, with async-signal-safe calls
// only, then hands the signal on to the handler that was there before (a sanitizer's). A caller
// that finds the buffer full waits for room: no line is lost.
#pragma once

#include <cstddef>

enum {
  DIAG_LOG_BUFFER_SIZE = 256 * 1024,  // a power of two
  DIAG_LOG_FLUSH_MS = 100,
};

// Starts writing to fd (kept open for the life of the process). Only the first call counts.
void diag_log_buffer_start(int fd);

// Appends one line (len bytes, at most DIAG_LOG_BUFFER_SIZE) to what goes out. Before the start
// the line is dropped.
void diag_log_buffer_put(const char *line, size_t len);
