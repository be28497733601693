// IPv6 state of a network interface through the kernel's routing netlink: the gateway of the
// first IPv6 route through the interface, and the first global (not fe80) IPv6 address the
// kernel announces on it. Every call opens its own socket and closes it before returning.
#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>

enum {
  VANT_IPV6_GW_BUF_SIZE = 46,    // inet_ntop form with zero compression
  VANT_IPV6_ADDR_BUF_SIZE = 40,  // eight groups of four hex digits
  VANT_RTA_TABLE_SIZE = 30,      // attribute types 0 to 29 are kept
  VANT_ROUTE_DUMP_SEQ = 4657,
};

// Writes into gw (46 bytes) the gateway of the first IPv6 route that goes through ifname, or
// names no interface; an empty string when none does. 0 once the dump was requested and read
// (also when it failed on the way: logged); -1 when the socket cannot be opened or bound or the
// request cannot be sent.
int vant_get_ipv6_default_gw(const char *ifname, char *gw);

// Waits for the kernel to announce an IPv6 address on ifname and writes the first global one into
// addr (40 bytes) as "xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx". Gives up after 2 seconds without
// notifications; addr then holds the last link-local address seen, or is untouched. 0 when the
// wait has ended, 1 when it could not be set up.
int vant_check_global_ipv6_addr(const char *ifname, char *addr);

// recvmsg that tries again on EAGAIN and EINTR: bytes received, 0 at end of file, -1 on error.
ssize_t vant_rtnl_receive(int fd, struct msghdr *msg, int flags);

// Receives one whole datagram into a buffer of its size (*buf, to be freed by the caller) and
// the sender's address into *from. Its length; 0 or -1 as vant_rtnl_receive, -12 without memory.
ssize_t vant_rtnl_recvmsg(int fd, struct sockaddr_nl *from, uint8_t **buf);

// One route message: 0 with the gateway written into gw when it is an IPv6 route with a gateway
// through ifname (or through no named interface), else -1.
int vant_dump_route(const struct nlmsghdr *nh, const char *ifname, char *gw);

// What the walk of one datagram of the route dump decided.
enum vant_route_dump_step {
  VANT_ROUTE_DUMP_END = -1,   // done, reported an error or was interrupted: stop reading
  VANT_ROUTE_DUMP_MORE = 0,   // no gateway yet, the dump goes on
  VANT_ROUTE_DUMP_FOUND = 1,  // gateway written into gw
};
// Walks the messages of one datagram of len bytes received from netlink port sender_port
// (only the kernel's, port 0, are examined).
int vant_get_route_dump_response(const void *buf, int len, uint32_t sender_port, const char *ifname,
                                 char *gw);

// Clears tb[0..max] and points tb[type] at each attribute of type <= max in the len bytes from
// rta; a later attribute of a type replaces an earlier one; the walk ends at a malformed one.
void vant_rtnl_parse_rtattr(const struct rtattr **tb, int max, const struct rtattr *rta, int len);

// Waits (2 s per round) on epfd for input on the netlink socket sock and reads the address
// notifications for the interface ifindex until a global address is written into addr (40 bytes),
// a round passes without events, or the wait fails.
void vant_epoll_event_handle(int epfd, int sock, unsigned ifindex, char *addr);

// Reads datagrams from sock until a receive fails (its receive time-out ends a burst). 1 when a
// global address of ifindex was written into addr, else 0.
int vant_nl_netlink_handle(int sock, unsigned ifindex, char *addr);

// Walks the address notifications of one datagram: 1 when a global address of ifindex was
// written into addr; 0 otherwise (link-local addresses of ifindex are written all the same).
int vant_nl_parse_ifaddr(const void *buf, int len, unsigned ifindex, char *addr);
