/*
 * Stops a whole-package run for the window and ends the process with code 2, flushing standard
 * output first because std::_Exit skips stdio cleanup.
 */
#include "window_stop.h"

#include <cstdio>
#include <cstdlib>

#include "run_stop.h"

void StopWindowRunAndEnd()
{
  if (!WholeRunGoingOn())
    return;
  StopWholeRun();
  fflush(stdout);
  std::_Exit(2);
}

bool SessionMayEnd() { return !WholeRunGoingOn(); }

const wchar_t *SessionHoldReason()
{
  return L"A module update is running: ending the session now stops it half-way.";
}
