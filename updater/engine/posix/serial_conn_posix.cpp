// The connection on a pty-backed COM port: the same time-outs, on the engine's clock.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform_clock.h"
#include "platform_serial.h"
#include "serial_conn.h"

namespace {

constexpr uint32_t kFirstCharMs = 3000;
constexpr uint32_t kIntervalMs = 100;

// Waits up to ms for bytes to read. On the system clock poll waits; a test clock moves only by
// Sleep, so there the port is looked at once a millisecond of that clock.
bool WaitReadable(int fd, uint32_t ms)
{
  const uint32_t start = mfplat::TickCount();
  for (;;) {
    const uint32_t spent = mfplat::TickCount() - start;
    const bool real = mfplat::SystemClockInUse();
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, real && spent < ms ? static_cast<int>(ms - spent) : 0);
    if (r > 0)
      return true;
    if (r < 0 && errno != EINTR)
      return false;
    if (mfplat::TickCount() - start >= ms)
      return false;
    if (!real)
      mfplat::Sleep(1);
  }
}

}  // namespace

int SerialConn::Open(int port)
{
  SetPortName(port);
  int fd = mfplat::OpenComPort(port, 115200);
  if (fd < 0)
    return OpenFailed(port, static_cast<uint32_t>(errno));
  m_hPort = fd;
  return 1;
}

int SerialConn::Configure(unsigned baud)
{
  if (!IsOpen())
    return 0;
  mfplat::SetComSpeed(static_cast<int>(m_hPort), baud);
  return 1;
}

int SerialConn::SetTimeouts() { return IsOpen() ? 1 : 0; }  // applied by Read

int SerialConn::Purge()
{
  if (!IsOpen())
    return 0;
  tcflush(static_cast<int>(m_hPort), TCIOFLUSH);
  return 1;
}

int SerialConn::Write(const char *data, int count)
{
  if (!IsOpen() || !data)
    return 0;
  const int fd = static_cast<int>(m_hPort);
  int done = 0;
  while (done < count) {
    ssize_t n = write(fd, data + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      m_dwLastError = static_cast<uint32_t>(errno);
      return 0;
    }
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 50 + 5 * count) <= 0)
      return 0;
  }
  return 1;
}

bool SerialConn::Read(char *buffer, int size)
{
  if (!IsOpen() || !buffer)
    return false;
  const int fd = static_cast<int>(m_hPort);
  if (!WaitReadable(fd, kFirstCharMs))
    return true;  // nothing came: the caller finds an empty answer
  // Read until the buffer is full, a 100 ms gap, or 5 ms a byte plus 50 ms in all.
  const uint32_t start = mfplat::TickCount();
  const uint32_t allMs = 50 + 5 * static_cast<uint32_t>(size);
  int total = 0;
  while (total < size) {
    ssize_t n = read(fd, buffer + total, static_cast<size_t>(size - total));
    if (n > 0) {
      total += static_cast<int>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR))
      return false;
    const uint32_t spent = mfplat::TickCount() - start;
    if (spent >= allMs || !WaitReadable(fd, std::min(kIntervalMs, allMs - spent)))
      break;
  }
  return true;
}

void SerialConn::Close()
{
  Purge();
  if (IsOpen())
    close(static_cast<int>(m_hPort));
  m_hPort = kClosed;
}
