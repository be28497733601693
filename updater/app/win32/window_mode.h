// The window mode of the program: the console hidden, the host dialog run until it closes.
#pragma once

// Runs the dialog on the calling thread and returns when it has closed.
void RunWindowMode();
