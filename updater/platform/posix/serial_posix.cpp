/*
 * Opens numbered serial ports found under the directory named by MODFLASH_COM_DIR, and changes
 * their speed. Speed maps the supported baud rates to termios constants and returns B0 for any
 * other rate, which both OpenComPort and SetComSpeed refuse. OpenComPort sets the line raw, 8N1,
 * without flow control, and drops stale data before it returns the descriptor.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform_serial.h"

namespace mfplat {

namespace {

speed_t Speed(unsigned baud)
{
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    // B0 marks an unsupported rate here, e.g. 14400, and callers treat it as failure.
    default: return B0;
  }
}

}  // namespace

bool SetComSpeed(int fd, unsigned baud)
{
  termios tio;
  speed_t speed = Speed(baud);
  if (speed == B0 || tcgetattr(fd, &tio) != 0)
    return false;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

std::string ComPortPath(int n)
{
  const char *dir = std::getenv("MODFLASH_COM_DIR");
  // An unset or empty directory, or a number below 1, gives an empty path, which OpenComPort
  // reports as ENOENT; a directory of /dev/ports and n 3 give /dev/ports/COM3.
  if (!dir || !*dir || n < 1)
    return std::string();
  return std::string(dir) + "/COM" + std::to_string(n);
}

int OpenComPort(int n, unsigned baud)
{
  std::string path = ComPortPath(n);
  speed_t speed = Speed(baud);
  if (path.empty() || speed == B0) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK is never cleared afterwards, so reads and writes on the descriptor stay
  // nonblocking.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  termios tio;
  if (tcgetattr(fd, &tio) != 0) {
    // errno is saved across close so the caller sees why tcgetattr failed, not a later error from
    // close.
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  cfmakeraw(&tio);
  // Clears two-stop-bit, parity, size and hardware flow bits, then sets 8 data bits, ignores modem
  // lines and enables the receiver.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  // What the line holds from before the open answers nothing of ours (it may be a restarted
  // module's answer to a request made before its restart): dropped, as on Windows.
  tcflush(fd, TCIOFLUSH);
  return fd;
}

}  // namespace mfplat
