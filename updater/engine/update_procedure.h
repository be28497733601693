// The per-run data of one whole-package update: copies of the NV settings taken at its start,
// the identity read before the download, the NV items and partition entries of the backups, and
// the values of the download's result record.
#pragma once

#include <string>
#include <vector>

#include "kstring.h"
#include "window_sink.h"

struct NvItem {
  static constexpr size_t kDataSize = 8192;

  // What the backup learnt of the item. Only an item read is written back; one the module holds
  // no value for has none to lose; a failed one is in no backup.
  enum Backup { kNotTried, kRead, kNotSet, kFailed };

  int id = 0;                    // used as an unsigned 16-bit value on the wire
  Backup backup = kNotTried;
  bool earlier = false;          // its value comes from an earlier run's backup, not this run's read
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

// A kept NV partition: its slot's label, its entry in the package's layout, the file this run
// reads it into and the file the write-back programs it from, each named as the firehose files
// name them (from the current folder): the same file, or an earlier run's backup of this module
// that still waits to be written back.
struct PartitionBackup {
  CStringW label, readFile, writeFile;
  PartitionEntry entry;
  CStringW earlier;  // the earlier backup written back, whole; empty: this run's read is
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

  // NV items kept across a download through the diagnostics port.
  // The list read gives 1, or 0 for an empty path or a list that is not there (no items); -1 when
  // the list is there but could not be read to its end (count: the items made before that). A line
  // without an item number makes no item; m_nvLinesWithoutNumber quotes it.
  // The backup also writes an index beside its file and notes in m_strNvBackupNotWhole a file
  // that did not reach the disk whole; the restore fails when an item that was read cannot be
  // written back.
  int GetBackupNvInfos(const CStringW &listPath, int &count);
  int BackupNVData(const CStringW &programDir, int count, int comNumber);
  int RestoreNVData(int count, int comNumber);
  // Before the download touches the module: the backups earlier runs kept and no run has written
  // back yet (restore_pending.h) are judged against this run's reads, each earlier run once for the
  // whole module (backup_judge.h). Where one is this module's, the write-back takes its backup in
  // place of this run's read of a part that read erased (or was written after its erase), or that
  // reads as it holds and this run's erase may take; what the module holds, or kept and changed in
  // use, no longer waits; this run's own backups of the rest are listed. A run with Erase all
  // stops when the read of a partition it keeps left no backup.
  // False, told in the window and the log, when the run must stop before it erases: it cannot tell
  // which of several earlier runs is this module's, or cannot read or write the list.
  bool JudgeEarlierBackups(UpdWindow window, bool eraseAll);
  // Notes on this run's listed backups whether the step that may take what they hold (the erase, or
  // the program step without one) is sent (before sending it; false, told, when that cannot be
  // written: the run stops) or answered failure.
  bool NoteEraseSent(UpdWindow window, bool sent);
  // After the partitions' write-back and the items' write-back ended well (a download without
  // Erase all: after it ended well): what no longer waits.
  void ReleaseWrittenPartitions();
  void ReleaseWrittenItems();
  // The first count items whose backup read failed, as "No.20 CAL, No.30 EFS", followed by the
  // number of list lines the table had no room for; empty when none.
  CStringA NvItemsNotBackedUp(int count) const;

  // Runs one external tool (argv[0] its path) and reads its output to the end or to "FAIL";
  // step 2 is the firehose program run, whose percentages drive the progress. 1 success, 0 failure.
  int RunToolWithPipe(UpdWindow window, const std::vector<std::wstring> &argv, int step);

  // The layout file of the module's present firmware in the PT_Pool folder: 0 found (found 1 and
  // its name), 1 no folder given, 2 no such folder, 3 not a folder, 4 nothing matched. An empty
  // version is filled from "CurModuleFwVersion.txt" there, else from the registry.
  int GetModuleFwVersion(int &found, const CStringW &folder, CStringW &version, CStringW &fileName);
  static void ReadFwVersionFromRegistry(CStringW &text, const CStringW &valueName, const CStringW &keyPath);

  // The firehose read and program files of the NV partitions (NVRESERVE slots): the backup pair
  // from the package's partition XML, the ghost pair from the old layout. 1 saved, -1 otherwise.
  int GenerateReadWriteXML(const CStringW &partitionXml, const CStringW &serial, int oldXml);
  int GenerateReadWriteXMLEx(const CStringW &oldXml);
  // Matches the NV slots with the partitions of the package's layout file, as the backup pair is
  // made from them; -1, with its message box, when the file cannot be read.
  int MatchNvSlots(const CStringW &partitionXml);
  // The write-back program file of m_nvPartitionBackups; 1 saved, -1 otherwise.
  int SaveNvWriteXml();
  int MatchExactEntry(const PartitionEntry &entry);
  int MatchLikeEntry(const PartitionEntry &entry);
  // The NV slots that no partition of the last MatchNvSlots matched, as
  // "NVRESERVE3=fsg, NVRESERVE5=efs2"; empty when each slot has its partition.
  CStringA NvSlotsWithoutPartition() const;

  // The download through the Sahara and firehose tools; 0 success, else the outcome's
  // code. Every failure but a failed set-active-partition run is written to the result record;
  // success is only noted: the run writes it once its last step has ended well.
  int DownloadFirmware(UpdWindow window, const CStringW &programmer, int port, const CStringW &fwVersion);
  void RecordDownloadResult(CStringW step, CStringW needRte, CStringW rtePath, CStringW rteFile, CStringW result);
  // The outcome in the m_str* values alone, the record untouched.
  void NoteDownloadResult(CStringW step, CStringW needRte, CStringW rtePath, CStringW rteFile, CStringW result);
  // The noted outcome to the record, with what of the identity was not written back (such as
  // "SN_IMEI_NOT_RESTORED"; empty for nothing).
  void SaveDownloadResult(const CStringW &identity);
  // The program (step 1) and patch files in the programmer's folder, picked as the download sends
  // them: the module's family and "Erase all" decide whether an erase_dl or upgrade_dl file takes
  // the place of rawprogram. A name is empty when no file fits.
  struct PackageXml {
    CStringW step1, patch;
  };
  PackageXml PickPackageXml(const CStringW &programmer, bool eraseAll) const;
  // What of the picks is missing or no file, as "rawprogram*.xml and patch*.xml"; empty when both
  // are files.
  CStringA MissingPackageXml(const CStringW &programmer, bool eraseAll) const;
  // Refuses a programmer that is no .mbn or .elf file, a package without the files the download
  // would send, or, when NV partitions are kept, a layout that cannot be read or, with "Erase
  // all", that has no partition for an NV slot, before anything reaches the module: the refusal
  // is told and recorded. 0 when the package can be sent, else the outcome's code.
  int CheckPackage(UpdWindow window, const CStringW &programmer, bool eraseAll);
  // The first name in folder holding both parts; name keeps its value when none does.
  static void FindFilesInFolder(const CStringW &folder, CStringW &name, const CStringW &first, const CStringW &second);
  // The MediaTek download through its flash tool: 0 success, 10 the tool failed, -1 no file.
  // Recorded as DownloadFirmware records.
  int DownloadMtk(UpdWindow window, const CStringW &firmware, int unused = 0);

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
  int m_nvItemsDropped = 0;    // item lines of the last list read past the table's room
  CStringA m_nvLinesWithoutNumber;  // the last list's lines that name no item number, quoted
  CStringW m_strNvBackupFile;  // the file of this run's NV backup; empty before one was made
  // The backup file, or its index, that could not be created or written whole while it had items
  // read to keep; empty when the backup is on disk.
  CStringW m_strNvBackupNotWhole;
  PartitionEntry m_exactEntries[kSlots];
  PartitionEntry m_likeEntries[kSlots];
  CStringArray m_arrBackupFiles;
  CStringArray m_arrGhostFiles;
  // The NV partitions the last GenerateReadWriteXML has the write-back program.
  std::vector<PartitionBackup> m_nvPartitionBackups;
  int m_nvCount = 0;  // the items the last backup read
  // The earlier runs' NV item backups whose values this run writes back or takes for its read of
  // them, with the items of each that still wait once this run has ended well.
  struct EarlierItems {
    CStringW file;
    std::vector<int> waiting;
  };
  std::vector<EarlierItems> m_usedPendingItems;
  // What the end of a run stopped before its erase tells besides its failure; empty otherwise. A
  // stop that asks the person to do something says it last (the lines, after the waiting backups),
  // and its status line says why the run stopped.
  CStringA m_strStopNote, m_strStopStatus;
  std::vector<std::string> m_stopLines;
  CStringW m_strStep, m_strNeedRte, m_strRtePath, m_strRteFile, m_strResult;
};
