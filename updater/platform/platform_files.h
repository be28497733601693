// Files and folders as the engine sees them. Paths are wide text; on POSIX a "\" in a path becomes
// "/" when it reaches the file system, so "NVBAK\x.bin" lands in the folder NVBAK.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mfplat {

// The folder of the running program, ending in a separator. Tests may point it elsewhere;
// an empty path restores the real one.
std::wstring ProgramDirectory();
void SetProgramDirectory(const std::wstring &dir);
// The current folder, which a relative path (a tool's too) starts from, ending in a separator;
// empty when the system cannot tell it.
std::wstring CurrentDirectory();

// A separator where the engine looks for the last backslash of a path: "\" on Windows, "\" and
// "/" on POSIX.
bool IsPathSeparator(wchar_t c);
bool IsPathSeparator(char c);
// The folder part of a path: up to and including its last separator; empty without one.
std::wstring FolderOf(const std::wstring &path);
// The path the file system is given (POSIX: every "\" becomes "/").
std::wstring NativePath(const std::wstring &path);

bool FileExists(const std::wstring &path);  // a file or a folder
bool IsDirectory(const std::wstring &path);
bool CreateDirectory(const std::wstring &path);  // one level; false when it exists or fails

struct DirEntry {
  std::wstring name;  // without the folder; "." and ".." are left out
  bool directory = false;
  bool readOnly = false;
  bool hidden = false;
  bool system = false;  // the Windows system attribute; never set elsewhere
  uint64_t size = 0;
};
// The entries of a folder, in the order the file system gives them; empty when it cannot be read.
std::vector<DirEntry> ListDirectory(const std::wstring &dir);

// The fopen mode that appends in text mode ("a+t" where the C library knows text mode).
extern const char kAppendTextMode[];

// fopen with a wide path; mode as for fopen ("rb", "a+", ...).
FILE *OpenFile(const std::wstring &path, const char *mode);
// Hands what the C library holds of f to the system and has the system put the file on disk;
// false when either fails.
bool FlushToDisk(FILE *f);
// fopen with a narrow (ANSI) path that other processes may read and write at the same time.
FILE *OpenShared(const std::string &path, const char *mode);

// The whole file, byte for byte; false when it cannot be read.
bool ReadWholeFile(const std::wstring &path, std::string &out);
// Writes a new file beside path and renames it over path, so readers see the old or the new
// content and never half a file.
bool ReplaceFile(const std::wstring &path, const std::string &content);
// Removes a file; true when no file stands at path afterwards (also when there was none).
bool RemoveFile(const std::wstring &path);
// Why the last ReadWholeFile or ReplaceFile of this thread failed, in words a person can act on.
std::string LastFileError();

}  // namespace mfplat
