/*
 * Backs LogLock with a std::mutex behind a pimpl, so Lock and Unlock must pair on one thread and
 * never nest.
 */
#include <mutex>

#include "platform_lock.h"

namespace mfplat {

struct LogLock::Impl {
  std::mutex mutex;
};

LogLock::LogLock() : impl_(new Impl) {}
LogLock::~LogLock() = default;
void LogLock::Lock() { impl_->mutex.lock(); }
void LogLock::Unlock() { impl_->mutex.unlock(); }

}  // namespace mfplat
