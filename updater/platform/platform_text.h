// Text conversions between the ANSI code page, wide text and UTF-8. On POSIX the ANSI code page is
// UTF-8 and wide characters are UTF-32; on Windows they are the system code page and UTF-16.
#pragma once

#include <string>

namespace mfplat {

// Bytes that are not valid in the source encoding, and characters the target lacks, become the
// platform's replacement character ("?" for narrow targets).
std::wstring AnsiToWide(const std::string &text);
std::string WideToAnsi(const std::wstring &text);
std::string WideToUtf8(const std::wstring &text);
std::wstring Utf8ToWide(const std::string &text);

}  // namespace mfplat
