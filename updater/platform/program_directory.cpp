/*
 * Gives the program directory, preferring an override from SetProgramDirectory over
 * RealProgramDirectory; a mutex guards the override, and setting it empty brings back the real
 * directory.
 */
#include <mutex>

#include "platform_backend.h"
#include "platform_files.h"

namespace mfplat {

namespace {
std::mutex g_mutex;
std::wstring g_override;
}  // namespace

std::wstring ProgramDirectory()
{
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (!g_override.empty())
      return g_override;
  }
  return RealProgramDirectory();
}

void SetProgramDirectory(const std::wstring &dir)
{
  std::lock_guard<std::mutex> hold(g_mutex);
  g_override = dir;
  // A trailing native separator is added so file names can be appended directly.
  if (!g_override.empty() && !IsPathSeparator(g_override.back()))
    g_override += NativePath(L"\\");
}


}  // namespace mfplat
