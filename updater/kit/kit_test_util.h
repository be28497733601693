// Test helpers of the serial layer: waiting on a condition with a generous ceiling, thread
// messages drained, and (outside Windows) a pty whose slave is reached as COM n.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "serial_port.h"
#include "thread_msg.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace mftest {

// True once pred holds; false after the ceiling (which only a broken build should reach).
inline bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds ceiling = std::chrono::seconds(20))
{
  auto end = std::chrono::steady_clock::now() + ceiling;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Takes the calling thread's kit messages, releasing what they carry; the bytes are appended.
inline int DrainKitMessages(std::string *bytes = nullptr)
{
  int errors = 0;
  kit::ThreadMsg m;
  while (kit::PeekThreadMsg(0, 111111, m)) {
    if (m.message == WM_COMM_TEXT_RECEIVED) {
      auto *info = reinterpret_cast<CommChunkInfo *>(m.lParam);
      if (bytes)
        bytes->append(reinterpret_cast<char *>(m.wParam), static_cast<size_t>(info->count));
      delete[] reinterpret_cast<char *>(m.wParam);
      delete info;
    } else if (m.message == WM_COMM_ERR_DETECTED) {
      ++errors;
    }
  }
  return errors;
}

inline void SetEnv(const char *name, const std::string &value)
{
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char *name)
{
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// Monitors, of all serial ports, that have taken bytes from their line and not posted them yet: a
// virtual-clock test waits for none before time moves on past an answer already read.
struct SerialPortPeek {
  static int ReadsInHand() { return CSerialPort::ReadsInHand(); }
};

#ifndef _WIN32
// A pty whose slave is linked as COM<n> in dir (MODFLASH_COM_DIR is set to dir). The test keeps a
// slave descriptor of its own: the line stays up while the port under test closes and opens, and
// it tells when the port has read all that was sent.
class PtyPair {
 public:
  PtyPair(const std::filesystem::path &dir, int n)
  {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    std::string slave = ptsname(master_);
    slave_ = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio;
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    link_ = dir / ("COM" + std::to_string(n));
    std::filesystem::create_symlink(slave, link_);
    SetEnv("MODFLASH_COM_DIR", dir.string());
  }
  ~PtyPair()
  {
    CloseMaster();
    if (slave_ >= 0)
      close(slave_);
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    UnsetEnv("MODFLASH_COM_DIR");
  }
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  int master() const { return master_; }
  void CloseMaster()
  {
    if (master_ >= 0)
      close(master_);
    master_ = -1;
  }
  // Drops the test's own slave descriptor, so closing the master hangs the line up.
  void CloseSlave()
  {
    if (slave_ >= 0)
      close(slave_);
    slave_ = -1;
  }
  void Send(const std::string &bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Bytes written to the master not yet read on the slave side. The pty hands written bytes on a
  // moment later; a poll first makes it hand on what it holds, so bytes in flight count too.
  int Unread() const
  {
    pollfd p{slave_, POLLIN, 0};
    poll(&p, 1, 0);
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }
  // What arrives on the master within ms, until want bytes came.
  std::string Receive(size_t want, int ms = 20000)
  {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0)
          got.append(buf, static_cast<size_t>(n));
      }
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::filesystem::path link_;
};
#endif

}  // namespace mftest
