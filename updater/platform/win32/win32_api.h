// The Windows headers, without the macros that clash with the engine's names
// (CreateDirectory, ReplaceFile, min/max).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CreateDirectory
#undef ReplaceFile
