/*
 * Backs LogLock with an auto-reset event that starts signalled: Lock waits for and takes the
 * signal, Unlock gives it back, so one holder at a time, unlockable from any thread, and not
 * recursive.
 */
#include "platform_lock.h"
#include "win32_api.h"

namespace mfplat {

struct LogLock::Impl {
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);  // auto-reset, signalled
  ~Impl() { CloseHandle(event); }
};

LogLock::LogLock() : impl_(new Impl) {}
LogLock::~LogLock() = default;
void LogLock::Lock() { WaitForSingleObject(impl_->event, INFINITE); }
void LogLock::Unlock() { SetEvent(impl_->event); }

}  // namespace mfplat
