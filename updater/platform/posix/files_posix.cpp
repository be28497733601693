/*
 * The POSIX file backend. Native turns wide paths into UTF-8 with every backslash made a slash,
 * and stat, opendir, mkdir and fopen do the work. ReplaceFile writes a temporary file beside the
 * target, syncs it and renames it over. A mutex-guarded table of test faults sits in front of
 * reads through OpenFile and of every ReplaceFile: FailFileAccess fills it, and Faulted consults
 * it, using up failing reads one at a time. ReplaceFile reports why it failed through
 * NoteFileError.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "platform_backend.h"
#include "platform_files.h"
#include "platform_text.h"

namespace mfplat {

namespace {

std::string Native(const std::wstring &path) { return WideToUtf8(NativePath(path)); }

// Faults tests set on files: how many more reads of a file fail, and whether its replaces do.
struct Faults {
  std::mutex turn;
  // Keyed by native path, so "a\b" and "a/b" share one entry. first holds the failing reads left;
  // second says whether replaces fail.
  std::map<std::string, std::pair<int, bool>> byFile;
};

Faults &TheFaults()
{
  static Faults faults;
  return faults;
}

// Whether a read (or a replace) of the file is to fail now; a failed read uses one up.
bool Faulted(const std::string &file, bool read)
{
  Faults &f = TheFaults();
  std::lock_guard<std::mutex> hold(f.turn);
  auto at = f.byFile.find(file);
  if (at == f.byFile.end())
    return false;
  // A replace check leaves the entry as it is; only reads are counted down.
  if (!read)
    return at->second.second;
  if (at->second.first <= 0)
    return false;
  --at->second.first;
  return true;
}

}  // namespace

void FailFileAccess(const std::wstring &path, int reads, bool replaces)
{
  Faults &f = TheFaults();
  std::lock_guard<std::mutex> hold(f.turn);
  // Zero reads with replaces off erases the entry rather than storing it.
  if (reads > 0 || replaces)
    f.byFile[Native(path)] = {reads, replaces};
  else
    f.byFile.erase(Native(path));
}

std::wstring RealProgramDirectory()
{
  char buf[PATH_MAX];
  // readlink does not terminate the text; n is its length, one byte short of the buffer at most.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // If the program's path cannot be read, the current folder "./" stands in.
  if (n <= 0)
    return L"./";
  std::string exe(buf, static_cast<size_t>(n));
  // rfind plus one keeps the trailing slash: "/opt/mf/updater" gives "/opt/mf/".
  return Utf8ToWide(exe.substr(0, exe.rfind('/') + 1));
}

std::wstring CurrentDirectory()
{
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf))
    return L"";
  std::string dir = buf;
  // getcwd gives "/" for the root, which already ends in a slash; every other folder gets one
  // added.
  if (dir.back() != '/')
    dir += '/';
  return Utf8ToWide(dir);
}

// The POSIX C library has no text mode, so plain "a+" appends.
const char kAppendTextMode[] = "a+";
bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::wstring NativePath(const std::wstring &path)
{
  std::wstring out = path;
  for (wchar_t &c : out)
    if (c == L'\\')
      c = L'/';
  return out;
}

bool FileExists(const std::wstring &path)
{
  struct stat st;
  return stat(Native(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::wstring &path)
{
  struct stat st;
  return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The 0777 is reduced by the process umask. mkdir fails when the path exists or its parent is
// missing.
bool CreateDirectory(const std::wstring &path) { return mkdir(Native(path).c_str(), 0777) == 0; }

std::vector<DirEntry> ListDirectory(const std::wstring &dir)
{
  std::vector<DirEntry> entries;
  std::string base = Native(dir);
  DIR *d = opendir(base.c_str());
  if (!d)
    return entries;
  // The slash is added after opening, so each entry's stat path is base plus name.
  if (!base.empty() && base.back() != '/')
    base += '/';
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat st;
    // An entry that vanished or cannot be stat-ed is skipped. stat follows links, so a link
    // reports its target.
    if (stat((base + name).c_str(), &st) != 0)
      continue;
    DirEntry entry;
    entry.name = Utf8ToWide(name);
    entry.directory = S_ISDIR(st.st_mode);
    // Read-only means only that the owner's write bit is clear; dot files count as hidden.
    entry.readOnly = (st.st_mode & S_IWUSR) == 0;
    entry.hidden = name[0] == '.';
    entry.size = entry.directory ? 0 : static_cast<uint64_t>(st.st_size);
    entries.push_back(entry);
  }
  closedir(d);
  return entries;
}

FILE *OpenFile(const std::wstring &path, const char *mode)
{
  // Only modes starting with 'r' meet the faults, and each such open uses up one failing read.
  if (mode[0] == 'r' && Faulted(Native(path), true)) {
    errno = EBUSY;  // as a file another program holds
    return nullptr;
  }
  return fopen(Native(path).c_str(), mode);
}

bool FlushToDisk(FILE *f) { return std::fflush(f) == 0 && fsync(fileno(f)) == 0; }

FILE *OpenShared(const std::string &path, const char *mode)
{
  // The narrow path gets only the slash swap, with no text conversion.
  std::string native = path;
  for (char &c : native)
    if (c == '\\')
      c = '/';
  return fopen(native.c_str(), mode);
}

bool ReplaceFile(const std::wstring &path, const std::string &content)
{
  const std::string target = Native(path);
  if (Faulted(target, false)) {
    NoteFileError(std::strerror(EROFS));
    return false;
  }
  // mkstemp fills in the X's with a unique name and creates the file in the target's folder, so
  // the rename stays on one file system.
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    NoteFileError(std::strerror(errno));
    return false;
  }
  struct stat st;
  // The new file takes the target's permission bits, or 0644 when there is no target yet.
  fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  size_t done = 0;
  // Writes go in pieces until all is written, retrying after EINTR; an error or a zero-byte write
  // stops the loop.
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == content.size() && fsync(fd) == 0;
  int error = ok ? 0 : errno;
  ok = close(fd) == 0 && ok;
  // error keeps the first errno seen: from the write or fsync, otherwise from close.
  error = error ? error : ok ? 0 : errno;
  if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
    // When only the rename failed, error is 0 and the rename's errno is reported.
    NoteFileError(std::strerror(error ? error : errno));
    // The temporary file is removed, so a failed replace leaves the old file and no stray copy.
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// ENOENT counts as success, since no file stands at the path afterwards.
bool RemoveFile(const std::wstring &path) { return unlink(Native(path).c_str()) == 0 || errno == ENOENT; }

}  // namespace mfplat
