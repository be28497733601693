#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform_clock.h"
#include "platform_driven_clock.h"

namespace mfplat {

namespace {

// A pause is the number of ms (4 bytes, this machine's order) sent to the test, which answers one
// byte once that time may pass. Should the test go away, time passes at once.
class DrivenClock : public VirtualClock {
 public:
  explicit DrivenClock(int fd) : fd_(fd) {}
  void Sleep(uint32_t ms) override
  {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      char word = 0;
      if (fd_ >= 0 && (!SendAll(&ms, sizeof ms) || !ReceiveByte(word))) {
        close(fd_);
        fd_ = -1;
      }
    }
    Advance(ms);
  }

 private:
  bool SendAll(const void *data, size_t size)
  {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
      ssize_t n = send(fd_, p, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool ReceiveByte(char &byte)
  {
    ssize_t n;
    do
      n = recv(fd_, &byte, 1, 0);
    while (n < 0 && errno == EINTR);
    return n == 1;
  }

  std::mutex mutex_;  // one pause at a time on the socket
  int fd_;
};

}  // namespace

bool UseDrivenClock()
{
  const char *path = std::getenv("MODFLASH_CLOCK");
  sockaddr_un address{};
  if (!path || !*path || std::strlen(path) >= sizeof address.sun_path)
    return false;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  SetClock(new DrivenClock(fd));  // kept to the program's end: its threads may pause until then
  return true;
}

}  // namespace mfplat
