// Splits a module's AT answer into its final result words, quoted strings, comma-separated
// fields and lines, and cuts texts at one separator.
#pragma once

#include "kstring.h"

class CAtParser {
 public:
  // Appends to the four arrays; never clears them.
  void ParseAtResponse(const CStringA &response, CStringArray &results, CStringArray &quoted,
                       CStringArray &fields, CStringArray &lines) const;
  // The parts between separators, each trimmed of blanks; an empty last part is left out.
  void SplitString(const CStringA &text, char separator, CStringArray &parts) const;

  // The token ending just before the comma at commaPos and the one starting just after it;
  // returns what ReadResponseToken returns for the second.
  int TokenizeAtResponse(const CStringA &text, int commaPos, CStringA &before, CStringA &after) const;
  // Reads backwards from pos - 1 to a delimiter outside quotes or the start of the text.
  void TokenizeAtFields(const CStringA &text, int pos, CStringA &token) const;
  // Reads forwards from pos + 1; 1 when it stopped at CR or LF, 0 otherwise.
  int ReadResponseToken(const CStringA &text, int pos, CStringA &token) const;
};

CAtParser *GetAtParser();
