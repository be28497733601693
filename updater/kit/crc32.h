// The CRC-32 of zip and PNG files (IEEE polynomial, reflected, initial and final value all ones).
#pragma once

#include <cstdint>
#include <string>

namespace kit {

uint32_t Crc32(const std::string &bytes);

}  // namespace kit
