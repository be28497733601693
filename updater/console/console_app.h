// The program's start-up: one instance at a time; with arguments one whole-package update in the
// console. There is no window mode in this build: without arguments the usage text is printed.
#pragma once

// The process's exit code (always 2); standard output is flushed.
int ModflashMain(int argc, wchar_t **argv);
