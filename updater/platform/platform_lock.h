// The lock of the process log: on Windows an auto-reset event created signalled, elsewhere a mutex.
#pragma once

#include <memory>

namespace mfplat {

class LogLock {
 public:
  LogLock();
  ~LogLock();
  LogLock(const LogLock &) = delete;
  LogLock &operator=(const LogLock &) = delete;
  void Lock();    // waits without a time-out
  void Unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mfplat
