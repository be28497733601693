// The delta update on the worker's type-2 thread: the package goes to the module's AT port in
// checked packets, the module compares the whole digest and applies the delta, and the run counts
// as done when the module comes back with another firmware version.
#pragma once

#include "com_thread.h"

// Thread procedure; arg is the ComThread_Process.
unsigned FoatUpdate(void *arg);

int VerifyAfterFoat(ComThread_Process &worker, int comNumber, const CStringA &versionBefore);
int WaitPortsDisappear(ComThread_Process &worker, const CStringA &prefix);
int WaitDeviceReboot(ComThread_Process &worker, int &comNumber, bool arrivalCheck);
