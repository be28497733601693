/*
 * Keeps the last file error as a per-thread text for callers to report. ReadWholeFile reads a file
 * whole and records why it failed.
 */
#include <cerrno>
#include <cstring>

#include "platform_backend.h"
#include "platform_files.h"

namespace mfplat {

namespace {
thread_local std::string g_lastFileError;
}  // namespace

void NoteFileError(const std::string &why) { g_lastFileError = why; }

std::string LastFileError() { return g_lastFileError; }

// Keeps everything through the last separator: "C:\a\b.ini" gives "C:\a\"; a path with no
// separator gives "".
std::wstring FolderOf(const std::wstring &path)
{
  size_t sep = path.size();
  while (sep > 0 && !IsPathSeparator(path[sep - 1]))
    --sep;
  return path.substr(0, sep);
}

bool ReadWholeFile(const std::wstring &path, std::string &out)
{
  auto failed = [&path](int error) {
    NoteFileError(IsDirectory(path) ? "it is a folder" : std::strerror(error));
    return false;
  };
  FILE *f = OpenFile(path, "rb");
  if (!f)
    return failed(errno);
  out.clear();
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  // errno is saved before fclose can change it. A folder is reported as such instead of by errno's
  // text.
  const int error = errno;
  bool ok = !ferror(f);
  fclose(f);
  return ok || failed(error);
}

}  // namespace mfplat
