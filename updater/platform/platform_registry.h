// A string value of the registry's local-machine hive, read through the 32-bit view. Off Windows
// there is no registry and every read is empty, which the callers accept.
#pragma once

#include <string>

namespace mfplat {

// The value as text, or empty on any failure (no key, no value, not a string, too long for 256
// bytes). Query failures leave a debug string behind, as the Windows build reports them.
std::wstring ReadMachineRegistryString(const std::wstring &keyPath, const std::wstring &valueName);

}  // namespace mfplat
