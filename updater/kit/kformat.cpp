/*
 * Implements the typed Format. FormatArgs walks the format once, copying plain characters and
 * parsing each % spec into flags, width, precision and conversion. It takes the next argument only
 * when the argument's kind fits that conversion. Digits renders an unsigned value in base 10 or
 * 16. The template is instantiated at the end for char and wchar_t.
 */
#include "kformat.h"

namespace kit {

namespace {

template <class Ch>
std::basic_string<Ch> Digits(unsigned long long v, unsigned base, bool upper)
{
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::basic_string<Ch> out;
  // A do-while, so a value of 0 still yields "0".
  do {
    out.insert(out.begin(), static_cast<Ch>(set[v % base]));
    v /= base;
  } while (v);
  return out;
}

}  // namespace

template <class Ch>
std::basic_string<Ch> FormatArgs(const Ch *fmt, const std::vector<FormatArg<Ch>> &args)
{
  using Str = std::basic_string<Ch>;
  using Arg = FormatArg<Ch>;
  Str out;
  size_t next = 0;
  for (const Ch *p = fmt; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const Ch *start = p++;
    bool left = false, zero = false;
    // Flags may repeat in any order; when both are given, "-" wins in the padding below.
    for (; *p == '-' || *p == '0'; ++p)
      (*p == '-' ? left : zero) = true;
    size_t width = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      width = width * 10 + static_cast<size_t>(*p - '0');
    size_t precision = Str::npos;
    if (*p == '.') {
      precision = 0;
      for (++p; *p >= '0' && *p <= '9'; ++p)
        precision = precision * 10 + static_cast<size_t>(*p - '0');
    }
    const Ch conv = *p;
    // "%%" takes no argument.
    if (conv == '%') {
      out += '%';
      ++p;
      continue;
    }
    const Arg *arg = next < args.size() ? &args[next] : nullptr;
    bool fits = false;
    Str body, sign;
    switch (conv) {
      case 'd':
      case 'i':
        fits = arg && arg->kind != Arg::kText;
        if (fits) {
          bool neg = arg->kind == Arg::kSigned && arg->s < 0;
          // Negation is done in unsigned arithmetic, so even the most negative long long yields
          // its magnitude; e.g. -42 gives body "42" and sign "-".
          body = Digits<Ch>(neg ? 0ULL - static_cast<unsigned long long>(arg->s) : arg->u, 10, false);
          if (neg)
            sign = Str(1, '-');
        }
        break;
      case 'u':
      case 'x':
      case 'X':
        fits = arg && arg->kind != Arg::kText;
        if (fits) {
          // A negative signed value is cut to unsigned int width; e.g. -1 under %x gives ffffffff
          // where unsigned int is 32 bits.
          unsigned long long v = arg->kind == Arg::kSigned && arg->s < 0
                                     ? static_cast<unsigned long long>(static_cast<unsigned>(arg->s))
                                     : arg->u;
          body = Digits<Ch>(v, conv == 'u' ? 10 : 16, conv == 'X');
        }
        break;
      case 'c':
        fits = arg && arg->kind != Arg::kText;
        if (fits)
          body = Str(1, static_cast<Ch>(arg->u));
        break;
      case 's':
        fits = arg && arg->kind == Arg::kText;
        if (fits)
          body = arg->text.substr(0, precision);
        break;
      default:
        break;
    }
    // The spec from % through its conversion character is copied and next is not advanced, so the
    // same argument stays for the next spec; e.g. "%d %q %d" with 1, 2 gives "1 %q 2".
    if (!fits) {
      // At the end of the format *p is the terminator, which must not be stepped past.
      if (*p)
        ++p;
      out.append(start, p);
      continue;
    }
    ++p;
    ++next;
    size_t len = sign.size() + body.size();
    if (len >= width)
      out += sign + body;
    else if (left)
      out += sign + body + Str(width - len, ' ');
    else if (zero && conv != 's' && conv != 'c')
      out += sign + Str(width - len, '0') + body;
    else
      out += Str(width - len, ' ') + sign + body;
  }
  return out;
}

template std::string FormatArgs<char>(const char *, const std::vector<FormatArg<char>> &);
template std::wstring FormatArgs<wchar_t>(const wchar_t *, const std::vector<FormatArg<wchar_t>> &);

}  // namespace kit
