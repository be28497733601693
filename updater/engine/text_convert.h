// The engine's text conversions: AT traffic and tool output are narrow text in the ANSI code
// page, settings and window texts are wide, the process log is UTF-8.
#pragma once

#include <string>

#include "kstring.h"

CStringW CStringAToW(const CStringA &text);  // up to the first NUL
CStringA CStringWToA(const CStringW &text);
std::string WideToUtf8String(const CStringW &text);
