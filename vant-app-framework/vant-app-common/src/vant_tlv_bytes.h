// Byte order helpers of the TLV form: big-endian fields, little-endian magics and doubles.
#pragma once

#include <cstdint>

// Writes the low 16 bits big-endian, so 0x1234 becomes 12 34. Higher bits are dropped, so callers
// check lengths first.
inline void vant_tlv_put_u16(uint8_t *p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void vant_tlv_put_u32(uint8_t *p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Least significant byte first: the object magic 0xBB2211AA goes out as AA 11 22 BB.
inline void vant_tlv_put_u32_le(uint8_t *p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The inverse of vant_tlv_put_u16; two bytes must be readable at p.
inline uint32_t vant_tlv_get_u16(const uint8_t *p)
{
  return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

// Reads four bytes, most significant first.
inline uint32_t vant_tlv_get_u32(const uint8_t *p)
{
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The inverse of vant_tlv_put_u32_le: it reads AA 11 22 BB back as 0xBB2211AA.
inline uint32_t vant_tlv_get_u32_le(const uint8_t *p)
{
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[1]) << 8 | p[0];
}
