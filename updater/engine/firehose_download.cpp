// The Qualcomm download: the Sahara tool loads the programmer, the firehose tool then backs the
// NV partitions up, erases, programs, patches, restores, sets the active partition and resets.
// Every failure goes to the result record; success is noted for the run to write at its end.
#include <cwctype>

#include "com_thread.h"
#include "config_updater_ex.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_files.h"
#include "platform_text.h"
#include "project_values.h"
#include "update_flags.h"
#include "update_procedure.h"
#include "window_sink.h"

namespace {

bool HasAny(const CStringW &module, const std::vector<std::wstring> &codes)
{
  for (const std::wstring &c : codes)
    if (module.Find(c) >= 0)
      return true;
  return false;
}

std::string Ansi(const std::wstring &s) { return mfplat::WideToAnsi(s); }
void Log(const std::wstring &text) { WriteWholePkLog(Ansi(text).c_str()); }
void LogNamingFile(const std::wstring &text) { WriteWholePkLogNamingFile(Ansi(text).c_str()); }
void Status(UpdWindow window, const std::wstring &text) { ComThread_Process::PostText(window, Ansi(text)); }
void ToolText(UpdWindow window, const std::wstring &text)
{
  PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(Ansi(text)), 0);
}

struct Outcome {
  const wchar_t *step, *needRte, *result;
  int value;
};
const Outcome kIncorrectPort = {L"1", L"Incorrect COM port", L"FAIL", 1};
const Outcome kFileMismatch = {L"1", L"File_Mis-match", L"FAIL", 1};
const Outcome kBackupFileFail = {L"2", L"BackupFile_CreateFail", L"FAIL", 1};
const Outcome kSaharaFail = {L"3", L"Sahara_Fail", L"FAIL", 2};
const Outcome kBackupNvFail = {L"4", L"BackupNV_Fail", L"FAIL", 10};
const Outcome kEraseAllFail = {L"5", L"EraseAll_Fail", L"FAIL", 3};
const Outcome kStep1Fail = {L"6", L"UpgradeStep1_Fail", L"FAIL", 9};
const Outcome kStep2Fail = {L"7", L"UpgradeStep2_Fail", L"FAIL", 8};
const Outcome kRestoreNvFail = {L"8", L"RestoreNV_Fail", L"FAIL", 11};
const Outcome kRestartFail = {L"9", L"RestartModule_Fail", L"FAIL", 6};
const Outcome kSuccess = {L"10", L"Upgrade_SUCCSESS", L"SUCCESS", 0};

// The programmer's extension: from its last "." (the last four characters without one), in
// lower case.
bool IsProgrammer(const std::wstring &path)
{
  size_t dot = path.rfind(L'.');
  std::wstring ext = dot != std::wstring::npos ? path.substr(dot) : path.substr(path.size() > 4 ? path.size() - 4 : 0);
  for (wchar_t &c : ext)
    c = static_cast<wchar_t>(towlower(c));
  return ext == L".mbn" || ext == L".elf";
}

// Modules of this family program from the rawprogram file only.
bool DlXmlExempt(const CStringW &module) { return module.Find(GetProjectValues().dlXmlExemptFamily) == 1; }

bool IsFile(const std::wstring &path) { return mfplat::FileExists(path) && !mfplat::IsDirectory(path); }

// The programmer's folder, without its last separator.
std::wstring PackageFolder(const std::wstring &programmer)
{
  size_t sep = programmer.find_last_of(L"\\/");
  return sep == std::wstring::npos ? L"" : programmer.substr(0, sep);
}

int Record(CUpdateProcedure &proc, const Outcome &o)
{
  proc.RecordDownloadResult(o.step, o.needRte, L"", L"", o.result);
  return o.value;
}

}  // namespace

void CUpdateProcedure::NoteDownloadResult(CStringW step, CStringW needRte, CStringW rtePath, CStringW rteFile,
                                          CStringW result)
{
  m_strStep = step;
  m_strNeedRte = needRte;
  m_strRtePath = rtePath;
  m_strRteFile = rteFile;
  m_strResult = result;
}

void CUpdateProcedure::SaveDownloadResult(const CStringW &identity)
{
  CConfigUpdaterEx &record = CConfigUpdaterEx::GetInstance();
  record.SetStep(m_strStep);
  record.SetNeedRte(m_strNeedRte);
  record.SetRtePath(m_strRtePath);
  record.SetRteFile(m_strRteFile);
  record.SetResult(m_strResult);
  record.SetIdentity(identity);
  record.Save();
}

void CUpdateProcedure::RecordDownloadResult(CStringW step, CStringW needRte, CStringW rtePath, CStringW rteFile,
                                            CStringW result)
{
  NoteDownloadResult(step, needRte, rtePath, rteFile, result);
  SaveDownloadResult(L"");
}

void CUpdateProcedure::FindFilesInFolder(const CStringW &folder, CStringW &name, const CStringW &first,
                                         const CStringW &second)
{
  if (folder.IsEmpty())
    return;
  for (const mfplat::DirEntry &e : mfplat::ListDirectory(folder)) {
    CStringW n = e.name;
    if (n.Find(first) >= 0 && n.Find(second) >= 0) {
      name = n;
      return;
    }
  }
}

CUpdateProcedure::PackageXml CUpdateProcedure::PickPackageXml(const CStringW &programmer, bool eraseAll) const
{
  // The programmer's folder holds the package's partition files.
  const CStringW folder = mfplat::FolderOf(programmer);
  const bool exempt = DlXmlExempt(m_strModule);
  PackageXml picked;
  FindFilesInFolder(folder, picked.step1, L".xml", L"rawprogram");
  if (!exempt)
    FindFilesInFolder(folder, picked.step1, L".xml", L"erase_dl");
  if (!exempt && !eraseAll)
    FindFilesInFolder(folder, picked.step1, L".xml", L"upgrade_dl");
  FindFilesInFolder(folder, picked.patch, L".xml", L"patch");
  return picked;
}

CStringA CUpdateProcedure::MissingPackageXml(const CStringW &programmer, bool eraseAll) const
{
  const CStringW folder = mfplat::FolderOf(programmer);
  const PackageXml picked = PickPackageXml(programmer, eraseAll);
  const char *step1 = DlXmlExempt(m_strModule) ? "rawprogram*.xml"
                      : eraseAll                 ? "erase_dl*.xml or rawprogram*.xml"
                                                 : "upgrade_dl*.xml, erase_dl*.xml or rawprogram*.xml";
  // A pick that is no file (a folder of that name) is named as it stands.
  auto missing = [&folder](const CStringW &name, const char *wanted) {
    if (name.IsEmpty())
      return CStringA(wanted);
    if (!IsFile(std::wstring(folder) + std::wstring(name)))
      return CStringA(Ansi(name) + " (not a file)");
    return CStringA();
  };
  CStringA text = missing(picked.step1, step1);
  const CStringA patch = missing(picked.patch, "patch*.xml");
  if (!patch.IsEmpty())
    text += text.IsEmpty() ? patch : CStringA(" and " + patch);
  return text;
}

int CUpdateProcedure::CheckPackage(UpdWindow window, const CStringW &programmer, bool eraseAll)
{
  auto refuse = [this](const std::wstring &text) {
    ShowMessageBox(text);
    return Record(*this, kFileMismatch);
  };
  if (!IsProgrammer(programmer)) {
    Log(L"[info] Please select [.mbn] or [.elf] file!\n");
    return refuse(L"[info] Please select [.mbn] or [.elf] file!\n");
  }
  const CStringA missing = MissingPackageXml(programmer, eraseAll);
  if (!missing.IsEmpty()) {
    const std::wstring text = mfplat::AnsiToWide("FW package miss " + missing + ", update stopped!");
    Status(window, text);
    Log(text);
    return refuse(text);
  }
  if (g_BackupNv != 1 || !HasNvReserve())
    return 0;
  // The NV partitions to keep are found in the package's full layout (rawprogram or erase_dl),
  // also when an upgrade_dl file programs it.
  const CStringW layoutXml = PickPackageXml(programmer, true).step1;
  const std::wstring flashXml = PackageFolder(programmer) + L"\\" + std::wstring(layoutXml);
  if (MatchNvSlots(flashXml) == -1) {
    LogNamingFile(L"[info] GenerateReadWriteXML: bak_file_path=" + flashXml + L", m_csSN=" +
                  mfplat::AnsiToWide(m_csSN) + L" \n");
    Log(L"[error] GenerateReadWriteXML Failed\n");
    return Record(*this, kBackupFileFail);
  }
  // A slot without its partition is in neither file: an erase would take its data for good.
  const CStringA unmatched = NvSlotsWithoutPartition();
  if (unmatched.IsEmpty() || !eraseAll)
    return 0;
  const std::wstring text = mfplat::AnsiToWide("[error] NV section(s) " + unmatched + " match no partition of " +
                                               Ansi(layoutXml) +
                                               ": the erase would take it with no backup, update stopped!");
  Status(window, text);
  Log(text);
  ToolText(window, text);
  return Record(*this, kBackupFileFail);
}

int CUpdateProcedure::DownloadFirmware(UpdWindow window, const CStringW &programmer, int port, const CStringW &fwVersion)
{
  auto fail = [this](const Outcome &o) { return Record(*this, o); };
  auto toolFail = [&](const wchar_t *text, const Outcome &o) {
    Log(text);
    ToolText(window, text);
    return fail(o);
  };

  if (port < 1) {
    Log(L"[ERROR] Incorrect COM port! Please check it!\n");
    ShowMessageBox(L"[ERROR] Incorrect COM port! Please check it!\n");
    return fail(kIncorrectPort);
  }
  const std::wstring portText = kit::Format(port < 10 ? L"COM%d" : L"\\\\.\\COM%d", port);
  const std::wstring path = programmer;
  const bool eraseAll = g_EraseAll == 1;
  m_nProgress = 0;

  const std::wstring nvRead = m_strNvReadFile.IsEmpty() ? L"Vantrel_NVBak_Read" : std::wstring(m_strNvReadFile);
  const std::wstring nvWrite = m_strNvWriteFile.IsEmpty() ? L"Vantrel_NVBak_Write" : std::wstring(m_strNvWriteFile);
  const std::wstring ghostRead = L"Vantrel_Ghost_Read";

  const std::wstring packageFolder = PackageFolder(path);
  std::wstring eraseXml = packageFolder + L"\\FHLoaderErase.xml";
  const bool packageErase = mfplat::FileExists(eraseXml);
  if (!packageErase) {
    eraseXml = L"FHLoaderErase.xml";
    Log(L"[info] FHLoaderErase.xml file not exist!\n");
  }

  std::wstring pool = packageFolder + L"\\PT_Pool";
  bool poolExists = mfplat::FileExists(pool);
  if (poolExists) {
    Log(L"[INFO] PT_Pool Folder exist!\n");
  } else {
    Log(L"[INFO] PT_Pool Folder not exist! Retry find PT_Pool Folder.\n");
    pool = packageFolder + L"\\PT Pool";
    poolExists = mfplat::FileExists(pool);
    Log(poolExists ? L"[INFO] PT Pool Folder exist!\n" : L"[INFO] PT Pool Folder not exist!\n");
  }
  CStringW oldXml;
  if (poolExists) {
    int found = 0;
    CStringW version = fwVersion;
    int code = GetModuleFwVersion(found, pool, version, oldXml);
    LogNamingFile(kit::Format(L"[INFO] Find old xml in PT_Pool Folder, return:%d, file:%s!\n", code, oldXml.c_str()));
    if (oldXml.IsEmpty())
      Log(L"[INFO] The old xml file is empty!\n");
  }
  const bool haveOld = poolExists && !oldXml.IsEmpty();
  if (!haveOld)
    Log(L"[INFO] !!!Can not find old xml file!!!\n");

  const ProjectValues &families = GetProjectValues();
  const PackageXml picked = PickPackageXml(programmer, eraseAll);
  const CStringW &step1Xml = picked.step1, &patchXml = picked.patch;

  const std::wstring server = mfplat::ProgramDirectory() + L"ProtocolServer.exe";
  if (!mfplat::FileExists(server))
    Log(L"[info] ProtocolServer.exe file not exist!\n");
  const std::wstring loader = mfplat::ProgramDirectory() + L"BinLoader.exe";
  if (!mfplat::FileExists(loader))
    Log(L"[info] BinLoader.exe file not exist!\n");

  // No step is started without its file: the module would be left erased and unprogrammed; nor an
  // erase that would take an NV slot's data with no backup.
  if (int refused = CheckPackage(window, programmer, eraseAll))
    return refused;

  if (haveOld && GenerateReadWriteXMLEx(CStringW(std::wstring(pool) + L"\\" + std::wstring(oldXml))) == -1)
    Log(L"[ERROR] GenerateReadWriteXMLEx: Generate old xml file nv backup sections fail!\n");

  const bool keepNv = g_BackupNv == 1 && HasNvReserve();
  m_nvPartitionBackups.clear();  // only this download's read keeps any
  if (keepNv) {
    // The partitions to keep are found in the package's full layout (rawprogram or erase_dl), also
    // when an upgrade_dl file programs it.
    const CStringW layoutXml = PickPackageXml(programmer, true).step1;
    const std::wstring flashXml = packageFolder + L"\\" + std::wstring(layoutXml);
    if (GenerateReadWriteXML(flashXml, CStringW(mfplat::AnsiToWide(m_csSN)), haveOld ? 1 : 0) == -1) {
      LogNamingFile(L"[info] GenerateReadWriteXML: bak_file_path=" + flashXml + L", m_csSN=" +
                    mfplat::AnsiToWide(m_csSN) + L" \n");
      Log(L"[error] GenerateReadWriteXML Failed\n");
      return fail(kBackupFileFail);
    }
    // Without "Erase all" a slot without its partition keeps its data (the check refused the
    // erase that would take it).
    const CStringA unmatched = NvSlotsWithoutPartition();
    if (!unmatched.IsEmpty())
      LogNamingFile(mfplat::AnsiToWide("[info] NV section(s) " + unmatched + " match no partition of " +
                                       Ansi(layoutXml) + ", not backed up.\n"));
  }

  const std::wstring memory = HasAny(m_strModule, families.emmcFamilies) ? L"--memoryname=emmc" : L"--memoryname=nand";
  auto loaderRun = [&](std::vector<std::wstring> middle, int stepNo) {
    std::vector<std::wstring> argv = {loader, L"--port=" + portText};
    argv.insert(argv.end(), middle.begin(), middle.end());
    argv.push_back(L"--noprompt");
    if (middle.size() && middle[0].rfind(L"--sendxml=", 0) == 0)
      argv.push_back(L"--showpercentagecomplete");
    argv.push_back(L"--zlpawarehost=1");
    argv.push_back(memory);
    return RunToolWithPipe(window, argv, stepNo) != 0;
  };
  auto sendXml = [&](const std::wstring &xml, const std::wstring &search, int stepNo) {
    return loaderRun({L"--sendxml=" + xml, L"--search_path=" + search}, stepNo);
  };

  // Sahara.
  std::vector<std::wstring> sahara =
      HasAny(m_strModule, families.saharaVerboseFamilies)
          ? std::vector<std::wstring>{server, L"-v", L"1", L"-u", std::to_wstring(port), L"-s", L"13:" + path, L"-c", L"1", L"-x"}
          : std::vector<std::wstring>{server, L"-k", L"-u", std::to_wstring(port), L"-s", L"13:" + path};
  if (!RunToolWithPipe(window, sahara, 1))
    return toolFail(L"[error] Download fail! Please retry!\n", kSaharaFail);

  if (keepNv) {
    Status(window, L"Start backing up files...");
    if (!sendXml((haveOld ? ghostRead : nvRead) + L".xml", packageFolder, 10))
      return toolFail(L"[error] Recovery partition failed!\n", kBackupNvFail);
  }
  // Nothing has touched the module's data yet: the backups of earlier runs are judged against what
  // it holds, and this run's own are listed, before the erase may take what they hold.
  if (!JudgeEarlierBackups(window, eraseAll))
    return fail(kBackupNvFail);
  if (keepNv)
    Status(window, L"Finish backing up files...");

  // Noted on this run's listed backups before the erase is sent (without one, before the program
  // step, which may take the items): from then on what the module holds may have been written
  // after them. Only an erase that answers failure took nothing.
  if (!NoteEraseSent(window, true))
    return fail(kBackupNvFail);
  if (eraseAll) {
    Status(window, L"Start erase operation: EraseAll...");
    bool ok = haveOld        ? sendXml(oldXml, pool, 777)
              : packageErase ? sendXml(eraseXml, packageFolder, 777)
                             : sendXml(L"FHLoaderErase.xml", L".\\", 777);
    if (!ok) {
      NoteEraseSent(window, false);
      return toolFail(L"[error] Update fail! Please restart the module!\n", kEraseAllFail);
    }
    Status(window, L"Finish erase operation: EraseAll success...");
  } else {
    Status(window, L"Start erase operation...");
    Status(window, L"Finish erase operation...");
  }

  Status(window, std::wstring(step1Xml) + L" is start upgrading: step1...");
  if (!sendXml(step1Xml, packageFolder, 2))
    return toolFail(L"[error] Update fail! Please Restart the Module!\n", kStep1Fail);
  Status(window, std::wstring(step1Xml) + L" is finish upgrade: step1...");

  Status(window, std::wstring(patchXml) + L" is start upgrade: step2...");
  if (!sendXml(patchXml, packageFolder, 3))
    return toolFail(L"[error] Update fail! Please Restart the Module!\n", kStep2Fail);
  Status(window, std::wstring(patchXml) + L" is finish upgrade: step2...");

  if (g_BackupNv == 1 && HasNvReserve() && eraseAll) {
    Status(window, L"Start restore NV files...");
    if (!sendXml(nvWrite + L".xml", packageFolder, 11))
      return toolFail(L"[error] Recovery partition failed!\n", kRestoreNvFail);
    ReleaseWrittenPartitions();
    Status(window, L"Finish restore NV files...");
  }

  CurrentWindowSink().Post(window, WM_UPD_PROGRESS, static_cast<uintptr_t>(m_nProgress + 1), 0);
  Status(window, L"Start set active partition...");
  if (!loaderRun({L"--setactivepartition=0"}, 5)) {
    Log(L"[error] Update fail! Please restart the module!\n");
    ToolText(window, L"[error] Update fail! Please restart the module!\n");
    // No outcome of its own, but an earlier "SUCCESS" must not stay in the record.
    CConfigUpdaterEx &record = CConfigUpdaterEx::GetInstance();
    record.Load();
    record.SetResult(L"FAIL");
    record.Save();
    return 5;
  }
  Status(window, L"Finish set active partition...");
  CurrentWindowSink().Post(window, WM_UPD_PROGRESS, static_cast<uintptr_t>(m_nProgress + 1), 0);

  Status(window, L"Upgrade finish, Prepare to Reset Module...");
  if (g_EnableReset != 0) {
    if (!loaderRun({L"--reset"}, 6))
      return toolFail(L"[error] Update fail! Please restart the module!\n", kRestartFail);
    CurrentWindowSink().Post(window, WM_UPD_PROGRESS, 95, 0);
  } else {
    CurrentWindowSink().Post(window, WM_UPD_PROGRESS, 100, 0);
  }
  // Not written yet: until the run's last step has ended well its failure record stands.
  NoteDownloadResult(kSuccess.step, kSuccess.needRte, L"", L"", kSuccess.result);
  return kSuccess.value;
}
