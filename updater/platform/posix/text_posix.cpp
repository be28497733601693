// On POSIX the ANSI code page is UTF-8 and wchar_t holds one Unicode scalar value.
#include <cstdint>

#include "platform_text.h"

namespace mfplat {

namespace {

// U+FFFD, put in place of each byte that cannot be decoded.
constexpr wchar_t kReplacement = 0xFFFD;

// Picks 1 to 4 bytes by range; callers pass only values up to 0x10FFFF outside surrogates. E.g.
// U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string &out, uint32_t c)
{
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::wstring Utf8ToWide(const std::string &text)
{
  std::wstring out;
  out.reserve(text.size());
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    // The lead byte sets how many continuation bytes follow: 0 for ASCII, 1 to 3 for multibyte
    // leads, -1 for a stray continuation byte or 0xF8 and up.
    const int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (more <= 0) {
      out += more == 0 ? static_cast<wchar_t>(b) : kReplacement;
      ++i;
      continue;
    }
    // 0x3F >> more keeps the payload bits of the lead: 5 for two-byte, 4 for three-byte, 3 for
    // four-byte sequences.
    uint32_t c = b & (0x3F >> more);
    // The whole sequence must lie inside the text, or it is bad.
    bool ok = i + static_cast<size_t>(more) < n;
    for (int k = 1; ok && k <= more; ++k) {
      ok = (s[i + static_cast<size_t>(k)] & 0xC0) == 0x80;
      c = (c << 6) | (s[i + static_cast<size_t>(k)] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and
    // surrogates.
    if (!ok || c < kMin[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += kReplacement;  // a bad sequence costs one byte, then decoding goes on
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<size_t>(more) + 1;
  }
  return out;
}

std::string WideToUtf8(const std::wstring &text)
{
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    uint32_t c = static_cast<uint32_t>(w);
    // Surrogates and values past 0x10FFFF have no UTF-8 form and become '?'.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      out += '?';
    else
      AppendUtf8(out, c);
  }
  return out;
}

// ANSI is UTF-8 here, so the ANSI conversions are the UTF-8 ones.
std::wstring AnsiToWide(const std::string &text) { return Utf8ToWide(text); }
std::string WideToAnsi(const std::wstring &text) { return WideToUtf8(text); }

}  // namespace mfplat
