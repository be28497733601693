// A text file read line by line with the rules of the kit's ReadString: a line ends at "\n",
// which is not returned, nor is a "\r" before it; a last line without "\n" is still returned;
// the end of the file gives false once nothing is left to read, as does a read that failed, which
// Failed() then tells apart.
#pragma once

#include <cstdio>
#include <string>

#include "kstring.h"

class CStdioFile {
 public:
  CStdioFile() = default;
  ~CStdioFile() { Close(); }
  CStdioFile(const CStdioFile &) = delete;
  CStdioFile &operator=(const CStdioFile &) = delete;

  bool Open(const std::wstring &path);  // for reading
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  bool ReadString(CStringA &line);  // bytes as they stand (ANSI code page)
  bool ReadString(CStringW &line);  // converted from the ANSI code page
  bool Failed() const { return file_ && std::ferror(file_) != 0; }

 private:
  FILE *file_ = nullptr;
};
