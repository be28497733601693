// The check value stored with every data-manager item. Databases in service carry values
// computed exactly this way, so it must not change.
#pragma once

#include <cstdint>

// CRC-32, polynomial 0x04C11DB7, most significant bit first, no reflection, no final XOR, the
// register starting at seed. Covers bits / 8 whole bytes, then the bits % 8 most significant bits
// of the next byte. Absent data gives 0xFFFFFFFF.
//
// The store passes the value's byte count (modulo 65536) as the bit count, so a value of L bytes
// is checked over its first L / 8 bytes and L % 8 bits of the next: "abc" gives 0x0D4326D9.
uint32_t vant_dm_crc32_calc(const void *data, uint16_t bits, uint32_t seed);
