// How well two colours read on each other: the contrast ratio of their relative luminances, from
// 1 (the same) to 21 (black on white); 4.5 is the usual floor for text.
#pragma once

#include <cmath>
#include <cstdint>

namespace mftest {

// rgb: 0xRRGGBB (a kit colour's alpha byte is ignored).
inline double RelativeLuminance(uint32_t rgb)
{
  auto channel = [](uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

inline double ContrastRatio(uint32_t a, uint32_t b)
{
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

}  // namespace mftest
