#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform_serial.h"
#include "serial_port.h"
#include "thread_msg.h"

struct CSerialPort::Impl {
  std::mutex mutex;  // guards fd, pending and stop between the owner and the monitor
  int fd = -1;
  int wake[2] = {-1, -1};  // the owner wakes the monitor for writes and for the stop
  std::string pending;
  size_t sent = 0;  // bytes at the front of pending already written: a long packet is not moved per write
  bool stop = false;
  std::thread monitor;
  uint32_t owner = 0;
  int port = 0;

  void Wake()
  {
    char c = 1;
    if (wake[1] >= 0 && write(wake[1], &c, 1) < 0) {
      // the pipe is full: the monitor is awake already
    }
  }

  // Ends the connection from the monitor's side and tells the owner.
  void Fail(int code)
  {
    {
      std::lock_guard<std::mutex> hold(mutex);
      if (fd >= 0)
        close(fd);
      fd = -1;
      pending.clear();
      sent = 0;
    }
    kit::PostThreadMsg(owner, WM_COMM_ERR_DETECTED, static_cast<uintptr_t>(code), 0);
  }

  void Run()
  {
    char *buf = new char[kMaxChunk];
    for (;;) {
      int portFd;
      bool haveOutput;
      {
        std::lock_guard<std::mutex> hold(mutex);
        if (stop)
          break;
        portFd = fd;
        haveOutput = pending.size() > sent;
      }
      pollfd fds[2] = {{wake[0], POLLIN, 0}, {portFd, static_cast<short>(POLLIN | (haveOutput ? POLLOUT : 0)), 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        Fail(errno);
        break;
      }
      if (fds[0].revents & POLLIN) {
        char drain[64];
        while (read(wake[0], drain, sizeof drain) > 0) {
        }
      }
      if (fds[1].revents & POLLOUT) {
        std::lock_guard<std::mutex> hold(mutex);
        ssize_t n = write(portFd, pending.data() + sent, pending.size() - sent);
        if (n > 0)
          sent += static_cast<size_t>(n);
        if (sent == pending.size()) {
          pending.clear();
          sent = 0;
        }
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        ReadInHand counted;  // from before the read: the bytes are always on the line or counted
        ssize_t n = read(portFd, buf, kMaxChunk);
        if (n > 0) {
          PostReceivedChunk(owner, port, buf, static_cast<int>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          Fail(n == 0 ? EIO : errno);  // a vanished device reads as end of file or EIO
          break;
        }
      }
    }
    delete[] buf;
  }
};

CSerialPort::CSerialPort() : impl_(new Impl) {}

CSerialPort::~CSerialPort() { ClosePort(); }

int CSerialPort::InitPortEX(uint32_t ownerThreadId, int portnr, unsigned baud, char parity, unsigned databits,
                            unsigned stopbits, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned,
                            unsigned)
{
  ClosePort();
  // The pty stands in for a USB serial function: only the line the module speaks is offered.
  if (parity != 'N' || databits != 8 || stopbits != 1)
    return 0;
  int fd = mfplat::OpenComPort(portnr, baud);
  if (fd < 0)
    return 0;
  if (pipe2(impl_->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    close(fd);
    return 0;
  }
  impl_->fd = fd;
  impl_->owner = ownerThreadId;
  impl_->port = portnr;
  impl_->stop = false;
  return 1;
}

int CSerialPort::StartMonitoringEX()
{
  if (impl_->fd < 0 || impl_->monitor.joinable())
    return 0;
  try {
    impl_->monitor = std::thread([this] { impl_->Run(); });
  } catch (const std::system_error &) {
    return 0;
  }
  return 1;
}

void CSerialPort::WriteToPort(const char *data, int length)
{
  if (!data || length <= 0)
    return;
  size_t size = static_cast<size_t>(length);
  {
    std::lock_guard<std::mutex> hold(impl_->mutex);
    if (impl_->fd < 0)
      return;
    // Straight to the line when nothing waits before it, so the bytes are on their way when this
    // returns; what the line cannot take now is left to the monitor.
    if (impl_->pending.size() == impl_->sent) {
      ssize_t n = write(impl_->fd, data, size);
      if (n > 0) {
        data += n;
        size -= static_cast<size_t>(n);
      }
    }
    if (size == 0)
      return;
    impl_->pending.append(data, size);
  }
  impl_->Wake();
}

size_t CSerialPort::UnsentBytes() const
{
  std::lock_guard<std::mutex> hold(impl_->mutex);
  return impl_->pending.size() - impl_->sent;
}

void CSerialPort::ClosePort()
{
  {
    std::lock_guard<std::mutex> hold(impl_->mutex);
    impl_->stop = true;
  }
  impl_->Wake();
  if (impl_->monitor.joinable())
    impl_->monitor.join();
  std::lock_guard<std::mutex> hold(impl_->mutex);
  if (impl_->fd >= 0 && impl_->pending.size() > impl_->sent &&
      write(impl_->fd, impl_->pending.data() + impl_->sent, impl_->pending.size() - impl_->sent) < 0) {
    // what the line cannot take now is dropped with the port
  }
  if (impl_->fd >= 0)
    close(impl_->fd);
  impl_->fd = -1;
  impl_->pending.clear();
  impl_->sent = 0;
  for (int &w : impl_->wake) {
    if (w >= 0)
      close(w);
    w = -1;
  }
}
