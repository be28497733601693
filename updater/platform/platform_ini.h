// INI profile values. IniRead/IniWrite are the platform's: the Win32 profile functions on Windows,
// the portable reader and writer below on POSIX. The portable pair is built everywhere, so the
// Windows tests can hold it against the Win32 functions on the same files.
//
// Visible rules of both: section and key names match without regard to case (the first match
// wins) and are trimmed of blanks; a value is trimmed of blanks and loses one pair of enclosing
// quotes; a key present with an empty value reads as ""; anything missing reads as the default
// (less trailing blanks); values are cut to 1023 characters. A write replaces the key's value,
// adds the key at the end of its section, or adds the section at the end of the file.
#pragma once

#include <string>

namespace mfplat {

constexpr size_t kIniValueMax = 1023;

std::wstring IniRead(const std::wstring &section, const std::wstring &key,
                     const std::wstring &defaultValue, const std::wstring &path);
bool IniWrite(const std::wstring &section, const std::wstring &key, const std::wstring &value,
              const std::wstring &path);

std::wstring PortableIniRead(const std::wstring &section, const std::wstring &key,
                             const std::wstring &defaultValue, const std::wstring &path);
// The file is replaced in one step (ReplaceFile), so a crash never leaves half of it.
bool PortableIniWrite(const std::wstring &section, const std::wstring &key,
                      const std::wstring &value, const std::wstring &path);

}  // namespace mfplat
