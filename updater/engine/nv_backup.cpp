// NV items kept across a whole-package download: the list beside the firmware, the items read
// over the diagnostics port into the item table and a backup file, and written back afterwards.
// The backup file holds bare records; its index beside it ("<backup>.idx") maps each listed item
// to its record, so that the items can be found again when the run could not restore them. A read
// that the module answers with "not set" is no failure: the item has no value to keep. A backup
// that did not reach the disk whole is named, so that no erase goes ahead without it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "backup_name.h"
#include "foat_log.h"
#include "kformat.h"
#include "nv_list.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"
#include "qmsl.h"
#include "stdio_file.h"
#include "update_procedure.h"

namespace {

void Log(const std::string &text) { WriteWholePkLog(text.c_str()); }

// The item's name without the blank or tab the list puts in front of it.
std::string IndexName(const NvItem &item)
{
  std::string name(item.name, strnlen(item.name, sizeof item.name));
  size_t start = name.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : name.substr(start);
}

struct Session {
  QLIB_HANDLE handle = nullptr;
  bool Open(int comNumber)
  {
    QLIB_SetLibraryMode(0);
    handle = QLIB_ConnectServer(static_cast<unsigned>(comNumber));
    return handle && handle != reinterpret_cast<QLIB_HANDLE>(-1);
  }
};

}  // namespace

int CUpdateProcedure::GetBackupNvInfos(const CStringW &listPath, int &count)
{
  m_nvItemsDropped = 0;
  m_nvLinesWithoutNumber.Empty();
  if (listPath.IsEmpty())
    return 0;
  CStdioFile f;
  if (!f.Open(listPath)) {
    count = 0;
    if (!mfplat::FileExists(listPath)) {
      Log("[QCN]Get backup NV infos: no list, no items to keep");
      return 0;
    }
    Log("[QCN]Get backup NV infos: the list is there but cannot be opened");
    return -1;
  }
  int made = 0;
  CStringA line;
  while (f.ReadString(line)) {
    Log("[QCN]Get backup NV infos: \t" + line);
    const NvListLine parsed = ParseNvListLine(line);
    if (parsed.kind == NvListLine::kBlank)
      continue;
    if (parsed.kind == NvListLine::kNoNumber) {
      // Read as item 0 it would back up an item nobody listed and leave the meant one out.
      Log("[QCN]Get backup NV infos: no item number in this line, skipped");
      m_nvLinesWithoutNumber += (m_nvLinesWithoutNumber.IsEmpty() ? "\"" : ", \"") + line + "\"";
      continue;
    }
    if (made == kNvItems) {
      if (m_nvItemsDropped++ == 0)
        Log(kit::Format("[QCN]Get backup NV infos: more than %d items, the rest is dropped", kNvItems));
      continue;
    }
    NvItem &item = m_nvItems[made++];
    item.id = parsed.id;
    item.backup = NvItem::kNotTried;
    item.earlier = false;
    std::memset(item.name, 0, sizeof item.name);
    std::memcpy(item.name, parsed.name.data(), std::min(parsed.name.size(), sizeof item.name - 1));
  }
  count = made;
  if (f.Failed()) {
    Log(kit::Format("[QCN]Get backup NV infos: the list could not be read to its end, %d item(s) read", made));
    return -1;
  }
  return 1;
}

int CUpdateProcedure::BackupNVData(const CStringW &programDir, int count, int comNumber)
{
  CStringW folder = programDir;
  if (!folder.IsEmpty() && !mfplat::IsPathSeparator(folder[folder.GetLength() - 1]))
    folder += L"\\";
  folder += L"NVBAK";
  if (!mfplat::IsDirectory(folder))
    mfplat::CreateDirectory(folder);
  const int ticks = static_cast<int>(mfplat::TickCount());
  const CStringW path = UnusedBackupPath(folder + CStringW(kit::Format(L"\\Time_%d_nvbak.bin", ticks)));
  FILE *file = mfplat::OpenFile(path, "wb");
  m_strNvBackupFile.Empty();
  m_strNvBackupNotWhole.Empty();
  m_nvCount = count;
  CStringW notWhole;  // the first file that did not reach the disk whole
  if (file) {
    m_strNvBackupFile = path;
  } else {
    Log("[QCN]BackupNVData cannot create the backup file, the items are kept in memory only.");
    notWhole = path;
  }

  // Records still in the C library's buffer or the system's cache are no backup yet: the file
  // counts only once flushed to disk and closed.
  auto closeFile = [&] {
    if (!file)
      return;
    const bool flushed = mfplat::FlushToDisk(file);
    if (std::fclose(file) != 0 || !flushed) {
      Log("[QCN]BackupNVData the backup file could not be written to disk.");
      if (notWhole.IsEmpty())
        notWhole = path;
    }
    file = nullptr;
  };
  Log("[QCN]BackupNVData Set library mode.");
  Session s;
  if (!s.Open(comNumber)) {
    closeFile();
    return 0;
  }
  Log("[QCN]BackupNVData connect diag port success.");
  if (!QLIB_IsPhoneConnected(s.handle)) {
    QLIB_DisconnectServer(s.handle);
    closeFile();
    return 0;
  }
  Log("[QCN]BackupNVData check phone connect success.");
  std::string index;  // one line per listed item: number, name, read result, record offset
  long long offset = 0;
  for (int i = 0; i < count && i < kNvItems; ++i) {
    NvItem &item = m_nvItems[i];
    unsigned short status = 0xFFFF;
    bool stored = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
      Log(kit::Format("[QCN]BackupNVData Try %d to read NV Info", attempt));
      Log(kit::Format("[QCN]BackupNVData Try %d to read NV Info, the index[%d], the No.%d", attempt, i, item.id));
      std::memset(item.data, 0, NvItem::kDataSize);
      const bool answered = QLIB_DIAG_NV_READ_F(s.handle, static_cast<unsigned short>(item.id), item.data,
                                                static_cast<int>(NvItem::kDataSize), &status) == 1;
      item.backup = !answered ? NvItem::kFailed
                    : status == 0 ? NvItem::kRead
                    : status == diag::kNvNotActive ? NvItem::kNotSet
                                                   : NvItem::kFailed;
      if (!answered)
        Log(kit::Format("[QCN]BackupNVData Try %d: no answer, or the request was refused", attempt));
      else if (status != 0)
        Log(kit::Format("[QCN]BackupNVData Try %d: status %d%s", attempt, status,
                        item.backup == NvItem::kNotSet ? ", the item is not set" : ""));
      if (item.backup == NvItem::kRead) {
        Log(kit::Format("[QCN]BackupNVData Try %d to read NV Info success!", attempt));
        if (file) {
          stored = std::fwrite(item.data, 1, NvItem::kDataSize, file) == NvItem::kDataSize;
          if (!stored) {
            // A short write leaves the rest of the file unusable: no record goes after it.
            Log("[QCN]BackupNVData the backup file could not be written whole.");
            if (notWhole.IsEmpty())
              notWhole = path;
            closeFile();
          }
        }
        break;
      }
    }
    const char *read = item.backup == NvItem::kRead ? "OK" : item.backup == NvItem::kNotSet ? "NOTSET" : "FAIL";
    index += kit::Format("%d\t%s\t%s\t%s\r\n", item.id, IndexName(item).c_str(), read,
                         stored ? std::to_string(offset).c_str() : "none");
    if (stored)
      offset += static_cast<long long>(NvItem::kDataSize);
  }
  Log("[QCN]BackupNVData disconnect diag port.");
  QLIB_DisconnectServer(s.handle);
  closeFile();
  if (!m_strNvBackupFile.IsEmpty() && !mfplat::ReplaceFile(m_strNvBackupFile + L".idx", index)) {
    Log("[QCN]BackupNVData the index of the backup file could not be written.");
    if (notWhole.IsEmpty())
      notWhole = m_strNvBackupFile + L".idx";
  }
  // Without an item read there is nothing the backup could lose.
  for (int i = 0; i < count && i < kNvItems; ++i)
    if (m_nvItems[i].backup == NvItem::kRead) {
      m_strNvBackupNotWhole = notWhole;
      break;
    }
  return 1;
}

int CUpdateProcedure::RestoreNVData(int count, int comNumber)
{
  Log("[QCN]RestoreNVData Set library mode.");
  Session s;
  if (!s.Open(comNumber))
    return 0;
  if (!QLIB_IsPhoneConnected(s.handle)) {
    QLIB_DisconnectServer(s.handle);
    return 0;
  }
  Log("[QCN]RestoreNVData Check diag port connect success.");
  int failed = 0;  // items read in the backup that could not be written back
  for (int i = 0; i < count && i < kNvItems; ++i) {
    NvItem &item = m_nvItems[i];
    if (item.backup != NvItem::kRead) {
      // Its buffer holds no value read from the module: writing it would overwrite the module's.
      Log(kit::Format("[QCN]RestoreNVData skip index:%d, No.%d: %s", i, item.id,
                      item.backup == NvItem::kNotSet ? "not set on the module" : "not read in the backup"));
      continue;
    }
    unsigned short status = 0xFFFF;
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
      Log(kit::Format("[QCN]RestoreNVData Try %d to restore NV info,\t  index:%d,\t No.%d\n", attempt, i, item.id));
      written = QLIB_DIAG_NV_WRITE_F(s.handle, static_cast<unsigned short>(item.id), item.data,
                                     static_cast<int>(NvItem::kDataSize), &status) == 1 &&
                status == 0;
      if (written)
        Log(kit::Format("[QCN]RestoreNVData Try %d to restore NV info success!", attempt));
    }
    failed += written ? 0 : 1;
  }
  Log("[QCN]RestoreNVData disconnect diag port.");
  QLIB_DisconnectServer(s.handle);
  if (failed > 0) {
    Log(kit::Format("[QCN]RestoreNVData %d item(s) could not be written back.", failed));
    return 0;
  }
  return 1;
}

CStringA CUpdateProcedure::NvItemsNotBackedUp(int count) const
{
  CStringA list;
  for (int i = 0; i < count && i < kNvItems; ++i) {
    const NvItem &item = m_nvItems[i];
    if (item.backup != NvItem::kFailed)
      continue;
    if (!list.IsEmpty())
      list += ", ";
    const std::string name = IndexName(item);
    list += kit::Format("No.%d", item.id) + (name.empty() ? "" : " " + name);
  }
  // Lines past the table are never read either: an erase would lose them just the same.
  if (m_nvItemsDropped > 0)
    list += kit::Format("%s%d item(s) past the first %d of the list", list.IsEmpty() ? "" : ", ",
                        m_nvItemsDropped, kNvItems);
  return list;
}
