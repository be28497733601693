/*
 * Chooses a backup file name that no file, index file, waiting backup or handed-out name occupies.
 * Otherwise it inserts _2, _3 and so on before the extension until a name is free.
 */
#include "backup_name.h"

#include <algorithm>

#include "platform_files.h"
#include "restore_pending.h"

namespace {

bool IsWhole(const std::wstring &path)
{
  return (!path.empty() && mfplat::IsPathSeparator(path[0])) || (path.size() > 1 && path[1] == L':');
}

}  // namespace

std::wstring UnusedBackupPath(const std::wstring &path, const std::vector<std::wstring> &given)
{
  std::vector<std::wstring> listed;
  for (const PendingBackup &b : PendingBackups())
    listed.push_back(b.file);
  const std::wstring here = mfplat::CurrentDirectory();
  auto taken = [&](const std::wstring &p) {
    // Waiting backups are matched by their full path, while files and given names are matched as
    // written.
    const std::wstring whole = IsWhole(p) ? p : here + p;
    return mfplat::FileExists(p) || mfplat::FileExists(p + L".idx") ||
           std::find(given.begin(), given.end(), p) != given.end() ||
           std::find(listed.begin(), listed.end(), whole) != listed.end();
  };
  if (!taken(path))
    return path;
  const size_t dot = path.rfind(L'.');
  // A dot counts only when no separator follows it: "fsg.bin" gives "fsg_2.bin", but "a.b\fsg"
  // gives "a.b\fsg_2".
  const bool hasExtension = dot != std::wstring::npos && path.find_first_of(L"\\/", dot) == std::wstring::npos;
  const std::wstring stem = hasExtension ? path.substr(0, dot) : path;
  const std::wstring extension = hasExtension ? path.substr(dot) : L"";
  for (int n = 2;; ++n) {
    const std::wstring candidate = stem + L"_" + std::to_wstring(n) + extension;
    if (!taken(candidate))
      return candidate;
  }
}
