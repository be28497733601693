/*
 * Computes CRC-32 bit by bit with no table; 0u - (crc & 1u) is an all-ones mask when the low bit
 * is set, so the polynomial is XORed in without a branch.
 */
#include "crc32.h"

namespace kit {

uint32_t Crc32(const std::string &bytes)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace kit
