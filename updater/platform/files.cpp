#include "platform_files.h"

namespace mfplat {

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
