// Our string types in the shapes the engine uses: CStringW (wide, also CString), CStringA
// (narrow, bytes in the ANSI code page) and CStringArray. They are standard strings with the few
// named operations the engine calls; positions are ints and -1 means "not found".
#pragma once

#include <string>
#include <vector>

#include "kformat.h"

template <class Ch>
class KString : public std::basic_string<Ch> {
 public:
  using Base = std::basic_string<Ch>;
  using Base::Base;
  KString() = default;
  KString(const Base &s) : Base(s) {}
  KString(Base &&s) : Base(std::move(s)) {}

  int GetLength() const { return static_cast<int>(this->size()); }
  bool IsEmpty() const { return this->empty(); }
  void Empty() { this->clear(); }
  const Ch *GetString() const { return this->c_str(); }

  int Find(const Base &sub, int start = 0) const { return Pos(this->find(sub, Start(start))); }
  int Find(Ch c, int start = 0) const { return Pos(this->find(c, Start(start))); }
  int ReverseFind(Ch c) const { return Pos(this->rfind(c)); }

  KString Left(int n) const { return this->substr(0, Count(n)); }
  KString Right(int n) const
  {
    size_t k = Count(n) < this->size() ? Count(n) : this->size();
    return this->substr(this->size() - k);
  }
  KString Mid(int first) const { return first >= GetLength() ? KString() : KString(this->substr(Count(first))); }
  KString Mid(int first, int n) const
  {
    return first >= GetLength() ? KString() : KString(this->substr(Count(first), Count(n)));
  }

  // Letter case changes touch A-Z and a-z only, as the C locale does.
  KString &MakeLower()
  {
    for (Ch &c : *this)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<Ch>(c - 'A' + 'a');
    return *this;
  }
  KString &MakeUpper()
  {
    for (Ch &c : *this)
      if (c >= 'a' && c <= 'z')
        c = static_cast<Ch>(c - 'a' + 'A');
    return *this;
  }

  // Trimming removes blanks: space, tab, CR, LF, vertical tab and form feed.
  KString &TrimLeft()
  {
    size_t i = 0;
    while (i < this->size() && IsBlank((*this)[i]))
      ++i;
    this->erase(0, i);
    return *this;
  }
  KString &TrimRight()
  {
    size_t n = this->size();
    while (n > 0 && IsBlank((*this)[n - 1]))
      --n;
    this->erase(n);
    return *this;
  }
  KString &Trim() { return TrimRight().TrimLeft(); }

  template <class... A>
  void Format(const Ch *fmt, const A &...args)
  {
    *this = kit::Format<Ch>(fmt, args...);
  }

  static bool IsBlank(Ch c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

 private:
  static int Pos(size_t p) { return p == Base::npos ? -1 : static_cast<int>(p); }
  static size_t Count(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }
  static size_t Start(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }
};

using CStringW = KString<wchar_t>;
using CStringA = KString<char>;
using CString = CStringW;

// An array of wide strings that grows at its end.
class CStringArray : public std::vector<CStringW> {
 public:
  int Add(const CStringW &s)
  {
    push_back(s);
    return static_cast<int>(size()) - 1;
  }
  int GetSize() const { return static_cast<int>(size()); }
  int GetCount() const { return GetSize(); }
  const CStringW &GetAt(int i) const { return at(static_cast<size_t>(i)); }
  void RemoveAll() { clear(); }
};
