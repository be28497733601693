// Our own Format for both character widths: %d %i %u %x %X %c %s %% with the flags "-" and "0",
// a width and, for %s, a precision. Arguments are checked by type, not trusted to match the
// format, and wide text never passes through printf (mingw's wide %s means a narrow string).
// A conversion without a fitting argument, or an unknown one, is copied as it stands.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace kit {

template <class Ch>
struct FormatArg {
  enum Kind { kSigned, kUnsigned, kText, kChar } kind;
  long long s = 0;
  unsigned long long u = 0;
  std::basic_string<Ch> text;
};

template <class Ch, class T>
FormatArg<Ch> MakeFormatArg(const T &v)
{
  FormatArg<Ch> a{};
  if constexpr (std::is_same<T, Ch>::value) {
    a.kind = FormatArg<Ch>::kChar;
    a.u = static_cast<unsigned long long>(v);
  } else if constexpr (std::is_integral<T>::value && std::is_signed<T>::value) {
    a.kind = FormatArg<Ch>::kSigned;
    a.s = v;
    a.u = static_cast<unsigned long long>(v);
  } else if constexpr (std::is_integral<T>::value || std::is_enum<T>::value) {
    a.kind = FormatArg<Ch>::kUnsigned;
    a.u = static_cast<unsigned long long>(v);
    a.s = static_cast<long long>(a.u);
  } else {
    a.kind = FormatArg<Ch>::kText;
    a.text = std::basic_string<Ch>(v);
  }
  return a;
}

template <class Ch>
std::basic_string<Ch> FormatArgs(const Ch *fmt, const std::vector<FormatArg<Ch>> &args);

template <class Ch, class... A>
std::basic_string<Ch> Format(const Ch *fmt, const A &...args)
{
  return FormatArgs<Ch>(fmt, std::vector<FormatArg<Ch>>{MakeFormatArg<Ch>(args)...});
}

}  // namespace kit
