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

// A blank or a tab separates the number from the name. A line that does not start with a number
// (a sign and digits) names no item: kNoNumber. A line of blanks and tabs only is kBlank.
NvListLine ParseNvListLine(const std::string &line);
