// The whole-package update flow, the procedure of the worker's type-1 thread.
#pragma once

#include "kstring.h"

// The thread procedure; its argument is the ComThread_Process.
unsigned WholePackageUpdate(void *worker);
// The line of "modem_ver.txt" beside the firmware file: 1 and the line, or 0 and empty.
int MatchPackageWithModule(const CStringW &fwFile, CStringA &line);
// The failure record: "UpgradeResult.ini" as it stands (or its defaults), with Result "FAIL".
void RecordUpdateFail();
