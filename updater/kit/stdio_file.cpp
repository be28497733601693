/*
 * Reads a byte at a time, splitting lines at LF and dropping one CR before it; the wide overload
 * reads a narrow line, then converts it.
 */
#include "stdio_file.h"

#include "platform_files.h"
#include "platform_text.h"

bool CStdioFile::Open(const std::wstring &path)
{
  // Opening again closes the earlier file first.
  Close();
  file_ = mfplat::OpenFile(path, "rb");
  return file_ != nullptr;
}

void CStdioFile::Close()
{
  if (file_)
    fclose(file_);
  file_ = nullptr;
}

bool CStdioFile::ReadString(CStringA &line)
{
  line.Empty();
  if (!file_)
    return false;
  int c;
  bool any = false;
  while ((c = fgetc(file_)) != EOF) {
    // Lets a bare "\n" return true with an empty line, unlike the end of the file.
    any = true;
    if (c == '\n')
      break;
    line += static_cast<char>(c);
  }
  // Only one CR is dropped: "a\r\r\n" gives "a\r".
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return any;
}

bool CStdioFile::ReadString(CStringW &line)
{
  CStringA narrow;
  bool ok = ReadString(narrow);
  line = mfplat::AnsiToWide(narrow);
  return ok;
}
