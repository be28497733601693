// Single values of one INI file, and the program directory and local-time text the settings use.
#pragma once

#include "kstring.h"

class CConfig {
 public:
  virtual ~CConfig() = default;

  void SetIniPath(const CStringW &path) { m_strIniPath = path; }
  const CStringW &GetIniPath() const { return m_strIniPath; }

  // The value from the file, or the default when the file, section or key is missing; at most
  // 1023 characters.
  CStringW GetProfileString(const CStringW &section, const CStringW &key, const CStringW &def) const;
  // False when the file could not be written.
  bool WriteProfileString(const CStringW &section, const CStringW &key, const CStringW &value) const;

  // The program's directory, ending in a separator, into a buffer of 260 wide characters.
  static void GetModuleDirectory(wchar_t *buffer);
  static CStringW GetModuleDirectory();
  // "[year-month-day hour:minute:second]" without leading zeros.
  static void GetLocalTimeString(CStringW &out);

 private:
  CStringW m_strIniPath;
};
