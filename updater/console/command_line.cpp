/*
 * Parses the console's arguments into port, mode, file and help request: ParseCommandLine strips
 * one switch character and hands each argument to ParseParam, which tells a long key (a second
 * dash) from a short one. Keys match without regard to case, values keep theirs, a later key
 * overrides an earlier one, and unknown keys are ignored.
 */
#include "command_line.h"

#include <cstdio>
#include <cwctype>
#include <string>

#include "platform_text.h"

namespace {

std::wstring Lower(std::wstring s)
{
  for (wchar_t &c : s)
    c = static_cast<wchar_t>(towlower(c));
  return s;
}

// The decimal number at the start of text, as _wtoi reads it (0 when there is none).
int ToInt(const std::wstring &text)
{
  size_t i = 0;
  while (i < text.size() && iswspace(text[i]))
    ++i;
  // Example: " -12x" skips the blank, notes the sign, reads 12 and stops at x, giving -12.
  bool negative = i < text.size() && text[i] == L'-';
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
    ++i;
  long long value = 0;
  // Reading stops once the value reaches ten digits, so long long can't overflow; anything above
  // INT_MAX is clamped, so "99999999999" gives 2147483647.
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && value < 10000000000LL; ++i)
    value = value * 10 + (text[i] - L'0');
  if (value > 2147483647LL)
    value = 2147483647LL;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

void CMyCommandLineInfo::ParseParam(const wchar_t *param, bool isFlag, bool)
{
  if (!isFlag) {
    // A bare word, with no switch character, asks for the usage text.
    m_bShowHelp = true;
    return;
  }
  std::wstring p = param;
  bool isLong = !p.empty() && p[0] == L'-';
  if (isLong)
    p.erase(0, 1);
  size_t eq = p.find(L'=');
  if (eq == std::wstring::npos) {
    // Without "=", only "h" as a short key or "help" as a long one counts; anything else, like
    // "-q", is ignored.
    if (Lower(p) == (isLong ? L"help" : L"h"))
      m_bShowHelp = true;
    return;
  }
  // Splitting at the first "=" keeps later ones in the value: "f=x=y.mbn" gives the file
  // "x=y.mbn".
  std::wstring key = Lower(p.substr(0, eq)), value = p.substr(eq + 1);
  if (key == (isLong ? L"port" : L"p"))
    m_nPort = ToInt(value);
  else if (key == (isLong ? L"mode" : L"m"))
    m_nMode = ToInt(value);
  else if (key == (isLong ? L"file" : L"f"))
    m_strFile = value;
}

void CMyCommandLineInfo::ParseCommandLine(int argc, wchar_t **argv)
{
  for (int i = 1; i < argc; ++i) {
    const wchar_t *a = argv[i];
    bool flag = a[0] == L'-' || a[0] == L'/';
    ParseParam(flag ? a + 1 : a, flag, i == argc - 1);
  }
}

void PrintUsage()
{
  const std::wstring stars(91, L'*');
  std::wstring text = L"\n\r";
  text += stars + L"\n" + stars + L"\n\n";
  text += L"Usage: Modflash.exe [options]\n"
          L"Options:\n\n"
          L"  -h, --help\n"
          L"    Display this help message\n\n"
          L"  -p, --port <port number>\n"
          L"    Notice: In QualComm plat, user can use Diagnostics port, AT port, Modem Port to update FW\n\n"
          L"  -m, --mode <mode number>\n"
          L"    Choose update mode. Current support mode:\n"
          L"    1: whole package + not erase all.\n"
          L"    2: whole package + erase all.\n"
          L"    Notice: if not set mode, the default mode is whole package + not erase all.\n\n"
          L"  -f, --file <filePath>\n"
          L"    Input need update file, the file in QualComm plat like this: prog_nand_firehose_xxxx.mbn.\n"
          L"    or the file in QualComm plat like this: prog_firehose_nand.elf.\n\n"
          L"  QualComm Plat FW Update Process Example:\n"
          L"    Modflash.exe -p=27 -m=1 -f=E:\\FW\\Maincode\\prog_nand_firehose_9x55.mbn\n\n";
  text += stars + L"\n" + stars + L"\n\n";
  // All ASCII: the narrow stream writes the same bytes (with the C runtime's line ends).
  fputs(mfplat::WideToAnsi(text).c_str(), stdout);
  fputs("\n", stdout);
}
