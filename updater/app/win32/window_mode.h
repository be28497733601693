// The window mode of the program: the console hidden, the host dialog run until it closes.
#pragma once

// Runs the dialog on the calling thread and returns when it has closed; closed during a
// whole-package run, it stops the run as the console's stop does and ends the process (code 2).
void RunWindowMode();
