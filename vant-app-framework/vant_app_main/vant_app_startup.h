// Daemon start-up and shutdown: the fixed order in which the services come up, the boot marks in
// the kernel log, and the exit hook that lets the services clean up on SIGINT or SIGTERM.
#pragma once

// Runs every start-up step up to and including the low-power check; then the caller only sleeps.
// Must run on the main thread before any other thread exists.
void vant_app_startup(void);

// Writes "vant:<text>" to the kernel log with the shell, as the boot marks are.
void vant_app_boot_mark(const char *text);

// 1 when the first two bytes of "/data/mbimd/0/radio_state" could be read (and a boot mark says
// how it went), else 0.
int vant_app_radio_state_probe(void);

// Prints "oops! stop!!!" and, for SIGINT and SIGTERM, ends the process with status 0 (running
// the exit hook). Called on the signal thread, never in signal context.
void vant_app_on_signal(int sig);

// The exit hook: the services' exit functions in their fixed order.
void vant_app_modules_exit(void);

// Routes SIGINT and SIGTERM to vant_app_on_signal on a thread of its own (the handler itself
// only writes the signal number to a pipe) and ignores SIGPIPE. 0, or -1 when the thread or the
// pipe cannot be made (the signals then keep their default action).
int vant_app_signals_init(void);
