// The firehose read and program files that save the NV partitions before a download and write
// them back after it: the backup pair from the package's partition XML, the ghost pair from the
// layout of the firmware the module carries now.
#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "backup_name.h"
#include "foat_log.h"
#include "kformat.h"
#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"
#include "update_procedure.h"
#include "window_sink.h"

namespace {

using Setter = CStringW PartitionEntry::*;
struct Attr {
  const char *name;
  Setter field;
};
// The attributes of an element, in the order they are written.
const Attr kAttrs[] = {
    {"PAGES_PER_BLOCK", &PartitionEntry::PAGES_PER_BLOCK},
    {"SECTOR_SIZE_IN_BYTES", &PartitionEntry::SECTOR_SIZE_IN_BYTES},
    {"filename", &PartitionEntry::filename},
    {"label", &PartitionEntry::label},
    {"last_sector", &PartitionEntry::last_sector},
    {"num_partition_sectors", &PartitionEntry::num_partition_sectors},
    {"physical_partition_number", &PartitionEntry::physical_partition_number},
    {"start_sector", &PartitionEntry::start_sector},
};

std::string Ansi(const CStringW &s) { return mfplat::WideToAnsi(s); }

void Log(const std::string &text) { WriteWholePkLog(text.c_str()); }

// A folder is no layout: the XML reader would take its size for a file's and fail to allocate it.
bool IsFile(const CStringW &path) { return mfplat::FileExists(path) && !mfplat::IsDirectory(path); }

// A part of a backup file name: letters, digits, "_" and "-" only, so no name can leave the
// backup folder or carry the tool's option syntax.
std::string SafeChars(std::string text)
{
  for (char &c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      c = '_';
  return text;
}

std::string SafeNamePart(const std::string &text)
{
  std::string out = SafeChars(text);
  if (out != text)
    Log("[INFO] backup file name part \"" + text + "\" written as \"" + out + "\"");
  return out;
}

// The file a read goes into: never one a backup already lies in, nor one given to another slot
// (two labels can make one name).
std::string BackupName(const char *folder, const std::string &serial, const CStringW &label,
                       std::vector<std::wstring> &given)
{
  std::string first = SafeNamePart(serial);
  if (first.empty())
    first = kit::Format("Time%d", static_cast<int>(mfplat::TickCount()));
  const std::string name =
      kit::Format("%s\\%s_%s_%s.fbak", folder, first.c_str(), SafeNamePart(Ansi(label)).c_str(), "nvbak");
  given.push_back(UnusedBackupPath(mfplat::AnsiToWide(name), given));
  return Ansi(given.back());
}

// The element with the entry's attributes; logPrefix goes before the logged sector values (none
// when it is null).
TiXmlElement MakeElement(const char *name, const PartitionEntry &e, const std::string &file, const char *logPrefix)
{
  static const char *const kLogged[][2] = {{"label", "label"}, {"last_sector", "last"},
                                           {"num_partition_sectors", "number"},
                                           {"physical_partition_number", "phy"}, {"start_sector", "start"}};
  TiXmlElement el(name);
  for (const Attr &a : kAttrs) {
    if (strcmp(a.name, "filename") == 0) {
      el.SetAttribute(a.name, file.c_str());
      continue;
    }
    const CStringW &value = e.*(a.field);
    if (value.IsEmpty())
      continue;
    for (const auto &l : kLogged)
      if (logPrefix && strcmp(l[0], a.name) == 0)
        Log(kit::Format("%sThe nv %s section is:\t%s", logPrefix, l[1], Ansi(value).c_str()));
    el.SetAttribute(a.name, Ansi(value).c_str());
  }
  return el;
}

void NewDocument(TiXmlDocument &doc)
{
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  doc.LinkEndChild(new TiXmlElement("data"));
}

bool Save(TiXmlDocument &doc, const std::wstring &path) { return doc.SaveFile(Ansi(mfplat::NativePath(path)).c_str()); }

bool SavePair(TiXmlDocument &read, const std::wstring &readPath, TiXmlDocument &program, const std::wstring &programPath)
{
  return Save(read, readPath) && Save(program, programPath);
}

std::wstring XmlPath(const CStringW &name, const wchar_t *unnamed)
{
  return L".\\" + (name.IsEmpty() ? std::wstring(unnamed) : std::wstring(name)) + L".xml";
}

using MatchFn = int (CUpdateProcedure::*)(const PartitionEntry &);

void ReadPartitions(CUpdateProcedure &proc, const TiXmlElement *root, MatchFn match)
{
  for (const TiXmlElement *el = root->FirstChildElement(); el; el = el->NextSiblingElement()) {
    PartitionEntry entry;
    for (const TiXmlAttribute *a = el->FirstAttribute(); a; a = a->Next())
      for (const Attr &known : kAttrs)
        if (strcmp(known.name, a->Name()) == 0)
          entry.*(known.field) = CStringW(mfplat::AnsiToWide(a->Value()));
    (proc.*match)(entry);
  }
}

}  // namespace

namespace {

// Stores entry in the first non-empty slot that matches it, labelled with the slot text.
template <typename Match>
void StoreInSlot(const CStringW (&slots)[CUpdateProcedure::kSlots], PartitionEntry (&table)[CUpdateProcedure::kSlots],
                 const PartitionEntry &entry, Match matches)
{
  for (int i = 0; i < CUpdateProcedure::kSlots; ++i) {
    if (!slots[i].IsEmpty() && matches(slots[i])) {
      table[i] = entry;
      table[i].label = slots[i];
      table[i].used = 1;
      return;
    }
  }
}

}  // namespace

int CUpdateProcedure::MatchExactEntry(const PartitionEntry &entry)
{
  StoreInSlot(m_arrNvReserve, m_exactEntries, entry,
              [&entry](const CStringW &slot) { return slot == entry.label || slot == entry.filename; });
  return 1;
}

int CUpdateProcedure::MatchLikeEntry(const PartitionEntry &entry)
{
  StoreInSlot(m_arrNvReserve, m_likeEntries, entry, [&entry](const CStringW &slot) {
    return entry.label.Find(slot) >= 0 || entry.filename.Find(slot) >= 0;
  });
  return 1;
}

int CUpdateProcedure::GenerateReadWriteXMLEx(const CStringW &oldXml)
{
  mfplat::CreateDirectory(L".\\GHOSTBAK");
  const std::wstring readPath = L".\\Vantrel_Ghost_Read.xml", programPath = L".\\Vantrel_Ghost_Write.xml";
  if (!IsFile(oldXml)) {
    Log("[INFO] Can not find old flash xml file!\n");
    return -1;
  }
  m_arrBackupFiles.clear();
  m_arrGhostFiles.clear();
  TiXmlDocument doc(Ansi(mfplat::NativePath(oldXml)).c_str());
  if (!doc.LoadFile()) {
    Log("[INFO] Can not load old flash xml file!\n");
    return -1;
  }
  const TiXmlElement *root = doc.RootElement();
  if (!root) {
    Log("[INFO] Can not find old flash xml file root-element!\n");
    return -1;
  }
  Log("[INFO] Get old xml info and get match need backup nv section.");
  ReadPartitions(*this, root, &CUpdateProcedure::MatchLikeEntry);

  TiXmlDocument read, program;
  NewDocument(read);
  NewDocument(program);
  std::vector<std::wstring> given;
  for (const PartitionEntry &e : m_likeEntries) {
    if (!e.used)
      continue;
    std::string file = BackupName("GHOSTBAK", "", e.label, given);
    m_arrBackupFiles.push_back(CStringW(mfplat::AnsiToWide(file)));
    m_arrGhostFiles.push_back(CStringW(mfplat::AnsiToWide(file)));
    read.RootElement()->InsertEndChild(MakeElement("read", e, file, "[INFO] old xml, "));
    program.RootElement()->InsertEndChild(MakeElement("program", e, file, "[INFO] old xml, "));
  }
  mfplat::CreateDirectory(L".\\GHOSTBAK");
  return SavePair(read, readPath, program, programPath) ? 1 : -1;
}

int CUpdateProcedure::MatchNvSlots(const CStringW &partitionXml)
{
  if (!IsFile(partitionXml)) {
    ShowMessageBox(L"Can't find flash xml file: " + std::wstring(partitionXml));
    return -1;
  }
  TiXmlDocument doc(Ansi(mfplat::NativePath(partitionXml)).c_str());
  if (!doc.LoadFile()) {
    ShowMessageBox(L"Can't load xml file: " + std::wstring(partitionXml));
    return -1;
  }
  const TiXmlElement *root = doc.RootElement();
  if (!root) {
    ShowMessageBox(L"Can't find xml file root-element !");
    return -1;
  }
  for (PartitionEntry &e : m_exactEntries)
    e.Clear();  // only this file's partitions count
  ReadPartitions(*this, root, &CUpdateProcedure::MatchExactEntry);
  return 1;
}

int CUpdateProcedure::GenerateReadWriteXML(const CStringW &partitionXml, const CStringW &serial, int oldXml)
{
  const std::wstring readPath = XmlPath(m_strNvReadFile, L"Vantrel_NVBak_Read");
  mfplat::CreateDirectory(L".\\FBAK");
  m_nvPartitionBackups.clear();
  if (MatchNvSlots(partitionXml) == -1)
    return -1;
  Log("Get xml info and get match need backup nv section.");

  TiXmlDocument read, program;
  NewDocument(read);
  NewDocument(program);
  const std::string sn = Ansi(serial);
  std::vector<std::wstring> given;
  for (const PartitionEntry &e : m_exactEntries) {
    if (!e.used)
      continue;
    std::string readFile, programFile;
    if (oldXml) {
      // The old layout's backups, found by the slot's label, go to the new places.
      const std::string label = SafeChars(Ansi(e.label));
      auto firstWith = [&label](const CStringArray &names) {
        for (const CStringW &n : names)
          if (Ansi(n).find(label) != std::string::npos)
            return Ansi(n);
        return std::string();
      };
      readFile = firstWith(m_arrBackupFiles);
      programFile = firstWith(m_arrGhostFiles);
      if (programFile.empty())
        continue;
    } else {
      readFile = programFile = BackupName("FBAK", sn, e.label, given);
    }
    read.RootElement()->InsertEndChild(MakeElement("read", e, readFile, ""));
    program.RootElement()->InsertEndChild(MakeElement("program", e, programFile, ""));
    m_nvPartitionBackups.push_back(
        {e.label, CStringW(mfplat::AnsiToWide(readFile)), CStringW(mfplat::AnsiToWide(programFile)), e, L""});
  }
  mfplat::CreateDirectory(L".\\FBAK");
  return SavePair(read, readPath, program, XmlPath(m_strNvWriteFile, L"Vantrel_NVBak_Write")) ? 1 : -1;
}

int CUpdateProcedure::SaveNvWriteXml()
{
  TiXmlDocument program;
  NewDocument(program);
  for (const PartitionBackup &b : m_nvPartitionBackups)
    program.RootElement()->InsertEndChild(MakeElement("program", b.entry, Ansi(b.writeFile), nullptr));
  return Save(program, XmlPath(m_strNvWriteFile, L"Vantrel_NVBak_Write")) ? 1 : -1;
}

CStringA CUpdateProcedure::NvSlotsWithoutPartition() const
{
  CStringA list;
  for (int i = 0; i < kSlots; ++i) {
    if (m_arrNvReserve[i].IsEmpty() || m_exactEntries[i].used)
      continue;
    // A slot repeating an earlier one is kept with it: a partition goes to the first slot only.
    const bool repeated = std::find(m_arrNvReserve, m_arrNvReserve + i, m_arrNvReserve[i]) != m_arrNvReserve + i;
    if (repeated)
      continue;
    if (!list.IsEmpty())
      list += ", ";
    list += kit::Format("NVRESERVE%d=%s", i + 1, Ansi(m_arrNvReserve[i]).c_str());
  }
  return list;
}
