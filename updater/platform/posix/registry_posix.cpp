/*
 * Answers every machine registry read with an empty string on POSIX, whatever key and value are
 * asked for.
 */
#include "platform_registry.h"

namespace mfplat {

std::wstring ReadMachineRegistryString(const std::wstring &, const std::wstring &) { return std::wstring(); }

}  // namespace mfplat
