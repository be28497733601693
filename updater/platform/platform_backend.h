// What each backend (win32/, posix/) provides to the shared platform code.
#pragma once

#include <string>

#include "platform_clock.h"

namespace mfplat {

std::wstring RealProgramDirectory();
Clock &SystemClock();
// A pause of the system clock: ms divided by the time scale, but a pause asked for stays at least
// 1 ms, so polling loops keep yielding the processor.
uint32_t ScaledPause(uint32_t ms);
// Notes why a file call of this thread failed, for LastFileError.
void NoteFileError(const std::string &why);

}  // namespace mfplat
