// The per-run data of one whole-package update: copies of the NV settings taken at its start,
// the identity read before the download, the NV items and partition entries of the backups, and
// the values of the download's result record.
#pragma once

#include "kstring.h"

struct NvItem {
  static constexpr size_t kDataSize = 8192;

  int id = 0;                    // used as an unsigned 16-bit value on the wire
  unsigned char *data;           // kDataSize bytes, owned
  char name[64];

  NvItem();
  ~NvItem();
  NvItem(const NvItem &) = delete;
  NvItem &operator=(const NvItem &) = delete;

  static int LiveBuffers();  // item buffers allocated and not yet freed, process-wide
};

struct PartitionEntry {
  int used = 0;
  CStringW PAGES_PER_BLOCK, SECTOR_SIZE_IN_BYTES, filename, label, last_sector, num_partition_sectors,
      physical_partition_number, start_sector;

  void Clear() { *this = PartitionEntry(); }
};

class CUpdateProcedure {
 public:
  static constexpr int kNvItems = 256;
  static constexpr int kSlots = 10;

  CUpdateProcedure();  // fills the setting copies from the project settings
  ~CUpdateProcedure();
  CUpdateProcedure(const CUpdateProcedure &) = delete;
  CUpdateProcedure &operator=(const CUpdateProcedure &) = delete;

  void LoadNvSlots();
  void ClearSettings();
  int HasNvReserve() const;  // 1 when any NVRESERVE copy is non-empty

  // Port texts and searches over the present devices (case-sensitive tests on friendly names).
  static int ClassifyPort(const CStringW &text);  // 1 AT or modem, 9 diagnostics, 2 QDLoader, 0
  int FindDiagPort(int &comNumber) const;          // 1 and the first, or 0 and 0
  int FindQDLoaderPort(int &comNumber) const;
  // The download-mode switch command in a zero-filled new[] buffer of 100 bytes; 1, or -1 with no
  // buffer and length 0 when the command would not fit.
  int SwitchToEdl(const CStringW &portText, char *&buffer, int &length) const;

  int m_nProgress = 0;
  int m_nMatchState = -1;
  CStringA m_csSN;
  CStringA m_csIMEI;
  CStringW m_strNvMethod;
  CStringW m_strNvFastFlash;
  CStringW m_strModule;
  CStringW m_strNvReadFile;
  CStringW m_strNvWriteFile;
  CStringW m_arrNvReserve[kSlots];
  NvItem m_nvItems[kNvItems];
  PartitionEntry m_exactEntries[kSlots];
  PartitionEntry m_likeEntries[kSlots];
  CStringArray m_arrBackupFiles;
  CStringArray m_arrGhostFiles;
  CStringW m_strStep, m_strNeedRte, m_strRtePath, m_strRteFile, m_strResult;
};
