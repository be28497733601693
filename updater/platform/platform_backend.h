// What each backend (win32/, posix/) provides to the shared platform code.
#pragma once

#include <string>

#include "platform_clock.h"

namespace mfplat {

std::wstring RealProgramDirectory();
Clock &SystemClock();

}  // namespace mfplat
