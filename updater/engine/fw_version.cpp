// Finding the partition layout file of the firmware the module carries now, in the package's
// PT_Pool folder, by the module's firmware version.
#include <cstdio>
#include <cwctype>

#include "foat_log.h"
#include "kformat.h"
#include "platform_files.h"
#include "platform_registry.h"
#include "platform_text.h"
#include "update_procedure.h"

namespace {

const wchar_t kFwVersionKey[] = L"SOFTWARE\\Vantrel\\Proj\\ZR501\\";

// The last non-empty line of a text file, or empty.
CStringW LastNonEmptyLine(const std::wstring &path)
{
  std::string text, last;
  if (!mfplat::ReadWholeFile(path, text))
    return CStringW();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      last = line;
    if (nl == std::string::npos)
      break;
    pos = nl + 1;
  }
  return CStringW(mfplat::AnsiToWide(last));
}

// The version key of a lower-cased layout file name.
std::wstring LayoutKey(const std::wstring &lower)
{
  std::wstring key = lower.substr(0, lower.find(L".xml"));
  size_t at = key.find(L'_');
  if (at != std::wstring::npos)
    return key.substr(at + 1);
  at = key.find(L"pt");
  return at != std::wstring::npos ? key.substr(at + 2) : key;
}

}  // namespace

void CUpdateProcedure::ReadFwVersionFromRegistry(CStringW &text, const CStringW &valueName, const CStringW &keyPath)
{
  text = mfplat::ReadMachineRegistryString(keyPath, valueName);
}

int CUpdateProcedure::GetModuleFwVersion(int &found, const CStringW &folder, CStringW &version, CStringW &fileName)
{
  found = 0;
  if (folder.IsEmpty())
    return 1;
  if (!mfplat::FileExists(folder))
    return 2;
  if (!mfplat::IsDirectory(folder))
    return 3;

  if (version.IsEmpty()) {
    std::wstring dir = folder;
    if (!mfplat::IsPathSeparator(dir.back()))
      dir += L'\\';
    std::wstring file = dir + L"CurModuleFwVersion.txt";
    if (mfplat::FileExists(file))
      version = LastNonEmptyLine(file);
    else
      ReadFwVersionFromRegistry(version, L"FWVersion", kFwVersionKey);
  }

  fileName.Empty();
  // An unknown version names no layout: the backup would otherwise take any file's.
  if (version.IsEmpty())
    return 4;
  for (const mfplat::DirEntry &entry : mfplat::ListDirectory(folder)) {
    if (entry.directory || entry.system)
      continue;
    std::wstring lower = entry.name;
    for (wchar_t &c : lower)
      c = static_cast<wchar_t>(towlower(c));
    if (lower.find(L".xml") == std::wstring::npos)
      continue;
    std::wstring key = LayoutKey(lower);
    const std::wstring &v = version;
    if (v.find(key) == std::wstring::npos && key.find(v) == std::wstring::npos)
      continue;
    found = 1;
    fileName = entry.name;
    std::string name = mfplat::WideToAnsi(entry.name);
    std::string line = kit::Format("[INFO] Find Match xml file from PT_POOL Path. File is: %s !\n", name.c_str());
    WriteWholePkLogNamingFile(line.c_str());
    return 0;
  }
  return 4;
}
