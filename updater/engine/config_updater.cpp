/*
 * Gives one process-wide settings object and fills every field from the INI file in one pass. A
 * table pairs each section and key with its default and the member it fills, and each entry is
 * then read in turn. The path is set first, because every read goes through it.
 */
#include "config_updater.h"

CConfigUpdater &CConfigUpdater::GetInstance()
{
  static CConfigUpdater instance;
  return instance;
}

void CConfigUpdater::Load(const CStringW &name) { LoadFromFile(GetModuleDirectory() + name); }

void CConfigUpdater::LoadFromFile(const CStringW &path)
{
  SetIniPath(path);
  struct Key {
    const wchar_t *section;
    CStringW key;
    const wchar_t *def;
    CStringW *field;
  };
  std::vector<Key> keys = {
      {L"PROJECT_TYPE", L"MODULE", L"Common", &MODULE},
      {L"MARK_TYPE", L"CGMM", L"", &CGMM},
      {L"MARK_TYPE", L"CGMR", L"", &CGMR},
      {L"MARK_TYPE", L"GTUD", L"", &GTUD},
      {L"MARK_TYPE", L"GTUDSET", L"", &GTUDSET},
      {L"MARK_TYPE", L"GTUDCHECK", L"", &GTUDCHECK},
      {L"MARK_TYPE", L"GTDELTA", L"", &GTDELTA},
      {L"SYS_TYPE", L"SYSCMD", L"", &SYSCMD},
      {L"NV_TYPE", L"GTSN", L"", &GTSN},
      {L"NV_TYPE", L"CFSN", L"", &CFSN},
      {L"NV_TYPE", L"CGSN", L"", &CGSN},
      {L"NV_INFO", L"NVMETHOD", L"3", &NVMETHOD},
      {L"NV_INFO", L"NVFASTFLASH", L"0", &NVFASTFLASH},
  };
  // Keys are numbered from 1, so slot 0 holds NVRESERVE1 and slot 9 holds NVRESERVE10.
  for (int i = 0; i < kNvReserveCount; ++i)
    keys.push_back({L"NV_INFO", L"NVRESERVE" + std::to_wstring(i + 1), L"", &NVRESERVE[i]});
  keys.push_back({L"NV_INFO", L"NVREADFILE", L"", &NVREADFILE});
  keys.push_back({L"NV_INFO", L"NVWRITEFILE", L"", &NVWRITEFILE});
  keys.push_back({L"TOOL_INFO", L"TOOLTIMEOUT", L"1800", &TOOLTIMEOUT});
  for (int i = 0; i < kVpidReserveCount; ++i)
    keys.push_back({L"VPID_INFO", L"VPIDRESERVE" + std::to_wstring(i + 1), L"", &VPIDRESERVE[i]});

  // Every field is assigned, so a reload never keeps a value from an earlier file; a key absent
  // from the file takes its default.
  for (const Key &k : keys)
    *k.field = GetProfileString(k.section, k.key, k.def);
}
