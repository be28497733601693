// A stop asked of the console program: Ctrl-C, or a request to end it (POSIX: SIGINT, SIGTERM and
// SIGHUP; Windows: the console's control events). The stop function runs once, on a thread that
// is not handling a signal, and is to end the process itself.
#pragma once

namespace mfplat {

// Call before the process starts any other thread: on POSIX the signals are blocked in the
// caller, so in every thread started after it, and a thread of its own waits for them.
void OnStopRequest(void (*stop)());

}  // namespace mfplat
