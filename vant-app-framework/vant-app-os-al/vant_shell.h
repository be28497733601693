// Running shell commands: for their exit status or for their output. Each call blocks until the
// command has ended; none keeps state, so any thread may call them at any time.
#pragma once

// Runs argv[0] (looked up in PATH) with the argument vector argv and waits for it; the result is
// the wait status, or -1 when it could not start. Unlike system() it leaves the daemon's signal
// handling alone (system() ignores SIGINT process-wide while its command runs, so a stop request
// would be lost), and the program starts with nothing blocked and default handlers for SIGINT,
// SIGTERM and SIGPIPE. quiet sends its output to /dev/null.
int vant_spawn_wait(const char *const argv[], bool quiet);

// vant_spawn_wait of /bin/sh -c cmd: system() without its signal side effects.
int vant_shell_run(const char *cmd);

// Runs cmd through the shell. len must be strlen(cmd), else nothing runs. 0 on success; -1 when
// refused or not started; otherwise the raw wait status (exit code 1 gives 256).
int vant_system_call(const char *cmd, int len);

// Formats into buf (size bytes, a longer text is cut) and runs it with vant_system_call.
int vant_system_call_fmt(char *buf, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// As vant_system_call, but a command that exits normally gives its exit code (2, not 512); one
// ended by a signal gives the raw status.
int vant_system_call_ex(const char *cmd, int len);

// Runs cmd and reads the first line of its output into out (size bytes, at least 2; at most
// size - 2 characters are kept, the newline included). 0 when the command ran; -1 on a bad
// argument or when it could not be started (out untouched).
int vant_popen_call(const char *cmd, char *out, int size);

// As vant_popen_call, but collects every line (waiting a second first), keeping at most
// size - 2 characters; lines that no longer fit are read and dropped.
int vant_popen_call_ex(const char *cmd, char *out, unsigned size);

// 1 when the kernel lists MTD partitions, 0 when it lists none, 4 when the probe cannot start.
int vant_check_mtd_partitions(void);
