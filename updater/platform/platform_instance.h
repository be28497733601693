// The single-instance guard of the program: on Windows the named mutex "Modflash_Instance",
// elsewhere a lock on "Modflash_Instance.lock" in the program folder (so copies of the program in
// separate folders never meet). Held for the life of the process once taken.
#pragma once

namespace mfplat {

// True when this process is the only instance (or the guard could not be made at all).
bool TakeInstanceGuard();

}  // namespace mfplat
