/*
 * Reads and writes single values of the INI file whose path the object holds, through the platform
 * INI calls. It also gives the program directory and a bracketed local-time stamp.
 */
#include "config.h"

#include "platform_clock.h"
#include "platform_files.h"
#include "platform_ini.h"

constexpr size_t kPathMax = 260;

CStringW CConfig::GetProfileString(const CStringW &section, const CStringW &key, const CStringW &def) const
{
  return mfplat::IniRead(section, key, def, m_strIniPath);
}

bool CConfig::WriteProfileString(const CStringW &section, const CStringW &key, const CStringW &value) const
{
  return mfplat::IniWrite(section, key, value, m_strIniPath);
}

void CConfig::GetModuleDirectory(wchar_t *buffer)
{
  std::wstring dir = mfplat::ProgramDirectory();
  // Clamps to 259 characters so the terminator still fits in the 260-slot buffer; a longer
  // directory is cut, not refused.
  size_t n = dir.size() < kPathMax - 1 ? dir.size() : kPathMax - 1;
  dir.copy(buffer, n);
  buffer[n] = L'\0';
}

CStringW CConfig::GetModuleDirectory()
{
  wchar_t buffer[kPathMax];
  GetModuleDirectory(buffer);
  return buffer;
}

void CConfig::GetLocalTimeString(CStringW &out)
{
  mfplat::LocalTime t = mfplat::Now();
  out.Format(L"[%d-%d-%d %d:%d:%d]", t.year, t.month, t.day, t.hour, t.minute, t.second);
}
