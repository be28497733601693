// What the person must not miss: shown in the status line, kept in the window's log view (printed
// in the console) and logged, everywhere whole: it may name a file the person needs, a backup above
// all. And what the end of a run says besides its result, in the status line and the result box.
#pragma once

#include "kstring.h"
#include "window_sink.h"

void TellNamingFile(UpdWindow window, const CStringA &text);

// The note a whole-package run's end leaves for the window and the console (empty: none), such as
// that NV backups which may be this module's still wait; set before the run posts its end.
void SetRunEndNote(const CStringA &note);
CStringA RunEndNote();
// What the status line says at the end of a run that stopped for a reason of its own, in place of
// the plain failure (empty: the plain failure, or success); set with the note.
void SetRunEndStatus(const CStringA &status);
CStringA RunEndStatus();
