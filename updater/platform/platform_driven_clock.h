// The native build's clock for tests that run the program in a process of its own. When the
// MODFLASH_CLOCK setting names a Unix socket, the program's clock is a virtual one that the test
// moves: every pause asks the test for its time and waits for the word, which the test gives once
// its simulated devices have taken and answered what they were sent. So an answer window never
// closes on an answer still on its way, however slowly the machine runs. POSIX builds only.
#pragma once

namespace mfplat {

// Installs that clock when the setting is there and its socket takes the connection; true then.
bool UseDrivenClock();

}  // namespace mfplat
