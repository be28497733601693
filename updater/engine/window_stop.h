// The window's stops of a whole-package run: its X, and the end of the session (log-off,
// shutdown) under it. Both stop the run as the console's stop does and then end the process
// (code 2): the worker is not waited for. Windows may end the process as soon as the session's
// end has been handled, so that stop is made while it is handled.
#pragma once

// Nothing when no whole-package run goes on; else the run is stopped (StopWholeRun) and the
// process ended: it does not return.
void StopWindowRunAndEnd();

// Whether the session may end now: not while a whole-package run goes on, which a log-off would
// cut in the middle of the module's update.
bool SessionMayEnd();

// What the person is shown while a run holds the session's end.
const wchar_t *SessionHoldReason();
