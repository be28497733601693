#include "at_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

constexpr size_t kDataChunk = 65536;  // port bytes per data frame at most
constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";  // the error result with CMEE 0
constexpr int16_t kPassOn = 302;  // answer code: the line is the modem's to serve

bool write_all(int fd, const char *p, size_t n)
{
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Polls the descriptors (negative ones are skipped); false when interrupted by nothing useful.
int poll_fds(pollfd *fds, nfds_t n)
{
  for (;;) {
    int rc = poll(fds, n, -1);
    if (rc >= 0 || errno != EINTR)
      return rc;
  }
}

}  // namespace

at_relay::at_relay(at_relay_port port) : port_(port) {}

at_relay::~at_relay()
{
  if (!link_.empty())
    unlink(link_.c_str());
  for (int fd : {master_, slave_, stop_fd_[0], stop_fd_[1]})
    if (fd >= 0)
      close(fd);
}

int at_relay::open(const std::string &dir, int com, int limit_ms)
{
  if (pipe2(stop_fd_, O_CLOEXEC) != 0)
    return -errno;
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    return -errno;
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0)
    return -errno;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio;
  if (slave_ < 0 || tcgetattr(slave_, &tio) != 0)
    return -errno;
  // Raw from the start: no echo and no line-end translation before the updater opens the port.
  cfmakeraw(&tio);
  if (tcsetattr(slave_, TCSANOW, &tio) != 0)
    return -errno;
  std::string link = dir + "/COM" + std::to_string(com);
  if (symlink(name, link.c_str()) != 0)
    return -errno;
  link_ = link;
  return client_.connect_to(VANT_CLIENT_SOCKET_NAME, limit_ms);
}

void at_relay::stop()
{
  stopping_ = true;
  if (stop_fd_[1] >= 0)
    (void)!write(stop_fd_[1], "x", 1);
}

int at_relay::release_port()
{
  return ioctl(slave_, TIOCNXCL) == 0 ? 0 : -errno;
}

std::vector<at_relay_exchange> at_relay::transcript() const
{
  std::lock_guard<std::mutex> hold(mutex_);
  return transcript_;
}

int at_relay::run()
{
  for (;;) {
    std::string line;
    if (!read_line(line))
      return stopping_ ? 0 : -1;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      transcript_.push_back({line, ""});
    }
    if (port_ == at_relay_port::module && !to_port(line + "\r"))
      return -1;
    uint32_t value = next_value_++;
    if (client_.send_command(line, value) != 0)
      return -1;
    uint32_t module = 0;
    switch (await_answer(value, &module)) {
      case wait_end::answered:
        break;
      case wait_end::data_mode:
        if (!relay_data(module))
          return stopping_ ? 0 : -1;
        break;
      case wait_end::stopped:
        return 0;
      case wait_end::broken:
        return -1;
    }
  }
}

// Reads the port one byte at a time, so that bytes after the line end stay in the pty until the
// answer is back. Frames that come meanwhile are dropped. A module's port also ends a line at CR
// and drops lines that do not begin with AT.
bool at_relay::read_line(std::string &line)
{
  for (;;) {
    pollfd fds[3] = {{master_, POLLIN, 0}, {client_.fd(), POLLIN, 0}, {stop_fd_[0], POLLIN, 0}};
    if (poll_fds(fds, 3) < 0 || fds[2].revents)
      return false;
    if (fds[1].revents) {
      vant_client_frame f;
      int rc;
      do
        rc = client_.recv_frame(&f, 0);
      while (rc == 1);
      if (rc < 0)
        return false;
    }
    if (!(fds[0].revents & POLLIN))
      continue;
    char c;
    ssize_t n = read(master_, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      return false;
    if (port_ == at_relay_port::module && (c == '\r' || c == '\n')) {
      // A module takes only lines that begin with AT; anything else (an ESC a client sends to
      // leave a text entry that is not open, an empty line) is dropped.
      if (line.size() >= 2 && toupper(static_cast<unsigned char>(line[0])) == 'A' &&
          toupper(static_cast<unsigned char>(line[1])) == 'T')
        return true;
      line.clear();
      continue;
    }
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    return true;
  }
}

at_relay::wait_end at_relay::await_answer(uint32_t value, uint32_t *module)
{
  for (;;) {
    pollfd fds[2] = {{client_.fd(), POLLIN, 0}, {stop_fd_[0], POLLIN, 0}};
    if (poll_fds(fds, 2) < 0 || fds[1].revents)
      return wait_end::stopped;
    vant_client_frame f;
    int rc;
    while ((rc = client_.recv_frame(&f, 0)) == 1) {
      if (f.type == VANT_FRAME_RESULT && f.value == value) {
        bool pass_on = port_ == at_relay_port::module && f.code == kPassOn;
        return to_port(pass_on ? kOk : vant_client_frame_text(f)) ? wait_end::answered : wait_end::broken;
      }
      if (f.type == VANT_FRAME_DATA_PROMPT && f.value == value && f.payload.size() >= 8) {
        *module = u32_at(f.payload, 0);
        std::string accept = vant_client_frame_encode(VANT_FRAME_DATA_ANSWER, 0, u32le(*module) + u32le(0));
        std::string prompt = f.payload.substr(8);
        prompt.resize(prompt.find('\0') == std::string::npos ? prompt.size() : prompt.find('\0'));
        if (client_.send_message(accept, VANT_IPC_MSG_AT_REQ, value, value) != 0 || !to_port(prompt))
          return wait_end::broken;
        return wait_end::data_mode;
      }
    }
    if (rc < 0)
      return wait_end::broken;
  }
}

// Port bytes go out as data frames until the module leaves data mode; its exit code becomes the
// final result on the port.
bool at_relay::relay_data(uint32_t module)
{
  std::string buf(kDataChunk, '\0');
  const std::string head = u32le(module);
  for (;;) {
    pollfd fds[3] = {{client_.fd(), POLLIN, 0}, {master_, POLLIN, 0}, {stop_fd_[0], POLLIN, 0}};
    if (poll_fds(fds, 3) < 0 || fds[2].revents)
      return false;
    if (fds[0].revents) {
      vant_client_frame f;
      int rc;
      while ((rc = client_.recv_frame(&f, 0)) == 1) {
        if (f.type == VANT_FRAME_DATA_EXIT && f.payload.size() >= 8)
          return to_port(static_cast<int32_t>(u32_at(f.payload, 4)) == 0 ? kOk : kError);
        if (f.type == VANT_FRAME_DATA_ECHO && f.payload.size() >= 12 &&
            !to_port(f.payload.substr(12, u32_at(f.payload, 8))))
          return false;
      }
      if (rc < 0)
        return false;
    }
    if (!(fds[1].revents & POLLIN))
      continue;
    ssize_t n = read(master_, &buf[0], buf.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      return false;
    std::string frame = vant_client_frame_encode(VANT_FRAME_DATA, 0, head + buf.substr(0, static_cast<size_t>(n)));
    uint32_t value = next_value_++;
    if (client_.send_message(frame, VANT_IPC_MSG_AT_REQ, value, value) != 0)
      return false;
  }
}

bool at_relay::to_port(const std::string &bytes)
{
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!transcript_.empty())
      transcript_.back().answer += bytes;
  }
  return write_all(master_, bytes.data(), bytes.size());
}
