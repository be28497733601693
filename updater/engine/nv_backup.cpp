// NV items kept across a whole-package download: the list beside the firmware, the items read
// over the diagnostics port into the item table and a backup file, and written back afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foat_log.h"
#include "kformat.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "qmsl.h"
#include "stdio_file.h"
#include "update_procedure.h"

namespace {

void Log(const std::string &text) { WriteWholePkLog(text.c_str()); }

// The item number: the text before the first blank, an optional sign and its leading digits.
int ItemNumber(const std::string &line)
{
  size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0)
    return 0;
  return static_cast<int>(std::strtol(line.substr(0, blank).c_str(), nullptr, 10));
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
  if (listPath.IsEmpty())
    return 0;
  CStdioFile f;
  if (!f.Open(listPath)) {
    Log("[QCN]Get backup NV infos: the list cannot be opened");
    count = 0;
    return 0;
  }
  int made = 0;
  bool dropped = false;
  CStringA line;
  while (f.ReadString(line)) {
    Log("[QCN]Get backup NV infos: \t" + line);
    if (line.empty())
      continue;
    if (made == kNvItems) {
      if (!dropped)
        Log(kit::Format("[QCN]Get backup NV infos: more than %d items, the rest is dropped", kNvItems));
      dropped = true;
      continue;
    }
    NvItem &item = m_nvItems[made++];
    item.id = ItemNumber(line);
    item.readOk = false;
    size_t last = line.rfind(' ');
    std::string name = last == std::string::npos ? line : line.substr(last);
    std::memset(item.name, 0, sizeof item.name);
    std::memcpy(item.name, name.data(), std::min(name.size(), sizeof item.name - 1));
  }
  count = made;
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
  const CStringW path = folder + CStringW(kit::Format(L"\\Time_%d_nvbak.bin", ticks));
  FILE *file = mfplat::OpenFile(path, "wb");
  if (!file)
    Log("[QCN]BackupNVData cannot create the backup file, the items are kept in memory only.");

  auto closeFile = [&] {
    if (file)
      std::fclose(file);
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
  for (int i = 0; i < count && i < kNvItems; ++i) {
    NvItem &item = m_nvItems[i];
    item.readOk = false;
    unsigned short status = 0xFFFF;
    for (int attempt = 0; attempt < 2; ++attempt) {
      Log(kit::Format("[QCN]BackupNVData Try %d to read NV Info", attempt));
      Log(kit::Format("[QCN]BackupNVData Try %d to read NV Info, the index[%d], the No.%d", attempt, i, item.id));
      std::memset(item.data, 0, NvItem::kDataSize);
      if (QLIB_DIAG_NV_READ_F(s.handle, static_cast<unsigned short>(item.id), item.data,
                              static_cast<int>(NvItem::kDataSize), &status) == 1 &&
          status == 0) {
        Log(kit::Format("[QCN]BackupNVData Try %d to read NV Info success!", attempt));
        if (file && std::fwrite(item.data, 1, NvItem::kDataSize, file) != NvItem::kDataSize)
          Log("[QCN]BackupNVData the backup file could not be written whole.");
        item.readOk = true;
        break;
      }
    }
  }
  Log("[QCN]BackupNVData disconnect diag port.");
  QLIB_DisconnectServer(s.handle);
  closeFile();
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
  for (int i = 0; i < count && i < kNvItems; ++i) {
    NvItem &item = m_nvItems[i];
    if (!item.readOk) {
      // Its buffer holds no value read from the module: writing it would overwrite the module's.
      Log(kit::Format("[QCN]RestoreNVData skip index:%d, No.%d: not read in the backup", i, item.id));
      continue;
    }
    unsigned short status = 0xFFFF;
    for (int attempt = 0; attempt < 2; ++attempt) {
      Log(kit::Format("[QCN]RestoreNVData Try %d to restore NV info,\t  index:%d,\t No.%d\n", attempt, i, item.id));
      if (QLIB_DIAG_NV_WRITE_F(s.handle, static_cast<unsigned short>(item.id), item.data,
                               static_cast<int>(NvItem::kDataSize), &status) == 1 &&
          status == 0) {
        Log(kit::Format("[QCN]RestoreNVData Try %d to restore NV info success!", attempt));
        break;
      }
    }
  }
  Log("[QCN]RestoreNVData disconnect diag port.");
  QLIB_DisconnectServer(s.handle);
  return 1;
}
