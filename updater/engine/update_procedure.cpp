/*
 * Sets up and clears the per-run update data. The constructor copies the NV settings from the
 * project settings, and the destructor resets progress and match state and empties those copies.
 * Each NV item owns a zero-filled buffer counted process-wide, so LiveBuffers tells how many are
 * still unfreed.
 */
#include "update_procedure.h"

#include <atomic>
#include <cstring>

#include "config_updater.h"

namespace {
std::atomic<int> g_liveBuffers{0};
}  // namespace

// The trailing () zero-fills all kDataSize bytes.
NvItem::NvItem() : data(new unsigned char[kDataSize]())
{
  memset(name, 0, sizeof name);
  ++g_liveBuffers;
}

NvItem::~NvItem()
{
  memset(name, 0, sizeof name);
  delete[] data;
  --g_liveBuffers;
}

int NvItem::LiveBuffers() { return g_liveBuffers.load(); }

CUpdateProcedure::CUpdateProcedure() { LoadNvSlots(); }

CUpdateProcedure::~CUpdateProcedure()
{
  m_nProgress = 0;
  m_nMatchState = -1;
  ClearSettings();
}

void CUpdateProcedure::LoadNvSlots()
{
  const CConfigUpdater &cfg = CConfigUpdater::GetInstance();
  m_strModule = cfg.GetMODULE();
  m_strNvMethod = cfg.GetNVMETHOD();
  m_strNvFastFlash = cfg.GetNVFASTFLASH();
  m_strNvReadFile = cfg.GetNVREADFILE();
  m_strNvWriteFile = cfg.GetNVWRITEFILE();
  // Array slot i holds setting NVRESERVE(i + 1), since the settings count from 1.
  for (int i = 0; i < kSlots; ++i)
    m_arrNvReserve[i] = cfg.GetNVRESERVE(i + 1);
}

void CUpdateProcedure::ClearSettings()
{
  for (CStringW *s : {&m_strModule, &m_strNvMethod, &m_strNvFastFlash, &m_strNvReadFile, &m_strNvWriteFile})
    s->Empty();
  for (CStringW &s : m_arrNvReserve)
    s.Empty();
}

int CUpdateProcedure::HasNvReserve() const
{
  for (const CStringW &s : m_arrNvReserve)
    if (!s.IsEmpty())
      return 1;
  return 0;
}
