#include "config_updater_ex.h"

namespace {
const wchar_t kRecordFile[] = L"UpgradeResult.ini";
const wchar_t kSection[] = L"RECORD_INFO";
}  // namespace

CConfigUpdaterEx &CConfigUpdaterEx::GetInstance()
{
  static CConfigUpdaterEx instance;
  return instance;
}

void CConfigUpdaterEx::Load() { LoadFromFile(GetModuleDirectory() + kRecordFile); }

void CConfigUpdaterEx::LoadFromFile(const CStringW &path)
{
  SetIniPath(path);
  Time = GetProfileString(kSection, L"Time", L"");
  Step = GetProfileString(kSection, L"Step", L"0");
  NeedRte = GetProfileString(kSection, L"NeedRte", L"");
  RtePath = GetProfileString(kSection, L"RtePath", L"");
  RteFile = GetProfileString(kSection, L"RteFile", L"");
  Result = GetProfileString(kSection, L"Result", L"");
  Identity = GetProfileString(kSection, L"Identity", L"");
}

void CConfigUpdaterEx::Save() { SaveToFile(GetModuleDirectory() + kRecordFile); }

void CConfigUpdaterEx::SaveToFile(const CStringW &path)
{
  SetIniPath(path);
  GetLocalTimeString(Time);
  WriteProfileString(kSection, L"Time", Time);
  WriteProfileString(kSection, L"Step", Step);
  WriteProfileString(kSection, L"NeedRte", NeedRte);
  WriteProfileString(kSection, L"RtePath", RtePath);
  WriteProfileString(kSection, L"RteFile", RteFile);
  WriteProfileString(kSection, L"Result", Result);
  // Written when there is something to say, or to blank what an earlier run said.
  if (!Identity.IsEmpty() || !GetProfileString(kSection, L"Identity", L"").IsEmpty())
    WriteProfileString(kSection, L"Identity", Identity);
}
