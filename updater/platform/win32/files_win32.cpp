/*
 * Implements the file layer on Windows with backslash paths: locating the program and current
 * directories, testing and listing paths, opening stdio files and writing files whole. ReplaceFile
 * writes the content to a temporary named after the process and thread, flushes it and moves it
 * over the target, so the target is replaced only once the new content is fully written. Each
 * failure becomes a readable message through NoteLastError and NoteFileError. RemoveFile counts a
 * file that is already missing as removed.
 */
#include <io.h>
#include <share.h>

#include <cstdlib>
#include <cstring>

#include "platform_backend.h"
#include "platform_files.h"
#include "platform_text.h"
#include "win32_api.h"

namespace mfplat {

std::wstring RealProgramDirectory()
{
  wchar_t path[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _wsplitpath_s(path, drive, _MAX_DRIVE, dir, _MAX_DIR, name, _MAX_FNAME, ext, _MAX_EXT);
  // Drive and directory keep their trailing backslash: C:\Tools\app.exe gives C:\Tools\.
  return std::wstring(drive) + dir;
}

std::wstring CurrentDirectory()
{
  wchar_t path[MAX_PATH] = {0};
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, path);
  // 0 means failure and n >= MAX_PATH means the buffer was too small; both give an empty string.
  if (n == 0 || n >= MAX_PATH)
    return L"";
  std::wstring dir(path, n);
  if (dir.back() != L'\\')
    dir += L'\\';
  return dir;
}

// Append plus read, in text mode with newline translation.
const char kAppendTextMode[] = "a+t";
bool IsPathSeparator(wchar_t c) { return c == L'\\'; }
bool IsPathSeparator(char c) { return c == '\\'; }
// Paths are already native on Windows, so they pass through unchanged.
std::wstring NativePath(const std::wstring &path) { return path; }

bool FileExists(const std::wstring &path)
{
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring &path)
{
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectory(const std::wstring &path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

std::vector<DirEntry> ListDirectory(const std::wstring &dir)
{
  std::vector<DirEntry> entries;
  std::wstring pattern = dir;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
    pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE)
    return entries;
  do {
    std::wstring name = data.cFileName;
    // The . and .. entries are skipped, so the list holds only real children.
    if (name == L"." || name == L"..")
      continue;
    DirEntry e;
    e.name = name;
    e.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    e.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    e.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    // Joins the high and low 32-bit halves; directories report 0.
    e.size = e.directory ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entries.push_back(e);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return entries;
}

FILE *OpenFile(const std::wstring &path, const char *mode)
{
  // The mode is widened byte by byte, so it must be plain ASCII such as "rb".
  std::wstring wmode(mode, mode + std::strlen(mode));
  return _wfopen(path.c_str(), wmode.c_str());
}

// True only when both the CRT buffer and the OS cache have reached the disk.
bool FlushToDisk(FILE *f) { return std::fflush(f) == 0 && _commit(_fileno(f)) == 0; }

// _SH_DENYNO lets other programs read and write the file meanwhile; the narrow path is read in the
// ANSI code page.
FILE *OpenShared(const std::string &path, const char *mode) { return _fsopen(path.c_str(), mode, _SH_DENYNO); }

namespace {

void NoteLastError()
{
  // Taken first, before any other call can change the last error.
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_ACCESS_DENIED:
      NoteFileError("access is denied (a read-only folder or file, or one in use)");
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      NoteFileError("another program holds the file");
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      NoteFileError("the disk is full");
      break;
    case ERROR_PATH_NOT_FOUND:
      NoteFileError("its folder is missing");
      break;
    default:
      NoteFileError("system error " + std::to_string(error));
  }
}

}  // namespace

bool ReplaceFile(const std::wstring &path, const std::string &content)
{
  // Process and thread ids keep concurrent writers off one temporary, e.g. cfg.ini.1234.5678.new.
  std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                      std::to_wstring(GetCurrentThreadId()) + L".new";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    NoteLastError();
    return false;
  }
  DWORD written = 0;
  // WriteFile is skipped for empty content; a short write counts as failure.
  bool ok = content.empty() ||
            (WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
             written == content.size());
  // The flush runs even after a failed write, and ok stays false if either failed.
  ok = FlushFileBuffers(h) && ok;
  if (!ok)
    NoteLastError();
  CloseHandle(h);
  // The temporary is deleted on any failure; only a failed move is noted here, since write
  // failures were noted above.
  if (!ok || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (ok)
      NoteLastError();
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

bool RemoveFile(const std::wstring &path)
{
  if (DeleteFileW(path.c_str()))
    return true;
  DWORD error = GetLastError();
  // A missing file or folder already counts as removed.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace mfplat
