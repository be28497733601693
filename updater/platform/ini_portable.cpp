/*
 * Reads and writes INI values in a file held as a list of lines, matching section and key names
 * without regard to case after trimming blanks. A file that begins with a UTF-8 mark is decoded as
 * UTF-8, and any other as ANSI. A write keeps that encoding, uses CRLF line ends and replaces the
 * whole file. A read returns the first matching value cut to kIniValueMax, or the default.
 */
#include <cwctype>
#include <vector>

#include "platform_files.h"
#include "platform_ini.h"
#include "platform_text.h"

namespace mfplat {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsBlank(wchar_t c)
{
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring Trim(const std::wstring &s)
{
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b]))
    ++b;
  while (e > b && IsBlank(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

bool SameName(const std::wstring &a, const std::wstring &b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i]))
      return false;
  return true;
}

struct IniText {
  std::vector<std::wstring> lines;  // without line ends
  bool utf8 = false;                // the file began with a UTF-8 byte-order mark
};

// A missing or unreadable file gives no lines, so a read returns the default and a write starts a
// new file. Both "\n" and "\r\n" end a line, and a final line end adds no empty line.
IniText Load(const std::wstring &path)
{
  IniText ini;
  std::string bytes;
  if (!ReadWholeFile(path, bytes))
    return ini;
  std::wstring text;
  if (bytes.compare(0, 3, kUtf8Bom) == 0) {
    ini.utf8 = true;
    text = Utf8ToWide(bytes.substr(3));
  } else {
    text = AnsiToWide(bytes);
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos)
      end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r')
      line.pop_back();
    ini.lines.push_back(line);
    start = end + 1;
  }
  return ini;
}

// The section name of a "[name]" line, or false for any other line.
bool SectionName(const std::wstring &line, std::wstring &name)
{
  std::wstring t = Trim(line);
  if (t.empty() || t[0] != L'[')
    return false;
  size_t close = t.find(L']');
  // "[ MARK_TYPE ]" gives "MARK_TYPE". With no ']' the rest of the line is taken, and text after
  // ']' is ignored.
  name = Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
  return true;
}

// The key name and value of a "key=value" line, or false for any other line.
bool KeyValue(const std::wstring &line, std::wstring &key, std::wstring &value)
{
  // Splits at the first '=', so "Inner=a=b" gives key "Inner" and value "a=b"; a line like ";x=1"
  // parses as key ";x".
  size_t eq = line.find(L'=');
  if (eq == std::wstring::npos)
    return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// Index of the first line of the first section named so (past its header), or npos.
size_t FindSection(const IniText &ini, const std::wstring &section)
{
  std::wstring name;
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (SectionName(ini.lines[i], name) && SameName(name, section))
      return i + 1;
  return std::wstring::npos;
}

// One past the last line of the section whose body starts at begin.
size_t SectionEnd(const IniText &ini, size_t begin)
{
  std::wstring name;
  size_t i = begin;
  while (i < ini.lines.size() && !SectionName(ini.lines[i], name))
    ++i;
  return i;
}

std::wstring Cut(std::wstring value)
{
  if (value.size() > kIniValueMax)
    value.resize(kIniValueMax);
  return value;
}

}  // namespace

std::wstring PortableIniRead(const std::wstring &section, const std::wstring &key,
                             const std::wstring &defaultValue, const std::wstring &path)
{
  // The default loses trailing blanks but keeps leading ones, and is cut to the same length as a
  // read value.
  std::wstring fallback = defaultValue;
  while (!fallback.empty() && IsBlank(fallback.back()))
    fallback.pop_back();
  fallback = Cut(fallback);

  IniText ini = Load(path);
  size_t begin = FindSection(ini, Trim(section));
  if (begin == std::wstring::npos)
    return fallback;
  const std::wstring wanted = Trim(key);
  std::wstring name, value;
  for (size_t i = begin, end = SectionEnd(ini, begin); i < end; ++i) {
    if (!KeyValue(ini.lines[i], name, value) || !SameName(name, wanted))
      continue;
    // One matching pair of quotes is removed: "\"  padded  \"" gives "  padded  ". A lone quote
    // stays, since at least two characters are needed.
    if (value.size() > 1 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    return Cut(value);
  }
  return fallback;
}

bool PortableIniWrite(const std::wstring &section, const std::wstring &key,
                      const std::wstring &value, const std::wstring &path)
{
  IniText ini = Load(path);
  const std::wstring sec = Trim(section), wanted = Trim(key);
  size_t begin = FindSection(ini, sec);
  if (begin == std::wstring::npos) {
    // A new section is set off by a blank line, unless the file is empty or already ends blank.
    if (!ini.lines.empty() && !Trim(ini.lines.back()).empty())
      ini.lines.push_back(L"");
    ini.lines.push_back(L"[" + sec + L"]");
    ini.lines.push_back(wanted + L"=" + value);
  } else {
    size_t end = SectionEnd(ini, begin);
    // Inserting after the last non-blank line keeps trailing blank lines between this section and
    // the next.
    size_t insert = begin;  // after the section's last non-blank line
    bool replaced = false;
    std::wstring name, old;
    for (size_t i = begin; i < end && !replaced; ++i) {
      if (KeyValue(ini.lines[i], name, old) && SameName(name, wanted)) {
        // Keeps the stored spelling of the key name; the new value is written untrimmed.
        ini.lines[i] = name + L"=" + value;
        replaced = true;
      } else if (!Trim(ini.lines[i]).empty()) {
        insert = i + 1;
      }
    }
    if (!replaced)
      ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insert),
                       wanted + L"=" + value);
  }
  std::wstring text;
  for (const std::wstring &line : ini.lines)
    text += line + L"\r\n";
  return ReplaceFile(path, ini.utf8 ? kUtf8Bom + WideToUtf8(text) : WideToAnsi(text));
}

}  // namespace mfplat
