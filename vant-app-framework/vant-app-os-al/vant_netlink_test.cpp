/*
 * Tests the netlink helpers in two ways. Byte-exact datagrams are assembled with message, route,
 * address, done and join, then fed to the parsers, checking the returned step, the string written
 * and the last log text. Separately, the real entry points run against loopback. In one test a
 * second thread adds and removes an address through its own netlink requests, so the kernel sends
 * genuine notifications. The fixture's log_ collects log output for each test.
 */
#include "vant_netlink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vant_test_log.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns 16 network-order bytes; a text that does not parse fails the test but still yields
// zeros.
Bytes in6(const char *text)
{
  Bytes b(16);
  EXPECT_EQ(inet_pton(AF_INET6, text, b.data()), 1) << text;
  return b;
}

// Host byte order, as the kernel writes integer attributes such as RTA_OIF.
Bytes u32(uint32_t v)
{
  Bytes b(4);
  memcpy(b.data(), &v, 4);
  return b;
}

struct Attr {
  uint16_t type;
  Bytes value;
};

// Appends n bytes and pads to 4, as every message and attribute is.
void append(Bytes &out, const void *p, size_t n)
{
  size_t at = out.size();
  // Rounds the end up to a multiple of 4. Example: at 16 with n 5 gives 21, grown to 24 with zero
  // padding.
  out.resize((at + n + 3) & ~size_t{3});
  if (n > 0)
    memcpy(&out[at], p, n);
}

// One netlink message: header, the fixed part of its family and its attributes.
Bytes message(uint16_t type, uint16_t flags, const Bytes &fixed, const std::vector<Attr> &attrs = {})
{
  // Header space is reserved first and filled last, once the total length is known.
  Bytes out(NLMSG_HDRLEN);
  append(out, fixed.data(), fixed.size());
  for (const Attr &a : attrs) {
    struct rtattr rta;
    // RTA_LENGTH is 4 plus the payload, without padding; append adds the padding after the value.
    rta.rta_len = static_cast<unsigned short>(RTA_LENGTH(a.value.size()));
    rta.rta_type = a.type;
    append(out, &rta, sizeof rta);
    append(out, a.value.data(), a.value.size());
  }
  struct nlmsghdr nh;
  memset(&nh, 0, sizeof nh);
  // The length includes the padding of the last attribute, as a kernel message does.
  nh.nlmsg_len = static_cast<uint32_t>(out.size());
  nh.nlmsg_type = type;
  nh.nlmsg_flags = flags;
  memcpy(out.data(), &nh, sizeof nh);
  return out;
}

Bytes route(uint8_t family, const std::vector<Attr> &attrs, uint16_t flags = NLM_F_MULTI)
{
  struct rtmsg rt;
  memset(&rt, 0, sizeof rt);
  rt.rtm_family = family;
  Bytes fixed(sizeof rt);
  memcpy(fixed.data(), &rt, sizeof rt);
  return message(RTM_NEWROUTE, flags, fixed, attrs);
}

Bytes address(uint32_t index, const std::vector<Attr> &attrs, uint16_t type = RTM_NEWADDR)
{
  struct ifaddrmsg ifa;
  memset(&ifa, 0, sizeof ifa);
  ifa.ifa_family = AF_INET6;
  ifa.ifa_prefixlen = 64;
  ifa.ifa_index = index;
  Bytes fixed(sizeof ifa);
  memcpy(fixed.data(), &ifa, sizeof ifa);
  return message(type, 0, fixed, attrs);
}

Bytes done()
{
  // A 4-byte payload makes the DONE message 20 bytes long, the length the route parser then logs.
  return message(NLMSG_DONE, NLM_F_MULTI, u32(0));
}

// Each part is padded to 4 so the next message starts aligned.
Bytes join(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes &p : parts)
    append(out, p.data(), p.size());
  return out;
}

class Netlink : public ::testing::Test {
 protected:
  vant_test_log log_;  // the diag line ends with the message as the unit wrote it
};

TEST_F(Netlink, RouteDumpDatagrams)
{
  // Loopback's index is needed because route cases compare RTA_OIF with it.
  const unsigned lo = if_nametoindex("lo");
  ASSERT_NE(lo, 0u);
  const Attr gw_a{RTA_GATEWAY, in6("2001:db8::1")};
  const Attr gw_b{RTA_GATEWAY, in6("fe80::2")};
  Bytes truncated = route(AF_INET6, {gw_a});
  // Cutting 4 bytes leaves nlmsg_len larger than the datagram, so msg_ok rejects the only message.
  truncated.resize(truncated.size() - 4);
  struct Case {
    const char *name;
    Bytes datagram;
    uint32_t sender;
    const char *ifname;
    int step;
    const char *gw;
    const char *log;
  } cases[] = {
      {"gateway through the interface", route(AF_INET6, {{RTA_OIF, u32(lo)}, gw_a}), 0, "lo",
       VANT_ROUTE_DUMP_FOUND, "2001:db8::1", "IPv6 gateway via 2001:db8::1\n"},
      {"gateway without interface", route(AF_INET6, {gw_a}), 0, "lo", VANT_ROUTE_DUMP_FOUND, "2001:db8::1", nullptr},
      {"other interface first", join({route(AF_INET6, {{RTA_OIF, u32(lo + 4242)}, gw_a}), route(AF_INET6, {gw_b})}),
       0, "lo", VANT_ROUTE_DUMP_FOUND, "fe80::2", nullptr},
      {"later attribute replaces", route(AF_INET6, {gw_a, gw_b}), 0, "lo", VANT_ROUTE_DUMP_FOUND, "fe80::2", nullptr},
      {"no gateway, then the end", join({route(AF_INET6, {{RTA_OIF, u32(lo)}}), done()}), 0, "lo",
       VANT_ROUTE_DUMP_END, "", "Wrong message length:20:-8:28\n"},
      {"no gateway, the dump goes on", route(AF_INET6, {{RTA_OIF, u32(lo)}}), 0, "lo", VANT_ROUTE_DUMP_MORE, "", nullptr},
      {"IPv4 route", join({route(AF_INET, {{RTA_GATEWAY, u32(0x0100000a)}}), done()}), 0, "lo",
       VANT_ROUTE_DUMP_END, "", nullptr},
      {"unknown interface", join({route(AF_INET6, {gw_a}), done()}), 0, "nosuch0", VANT_ROUTE_DUMP_END, "",
       "Can't map iface name(nosuch0) to index\n"},
      {"not from the kernel", route(AF_INET6, {gw_a}), 1234, "lo", VANT_ROUTE_DUMP_MORE, "", nullptr},
      {"netlink error", message(NLMSG_ERROR, 0, Bytes(20)), 0, "lo", VANT_ROUTE_DUMP_END, "",
       "netlink reported error\n"},
      {"interrupted", route(AF_INET6, {gw_a}, NLM_F_MULTI | NLM_F_DUMP_INTR), 0, "lo", VANT_ROUTE_DUMP_END, "",
       "Dump was interrupted\n"},
      {"gateway attribute too short", join({route(AF_INET6, {{RTA_GATEWAY, u32(1)}}), done()}), 0, "lo",
       VANT_ROUTE_DUMP_END, "", nullptr},
      {"message longer than the datagram", truncated, 0, "lo", VANT_ROUTE_DUMP_END, "", nullptr},
      {"reply in one part", route(AF_INET6, {}, 0), 0, "lo", VANT_ROUTE_DUMP_END, "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so a checked log suffix belongs to this case alone.
    log_.clear();
    // Starts empty; cases that find nothing expect it still empty.
    char gw[VANT_IPV6_GW_BUF_SIZE] = "";
    EXPECT_EQ(vant_get_route_dump_response(c.datagram.data(), static_cast<int>(c.datagram.size()), c.sender,
                                           c.ifname, gw),
              c.step);
    EXPECT_STREQ(gw, c.gw);
    // A null log entry means the case does not check logging.
    if (c.log) {
      EXPECT_TRUE(log_.has_suffix(c.log));
    }
  }
}

TEST_F(Netlink, AttributeTable)
{
  // RTA_OIF appears twice, so the later value 4 must win. Type 30 lies beyond max 29 and must be
  // dropped.
  Bytes msg = route(AF_INET6, {{RTA_OIF, u32(3)}, {29, u32(29)}, {30, u32(30)}, {RTA_OIF, u32(4)}});
  const auto *nh = reinterpret_cast<const struct nlmsghdr *>(msg.data());
  const struct rtattr *tb[VANT_RTA_TABLE_SIZE];
  // Filled with 0xff so the test can tell that untouched slots were cleared to null.
  memset(tb, 0xff, sizeof tb);
  int len = static_cast<int>(nh->nlmsg_len) - NLMSG_LENGTH(sizeof(struct rtmsg));
  vant_rtnl_parse_rtattr(tb, VANT_RTA_TABLE_SIZE - 1, RTM_RTA(NLMSG_DATA(nh)), len);
  uint32_t v;
  ASSERT_NE(tb[RTA_OIF], nullptr);
  memcpy(&v, RTA_DATA(tb[RTA_OIF]), 4);
  EXPECT_EQ(v, 4u);
  ASSERT_NE(tb[29], nullptr);
  for (int t : {0, 1, 5, 28})
    EXPECT_EQ(tb[t], nullptr) << t;

  // A length that runs past the rest ends the walk before that attribute.
  vant_rtnl_parse_rtattr(tb, VANT_RTA_TABLE_SIZE - 1, RTM_RTA(NLMSG_DATA(nh)), 7);
  // The first attribute is 8 bytes (4 of header, 4 of value), so 7 bytes hold no whole attribute
  // and nothing is kept.
  EXPECT_EQ(tb[RTA_OIF], nullptr);
}

TEST_F(Netlink, AddressNotificationDatagrams)
{
  const Attr global{IFA_ADDRESS, in6("2001:db8::1")};
  const Attr link_local{IFA_ADDRESS, in6("fe80::1")};
  Bytes truncated = address(7, {global});
  truncated.resize(truncated.size() - 4);
  // A 4-byte body makes nlmsg_len 20, below the 24 an address message needs, so the parser steps
  // over it.
  Bytes too_short = message(RTM_NEWADDR, 0, u32(7));
  const char *kGlobal = "2001:0db8:0000:0000:0000:0000:0000:0001";
  const char *kLinkLocal = "fe80:0000:0000:0000:0000:0000:0000:0001";
  struct Case {
    const char *name;
    Bytes datagram;
    int found;
    const char *addr;
  } cases[] = {
      {"global address", address(7, {global}), 1, kGlobal},
      {"link-local only", address(7, {link_local}), 0, kLinkLocal},
      {"link-local, then global", address(7, {link_local, global}), 1, kGlobal},
      {"other interface ends the datagram", join({address(8, {global}), address(7, {global})}), 0, "untouched"},
      {"end of dump first", join({done(), address(7, {global})}), 0, "untouched"},
      {"address too short", address(7, {{IFA_ADDRESS, u32(1)}}), 0, "untouched"},
      {"message too short is stepped over", join({too_short, address(7, {global})}), 1, kGlobal},
      {"removed address is stepped over", address(7, {global}, RTM_DELADDR), 0, "untouched"},
      {"message longer than the datagram", truncated, 0, "untouched"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The "untouched" marker shows cases where the parser never wrote addr.
    char addr[VANT_IPV6_ADDR_BUF_SIZE] = "untouched";
    EXPECT_EQ(vant_nl_parse_ifaddr(c.datagram.data(), static_cast<int>(c.datagram.size()), 7, addr), c.found);
    EXPECT_STREQ(addr, c.addr);
  }
}

// Adds (or removes) an IPv6 address on an interface of the sandbox's own network namespace.
int change_address(bool add, const char *text, unsigned index)
{
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0)
    return -errno;
  Bytes a = in6(text);
  Bytes req = address(index, {{IFA_LOCAL, a}, {IFA_ADDRESS, a}}, add ? RTM_NEWADDR : RTM_DELADDR);
  auto *nh = reinterpret_cast<struct nlmsghdr *>(req.data());
  // These flags replace the 0 set by address(). NLM_F_ACK makes the kernel answer with an
  // NLMSG_ERROR message whose error field is 0 or a negative errno.
  nh->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | (add ? NLM_F_CREATE | NLM_F_REPLACE : 0);
  int rc = -EIO;
  alignas(struct nlmsghdr) uint8_t ack[512];
  if (send(fd, req.data(), req.size(), 0) == static_cast<ssize_t>(req.size())) {
    ssize_t n = recv(fd, ack, sizeof ack, 0);
    const auto *r = reinterpret_cast<const struct nlmsghdr *>(ack);
    // rc stays -EIO unless a full acknowledgement arrived. Otherwise it is the kernel's code, 0 on
    // success.
    if (n >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(struct nlmsgerr))) && r->nlmsg_type == NLMSG_ERROR)
      rc = static_cast<const struct nlmsgerr *>(NLMSG_DATA(r))->error;
  }
  close(fd);
  return rc;
}

// Loopback carries no IPv6 route with a gateway: the dump is read and nothing matches.
TEST_F(Netlink, LoopbackHasNoGateway)
{
  // For both names the dump is requested and read, so the call returns 0 and gw ends empty rather
  // than "untouched".
  for (const char *ifname : {"lo", "nosuch0"}) {
    char gw[VANT_IPV6_GW_BUF_SIZE] = "untouched";
    EXPECT_EQ(vant_get_ipv6_default_gw(ifname, gw), 0) << ifname;
    EXPECT_STREQ(gw, "") << ifname;
  }
  EXPECT_TRUE(log_.has_suffix("Can't map iface name(nosuch0) to index\n"));
}

TEST_F(Netlink, AddressCheckSetUpFailures)
{
  char addr[VANT_IPV6_ADDR_BUF_SIZE] = "untouched";
  EXPECT_EQ(vant_check_global_ipv6_addr("nosuch0", addr), 1);
  EXPECT_TRUE(log_.has_suffix("if_nametoindex failed:nosuch0\n"));
  EXPECT_STREQ(addr, "untouched");

  // A wait that cannot happen ends instead of spinning.
  vant_epoll_event_handle(-1, -1, 1, addr);
  EXPECT_STREQ(addr, "untouched");
}

TEST_F(Netlink, AddressCheckTimesOutWithoutNotifications)
{
  char addr[VANT_IPV6_ADDR_BUF_SIZE] = "untouched";
  // Loopback gets no announcements here, so one 2-second round passes and addr stays as given.
  EXPECT_EQ(vant_check_global_ipv6_addr("lo", addr), 0);
  EXPECT_TRUE(log_.has_suffix("Timeout to wait for IPv6 event\n"));
  EXPECT_STREQ(addr, "untouched");
}

// The kernel announces a global address added to loopback; the check returns it. Another
// netlink socket of the process holds the port numbered after the process id meanwhile.
TEST_F(Netlink, AddressCheckSeesANewGlobalAddress)
{
  int holder = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  ASSERT_GE(holder, 0);
  struct sockaddr_nl own;
  memset(&own, 0, sizeof own);
  own.nl_family = AF_NETLINK;
  own.nl_pid = static_cast<uint32_t>(getpid());
  ASSERT_EQ(bind(holder, reinterpret_cast<struct sockaddr *>(&own), sizeof own), 0);

  const unsigned lo = if_nametoindex("lo");
  std::atomic<bool> stop{false};
  std::atomic<int> add_rc{0};
  // The check learns addresses only while it listens, so keep renewing the address until it returns.
  std::thread changer([&] {
    while (!stop) {
      change_address(false, "2001:db8::5", lo);
      int rc = change_address(true, "2001:db8::5", lo);
      // Keeps only a failed add; a failed delete is expected when the address is absent.
      if (rc != 0)
        add_rc = rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  char addr[VANT_IPV6_ADDR_BUF_SIZE] = "untouched";
  int rc = vant_check_global_ipv6_addr("lo", addr);
  stop = true;
  // Joined before any ASSERT, since returning early with a joinable std::thread would terminate
  // the process.
  changer.join();
  close(holder);
  // Leaves loopback without the test address whatever the outcome.
  change_address(false, "2001:db8::5", lo);

  ASSERT_EQ(add_rc.load(), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(addr, "2001:0db8:0000:0000:0000:0000:0000:0005");
  EXPECT_TRUE(log_.has_suffix("Get IPv6 address\n"));
}

}  // namespace
