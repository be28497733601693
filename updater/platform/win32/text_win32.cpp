/*
 * Converts between wide strings and narrow strings in the ANSI code page or UTF-8. One helper per
 * direction first asks Windows for the converted length, then converts into a string of exactly
 * that size.
 */
#include "platform_text.h"
#include "win32_api.h"

namespace mfplat {

namespace {

std::wstring ToWide(UINT codePage, const std::string &text)
{
  // Empty input returns early because the conversion calls fail on a zero length.
  if (text.empty())
    return std::wstring();
  // With a null output buffer and size 0, this call only returns the number of wide characters
  // needed.
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string ToNarrow(UINT codePage, const std::wstring &text)
{
  if (text.empty())
    return std::string();
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::wstring AnsiToWide(const std::string &text) { return ToWide(CP_ACP, text); }
std::string WideToAnsi(const std::wstring &text) { return ToNarrow(CP_ACP, text); }
std::wstring Utf8ToWide(const std::string &text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(const std::wstring &text) { return ToNarrow(CP_UTF8, text); }

}  // namespace mfplat
