/*
 * Forwards INI reads and writes on POSIX to PortableIniRead and PortableIniWrite, so values,
 * defaults and results are whatever those produce.
 */
#include "platform_ini.h"

namespace mfplat {

std::wstring IniRead(const std::wstring &section, const std::wstring &key,
                     const std::wstring &defaultValue, const std::wstring &path)
{
  return PortableIniRead(section, key, defaultValue, path);
}

bool IniWrite(const std::wstring &section, const std::wstring &key, const std::wstring &value,
              const std::wstring &path)
{
  return PortableIniWrite(section, key, value, path);
}

}  // namespace mfplat
