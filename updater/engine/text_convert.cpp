/*
 * Thin wrappers that build a standard string from the CString's c_str and hand it to the
 * platform's code-page, ANSI or UTF-8 conversion.
 */
#include "text_convert.h"

#include "platform_text.h"

CStringW CStringAToW(const CStringA &text) { return mfplat::AnsiToWide(std::string(text.c_str())); }
CStringA CStringWToA(const CStringW &text) { return mfplat::WideToAnsi(std::wstring(text.c_str())); }
std::string WideToUtf8String(const CStringW &text) { return mfplat::WideToUtf8(std::wstring(text.c_str())); }
