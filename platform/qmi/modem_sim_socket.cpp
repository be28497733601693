// The control socket of the simulated modem: abstract Unix stream socket, one JSON request per
// line, one JSON reply per line, served by one thread with poll.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "modem_sim_core.h"
#include "vant_log.h"
#include "vant_modem_sim.h"

namespace {

// Connections beyond this count are closed right after accept.
constexpr size_t MAX_CLIENTS = 16;
constexpr size_t MAX_OUTPUT = 4 * 1024 * 1024;  // a client that stops reading is dropped

// Per-client buffers. in holds bytes not yet ended by a line feed, and out holds replies not yet
// sent. eof means the peer closed its side; the pending replies are still sent before the socket
// is closed.
struct conn {
  int fd;
  std::string in;
  std::string out;
  bool discarding = false;  // rest of an over-long line
  bool eof = false;
};

// Abstract sockets have no file permissions: only our own user (or root) may drive the modem.
bool peer_allowed(int fd)
{
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  // Only uid 0 or the simulator's effective uid is let in; if getsockopt fails, the peer is
  // refused.
  return cred.uid == 0 || cred.uid == geteuid();
}

std::string too_long_reply()
{
  return "{\"error\":\"request line longer than " + std::to_string(VANT_MODEM_SIM_MAX_LINE) +
         " bytes\",\"ok\":false}\n";
}

// Answers each complete line in order, drops a trailing CR, skips blank lines, and keeps the
// unfinished tail. A tail longer than VANT_MODEM_SIM_MAX_LINE gets one error reply and sets
// discarding, so the next line feed ends the skipped line without producing a reply.
void take_lines(vant_sim_core &core, conn &c)
{
  size_t start = 0, nl;
  while ((nl = c.in.find('\n', start)) != std::string::npos) {
    std::string line = c.in.substr(start, nl - start);
    start = nl + 1;
    if (c.discarding) {
      c.discarding = false;
      continue;
    }
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos)
      continue;
    c.out += core.control(line) + "\n";
  }
  c.in.erase(0, start);
  if (c.in.size() > VANT_MODEM_SIM_MAX_LINE) {
    if (!c.discarding)
      c.out += too_long_reply();
    c.discarding = true;
    c.in.clear();
  }
}

// Rebuilds the pollfd list on each pass, with the listener at index 0 and conns[i] at index i+1.
// Removing a connection erases both entries, so the indices stay aligned.
void serve(vant_sim_core &core, int listen_fd)
{
  std::vector<conn> conns;
  char buf[65536];
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({listen_fd, POLLIN, 0});
    for (conn &c : conns)
      fds.push_back({c.fd, short((c.eof ? 0 : POLLIN) | (c.out.empty() ? 0 : POLLOUT)), 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      VANT_LOG(VANT_LOG_ERR, "modem simulator: control socket poll failed: %s\n", strerror(errno));
      return;
    }
    for (size_t i = 0; i < conns.size(); i++) {
      conn &c = conns[i];
      short ev = fds[i + 1].revents;
      bool drop = false;
      if (ev & POLLIN) {
        ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          // While an over-long line is being skipped, chunks without a line feed are thrown away,
          // so the buffer cannot grow.
          if (!c.discarding || memchr(buf, '\n', size_t(n)))
            c.in.append(buf, size_t(n));
          take_lines(core, c);
        } else if (n == 0) {
          // The last request may come without its line feed.
          c.in += '\n';
          take_lines(core, c);
          c.eof = true;
        } else if (errno != EAGAIN && errno != EINTR) {
          drop = true;
        }
      } else if (ev & (POLLHUP | POLLERR)) {
        c.eof = true;
        if (ev & POLLERR)
          drop = true;
      }
      if (!drop && !c.out.empty() && (ev & POLLOUT)) {
        ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
          c.out.erase(0, size_t(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
          drop = true;
      }
      // A connection closes on error, when more than MAX_OUTPUT bytes wait unsent, or once the
      // peer has closed and every reply is out.
      if (drop || c.out.size() > MAX_OUTPUT || (c.eof && c.out.empty())) {
        close(c.fd);
        conns.erase(conns.begin() + long(i));
        fds.erase(fds.begin() + long(i) + 1);
        i--;
      }
    }
    // New clients are accepted after the loop, so they join the poll set on the next pass.
    if (fds[0].revents & POLLIN) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0)
        continue;
      if (conns.size() >= MAX_CLIENTS || !peer_allowed(fd)) {
        VANT_LOG(VANT_LOG_WARN, "modem simulator: control connection refused\n");
        close(fd);
        continue;
      }
      conns.push_back(conn{fd, {}, {}, false, false});
    }
  }
}

}  // namespace

void vant_sim_socket_start(vant_sim_core &core)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const char *name = VANT_MODEM_SIM_SOCKET_NAME;
  memcpy(addr.sun_path + 1, name, strlen(name));  // abstract: leading NUL
  // The length counts the leading NUL and the name, with no trailing NUL. A client must use the
  // same length to reach this address.
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + strlen(name));
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(fd, 8) != 0) {
    VANT_LOG(VANT_LOG_ERR, "modem simulator: no control socket @%s: %s\n", name, strerror(errno));
    if (fd >= 0)
      close(fd);
    return;
  }
  // The detached thread owns the listening socket and holds core by reference, so core must stay
  // alive while the thread runs.
  std::thread(serve, std::ref(core), fd).detach();
}
