// The W_DISABLE netlink listener: the driver's messages, with the software radio state, go to the
// modem. The thread waits on its socket and on a stop pipe, so that a restart or the daemon's exit
// ends it cleanly.
#include <fcntl.h>
#include <linux/netlink.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include "vant_log.h"
#include "vant_misc_pal.h"
#include "vant_thread_cmd.h"

namespace {

constexpr int kProtocol = 24;
// Size of the receive buffer; longer messages are cut to this size by recvmsg.
constexpr size_t kMsgMax = 512;
constexpr char kRadioState[] = "/data/mbimd/0/radio_state";

// Serialises thread creation and stopping. g_running tells stop whether a thread and a stop pipe
// exist.
std::mutex g_mu;
bool g_running = false;
pthread_t g_thread;
// The stop pipe. The thread watches the read end, and stop writes to the other end. Both ends are
// -1 when no thread runs.
int g_stop_pipe[2] = {-1, -1};

int open_socket()
{
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, kProtocol);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "socket error <%d : %s>.\n", errno, strerror(errno));
    return -1;
  }
  sockaddr_nl self{};
  self.nl_family = AF_NETLINK;
  self.nl_pid = static_cast<uint32_t>(getpid());
  // Joins multicast group 1 on this protocol, as well as receiving at the process's own port.
  self.nl_groups = 1;
  if (bind(fd, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0) {
    VANT_LOG(VANT_LOG_ERR, "bind error.\n");
    close(fd);
    return -1;
  }
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  // A bare header is sent to port 0. If it cannot be sent, the socket is closed and the thread
  // ends.
  nlmsghdr hello{};
  hello.nlmsg_len = sizeof hello;
  hello.nlmsg_pid = static_cast<uint32_t>(getpid());
  if (sendto(fd, &hello, sizeof hello, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0) {
    VANT_LOG(VANT_LOG_ERR, "send to failed <%d : %s>.\n", errno, strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

void *listen_thread(void *arg)
{
  // The stop pipe's read end arrives packed in the pointer value.
  int stop_fd = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  sigset_t all;
  // The full mask is applied during pselect only, so no signal handler runs in this thread while
  // it waits.
  sigfillset(&all);
  vant_thread_set_name("misc_netlink_listen");
  int fd = open_socket();
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "stop thread.\n");
    return nullptr;
  }
  for (;;) {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(fd, &rd);
    FD_SET(stop_fd, &rd);
    int n = pselect((fd > stop_fd ? fd : stop_fd) + 1, &rd, nullptr, nullptr, nullptr, &all);
    // The stop pipe is checked before the socket, so a stop request wins even when a message is
    // pending at the same time.
    if (n < 0 || FD_ISSET(stop_fd, &rd)) {
      if (n < 0)
        VANT_LOG(VANT_LOG_ERR, "pselect error\n");
      VANT_LOG(VANT_LOG_ERR, "stop thread.\n");
      break;
    }
    uint8_t buf[kMsgMax] = {0};
    sockaddr_nl from{};
    iovec iov = {buf, sizeof buf};
    msghdr mh{};
    mh.msg_name = &from;
    mh.msg_namelen = sizeof from;
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    // A failed recvmsg passes a negative len, which vant_netlink_handle_message rejects.
    ssize_t len = recvmsg(fd, &mh, 0);
    if (len >= 0 && mh.msg_namelen < sizeof from)
      from.nl_pid = UINT32_MAX;  // no netlink sender named: not the kernel
    vant_netlink_handle_message(&from, buf, len);
  }
  close(fd);
  return nullptr;
}

}  // namespace

int vant_netlink_handle_message(const sockaddr_nl *from, const uint8_t *buf, ssize_t len)
{
  // Anything no longer than a bare header, or a negative length, is ignored with 0.
  if (!from || !buf || len <= static_cast<ssize_t>(sizeof(nlmsghdr)))
    return 0;
  // Only the driver in the kernel (port 0) may switch the radio; a local process could send to
  // this socket too.
  if (from->nl_pid != 0) {
    VANT_LOG(VANT_LOG_ERR, "netlink message from port %u dropped: not the kernel\n", from->nl_pid);
    return 0;
  }
  if (static_cast<size_t>(len) < sizeof(nlmsghdr) + sizeof(vant_nl_wdisable_msg)) {
    VANT_LOG(VANT_LOG_ERR, "netlink message of %zd bytes dropped: too short\n", len);
    return 0;
  }
  vant_nl_wdisable_msg msg;
  // Copied rather than cast, so the payload's alignment in buf does not matter.
  memcpy(&msg, buf + sizeof(nlmsghdr), sizeof msg);
  if (msg.msg_id != ODM_MSG_ID_WDISABLE)
    return 0;
  // If the state file cannot be read, the radio is treated as on (1).
  int state = get_radio_state_info();
  if (state == -1) {
    VANT_LOG(VANT_LOG_ERR, "[get_radio_state_info] error set  on of sw!\n");
    state = 1;
  }
  // The radio_state in the driver's message is always replaced by the value from the state file.
  msg.radio_state = static_cast<uint8_t>(state);
  int rc = vant_w_disable_pal_handle(&msg);
  if (rc == -1)
    VANT_LOG(VANT_LOG_ERR, "[vant_w_disable_pal_handle] send msg error!\n");
  return rc;
}

int get_radio_state_info(void)
{
  int fd = open(kRadioState, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "[get_radio_state_info] open  error!\n");
    return -1;
  }
  uint8_t b[2] = {0, 0};
  ssize_t n = read(fd, b, sizeof b);
  close(fd);
  if (n <= 0) {
    VANT_LOG(VANT_LOG_ERR, "read error\n");
    return -1;
  }
  // Only the low nibble of the first byte is kept, so the text "1" (0x31) gives 1.
  return b[0] & 0x0f;
}

int vant_app_netlink_thread_stop(void)
{
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_running)
    return 0;
  char c = 1;
  // The byte wakes the thread's pselect. join then waits until the thread has closed its socket.
  if (write(g_stop_pipe[1], &c, 1) < 0)
    VANT_LOG(VANT_LOG_ERR, "stop pipe write failed\n");
  pthread_join(g_thread, nullptr);
  // The pipe is closed only after the join, so the thread never watches a closed descriptor.
  close(g_stop_pipe[0]);
  close(g_stop_pipe[1]);
  g_stop_pipe[0] = g_stop_pipe[1] = -1;
  g_running = false;
  return 0;
}

int vant_app_netlink_thread_create(void)
{
  // Stop runs before the lock is taken because it takes the same lock, and std::mutex cannot be
  // locked twice by one thread.
  vant_app_netlink_thread_stop();
  std::lock_guard<std::mutex> lock(g_mu);
  if (pipe2(g_stop_pipe, O_CLOEXEC) != 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_thread_create fail\n");
    return 201;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 64 KiB stack for the listener thread.
  pthread_attr_setstacksize(&attr, 0x10000);
  int rc = pthread_create(&g_thread, &attr, listen_thread,
                          reinterpret_cast<void *>(static_cast<intptr_t>(g_stop_pipe[0])));
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    close(g_stop_pipe[0]);
    close(g_stop_pipe[1]);
    g_stop_pipe[0] = g_stop_pipe[1] = -1;
    VANT_LOG(VANT_LOG_ERR, "vant_thread_create fail\n");
    return 201;
  }
  g_running = true;
  return 0;
}
