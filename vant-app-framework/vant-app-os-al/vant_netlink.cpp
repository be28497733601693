/*
 * Reads IPv6 state of an interface through NETLINK_ROUTE sockets, in two independent paths. For
 * the gateway, a socket bound to a kernel-chosen port sends one dump request for IPv6 routes. Each
 * reply datagram is then received whole, walked message by message, and its attributes are indexed
 * into a table until a route with a gateway through the interface turns up. For the address, a
 * socket joined to the IPv6 address and prefix groups is watched with epoll. Each burst of
 * notifications is drained until a receive times out, and the first address whose text does not
 * start with fe80 is formatted. Both paths skip datagrams whose sender port is not 0, and each
 * entry point closes every descriptor it opened.
 */
#include "vant_netlink.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_log.h"

namespace {

constexpr int kRouteMsgLen = NLMSG_LENGTH(sizeof(struct rtmsg));   // 28
// Netlink header plus ifaddrmsg; address notifications shorter than this are stepped over.
constexpr int kAddrMsgLen = NLMSG_LENGTH(sizeof(struct ifaddrmsg));  // 24
// Bytes of an IPv6 address; shorter gateway or address attributes are rejected.
constexpr int kIn6Len = 16;
constexpr int kMaxEvents = 32;
// Length of one epoll round; a round with no events ends the address wait.
constexpr int kWaitMs = 2000;
// Each address notification datagram is read into at most this many bytes.
constexpr int kRxBufSize = 4096;

// A message fits when its stated length is at least a header and no more than what is left.
bool msg_ok(const struct nlmsghdr *nh, int len)
{
  // Both checks are needed: len guards reading the header at all, and nlmsg_len guards the body.
  // Example: 20 bytes left and nlmsg_len 28 fails, which ends the caller's walk.
  return len >= static_cast<int>(sizeof *nh) && nh->nlmsg_len >= sizeof *nh &&
         nh->nlmsg_len <= static_cast<uint32_t>(len);
}

// Steps over a message (its length rounded up to 4); len becomes what is left.
const struct nlmsghdr *msg_next(const struct nlmsghdr *nh, int &len)
{
  // Example: 60 bytes left and nlmsg_len 26 gives step 28, so 32 bytes remain. When step reaches
  // len, len becomes 0 and the next msg_ok fails, ending the loop.
  int step = static_cast<int>(NLMSG_ALIGN(nh->nlmsg_len));
  if (step >= len) {
    len = 0;
    return nh;
  }
  len -= step;
  return reinterpret_cast<const struct nlmsghdr *>(reinterpret_cast<const uint8_t *>(nh) + step);
}

int open_route_socket()
{
  // Returns -1, already logged, on failure. Close-on-exec keeps the socket out of spawned
  // commands.
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0)
    VANT_LOG(VANT_LOG_ERR, "couldn't open NETLINK_ROUTE socket:%d\n", errno);
  return fd;
}

int bind_netlink(int fd, uint32_t groups)
{
  // Port 0: the kernel picks a free one. A fixed port (the process id) is taken by the first
  // netlink socket of the process, so a second check would fail to bind.
  struct sockaddr_nl addr;
  memset(&addr, 0, sizeof addr);
  addr.nl_family = AF_NETLINK;
  addr.nl_pid = 0;
  // groups is a bitmask of multicast groups to join; 0 joins none and only receives replies
  // addressed to this port.
  addr.nl_groups = groups;
  if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) < 0) {
    VANT_LOG(VANT_LOG_ERR, "couldn't bind:%d\n", errno);
    return -1;
  }
  return 0;
}

// Builds one RTM_GETROUTE dump request for IPv6, 16 bytes of header and 12 of rtmsg. It is sent to
// the kernel, whose address is all zero but the family. Returns 0 only when all 28 bytes went out;
// EINTR is retried.
int send_route_dump_request(int fd)
{
  struct {
    struct nlmsghdr nh;
    struct rtmsg rt;
  } req;
  static_assert(sizeof req == 28, "route dump request is 28 bytes");
  memset(&req, 0, sizeof req);
  req.nh.nlmsg_len = kRouteMsgLen;
  req.nh.nlmsg_type = RTM_GETROUTE;
  req.nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  req.nh.nlmsg_seq = VANT_ROUTE_DUMP_SEQ;
  req.nh.nlmsg_pid = 0;
  req.rt.rtm_family = AF_INET6;
  req.rt.rtm_flags = RTM_F_CLONED;

  struct sockaddr_nl kernel;
  memset(&kernel, 0, sizeof kernel);
  kernel.nl_family = AF_NETLINK;
  ssize_t n;
  do {
    n = sendto(fd, &req, sizeof req, 0, reinterpret_cast<struct sockaddr *>(&kernel), sizeof kernel);
  } while (n < 0 && errno == EINTR);
  // A short send counts as failure, since the kernel could not parse a partial request.
  return n == static_cast<ssize_t>(sizeof req) ? 0 : -1;
}

}  // namespace

ssize_t vant_rtnl_receive(int fd, struct msghdr *msg, int flags)
{
  for (;;) {
    ssize_t n = recvmsg(fd, msg, flags);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR)
        continue;
      VANT_LOG(VANT_LOG_ERR, "Can't receive from socket:%d\n", errno);
      return -1;
    }
    // recvmsg returns 0 only when the peer closed, which is passed through as 0.
    if (n == 0) {
      VANT_LOG(VANT_LOG_ERR, "EOF in the link\n");
      return 0;
    }
    return n;
  }
}

ssize_t vant_rtnl_recvmsg(int fd, struct sockaddr_nl *from, uint8_t **buf)
{
  *buf = nullptr;
  struct iovec iov = {nullptr, 0};
  struct msghdr msg;
  memset(&msg, 0, sizeof msg);
  msg.msg_name = from;
  msg.msg_namelen = sizeof *from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;

  // First pass: with an empty buffer, MSG_PEEK leaves the datagram queued and MSG_TRUNC makes
  // recvmsg report its full length. That length sizes the allocation exactly.
  ssize_t len = vant_rtnl_receive(fd, &msg, MSG_PEEK | MSG_TRUNC);
  if (len <= 0)
    return len;
  auto *p = static_cast<uint8_t *>(malloc(static_cast<size_t>(len)));
  if (!p) {
    VANT_LOG(VANT_LOG_ERR, "VANT_MALLOC failed\n");
    return -ENOMEM;
  }
  iov.iov_base = p;
  iov.iov_len = static_cast<size_t>(len);
  // The peek overwrote msg_namelen with the real address length, so it is reset before the second
  // receive.
  msg.msg_namelen = sizeof *from;
  // Second pass consumes the datagram; the peeked length is exactly the buffer size.
  len = vant_rtnl_receive(fd, &msg, 0);
  if (len <= 0) {
    free(p);
    return len;
  }
  *buf = p;
  return len;
}

void vant_rtnl_parse_rtattr(const struct rtattr **tb, int max, const struct rtattr *rta, int len)
{
  // tb must have max + 1 entries; clearing them lets callers treat a null slot as an absent
  // attribute.
  memset(tb, 0, sizeof(*tb) * static_cast<size_t>(max + 1));
  while (RTA_OK(rta, len)) {
    // Types above max are dropped, so attribute 30 never reaches a 30-entry table.
    if (rta->rta_type <= max)
      tb[rta->rta_type] = rta;
    rta = RTA_NEXT(rta, len);
  }
}

int vant_dump_route(const struct nlmsghdr *nh, const char *ifname, char *gw)
{
  // Attributes start after the 28-byte header and rtmsg. An NLMSG_DONE of 20 bytes gives -8, which
  // is logged as "Wrong message length:20:-8:28" and returns -1.
  int attr_len = static_cast<int>(nh->nlmsg_len) - kRouteMsgLen;
  if (attr_len < 0) {
    VANT_LOG(VANT_LOG_ERR, "Wrong message length:%d:%d:%ld\n", static_cast<int>(nh->nlmsg_len), attr_len,
             static_cast<long>(kRouteMsgLen));
    return -1;
  }
  // The name is looked up again for every message. An unknown or null name therefore fails each
  // route of the dump.
  unsigned ifindex = ifname ? if_nametoindex(ifname) : 0;
  if (ifindex == 0) {
    VANT_LOG(VANT_LOG_ERR, "Can't map iface name(%s) to index\n", ifname ? ifname : "");
    return -1;
  }
  const auto *rt = static_cast<const struct rtmsg *>(NLMSG_DATA(nh));
  const struct rtattr *tb[VANT_RTA_TABLE_SIZE];
  vant_rtnl_parse_rtattr(tb, VANT_RTA_TABLE_SIZE - 1, RTM_RTA(rt), attr_len);
  if (rt->rtm_family != AF_INET6)
    return -1;
  // A route without RTA_OIF is accepted whatever the interface; only a stated index must match.
  if (tb[RTA_OIF]) {
    // A shorter attribute than its type needs is no interface index at all.
    uint32_t oif;
    if (RTA_PAYLOAD(tb[RTA_OIF]) < sizeof oif)
      return -1;
    memcpy(&oif, RTA_DATA(tb[RTA_OIF]), sizeof oif);
    if (oif != ifindex)
      return -1;
  }
  // The gateway must carry a full 16-byte address; a 4-byte IPv4 value is rejected here.
  if (!tb[RTA_GATEWAY] || RTA_PAYLOAD(tb[RTA_GATEWAY]) < kIn6Len)
    return -1;
  // Writes the compressed text form, for example "2001:db8::1", into a caller buffer of
  // VANT_IPV6_GW_BUF_SIZE bytes.
  if (!inet_ntop(AF_INET6, RTA_DATA(tb[RTA_GATEWAY]), gw, VANT_IPV6_GW_BUF_SIZE))
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "IPv6 gateway via %s\n", gw);
  return 0;
}

int vant_get_route_dump_response(const void *buf, int len, uint32_t sender_port, const char *ifname,
                                 char *gw)
{
  // Anyone may send to our port; routes come from the kernel only.
  if (sender_port != 0)
    return VANT_ROUTE_DUMP_MORE;
  bool multipart = false;
  // Stops at the first message that does not fit. A datagram whose first message is cut short ends
  // with no message examined.
  for (auto *nh = static_cast<const struct nlmsghdr *>(buf); msg_ok(nh, len); nh = msg_next(nh, len)) {
    if (nh->nlmsg_flags & NLM_F_DUMP_INTR) {
      VANT_LOG(VANT_LOG_ERR, "Dump was interrupted\n");
      return VANT_ROUTE_DUMP_END;
    }
    if (nh->nlmsg_type == NLMSG_ERROR) {
      VANT_LOG(VANT_LOG_ERR, "netlink reported error\n");
      return VANT_ROUTE_DUMP_END;
    }
    // Every message passes through vant_dump_route, NLMSG_DONE included. The DONE check comes
    // after it, and DONE always fails there on its 20-byte length.
    if (vant_dump_route(nh, ifname, gw) == 0)
      return VANT_ROUTE_DUMP_FOUND;
    if (nh->nlmsg_type == NLMSG_DONE)
      return VANT_ROUTE_DUMP_END;
    // Remembers whether any message of the datagram was part of a multipart reply.
    multipart = multipart || (nh->nlmsg_flags & NLM_F_MULTI);
  }
  // A reply that is not in several parts ends with its datagram.
  return multipart ? VANT_ROUTE_DUMP_MORE : VANT_ROUTE_DUMP_END;
}

int vant_get_ipv6_default_gw(const char *ifname, char *gw)
{
  if (!gw)
    return -1;
  int fd = open_route_socket();
  if (fd < 0)
    return -1;
  if (bind_netlink(fd, 0) < 0) {
    close(fd);
    return -1;
  }
  if (send_route_dump_request(fd) < 0) {
    VANT_LOG(VANT_LOG_ERR, "Failed to perfom request\n");
    close(fd);
    return -1;
  }
  // gw is cleared only once the request went out. On the earlier failures it is left as the caller
  // had it.
  gw[0] = '\0';

  // The dump may span several datagrams; a route in any of them counts.
  for (;;) {
    struct sockaddr_nl from;
    memset(&from, 0, sizeof from);
    uint8_t *buf = nullptr;
    ssize_t len = vant_rtnl_recvmsg(fd, &from, &buf);
    VANT_LOG(VANT_LOG_DEBUG, "Dump IPv6 default gateway:%d\n", static_cast<int>(len));
    // Covers end of file, receive errors and -ENOMEM alike. The function still returns 0, with gw
    // possibly empty.
    if (len <= 0)
      break;
    // from.nl_pid is the sender's port; kernel replies carry 0.
    int step = vant_get_route_dump_response(buf, static_cast<int>(len), from.nl_pid, ifname, gw);
    free(buf);
    // FOUND and END both stop reading; only MORE asks for the next datagram.
    if (step != VANT_ROUTE_DUMP_MORE)
      break;
  }
  close(fd);
  return 0;
}

int vant_nl_parse_ifaddr(const void *buf, int len, unsigned ifindex, char *addr)
{
  for (auto *nh = static_cast<const struct nlmsghdr *>(buf); msg_ok(nh, len); nh = msg_next(nh, len)) {
    if (nh->nlmsg_type == NLMSG_DONE)
      return 0;
    // Anything but an address addition, such as RTM_DELADDR or a message too short for ifaddrmsg,
    // is stepped over.
    if (nh->nlmsg_type != RTM_NEWADDR || static_cast<int>(nh->nlmsg_len) < kAddrMsgLen)
      continue;
    const auto *ifa = static_cast<const struct ifaddrmsg *>(NLMSG_DATA(nh));
    // The first address of another interface ends the whole datagram with 0, even if later
    // messages concern ifindex.
    if (ifa->ifa_index != ifindex)
      return 0;
    int attr_len = static_cast<int>(nh->nlmsg_len) - kAddrMsgLen;
    for (auto *rta = IFA_RTA(ifa); RTA_OK(rta, attr_len); rta = RTA_NEXT(rta, attr_len)) {
      if (rta->rta_type != IFA_ADDRESS || RTA_PAYLOAD(rta) < kIn6Len)
        continue;
      const auto *a = static_cast<const unsigned char *>(RTA_DATA(rta));
      // Every byte becomes two lowercase hex digits, 39 characters plus NUL. Example: 2001:db8::1
      // becomes "2001:0db8:0000:0000:0000:0000:0000:0001".
      snprintf(addr, VANT_IPV6_ADDR_BUF_SIZE,
               "%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x", a[0], a[1],
               a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
      // Only the first four characters are compared, case-insensitively. A link-local address
      // stays written in addr while the walk goes on.
      if (strncasecmp(addr, "FE80", 4) != 0) {
        VANT_LOG(VANT_LOG_DEBUG, "Return IPv6 addr:%s scope:%d\n", addr, ifa->ifa_scope);
        return 1;
      }
    }
  }
  return 0;
}

int vant_nl_netlink_handle(int sock, unsigned ifindex, char *addr)
{
  // Aligned so the start of the buffer can be read as a netlink header.
  alignas(struct nlmsghdr) uint8_t buf[kRxBufSize];
  for (;;) {
    struct sockaddr_nl from;
    memset(&from, 0, sizeof from);
    struct iovec iov = {buf, sizeof buf};
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // This read blocks for at most the 1-second receive time-out set by
    // vant_check_global_ipv6_addr. A quiet burst therefore ends in a failed read, which returns 0.
    ssize_t len = recvmsg(sock, &msg, 0);
    if (len < 0 && errno == EINTR)
      continue;
    if (len <= 0)
      return 0;
    VANT_LOG(VANT_LOG_DEBUG, "rx len:%d \n", static_cast<int>(len));
    // Address notifications come from the kernel only; another process could send to our port.
    if (from.nl_pid != 0)
      continue;
    if (vant_nl_parse_ifaddr(buf, static_cast<int>(len), ifindex, addr) == 1)
      return 1;
  }
}

void vant_epoll_event_handle(int epfd, int sock, unsigned ifindex, char *addr)
{
  struct epoll_event events[kMaxEvents];
  for (;;) {
    // The socket is edge-triggered, so it is reported once per new arrival. That is why
    // vant_nl_netlink_handle drains until a read times out rather than reading once.
    int n = epoll_wait(epfd, events, kMaxEvents, kWaitMs);
    // A 2-second round without any event ends the wait; addr keeps whatever was written so far.
    if (n == 0) {
      VANT_LOG(VANT_LOG_ERR, "Timeout to wait for IPv6 event\n");
      return;
    }
    VANT_LOG(VANT_LOG_DEBUG, "Process fd count:%d\n", n);
    if (n < 0) {
      // Only an interrupted wait is worth another round; a bad descriptor would spin for ever.
      if (errno == EINTR)
        continue;
      VANT_LOG(VANT_LOG_ERR, "epoll wait failure:%d\n", errno);
      return;
    }
    for (int i = 0; i < n; i++) {
      // Only input on the netlink socket is handled; other descriptors or event kinds are ignored.
      if (events[i].data.fd != sock || !(events[i].events & EPOLLIN))
        continue;
      if (vant_nl_netlink_handle(sock, ifindex, addr) == 1) {
        VANT_LOG(VANT_LOG_DEBUG, "Get IPv6 address\n");
        return;
      }
    }
  }
}

int vant_check_global_ipv6_addr(const char *ifname, char *addr)
{
  // Set-up failures return 1 and leave addr untouched.
  if (!ifname || !addr) {
    VANT_LOG(VANT_LOG_ERR, "if_nametoindex failed:%s\n", ifname ? ifname : "");
    return 1;
  }
  unsigned ifindex = if_nametoindex(ifname);
  if (ifindex == 0) {
    VANT_LOG(VANT_LOG_ERR, "if_nametoindex failed:%s\n", ifname);
    return 1;
  }
  int epfd = epoll_create1(EPOLL_CLOEXEC);
  if (epfd < 0) {
    VANT_LOG(VANT_LOG_ERR, "epoll create failure:%d\n", errno);
    return 1;
  }
  int sock = open_route_socket();
  if (sock < 0) {
    close(epfd);
    return 1;
  }
  // One second bounds each read of a burst in vant_nl_netlink_handle.
  struct timeval timeout = {1, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // Joins the IPv6 address and prefix groups, so the kernel announces address changes to this
  // socket.
  if (bind_netlink(sock, RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_PREFIX) < 0) {
    close(sock);
    close(epfd);
    return 1;
  }
  struct epoll_event ev;
  memset(&ev, 0, sizeof ev);
  // Edge-triggered; pairs with the drain-until-timeout reading of each burst.
  ev.events = EPOLLIN | EPOLLET;
  ev.data.fd = sock;
  if (epoll_ctl(epfd, EPOLL_CTL_ADD, sock, &ev) < 0) {
    VANT_LOG(VANT_LOG_ERR, "epoll add sock_fd error\n");
    close(sock);
    close(epfd);
    return 1;
  }
  // Returns 0 once waiting ends, whether or not a global address was found.
  vant_epoll_event_handle(epfd, sock, ifindex, addr);
  close(sock);
  close(epfd);
  return 0;
}
