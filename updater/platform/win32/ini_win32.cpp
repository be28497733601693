/*
 * Reads and writes INI values through the Windows private profile API.
 */
#include "platform_ini.h"
#include "win32_api.h"

namespace mfplat {

std::wstring IniRead(const std::wstring &section, const std::wstring &key,
                     const std::wstring &defaultValue, const std::wstring &path)
{
  // Longer values are cut to kIniValueMax characters; the zeroed buffer keeps even a failed read
  // terminated.
  wchar_t buffer[kIniValueMax + 1] = {0};
  GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer,
                           kIniValueMax + 1, path.c_str());
  return buffer;
}

bool IniWrite(const std::wstring &section, const std::wstring &key, const std::wstring &value,
              const std::wstring &path)
{
  // False when the profile API reports that the write failed.
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != 0;
}

}  // namespace mfplat
