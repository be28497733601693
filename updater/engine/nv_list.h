// The NV list "NVbackup_modem.txt" beside the programmer: one item a line, its number first.
#pragma once

#include <string>

#include "kstring.h"

struct NvListLine {
  enum Kind { kBlank, kItem, kNoNumber };
  Kind kind = kBlank;
  int id = 0;
  std::string name;  // from the last blank or tab to the end, that separator included
};

// A blank or a tab separates the number from the name. A line whose first word is not wholly a
// decimal number (a sign allowed) in 0..65535 names no item: kNoNumber. A line of blanks and tabs
// only is kBlank.
NvListLine ParseNvListLine(const std::string &line);

CStringW NvListPath(const CStringW &programmer);

// What an erase-all run from this port would lose: the warning when the package's NV list names
// items that the port does not back up (only the diagnostics port does, unless NVMETHOD is 1);
// empty when the port backs them up, the list names none, or the port is of no known kind.
CStringA NvItemsNotKeptWarning(const CStringW &portText, const CStringW &programmer, int nvMethod);
