/*
 * Tests address formatting, including the widest dotted quad and IPv6 zero compression. It also
 * tests that a buffer one byte short is refused and logged, and, in a single table, the IPv4, IPv6
 * and netmask checks over the same texts.
 */
#include "vant_ip_addr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vant_test_log.h"

namespace {

TEST(IpAddrTest, IPv4Text)
{
  const uint8_t bytes[] = {10, 0, 0, 1};
  char out[16];
  EXPECT_EQ(ConvertIPv4ArrayToStr(bytes, out, 16), 0);
  EXPECT_STREQ(out, "10.0.0.1");
  const uint8_t widest[] = {255, 255, 255, 255};
  EXPECT_EQ(ConvertIPv4ArrayToStr(widest, out, 16), 0);
  EXPECT_STREQ(out, "255.255.255.255");

  EXPECT_EQ(ConvertIPv4NumToStr(0xC0A80001u, out, 16), 0);
  EXPECT_STREQ(out, "192.168.0.1");

  vant_test_log log;
  EXPECT_EQ(ConvertIPv4ArrayToStr(bytes, out, 15), -1);
  EXPECT_TRUE(log.has("ipStr size is 15; must be at least 16\n")) << log.all();
  log.clear();
  EXPECT_EQ(ConvertIPv4NumToStr(1, out, 15), -1);
  EXPECT_TRUE(log.has("ipStr size is 15; must be at least 16\n")) << log.all();
}

TEST(IpAddrTest, IPv6Text)
{
  // The bytes left unset are zero, so zero compression gives "2001:db8::1".
  uint8_t addr[16] = {0x20, 0x01, 0x0d, 0xb8};
  addr[15] = 1;
  char out[46];
  EXPECT_EQ(ConvertIPv6NumToStr(addr, out, sizeof out), 0);
  EXPECT_STREQ(out, "2001:db8::1");

  vant_test_log log;
  EXPECT_EQ(ConvertIPv6NumToStr(addr, out, 45), -1);
  EXPECT_TRUE(log.has("ipStr size is 45; must be at least 46\n")) << log.all();
}

TEST(IpAddrTest, SyntaxChecks)
{
  struct Case {
    const char *text;
    int v4;
    int v6;
    int mask;
  } cases[] = {
      {"192.168.1.1", 1, 0, 0},     {"256.1.1.1", 0, 0, 0},     {"1.2.3", 0, 0, 0},
      {"", 0, 0, 0},                {nullptr, 0, 0, 0},         {"255.255.255.0", 1, 0, 1},
      {"0.0.0.0", 1, 0, 1},         {"255.255.255.255", 1, 0, 1}, {"255.0.255.0", 1, 0, 0},
      {"255.255.255.1", 1, 0, 0},   {"128.0.0.0", 1, 0, 1},     {"0.0.0.255", 1, 0, 0},
      {"::1", 0, 1, 0},             {"fe80::1:2", 0, 1, 0},     {"2001:db8::1::2", 0, 0, 0},
      {" 1.2.3.4", 0, 0, 0},
  };
  for (const Case &c : cases) {
    const char *name = c.text ? c.text : "(null)";
    EXPECT_EQ(vant_is_ipv4_addr(c.text), c.v4) << name;
    EXPECT_EQ(vant_is_ipv6_addr(c.text), c.v6) << name;
    EXPECT_EQ(vant_is_ipv4_netmask(c.text), c.mask) << name;
  }
}

}  // namespace
