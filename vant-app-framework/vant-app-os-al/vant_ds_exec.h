// Running one system tool directly (no shell) with its output captured. Only tools named by a
// path in a system binary folder, or by one of a few known names, are run; a tool that stays
// silent for 2 seconds is killed.
#pragma once

enum {
  VANT_DS_CMD_MAX = 512,   // the command text must be shorter than this
  VANT_DS_MAX_WORDS = 31,  // the program word included
  VANT_DS_SILENCE_MS = 2000,
};

// A command split into the argument vector that is executed.
struct vant_ds_argv {
  char words[VANT_DS_CMD_MAX];          // the command, cut in place at the spaces
  char *argv[VANT_DS_MAX_WORDS + 1];    // program, the second and later words, nullptr
  const char *program;                  // argv[0]
};

// Picks the program for the first word of cmd and splits cmd at spaces (repeated spaces make no
// empty words). 0 when the command may run; -1 when it is absent, too long, empty, names a program
// that is not allowed or has more than VANT_DS_MAX_WORDS words.
int vant_ds_build_argv(const char *cmd, vant_ds_argv *out);

// Runs cmd (len is not consulted) without a shell; standard output and error go to out (out_size
// bytes, at most out_size - 1 characters kept, terminated; may be nullptr). 0 when the program ran
// and exited with code 0; -1 otherwise (refused, not started, failed, or killed after 2 seconds
// without output). The child is always reaped.
int vant_ds_system_call3(const char *cmd, int len, char *out, int out_size, bool verbose);
