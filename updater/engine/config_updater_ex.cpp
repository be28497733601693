#include "config_updater_ex.h"

#include <mutex>

#include "platform_files.h"
#include "restore_pending.h"

namespace {
const wchar_t kRecordFile[] = L"UpgradeResult.ini";
const wchar_t kSection[] = L"RECORD_INFO";

// Two writers of one INI file at once could leave it mixed.
std::mutex &WriteTurn()
{
  static std::mutex turn;
  return turn;
}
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

bool CConfigUpdaterEx::Save() { return SaveToFile(GetModuleDirectory() + kRecordFile); }

bool CConfigUpdaterEx::SaveToFile(const CStringW &path)
{
  std::lock_guard<std::mutex> hold(WriteTurn());
  if (m_sealed)
    return true;  // the failure of a run cut short stands
  return Write(path);
}

void CConfigUpdaterEx::RefreshPendingPlace()
{
  std::lock_guard<std::mutex> hold(WriteTurn());
  CConfigUpdaterEx record;
  record.Load();
  record.Write(GetModuleDirectory() + kRecordFile);
  if (record.m_writeState > m_writeState)
    m_writeState = record.m_writeState.load();
}

void CConfigUpdaterEx::SealAsFailed()
{
  std::lock_guard<std::mutex> hold(WriteTurn());
  CConfigUpdaterEx record;
  record.Load();
  record.SetResult(L"FAIL");
  record.Write(GetModuleDirectory() + kRecordFile);
  if (record.m_writeState > m_writeState)
    m_writeState = record.m_writeState.load();
  m_sealed = true;
}

bool CConfigUpdaterEx::Write(const CStringW &path)
{
  SetIniPath(path);
  GetLocalTimeString(Time);
  // Whatever the run sets, the record points at the backups still waiting to be written back.
  PendingListPlace(RtePath, RteFile);
  // Every key is tried: should the file not go either, as much of it as can be is this run's.
  bool written = WriteProfileString(kSection, L"Time", Time);
  written = WriteProfileString(kSection, L"Step", Step) && written;
  written = WriteProfileString(kSection, L"NeedRte", NeedRte) && written;
  written = WriteProfileString(kSection, L"RtePath", RtePath) && written;
  written = WriteProfileString(kSection, L"RteFile", RteFile) && written;
  written = WriteProfileString(kSection, L"Result", Result) && written;
  // Written when there is something to say, or to blank what an earlier run said.
  if (!Identity.IsEmpty() || !GetProfileString(kSection, L"Identity", L"").IsEmpty())
    written = WriteProfileString(kSection, L"Identity", Identity) && written;
  if (written)
    return true;
  // Readers take a missing record for a failed run; an older SUCCESS, or half of one, would pass.
  const int state = mfplat::RemoveFile(path) ? kNotWritten : kStale;
  if (state > m_writeState)
    m_writeState = state;
  return false;
}

CStringW CConfigUpdaterEx::WriteProblem() const
{
  switch (GetWriteState()) {
    case kNotWritten:
      return L"UpgradeResult.ini could not be written: this run's result is not recorded!";
    case kStale:
      return L"UpgradeResult.ini could not be written or removed: what it holds is not this run's result!";
    default:
      return L"";
  }
}
