/*
 * Wraps Win32 thread message queues and threads behind integer IDs and handles. StartThread starts
 * a suspended thread with a heap Start record. Trampoline copies and frees that record, then
 * creates the thread's message queue before proc runs, so messages posted to the new ID have a
 * queue to land in.
 */
#include "thread_msg.h"
#include "win32_api.h"

namespace kit {

namespace {

struct Start {
  ThreadProc proc;
  void *arg;
};

DWORD WINAPI Trampoline(LPVOID p)
{
  Start s = *static_cast<Start *>(p);
  delete static_cast<Start *>(p);
  MSG m;
  PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue exists before proc runs
  return s.proc(s.arg);
}

}  // namespace

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

// Win32 creates a thread's queue only on its first message call; peeking once creates it, so posts
// to this thread succeed.
void EnsureThreadQueue()
{
  MSG m;
  PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

bool PostThreadMsg(uint32_t threadId, unsigned message, uintptr_t wParam, intptr_t lParam)
{
  return PostThreadMessageW(threadId, message, wParam, lParam) != 0;
}

bool PeekThreadMsg(unsigned first, unsigned last, ThreadMsg &msg)
{
  MSG m;
  if (!PeekMessageW(&m, nullptr, first, last, PM_REMOVE))
    return false;
  msg = ThreadMsg{m.message, m.wParam, m.lParam};
  return true;
}

// Returns after ms or when a posted message arrives, leaving the message in the queue.
void WaitThreadMsg(unsigned ms) { MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_POSTMESSAGE); }

uintptr_t StartThread(ThreadProc proc, void *arg, uint32_t *id, uintptr_t *handle)
{
  auto *s = new Start{proc, arg};
  DWORD tid = 0;
  // Created suspended, so *id and *handle are filled before the thread can run.
  HANDLE h = CreateThread(nullptr, 0, Trampoline, s, CREATE_SUSPENDED, &tid);
  if (!h) {
    delete s;
    *id = 0;
    *handle = 0;
    return 0;
  }
  *id = tid;
  *handle = reinterpret_cast<uintptr_t>(h);
  ResumeThread(h);
  return *handle;
}

void WaitThread(uintptr_t handle) { WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE); }
void CloseThreadHandle(uintptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }
// Also closes the handle; CloseThreadHandle must not follow.
void KillThread(uintptr_t handle)
{
  TerminateThread(reinterpret_cast<HANDLE>(handle), 0);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace kit
