/*
 * Builds a Windows-style command line from an argument list, quoting where needed so that a parser
 * following the backslash and quote rules gets each argument back unchanged. IsSafeArgument
 * rejects any argument holding NUL, CR or LF.
 */
#include "platform_process.h"

namespace mfplat {

bool IsSafeArgument(const std::wstring &arg) { return arg.find_first_of(std::wstring(L"\0\r\n", 3)) == std::wstring::npos; }

std::wstring QuoteArgument(const std::wstring &arg)
{
  // An empty argument is still quoted, so that it stays one argument.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
    return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes count double only in front of a quote.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring JoinCommandLine(const std::vector<std::wstring> &argv)
{
  std::wstring line;
  for (const std::wstring &a : argv) {
    if (!line.empty())
      line += L' ';
    line += QuoteArgument(a);
  }
  return line;
}

}  // namespace mfplat
