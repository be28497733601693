/*
 * Formats IPv4 and IPv6 addresses as text and checks text for address or netmask syntax. The
 * formatters check the size with size_ok, which logs when the buffer is too small. The netmask
 * check first requires a valid IPv4 address, then re-reads the four octets into one 32-bit value.
 */
#include "vant_ip_addr.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "vant_hex.h"
#include "vant_log.h"

namespace {

bool size_ok(unsigned size, int need)
{
  if (size >= static_cast<unsigned>(need))
    return true;
  // The size is compared against INET_ADDRSTRLEN (16) or INET6_ADDRSTRLEN (46).
  VANT_LOG(VANT_LOG_ERR, "ipStr size is %d; must be at least %i\n", static_cast<int>(size), need);
  return false;
}

}  // namespace

int ConvertIPv4ArrayToStr(const uint8_t *addr, char *str, unsigned size)
{
  if (!addr || !str || !size_ok(size, INET_ADDRSTRLEN))
    return -1;
  memset(str, 0, size);
  snprintf(str, size, "%u.%u.%u.%u", addr[0], addr[1], addr[2], addr[3]);
  return 0;
}

int ConvertIPv4NumToStr(uint32_t addr, char *str, unsigned size)
{
  if (!str || !size_ok(size, INET_ADDRSTRLEN))
    return -1;
  struct in_addr a;
  a.s_addr = htonl(addr);
  if (!inet_ntop(AF_INET, &a, str, size)) {
    VANT_LOG(VANT_LOG_ERR, "Error converting %X to IP string\n", addr);
    return -1;
  }
  return 0;
}

int ConvertIPv6NumToStr(const uint8_t *addr, char *str, unsigned size)
{
  if (!addr || !str || !size_ok(size, INET6_ADDRSTRLEN))
    return -1;
  memset(str, 0, size);
  if (!inet_ntop(AF_INET6, addr, str, size)) {
    // The raw bytes are written out as hex only so that the log line can show the address.
    vant_bin_to_hexstr(addr, 16, str, size);
    VANT_LOG(VANT_LOG_ERR, "Error converting %s to IP string\n", str);
    return -1;
  }
  return 0;
}

int vant_is_ipv4_addr(const char *str)
{
  struct in_addr a;
  return (str && *str && inet_pton(AF_INET, str, &a) == 1) ? 1 : 0;
}

int vant_is_ipv6_addr(const char *str)
{
  struct in6_addr a;
  return (str && *str && inet_pton(AF_INET6, str, &a) == 1) ? 1 : 0;
}

int vant_is_ipv4_netmask(const char *str)
{
  if (!vant_is_ipv4_addr(str))
    return 0;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (sscanf(str, "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
    return 0;
  // inet_pton has already limited each octet to 0-255, so the shifts stay within 32 bits.
  uint32_t v = (a << 24) | (b << 16) | (c << 8) | d;
  // Above the lowest set bit, -v equals ~v; so they share a bit only where v has a hole above
  // its lowest set bit.
  return (~v & (0u - v)) == 0 ? 1 : 0;
}
