#include "backup_name.h"

#include <algorithm>

#include "platform_files.h"

std::wstring UnusedBackupPath(const std::wstring &path, const std::vector<std::wstring> &given)
{
  auto taken = [&given](const std::wstring &p) {
    return mfplat::FileExists(p) || mfplat::FileExists(p + L".idx") ||
           std::find(given.begin(), given.end(), p) != given.end();
  };
  if (!taken(path))
    return path;
  const size_t dot = path.rfind(L'.');
  const bool hasExtension = dot != std::wstring::npos && path.find_first_of(L"\\/", dot) == std::wstring::npos;
  const std::wstring stem = hasExtension ? path.substr(0, dot) : path;
  const std::wstring extension = hasExtension ? path.substr(dot) : L"";
  for (int n = 2;; ++n) {
    const std::wstring candidate = stem + L"_" + std::to_wstring(n) + extension;
    if (!taken(candidate))
      return candidate;
  }
}
