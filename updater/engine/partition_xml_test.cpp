/*
 * Tests how the backup and ghost firehose XML pairs are generated. Each test writes a package
 * layout into the fixture folder, fills NV slots on a CUpdateProcedure, and runs
 * GenerateReadWriteXML or GenerateReadWriteXMLEx. It then compares each saved document, flattened
 * by Tree, with the lines Doc builds. The code writes its outputs to relative paths, and the tests
 * look for them under dir_.path().
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include "platform_files.h"
#include "restore_pending.h"
#include "serial_test_util.h"
#include "update_procedure.h"

namespace mftest {
namespace {

// A saved document as lines "element name=value ...", attributes in document order; the
// declaration first.
std::vector<std::string> Tree(const std::filesystem::path &path)
{
  TiXmlDocument doc(path.string().c_str());
  // A file that does not load becomes one sentinel line, so the comparison fails and shows the
  // cause instead of an empty tree.
  if (!doc.LoadFile())
    return {"<unreadable>"};
  std::vector<std::string> out;
  const TiXmlDeclaration *decl = doc.FirstChild() ? doc.FirstChild()->ToDeclaration() : nullptr;
  // NewDocument declares version "1.0", encoding "UTF-8" and an empty standalone, so every
  // generated file starts with "?xml 1.0 UTF-8 []".
  out.push_back(decl ? std::string("?xml ") + decl->Version() + " " + decl->Encoding() + " [" + decl->Standalone() + "]"
                     : "<no declaration>");
  const TiXmlElement *root = doc.RootElement();
  out.push_back(root ? root->Value() : "<no root>");
  for (const TiXmlElement *e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
    std::string line = e->Value();
    for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
      line += std::string(" ") + a->Name() + "=" + a->Value();
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> Doc(const std::string &kind, std::vector<std::string> elements)
{
  std::vector<std::string> out = {"?xml 1.0 UTF-8 []", "data"};
  for (std::string &e : elements)
    out.push_back(kind + " " + e);
  return out;
}

// Matching ignores the element name: the erase element reaches slot "fsg" through its filename and
// is then relabelled "fsg". The attribute "extra" is dropped because it is not a known attribute.
// "modemst2" and the bare patch element match no slot.
const char kPackage[] =
    "<?xml version=\"1.0\" ?>\n<data>\n"
    "<program SECTOR_SIZE_IN_BYTES=\"4096\" filename=\"\" label=\"modemst1\" num_partition_sectors=\"256\" "
    "physical_partition_number=\"0\" start_sector=\"100\" extra=\"x\" />\n"
    "<program label=\"modemst2\" start_sector=\"200\" />\n"
    "<erase start_sector=\"300\" filename=\"fsg\" label=\"FSG_LABEL\" PAGES_PER_BLOCK=\"64\" />\n"
    "<patch />\n</data>\n";

class PartitionXmlTest : public SerialTest {
 protected:
  PartitionXmlTest()
  {
    proc_.m_arrNvReserve[0] = L"modemst1";
    proc_.m_arrNvReserve[1] = L"fsg";
    WriteBytes(dir_.path() / "rawprogram.xml", kPackage);
  }
  CStringW Package() { return CStringW(dir_.file("rawprogram.xml")); }
  CUpdateProcedure proc_;
};

TEST_F(PartitionXmlTest, BackupPairFromExactMatches)
{
  proc_.m_strNvReadFile = L"MyRead";
  ASSERT_EQ(1, proc_.GenerateReadWriteXML(Package(), L"SN/../7", 0));
  // Attributes follow the fixed attribute order, and empty ones are left out. The package's empty
  // filename is replaced by the backup file. The serial's "/", "." , "." and "/" each become "_",
  // which gives "SN____7".
  const std::string e1 = "SECTOR_SIZE_IN_BYTES=4096 filename=FBAK\\SN____7_modemst1_nvbak.fbak label=modemst1 "
                         "num_partition_sectors=256 physical_partition_number=0 start_sector=100";
  const std::string e2 = "PAGES_PER_BLOCK=64 filename=FBAK\\SN____7_fsg_nvbak.fbak label=fsg start_sector=300";
  // m_strNvReadFile names the read file, while the write file falls back to its default name.
  EXPECT_EQ(Doc("read", {e1, e2}), Tree(dir_.path() / "MyRead.xml"));
  EXPECT_EQ(Doc("program", {e1, e2}), Tree(dir_.path() / "Vantrel_NVBak_Write.xml"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "FBAK"));
  EXPECT_NE(std::string::npos, WholeLog().find("SN/../7"));  // the original is logged

  // Without a serial number the name takes the tick count.
  ASSERT_EQ(1, proc_.GenerateReadWriteXML(Package(), L"", 0));
  // The expectation reads TickCount again, so it holds only while that returns the run's value.
  // Index 3 is the fsg element, after the declaration, the root and modemst1.
  EXPECT_EQ("read PAGES_PER_BLOCK=64 filename=FBAK\\Time" + std::to_string(mfplat::TickCount()) +
                "_fsg_nvbak.fbak label=fsg start_sector=300",
            Tree(dir_.path() / "MyRead.xml").at(3));
}

// A read never goes into a file a backup lies in: the serial number names the same file on every
// run, and two labels can make one name. The earlier file keeps its name and content; a waiting
// backup whose file was moved away for a while keeps its name too.
TEST_F(PartitionXmlTest, NoReadGoesIntoAFileTakenAlready)
{
  proc_.m_arrNvReserve[2] = L"a/b";
  proc_.m_arrNvReserve[3] = L"a_b";
  WriteBytes(dir_.path() / "rawprogram.xml", "<data><program label=\"fsg\"/><program label=\"a/b\"/>"
                                             "<program label=\"a_b\"/><program label=\"modemst1\"/></data>");
  std::filesystem::create_directories(dir_.path() / "FBAK");
  WriteBytes(dir_.path() / "FBAK" / "SN1_fsg_nvbak.fbak", "earlier");
  ASSERT_TRUE(LoadPendingBackups());
  PendingBackup moved;
  moved.kind = PendingBackup::kPartition;
  moved.label = L"modemst1";
  moved.serial = "SN1";
  moved.file = mfplat::CurrentDirectory() + L"FBAK\\SN1_modemst1_nvbak.fbak";
  ASSERT_TRUE(AddPendingBackups({moved}));
  ASSERT_EQ(1, proc_.GenerateReadWriteXML(Package(), L"SN1", 0));
  // Output follows slot order, not package order. modemst1 takes "_2" because a pending backup
  // holds its plain name. fsg takes "_2" because the file already exists. "a/b" and "a_b" both
  // reduce to "a_b", so the later one takes "_2".
  const std::vector<std::string> want = {"filename=FBAK\\SN1_modemst1_nvbak_2.fbak label=modemst1",
                                         "filename=FBAK\\SN1_fsg_nvbak_2.fbak label=fsg",
                                         "filename=FBAK\\SN1_a_b_nvbak.fbak label=a/b",
                                         "filename=FBAK\\SN1_a_b_nvbak_2.fbak label=a_b"};
  EXPECT_EQ(Doc("read", want), Tree(dir_.path() / "Vantrel_NVBak_Read.xml"));
  EXPECT_EQ(Doc("program", want), Tree(dir_.path() / "Vantrel_NVBak_Write.xml"));
  EXPECT_EQ("earlier", ReadText(dir_.path() / "FBAK" / "SN1_fsg_nvbak.fbak"));
}

TEST_F(PartitionXmlTest, OldLayoutGoesToGhostFilesAndFeedsTheBackupPair)
{
  proc_.m_arrNvReserve[2] = L"efs2";
  WriteBytes(dir_.path() / "old.xml",
             "<data><program label=\"modemst1_old\" start_sector=\"10\"/><program label=\"modemst2\"/>"
             "<program filename=\"efs2.bin\" label=\"e\" start_sector=\"30\"/></data>");
  ASSERT_EQ(1, proc_.GenerateReadWriteXMLEx(CStringW(dir_.file("old.xml"))));
  // Ghost names carry no serial, so they begin with the tick count. Slots match by substring:
  // "modemst1_old" holds "modemst1", and filename "efs2.bin" holds "efs2". Nothing holds
  // "modemst2".
  const std::string t = "GHOSTBAK\\Time" + std::to_string(mfplat::TickCount());
  const std::string g1 = "filename=" + t + "_modemst1_nvbak.fbak label=modemst1 start_sector=10";
  const std::string g3 = "filename=" + t + "_efs2_nvbak.fbak label=efs2 start_sector=30";
  EXPECT_EQ(Doc("read", {g1, g3}), Tree(dir_.path() / "Vantrel_Ghost_Read.xml"));
  EXPECT_EQ(Doc("program", {g1, g3}), Tree(dir_.path() / "Vantrel_Ghost_Write.xml"));

  // fsg has no ghost file: skipped; efs2 is not in the package: only in the ghost pair.
  ASSERT_EQ(1, proc_.GenerateReadWriteXML(Package(), L"SN1", 1));
  // Sector values come from the package (start 100). Both file names come from the ghost file
  // whose name holds the label.
  const std::string n1 = "SECTOR_SIZE_IN_BYTES=4096 filename=" + t +
                         "_modemst1_nvbak.fbak label=modemst1 num_partition_sectors=256 "
                         "physical_partition_number=0 start_sector=100";
  EXPECT_EQ(Doc("read", {n1}), Tree(dir_.path() / "Vantrel_NVBak_Read.xml"));
  EXPECT_EQ(Doc("program", {n1}), Tree(dir_.path() / "Vantrel_NVBak_Write.xml"));
}

TEST_F(PartitionXmlTest, MissingOrBadFilesAndNoMatch)
{
  EXPECT_EQ(-1, proc_.GenerateReadWriteXML(CStringW(dir_.file("none.xml")), L"", 0));
  WriteBytes(dir_.path() / "bad.xml", "<data><program</data>");
  EXPECT_EQ(-1, proc_.GenerateReadWriteXML(CStringW(dir_.file("bad.xml")), L"", 0));
  ASSERT_EQ(2u, sink_.boxes().size());
  EXPECT_EQ(L"Can't find flash xml file: " + dir_.file("none.xml"), sink_.boxes()[0]);
  EXPECT_EQ(L"Can't load xml file: " + dir_.file("bad.xml"), sink_.boxes()[1]);

  EXPECT_EQ(-1, proc_.GenerateReadWriteXMLEx(CStringW(dir_.file("none.xml"))));
  EXPECT_EQ(-1, proc_.GenerateReadWriteXMLEx(CStringW(dir_.file("bad.xml"))));
  // GenerateReadWriteXMLEx only logs its failures, so the box count stays at two.
  EXPECT_EQ(2u, sink_.boxes().size());
  EXPECT_NE(std::string::npos, WholeLog().find("[INFO] Can not find old flash xml file!"));
  EXPECT_NE(std::string::npos, WholeLog().find("[INFO] Can not load old flash xml file!"));

  for (CStringW &slot : proc_.m_arrNvReserve)
    slot.Empty();
  // Only a slot that matches no partition is set. The run still succeeds and writes both documents
  // with no elements.
  proc_.m_arrNvReserve[4] = L"nothing";
  ASSERT_EQ(1, proc_.GenerateReadWriteXML(Package(), L"SN", 0));
  EXPECT_EQ(Doc("read", {}), Tree(dir_.path() / "Vantrel_NVBak_Read.xml"));
  EXPECT_EQ(Doc("program", {}), Tree(dir_.path() / "Vantrel_NVBak_Write.xml"));
}

}  // namespace
}  // namespace mftest
