// The program's start-up: one instance at a time; with arguments one whole-package update in the
// console; without arguments the window mode where the build has one, else the usage text.
#pragma once

// The window mode, run on the calling thread until its window closes.
void SetWindowMode(void (*run)());

// The process's exit code (always 2); standard output is flushed.
int ModflashMain(int argc, wchar_t **argv);
