// What the person must not miss: shown in the status line, kept in the window's log view (printed
// in the console) and logged, everywhere whole: it may name a file the person needs, a backup above
// all.
#pragma once

#include "kstring.h"
#include "window_sink.h"

void TellNamingFile(UpdWindow window, const CStringA &text);
