// The console's command line: -p/--port, -m/--mode, -f/--file and -h/--help, with "-" or "/".
#pragma once

#include "kstring.h"

class CMyCommandLineInfo {
 public:
  // One argument after the program name; isFlag when one leading "-" or "/" was stripped.
  void ParseParam(const wchar_t *param, bool isFlag, bool isLast);
  // Every argument after the program name, stripped as above.
  void ParseCommandLine(int argc, wchar_t **argv);

  int m_nPort = 0;
  int m_nMode = 0;
  CStringW m_strFile;
  bool m_bShowHelp = false;
};

// The usage text on the console, as one piece.
void PrintUsage();
