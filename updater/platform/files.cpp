#include "platform_files.h"

namespace mfplat {

std::wstring FolderOf(const std::wstring &path)
{
  size_t sep = path.size();
  while (sep > 0 && !IsPathSeparator(path[sep - 1]))
    --sep;
  return path.substr(0, sep);
}

bool ReadWholeFile(const std::wstring &path, std::string &out)
{
  FILE *f = OpenFile(path, "rb");
  if (!f)
    return false;
  out.clear();
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace mfplat
