// PCIe transport: whether the host link is PCIe, and on PCIe a monitor thread that follows the
// kernel's MHI uevents and opens the NMEA pipe once channels 50 and 51 are connected.
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vant_gnss_internal.h"
#include "vant_gnss_nmea.h"
#include "vant_log.h"

#define VANT_MHI_CTRL "/dev/mhi_ctrl"
#define VANT_MHI_UEVENT_FILE "/sys/devices/virtual/mhi/mhi_ctrl/uevent"

// Host-link mode. It is 2 until vant_linux_pcie_gnss_dev_init probes /dev/mhi_ctrl, then 1 if the
// file exists and 0 otherwise. vant_gnss_open_nmea_port reads it to choose between the MHI pipe
// and the Unix socket.
std::atomic<int32_t> mhi_ctrl_mode{2};

namespace {

// Holds one uevent datagram or the sysfs uevent file, with one byte kept back for the terminating
// NUL.
constexpr size_t kBufSize = 2048;
constexpr size_t kTextSize = 1024;

// Retries every 3 seconds until a bound uevent socket exists, so it never returns a negative
// descriptor and may block the monitor thread for as long as socket creation keeps failing.
int open_until_done(uint32_t port_id)
{
  for (;;) {
    int fd = vant_linux_open_netlink_socket(port_id);
    if (fd >= 0)
      return fd;
    VANT_LOG(VANT_LOG_ERR, "new connection netlink port is failed.(%d, %d, %d)sleep 3s...\n", fd,
             errno, 0);
    sleep(3);
  }
}

// Seeds the channel states from the uevent file, then blocks in poll on the uevent socket. On
// hang-up, or on a receive error other than EAGAIN, EWOULDBLOCK or EINTR, it reopens the socket
// with the same port id. Each whole datagram goes to the parser. It returns only when the first
// socket cannot be made or poll fails with something other than EINTR.
void *monitor_thread(void *)
{
  VANT_LOG(VANT_LOG_INFO, "MHI Monitor Thread started:\n");
  // The process id is the netlink port id, and every reopen reuses it.
  uint32_t port_id = uint32_t(getpid());
  int fd = vant_linux_open_netlink_socket(port_id);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error creating netlink socket. Terminating Monitor Thread.:\n");
    return nullptr;
  }
  // Reads the current state once, because channels that connected before the socket was bound
  // produce no event here.
  vant_linux_get_mhi_state_from_uevent_file();
  char buf[kBufSize];
  for (;;) {
    pollfd p = {fd, POLLIN | POLLERR | POLLHUP, 0};
    // A timeout of -1 waits with no limit, so the thread wakes only for events, errors or signals.
    int rc = poll(&p, 1, -1);
    if (rc < 0) {
      if (errno == EINTR)
        continue;
      close(fd);
      return nullptr;
    }
    if (!p.revents)
      continue;
    // POLLERR is only logged; the loop still goes on to the hang-up and receive checks.
    if (p.revents & POLLERR)
      VANT_LOG(VANT_LOG_ERR, "POLLERR is err.\n");
    if (p.revents & POLLHUP) {
      VANT_LOG(VANT_LOG_ERR, "POLLHUP is hang up, close socket it.\n");
      close(fd);
      fd = open_until_done(port_id);
      VANT_LOG(VANT_LOG_INFO, "new netlink socket: %d\n", fd);
      continue;
    }
    if (!(p.revents & POLLIN))
      continue;
    // MSG_TRUNC makes recv report the full datagram length even when it exceeds the buffer, so a
    // result above kBufSize - 1 shows truncation, and the truncated message is dropped.
    ssize_t n = recv(fd, buf, kBufSize - 1, MSG_DONTWAIT | MSG_TRUNC);
    if (n > ssize_t(kBufSize - 1)) {
      VANT_LOG(VANT_LOG_ERR, "Error uevent datagram is truncated:\n");
      continue;
    }
    if (n == 0) {
      VANT_LOG(VANT_LOG_ERR, "Error recevied empty uevent msg. Ignoring msg:\n");
      // An empty message carries no state, so the file is read again to resynchronise.
      vant_linux_get_mhi_state_from_uevent_file();
      continue;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        continue;
      VANT_LOG(VANT_LOG_ERR, "uevent receive failed: %d\n", errno);
      close(fd);
      // The pause comes before the reopen, so a persistent receive error does not spin the thread.
      sleep(3);
      fd = open_until_done(port_id);
      vant_linux_get_mhi_state_from_uevent_file();
      continue;
    }
    // The last string gets its NUL so the parser's strnlen stops there; the length passed includes
    // that byte.
    buf[n] = '\0';
    vant_linux_parse_mhi_uevent(buf, size_t(n) + 1);
  }
}

}  // namespace

// Creates a kobject-uevent datagram socket with SO_RCVBUF requested as 1024 and binds it to
// port_id and multicast group 1. On any failure it closes the descriptor and returns -1.
int vant_linux_open_netlink_socket(uint32_t port_id)
{
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error creating uevent netlink socket:\n");
    return -1;
  }
  int size = 1024;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error setting netlink socket options: %d\n", errno);
    close(fd);
    return -1;
  }
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_pid = port_id;
  addr.nl_groups = 1;
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error binding netlink socket: %d\n", errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Takes the channel states from the sysfs uevent file. On an open or read failure, or an empty
// file, it returns without calling the parser, so the stored states and the pipe stay as they
// were.
void vant_linux_get_mhi_state_from_uevent_file(void)
{
  int fd = open(VANT_MHI_UEVENT_FILE, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error opening MHI uevent file: %d\n", errno);
    return;
  }
  char buf[kBufSize] = {};
  ssize_t n = read(fd, buf, kBufSize - 1);
  close(fd);
  if (n < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error reading MHI state from MHI uevent file: %d\n", errno);
    return;
  }
  if (n == 0) {
    VANT_LOG(VANT_LOG_ERR, "Error MHI uevent file is empty: \n");
    return;
  }
  buf[n] = '\0';
  vant_linux_parse_mhi_uevent(buf, size_t(n) + 1);
}

// Joins the NUL-separated strings into text, starts from the stored channel states, and overwrites
// a channel only when one of its keys appears after the first MHI_CHANNEL_STATE. It then stores
// both states and tries to open the pipe. Text without that marker stores the unchanged states and
// still retries the open.
void vant_linux_parse_mhi_uevent(const char *buf, size_t len)
{
  // The NUL-separated strings joined by blanks, at most 1023 characters.
  char text[kTextSize] = {};
  size_t out = 0;
  // For example, "A=1\0B=2\0" with len 8: i goes 0, 4, 8 and text becomes "A=1 B=2 ". An empty
  // string between two NULs adds no blank and advances i by one.
  for (size_t i = 0; i < len && out < kTextSize - 1;) {
    size_t n = strnlen(buf + i, len - i);
    // Clamps each copy so text never exceeds 1023 characters; once it is full the loop ends, and
    // later strings are lost.
    size_t take = n < kTextSize - 1 - out ? n : kTextSize - 1 - out;
    memcpy(text + out, buf + i, take);
    out += take;
    if (out < kTextSize - 1 && n)
      text[out++] = ' ';
    i += n + 1;
  }
  int32_t ch50 = 0, ch51 = 0;
  vant_gnss_get_mhi_states(&ch50, &ch51);
  if (const char *from = strstr(text, "MHI_CHANNEL_STATE")) {
    const struct {
      const char *key;
      int32_t *state;
      int32_t value;
    } rows[] = {{"MHI_CHANNEL_STATE_50=CONFIGURED", &ch50, 7},
                {"MHI_CHANNEL_STATE_50=CONNECTED", &ch50, 4},
                {"MHI_CHANNEL_STATE_50=DISCONNECTED", &ch50, 1},
                {"MHI_CHANNEL_STATE_51=CONFIGURED", &ch51, 8},
                {"MHI_CHANNEL_STATE_51=CONNECTED", &ch51, 5},
                {"MHI_CHANNEL_STATE_51=DISCONNECTED", &ch51, 2}};
    // The CONNECTED values 4 and 5 are the ones open_pipe_locked requires for channels 50 and 51.
    const int32_t *decided = nullptr;
    for (const auto &r : rows) {
      // The rows of each channel sit together, so decided skips that channel's later rows after
      // its first match. Text holding both CONFIGURED and CONNECTED for channel 50 therefore
      // yields 7. The '=' in each key keeps CONNECTED from matching inside DISCONNECTED.
      if (r.state == decided || !strstr(from, r.key))
        continue;
      *r.state = r.value;
      decided = r.state;  // the first match of each channel counts
      VANT_LOG(VANT_LOG_INFO, "%s\n", r.key);
    }
  }
  vant_gnss_set_mhi_states(ch50, ch51);
  vant_gnss_open_pipe_if_connected();
}

// Probes the link only while the mode is 2, and starts the detached monitor thread only when the
// mode is 1. It returns 0 in every case, even if the thread could not be created.
int vant_linux_pcie_gnss_dev_init(void)
{
  if (mhi_ctrl_mode.load() == 2) {
    if (access(VANT_MHI_CTRL, F_OK) == 0) {
      mhi_ctrl_mode.store(1);
      VANT_LOG(VANT_LOG_INFO, "mhi_ctrl detected. MBIM is over PCIe Interface:\n");
    } else if (errno == ENOENT) {
      mhi_ctrl_mode.store(0);
      VANT_LOG(VANT_LOG_INFO, "mhi_ctrl file does not exist. MBIM is over USB Interface: %d\n", 0);
    } else {
      mhi_ctrl_mode.store(0);
      VANT_LOG(VANT_LOG_ERR, "Error checking for mhi_ctrl file: %d\n", errno);
    }
  }
  if (mhi_ctrl_mode.load() != 1)
    return 0;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    VANT_LOG(VANT_LOG_ERR, "init thread attribute failed\n");
    return 0;
  }
  // A failed stack-size or detach setting is only logged; pthread_create still runs with whatever
  // the attributes hold.
  if (pthread_attr_setstacksize(&attr, 0x10000) != 0)
    VANT_LOG(VANT_LOG_ERR, "set stack size failed\n");
  if (pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0)
    VANT_LOG(VANT_LOG_ERR, "set setdetachstate failed\n");
  pthread_t t;
  int rc = pthread_create(&t, &attr, monitor_thread, nullptr);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Failed to spawn mhi_monitor thread:Bailing out.: %d\n", rc);
  pthread_attr_destroy(&attr);
  return 0;
}
