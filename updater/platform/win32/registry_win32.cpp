/*
 * Reads a string value under HKEY_LOCAL_MACHINE through the 32-bit registry view, and returns an
 * empty string on every failure or on a non-string value type.
 */
#include <string>

#include "platform_registry.h"
#include "win32_api.h"

namespace mfplat {

std::wstring ReadMachineRegistryString(const std::wstring &keyPath, const std::wstring &valueName)
{
  HKEY key = nullptr;
  // Query access is all a read needs.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::wstring();
  wchar_t buffer[128] = {};
  // size goes in as the buffer's byte count, which is 256 with two-byte wchar_t, and comes back as
  // the number of bytes stored.
  DWORD type = 0, size = sizeof buffer;
  LONG rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size);
  RegCloseKey(key);
  if (rc == ERROR_ACCESS_DENIED) {
    OutputDebugStringW(L"Query Registry Fail! ERROR_ACCESS_DENIED!");
    return std::wstring();
  }
  if (rc == ERROR_FILE_NOT_FOUND) {
    OutputDebugStringW(L"Query Registry Fail! ERROR_FILE_NOT_FOUND!");
    return std::wstring();
  }
  if (rc != ERROR_SUCCESS) {
    OutputDebugStringW((L"Query Key Registry Fail! Error code:" + std::to_wstring(rc)).c_str());
    return std::wstring();
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    return std::wstring();
  // The stored text need not end in a NUL: stop at the data's end.
  size_t chars = size / sizeof(wchar_t);
  // At most 127 characters are kept, so a full 256-byte value of 128 characters loses its last
  // one; find then cuts at any embedded NUL.
  std::wstring text(buffer, chars < 128 ? chars : 127);
  return text.substr(0, text.find(L'\0'));
}

}  // namespace mfplat
