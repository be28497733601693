/*
 * Computes the MSB-first CRC-32 with a table built at compile time for whole bytes, then feeds any
 * trailing bits through the register one at a time without the table.
 */
#include "vant_dm_crc.h"

#include <array>

namespace {

constexpr uint32_t kPoly = 0x04C11DB7;

constexpr std::array<uint32_t, 256> make_table()
{
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t reg = i << 24;
    for (int b = 0; b < 8; b++)
      reg = (reg & 0x80000000u) ? (reg << 1) ^ kPoly : reg << 1;
    t[i] = reg;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = make_table();

}  // namespace

uint32_t vant_dm_crc32_calc(const void *data, uint16_t bits, uint32_t seed)
{
  if (!data)
    return 0xFFFFFFFFu;
  const auto *p = static_cast<const unsigned char *>(data);
  uint32_t reg = seed;
  for (unsigned i = 0; i < bits / 8u; i++)
    reg = kTable[(p[i] ^ (reg >> 24)) & 0xFFu] ^ (reg << 8);
  unsigned rest = bits % 8u;
  if (rest) {
    // The partial byte goes to the top of a word so its high bits meet the register's top bit
    // first; with bits 3, the top three bits of p[0] are taken.
    uint32_t work = static_cast<uint32_t>(p[bits / 8u]) << 24;
    for (unsigned b = 0; b < rest; b++) {
      reg = ((reg ^ work) & 0x80000000u) ? (reg << 1) ^ kPoly : reg << 1;
      work <<= 1;
    }
  }
  return reg;
}
