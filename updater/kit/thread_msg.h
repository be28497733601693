// Thread messages and threads of the updater: each thread has its own queue of {message, wParam,
// lParam}, filled by posts from any thread and emptied by the owner, oldest first, one number
// range at a time. On Windows the thread's own message queue; elsewhere ours.
#pragma once

#include <cstdint>

namespace kit {

struct ThreadMsg {
  unsigned message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

uint32_t CurrentThreadId();
// Makes sure the calling thread can receive posts (Windows makes the queue on first use).
void EnsureThreadQueue();
// False when no thread has that id.
bool PostThreadMsg(uint32_t threadId, unsigned message, uintptr_t wParam, intptr_t lParam);
// Takes the oldest message of the calling thread with first <= message <= last, without waiting.
bool PeekThreadMsg(unsigned first, unsigned last, ThreadMsg &msg);
// Returns when a message is posted to the calling thread or after at most ms milliseconds.
void WaitThreadMsg(unsigned ms);

// Threads with handles: a handle is non-zero and stays valid until closed.
using ThreadProc = unsigned (*)(void *arg);
// Starts proc(arg); *id and *handle are stored before proc runs (both 0 when the thread could not
// be made). Returns the handle.
uintptr_t StartThread(ThreadProc proc, void *arg, uint32_t *id, uintptr_t *handle);
void WaitThread(uintptr_t handle);  // until it has ended
void CloseThreadHandle(uintptr_t handle);
// Ends the thread without letting it finish where the system can (elsewhere it runs on, detached),
// and closes the handle.
void KillThread(uintptr_t handle);

}  // namespace kit
