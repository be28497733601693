// The whole-package update flow, the procedure of the worker's type-1 thread.
#pragma once

#include "kstring.h"

// The thread procedure; its argument is the ComThread_Process.
unsigned WholePackageUpdate(void *worker);
// The line of "modem_ver.txt" beside the firmware file: 1 and the line, or 0 and empty.
int MatchPackageWithModule(const CStringW &fwFile, CStringA &line);
// The failure record: "UpgradeResult.ini" as it stands (or its defaults), with Result "FAIL".
void RecordUpdateFail();
// The failure record of a run that has done nothing yet: Step "0", Result "FAIL", every other value
// empty, so that nothing of an earlier run stands beside it.
void RecordNewRunFail();
