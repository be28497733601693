// The program stopped or closed while a whole-package run goes on (Ctrl-C or a request to end the
// console, the window closed): what the stop must know of the run, and what it does. The worker is
// not waited for: it may be anywhere in the run, its tool may hang.
#pragma once

#include <vector>

#include "kstring.h"

// A kept NV partition: its slot's label and the file the firehose tool reads it into and writes
// it back from, named from the current folder.
struct PartitionBackup {
  CStringW label, file;
};

// Kept by the run: whether it goes on (from its start to its end), and the backups it holds and
// has yet to write back: the NV item backup from its download on, since the download may erase the
// items, and the NV partitions' backups from their read until their write-back (empty: none).
void NoteWholeRunGoingOn(bool goingOn);
void NoteNvBackupToRestore(const CStringW &file);
void NotePartitionBackupsToRestore(const std::vector<PartitionBackup> &backups);
bool WholeRunGoingOn();
CStringW NvBackupToRestore();
// One line for each backup the run holds and has not written back, naming its file: what a stop
// or a failure tells. Empty when it holds none.
std::vector<CStringA> BackupsNotRestored();

// Every tool ends with what it started and no other starts, the record says FAIL for good, and the
// whole-package log tells the stop and names every backup still to be written back. The caller
// then ends the process.
void StopWholeRun();
