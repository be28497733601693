// The program stopped or closed while a whole-package run goes on (Ctrl-C or a request to end the
// console, the window closed): what the stop must know of the run, and what it does. The worker is
// not waited for: it may be anywhere in the run, its tool may hang.
#pragma once

// Kept by the run: whether it goes on (from its start to its end).
void NoteWholeRunGoingOn(bool goingOn);
bool WholeRunGoingOn();

// Every tool ends with what it started and no other starts, the record says FAIL for good, and the
// whole-package log tells the stop and names every backup still to be written back. The caller
// then ends the process.
void StopWholeRun();
